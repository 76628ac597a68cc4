// The yearly report: month by month figures of one calendar year in the template's columns.

#include "reportperiod.h"
#include "reportsql.h"
#include "tdb.h"
#include "workbook.h"

#include <array>

void TDB::ReportYearly(TWorkbook &book, int type, int user, const QDate &start, const QDate &end)
{
    Q_UNUSED(start); // only the year of the end date counts
    // Taken from the program folder like the other templates, never from wherever the
    // current directory happens to be.
    OpenReportTemplate(book, QStringLiteral("report_y.xlsx"));
    // Only the end date's year is used, and the report always covers all of it: an end date of
    // 2023-03-15 gives January 1 to December 31, 2023.
    const int year = end.year();
    const QString yearText = QString::number(year);
    const QString typeName = type != 0 ? ReportTypeName(zServer, type) : QString();
    const QString userName = user != 0 ? ReportUserName(zServer, user) : QString();

    // The same filter is appended to both queries below. A zero type or user adds no condition, so
    // all types or all users are counted.
    QString filter;
    if (type != 0)
        filter += QStringLiteral(" AND inquiry_type = %1").arg(type);
    if (user != 0)
        filter += QStringLiteral(" AND user_id = %1").arg(user);
    book.setText(1, 1, QStringLiteral("Сведения об исполнении обращений за ") + yearText + QStringLiteral(" год"));
    if (type != 0)
        book.setText(2, 2, (typeName + QStringLiteral(" запросы. ") + yearText + QStringLiteral(" год")).toUpper());
    else
        book.setText(2, 2, (yearText + QStringLiteral(" год")).toUpper());
    if (user != 0)
        book.setText(2, 1, QStringLiteral("Исполнитель: ") + userName);

    // Each month is the period from its first to its last day, both included, compared as the
    // stored text is compared by the engine. The year is read in one pass of each kind and
    // every row is put into the month whose period holds it.
    std::array<QString, 13> firstDay, lastDay;
    // Month bounds are kept as "yyyy-MM-dd" text because rows are matched by comparing text. For
    // February 2024, the first day is 2024-02-01 and the last is that date plus 28 days,
    // 2024-02-29.
    for (int m = 1; m <= 12; ++m) {
        const QDate first(year, m, 1);
        firstDay[size_t(m)] = first.toString(QStringLiteral("yyyy-MM-dd"));
        lastDay[size_t(m)] = first.addDays(first.daysInMonth() - 1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Returns 0 for text outside every month of the year, including text not in the yyyy-MM-dd
    // form. Index 0 of every per-month array therefore stays unused.
    auto monthOf = [&](const QString &date) {
        for (int m = 1; m <= 12; ++m)
            if (date >= firstDay[size_t(m)] && date <= lastDay[size_t(m)])
                return m;
        return 0;
    };
    // Holds both BETWEEN bounds and the filter. It is meant to follow "reg_date BETWEEN " or
    // "result_date BETWEEN ".
    const QString yearPeriod = SqlDate(QDate(year, 1, 1)) + QStringLiteral(" AND ") + SqlDate(QDate(year, 12, 31)) + filter;

    // Counts are filed by registration month. receivedSource1 counts only rows whose source_id is
    // 1; a null source_id is not counted.
    std::array<qint64, 13> received{}, receivedSource1{};
    {
        TSqlReader q(zServer, QStringLiteral("SELECT reg_date, source_id FROM ")
                                  + YearRows(zServer, QStringLiteral("reg_date, source_id"),
                                             QStringLiteral("reg_date BETWEEN ") + yearPeriod));
        while (q.next()) {
            const int m = monthOf(q.text(0));
            if (m == 0)
                continue;
            ++received[size_t(m)];
            if (!q.isNull(1) && q.integer(1) == 1)
                ++receivedSource1[size_t(m)];
        }
    }

    // Per-month totals of finished inquiries. r is indexed by result_id 0..10, days holds four
    // duration buckets, and sentBy is indexed 1..8 with index 0 unused.
    struct Month {
        qint64 n = 0, multi = 0, withDocs = 0, docsSum = 0, usedSum = 0, copiesSum = 0, listsSum = 0, paid = 0;
        std::array<qint64, 11> r{};
        std::array<qint64, 4> days{};
        std::array<qint64, 9> sentBy{};
        TMoney paidSum;
    };
    std::array<Month, 13> months;
    {
        const QString columns = QStringLiteral("id, result_id, price, docs_count, used_count, copies_count, "
                                               "lists_count, sentby_id, reg_date, result_date, count, state_part");
        TSqlReader q(zServer, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ")
                                  + YearRows(zServer, columns, QStringLiteral("result_date BETWEEN ") + yearPeriod));
        while (q.next()) {
            // Column 9 is result_date, so these rows are filed by the month of their result, not
            // of their registration.
            const int m = monthOf(q.text(9));
            if (m == 0)
                continue;
            Month &f = months[size_t(m)];
            ++f.n;
            const qint64 result = q.integer(1);
            // A result_id outside 0..10 still counts in n but adds to no r bucket.
            if (result >= 0 && result <= 10)
                ++f.r[size_t(result)];
            if (q.integer(10) > 1)
                ++f.multi;
            const qint64 docs = q.integer(3);
            if (docs > 0) {
                ++f.withDocs;
                f.docsSum += docs;
            }
            f.usedSum += q.integer(4);
            f.copiesSum += q.integer(5);
            f.listsSum += q.integer(6);
            const TMoney price = q.money(2);
            // Only a price above a default-constructed TMoney counts as paid.
            if (TMoney() < price) {
                ++f.paid;
                f.paidSum += price;
            }
            // Duration and sending are tallied only for results 1–5 and 7–9; results 0, 6 and 10
            // are left out.
            if ((result >= 1 && result <= 5) || (result >= 7 && result <= 9)) {
                qint64 d = 0;
                // Days from reg_date to result_date are bucketed as 0–4, 5–19, 20–31 and over 31;
                // for example, d = 20 falls in bucket 2. When DaysBetween fails, no bucket is
                // counted.
                if (DaysBetween(q, 8, 9, &d))
                    ++f.days[d <= 4 ? 0 : d <= 19 ? 1 : d <= 31 ? 2 : 3];
                const qint64 s = q.integer(7);
                if (s >= 1 && s <= 8)
                    ++f.sentBy[size_t(s)];
            }
        }
    }

    for (int month = 1; month <= 12; ++month) {
        // Column 2 is January and column 13 is December.
        const int c = month + 1;
        const Month &f = months[size_t(month)];
        const auto &r = f.r;
        // Rows 5 and 6 leave out results 6 and 7, and row 6 also leaves out multi. For example,
        // n=10, r[6]=2, r[7]=1 and multi=3 give 7 in row 5 and 4 in row 6. Rows 8 and 24 are not
        // written here.
        const std::pair<int, qint64> cells[] = {
            {4, received[size_t(month)]}, {5, f.n - r[6] - r[7]}, {6, f.n - r[6] - r[7] - f.multi}, {7, f.withDocs},
            {9, r[1]}, {10, r[2]}, {11, r[3]}, {12, r[4]}, {13, r[5]}, {14, r[7]}, {15, r[8]},
            {16, f.docsSum}, {17, f.usedSum}, {18, f.copiesSum}, {19, f.listsSum}, {20, f.paid},
            {22, receivedSource1[size_t(month)]}, {23, r[6]}, {25, f.days[0]}, {26, f.days[1]}, {27, f.days[2]},
            {28, f.days[3]}};
        for (const auto &[row, value] : cells)
            book.setInteger(row, c, value);
        book.setMoney(21, c, f.paidSum);
        // Sent-by codes 1–7 go to rows 30–36.
        for (int s = 1; s <= 7; ++s)
            book.setInteger(29 + s, c, f.sentBy[size_t(s)]);
    }
}
