// The yearly report: month by month figures of one calendar year in the template's columns.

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
    const int year = end.year();
    const QString yearText = QString::number(year);
    const QString typeName = type != 0 ? ReportTypeName(zServer, type) : QString();
    const QString userName = user != 0 ? ReportUserName(zServer, user) : QString();

    for (int month = 1; month <= 12; ++month) {
        const int c = month + 1;
        const QDate first(year, month, 1);
        QString period = SqlDate(first) + QStringLiteral(" AND ") + SqlDate(first.addDays(first.daysInMonth() - 1));
        book.setText(1, 1, QStringLiteral("Сведения об исполнении обращений за ") + yearText + QStringLiteral(" год"));
        if (type != 0) {
            period += QStringLiteral(" AND inquiry_type = %1").arg(type);
            book.setText(2, 2, (typeName + QStringLiteral(" запросы. ") + yearText + QStringLiteral(" год")).toUpper());
        } else {
            book.setText(2, 2, (yearText + QStringLiteral(" год")).toUpper());
        }
        if (user != 0) {
            period += QStringLiteral(" AND user_id = %1").arg(user);
            book.setText(2, 1, QStringLiteral("Исполнитель: ") + userName);
        }
        const QString received = QStringLiteral("SELECT COUNT(*) FROM inquiries_all WHERE reg_date BETWEEN ") + period;
        const qint64 receivedCount = SqlCount(zServer, received);
        const qint64 receivedSource1 = SqlCount(zServer, received + QStringLiteral(" AND source_id = 1"));

        qint64 n = 0, multi = 0, withDocs = 0, docsSum = 0, usedSum = 0, copiesSum = 0, listsSum = 0, paid = 0;
        std::array<qint64, 11> r{};
        std::array<qint64, 4> days{};
        std::array<qint64, 9> sentBy{};
        TMoney paidSum;
        TSqlReader q(zServer, QStringLiteral("SELECT id, result_id, price, docs_count, used_count, copies_count, "
                                             "lists_count, sentby_id, reg_date, result_date, count, state_part "
                                             "FROM inquiries_all WHERE result_date BETWEEN ")
                                  + period);
        while (q.next()) {
            ++n;
            const qint64 result = q.integer(1);
            if (result >= 0 && result <= 10)
                ++r[size_t(result)];
            if (q.integer(10) > 1)
                ++multi;
            const qint64 docs = q.integer(3);
            if (docs > 0) {
                ++withDocs;
                docsSum += docs;
            }
            usedSum += q.integer(4);
            copiesSum += q.integer(5);
            listsSum += q.integer(6);
            const TMoney price = q.money(2);
            if (TMoney() < price) {
                ++paid;
                paidSum += price;
            }
            if ((result >= 1 && result <= 5) || (result >= 7 && result <= 9)) {
                qint64 d = 0;
                if (DaysBetween(q.text(8), q.text(9), &d))
                    ++days[d <= 4 ? 0 : d <= 19 ? 1 : d <= 31 ? 2 : 3];
                const qint64 s = q.integer(7);
                if (s >= 1 && s <= 8)
                    ++sentBy[size_t(s)];
            }
        }
        const std::pair<int, qint64> cells[] = {
            {4, receivedCount}, {5, n - r[6] - r[7]}, {6, n - r[6] - r[7] - multi}, {7, withDocs},
            {9, r[1]}, {10, r[2]}, {11, r[3]}, {12, r[4]}, {13, r[5]}, {14, r[7]}, {15, r[8]},
            {16, docsSum}, {17, usedSum}, {18, copiesSum}, {19, listsSum}, {20, paid},
            {22, receivedSource1}, {23, r[6]}, {25, days[0]}, {26, days[1]}, {27, days[2]}, {28, days[3]}};
        for (const auto &[row, value] : cells)
            book.setInteger(row, c, value);
        book.setMoney(21, c, paidSum);
        for (int s = 1; s <= 7; ++s)
            book.setInteger(29 + s, c, sentBy[size_t(s)]);
    }
}
