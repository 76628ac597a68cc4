/*
 * Holds the journal's column table and two calculations: the look of a row and the fitting of
 * column widths. JournalRowLook reads one row of a query and picks the bold face, text colour and
 * background. JournalRowStyle wraps it with the session's day number for today and its warning
 * days, for use by TQueryModel. FitJournalColumns starts from each column's width clamped to its
 * limits, then either spreads spare pixels over free columns or takes the missing ones back in a
 * fixed order through Shrink.
 */
#include "journalmodel.h"

#include "query.h"
#include "session.h"

#include <QDate>
#include <climits>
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

// No range check: column must lie in 0 … JournalColumnCount-1.
const TJournalColumnInfo &JournalColumnInfo(int column) { return kColumns[column]; }

TJournalRowLook JournalRowLook(const TQuery &journal, int row, int today, int dueWarnDays)
{
    TJournalRowLook look;
    const auto value = [&](const char *field) { return journal.valueAt(row, QString::fromLatin1(field)); };

    // Control rows are bold whatever their state.
    look.bold = value("control").toInt() == 1;
    // A result date means the row is done: only the bold face can apply.
    if (!value("result_date").toString().isEmpty())
        return look; // executed
    const QVariant userId = value("user_id");
    // A row assigned to a user who has not been notified gets the NotSeen text colour.
    if (value("notified").toInt() == 0 && !userId.isNull() && !userId.toString().isEmpty())
        look.text = JournalColors::NotSeen;

    // left(10) keeps the date part of a "YYYY-MM-DD…" value; an empty or malformed date gives no
    // background.
    const QDate due = QDate::fromString(value("due_date").toString().left(10), Qt::ISODate);
    if (!due.isValid())
        return look;
    // Example: today is day N and dueWarnDays is 3. Due on N+2 gives DueSoon, due on N-1 gives
    // Overdue, and due_days above 0 gives Urgent ahead of DueSoon.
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

namespace {
// Takes up to `need` pixels from the chosen columns, each at most down to its floor, in
// proportion to what each can give. Returns what is still needed.
int Shrink(std::vector<int> &w, const std::vector<int> &floor, const std::vector<char> &chosen, int need)
{
    // room is what the chosen columns can give above their floors; the long long keeps the sum
    // from overflowing.
    long long room = 0;
    for (size_t i = 0; i < w.size(); ++i)
        if (chosen[i] && w[i] > floor[i])
            room += w[i] - floor[i];
    if (need <= 0 || room <= 0)
        return need;
    // When room cannot cover the need, every chosen column drops to its floor and the rest is left
    // for the next stage.
    if (room <= need) {
        for (size_t i = 0; i < w.size(); ++i)
            if (chosen[i] && w[i] > floor[i])
                w[i] = floor[i];
        return int(need - room);
    }
    int taken = 0;
    for (size_t i = 0; i < w.size(); ++i)
        if (chosen[i] && w[i] > floor[i]) {
            // Example: two columns can give 30 and 10 (room 40) and need is 7, so parts are 5 and
            // 1 (5.25 and 1.75 rounded down); the loop below takes the last pixel from the first
            // column.
            const int part = int((w[i] - floor[i]) * (long long)need / room);
            w[i] -= part;
            taken += part;
        }
    // Rounding leaves a few pixels: taken one at a time from the columns that can give them.
    for (bool gave = true; taken < need && gave;) {
        gave = false;
        for (size_t i = 0; i < w.size() && taken < need; ++i)
            if (chosen[i] && w[i] > floor[i]) {
                --w[i];
                ++taken;
                gave = true;
            }
    }
    return need - taken;
}
} // namespace

QVector<int> FitJournalColumns(const QVector<TFitColumn> &columns, int available)
{
    const size_t n = size_t(columns.size());
    std::vector<int> w(n), lower(n), squeeze(n);
    std::vector<char> textFree(n), otherFree(n), lateFree(n), user(n);
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        const TFitColumn &c = columns.at(int(i));
        // A max of 0 or less means no upper bound, and a max below min is raised to min.
        const int hi = c.max > 0 ? qMax(c.max, c.min) : INT_MAX;
        lower[i] = c.min;
        // Text columns may go below min, down to squeeze (clamped to 0 … min); for the others
        // squeeze equals min.
        squeeze[i] = c.text ? qMin(c.min, qMax(c.squeeze, 0)) : c.min;
        // A negative userWidth means the user has not set one; user-sized columns never grow and
        // shrink only in the last stage.
        user[i] = c.userWidth >= 0;
        textFree[i] = !user[i] && c.text;
        otherFree[i] = !user[i] && !c.text && !c.late;
        lateFree[i] = !user[i] && !c.text && c.late;
        // A user's width is clamped from below by squeeze, not by min.
        w[i] = user[i] ? qBound(squeeze[i], c.userWidth, hi) : qBound(c.min, c.width, hi);
        total += w[i];
    }
    if (total < available) {
        // The text columns (else the others, within their maximum) take the rest.
        int extra = available - total;
        std::vector<char> nonText(n);
        for (size_t i = 0; i < n; ++i)
            nonText[i] = otherFree[i] || lateFree[i];
        // Text columns are offered the spare pixels first; only what their maxima leave over goes
        // to the other free columns.
        for (const std::vector<char> *set : {&textFree, &nonText}) {
            long long weight = 0;
            for (size_t i = 0; i < n; ++i)
                if ((*set)[i])
                    weight += qMax(1, w[i]);
            if (weight == 0)
                continue;
            int given = 0;
            for (size_t i = 0; i < n; ++i)
                if ((*set)[i]) {
                    const TFitColumn &c = columns.at(int(i));
                    const int hi = c.max > 0 ? qMax(c.max, c.min) : INT_MAX;
                    // Shares follow the current width, and qMax(1, …) gives a zero-width column a
                    // weight. Example: widths 100 and 300 with 50 spare get 12 and 37, and the
                    // last pixel goes to the first, making 13.
                    const int add = qMin(int(qMax(1, w[i]) * (long long)extra / weight), hi - w[i]);
                    w[i] += add;
                    given += add;
                }
            // Rounding: the last pixels go to the first column that can take them.
            for (size_t i = 0; i < n && given < extra; ++i)
                if ((*set)[i]) {
                    const TFitColumn &c = columns.at(int(i));
                    const int hi = c.max > 0 ? qMax(c.max, c.min) : INT_MAX;
                    const int add = qMin(extra - given, hi - w[i]);
                    w[i] += add;
                    given += add;
                }
            extra -= given;
            if (extra <= 0)
                break;
        }
    } else if (total > available) {
        int need = total - available;
        need = Shrink(w, lower, textFree, need);   // text columns to their minimum
        need = Shrink(w, lower, otherFree, need);  // the others to theirs
        need = Shrink(w, squeeze, textFree, need); // text columns further
        need = Shrink(w, lower, lateFree, need);   // the late ones to their minimum
        // Whatever is still needed after this stage is dropped, so the widths can add up to more
        // than available.
        Shrink(w, squeeze, user, need);            // and last what the user widened
    }
    return QVector<int>(w.cbegin(), w.cend());
}
