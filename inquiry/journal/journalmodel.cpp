#include "journalmodel.h"

#include "query.h"
#include "session.h"

#include <QDate>
#include <vector>

namespace {
// Column order, titles and widths of the journal grid. The title of column 1 holds a
// non-breaking space after "Рег.".
constexpr TJournalColumnInfo kColumns[JournalColumnCount] = {
    {"inquiry_type", " ", 25, 20, 25, true, false},
    {"reg_id", "Рег.\u00A0№", 50, 40, 50, true, true},
    {"count", "Кол-во", 25, 0, 25, true, false},
    {"subject", "ФИО (Содержание)", 249, 200, 0, true, true},
    {"division_code", "Код", 55, 55, 85, false, true},
    {"declarant", "Заявитель", 217, 0, 0, true, true},
    {"address", "Адрес", 150, 150, 0, false, false},
    {"reg_date", "Дата рег.", 90, 75, 100, true, true},
    {"result_date", "Дата ответа", 83, 75, 100, true, true},
    {"result_id", "Результат", 122, 100, 125, true, false},
    {"content", "Доп. сведения", 200, 200, 0, false, false},
};
} // namespace

const TJournalColumnInfo &JournalColumnInfo(int column) { return kColumns[column]; }

TJournalRowLook JournalRowLook(const TQuery &journal, int row, int today, int dueWarnDays)
{
    TJournalRowLook look;
    const auto value = [&](const char *field) { return journal.valueAt(row, QString::fromLatin1(field)); };

    look.bold = value("control").toInt() == 1;
    if (!value("result_date").toString().isEmpty())
        return look; // executed
    const QVariant userId = value("user_id");
    if (value("notified").toInt() == 0 && !userId.isNull() && !userId.toString().isEmpty())
        look.text = JournalColors::NotSeen;

    const QDate due = QDate::fromString(value("due_date").toString().left(10), Qt::ISODate);
    if (!due.isValid())
        return look;
    const int daysLeft = DayNumber(due) - today;
    if (daysLeft < 0)
        look.background = JournalColors::Overdue;
    else if (value("due_days").toInt() > 0)
        look.background = JournalColors::Urgent;
    else if (daysLeft < dueWarnDays)
        look.background = JournalColors::DueSoon;
    return look;
}

TQueryModel::StyleFunction JournalRowStyle()
{
    return [](const TQuery &q, int row) {
        const TJournalRowLook look = JournalRowLook(q, row, Session().Today, Session().DueWarnDays);
        TQueryModel::RowStyle style;
        style.bold = look.bold;
        style.background = look.background;
        style.foreground = look.text;
        return style;
    };
}

QVector<int> FitColumnWidths(const QVector<int> &widths, const QVector<int> &mins, const QVector<int> &maxs,
                             int available)
{
    const int n = int(widths.size());
    std::vector<double> result(widths.cbegin(), widths.cend());
    std::vector<char> fixed(result.size(), 0);
    // Each pass scales the free columns to the width left over by the fixed ones; a column
    // that crosses a bound is pinned there and the pass repeats.
    for (int pass = 0; pass <= n; ++pass) {
        double fixedSum = 0, freeSum = 0;
        for (int i = 0; i < n; ++i)
            (fixed[size_t(i)] ? fixedSum : freeSum) += fixed[size_t(i)] ? result[size_t(i)] : widths.at(i);
        if (freeSum <= 0)
            break;
        const double factor = qMax(0.0, (available - fixedSum) / freeSum);
        bool pinned = false;
        for (int i = 0; i < n; ++i) {
            if (fixed[size_t(i)])
                continue;
            const double w = widths.at(i) * factor;
            if (w < mins.at(i)) {
                result[size_t(i)] = mins.at(i);
                fixed[size_t(i)] = 1;
                pinned = true;
            } else if (maxs.at(i) > 0 && w > maxs.at(i)) {
                result[size_t(i)] = maxs.at(i);
                fixed[size_t(i)] = 1;
                pinned = true;
            } else {
                result[size_t(i)] = w;
            }
        }
        if (!pinned)
            break;
    }
    QVector<int> out;
    out.reserve(n);
    for (double w : result)
        out.append(int(w));
    return out;
}
