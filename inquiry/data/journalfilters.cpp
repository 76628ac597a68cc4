/*
 * Builds the SQL condition texts that the journal applies for the «Запросы» menu items, the
 * «Отбор» parameter and the selection panel, and the row predicates behind the search box. Dates
 * go through SqlDate and day differences through SqlDaysBetween. Lookup columns are named by
 * TDB::LookupColumnStem plus "_id", and ids are turned back into numbers before they enter a
 * condition. OnlyNarrows compares condition lists as whole strings.
 */
#include "journalfilters.h"

#include "pattern.h"
#include "reportdialect.h"
#include "tdb.h"

#include <memory>

namespace {
QString D(const QDate &d) { return SqlDate(d); }
} // namespace

QString ExecutedWithinCondition(int days)
{
    // A positive days gives an upper bound and a negative one a lower bound on its absolute value:
    // 5 yields "(...) < 5", and -30 yields "(...) > 30".
    return QLatin1Char('(') + SqlDaysBetween(QStringLiteral("reg_date"), QStringLiteral("result_date")) + QStringLiteral(") ") +
           (days > 0 ? QStringLiteral("<") : QStringLiteral(">")) + QLatin1Char(' ') +
           QString::number(qAbs(days));
}

QString MenuFilterCondition(TMenuFilter item, const QDate &today, int dueWarnDays, const QDate &now)
{
    // The day of the week with Sunday 1 ... Saturday 7.
    const int w = today.dayOfWeek() % 7 + 1;
    switch (item) {
    case TMenuFilter::Control: return QStringLiteral("control = 1");
    case TMenuFilter::Unexecuted: return QStringLiteral("result_id < 1");
    case TMenuFilter::DueSoon:
        return QStringLiteral("(result_id = 0) AND (due_date > %1) AND (due_date < %2)")
            .arg(D(today), D(today.addDays(dueWarnDays)));
    case TMenuFilter::DueToday: return QStringLiteral("result_id = 0 AND due_date = ") + D(today);
    case TMenuFilter::DueTomorrow: return QStringLiteral("result_id = 0 AND due_date = ") + D(today.addDays(1));
    case TMenuFilter::DueIn2to3:
        return QStringLiteral("result_id = 0 AND due_date BETWEEN %1 AND %2").arg(D(today.addDays(2)), D(today.addDays(3)));
    case TMenuFilter::DueIn3to5:
        return QStringLiteral("result_id = 0 AND due_date BETWEEN %1 AND %2").arg(D(today.addDays(3)), D(today.addDays(5)));
    case TMenuFilter::DueThisWeek:
        // Because w counts Sunday as 1, 9 - w lands on a Monday. On a Wednesday (w 4) the range
        // runs five days to the next Monday, and on a Monday (w 2) it runs seven days.
        return QStringLiteral("result_id = 0 AND due_date BETWEEN %1 AND %2").arg(D(today), D(today.addDays(9 - w)));
    // Uses now rather than the session's day, so an item chosen after midnight counts from the new
    // date.
    case TMenuFilter::Overdue: return QStringLiteral("result_id < 1 AND due_date < ") + D(now);
    case TMenuFilter::ExecutedIn5: return ExecutedWithinCondition(5);
    case TMenuFilter::ExecutedIn20: return ExecutedWithinCondition(20);
    // Passing 31 with the strict < keeps executions of exactly 30 days, which the 5 and 20 items
    // do not do for their own bounds.
    case TMenuFilter::ExecutedIn30: return ExecutedWithinCondition(31);
    case TMenuFilter::ExecutedOver30: return ExecutedWithinCondition(-30);
    case TMenuFilter::ExecutedOver45: return ExecutedWithinCondition(-45);
    case TMenuFilter::Prepaid: return QStringLiteral("prepaid > 0");
    case TMenuFilter::Paid: return QStringLiteral("price > 0");
    case TMenuFilter::StatePart: return QStringLiteral("state_part = 1");
    case TMenuFilter::All: return {};
    }
    return {};
}

QString ParamCondition(int kind, const QString &id)
{
    const QString stem = TDB::LookupColumnStem(kind);
    // The literal text NULL selects the rows that have no value of this kind.
    if (id == QLatin1String("NULL"))
        return stem + QStringLiteral("_id IS NULL");
    // Ids come from the database's own lists; anything else would not be a number.
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // An id that does not parse becomes "_id = NULL", which in SQL matches no row.
    return stem + QStringLiteral("_id = ") + (ok ? QString::number(value) : QStringLiteral("NULL"));
}

QString SelectionCondition(const QString &periodColumn, const QDate &from, const QDate &to, int kind,
                           const QStringList &ids)
{
    QString period;
    if (!periodColumn.isEmpty())
        period = QStringLiteral("%1 BETWEEN %2 AND %3").arg(periodColumn, D(from), D(to));
    QString values;
    if (kind >= 0 && !ids.isEmpty()) {
        QStringList numbers;
        for (const QString &id : ids) {
            bool ok = false;
            const qint64 v = id.toLongLong(&ok);
            // Ids that do not parse are dropped, and if none remain the values part is left out.
            if (ok)
                numbers << QString::number(v);
        }
        if (!numbers.isEmpty())
            values = TDB::LookupColumnStem(kind) + QStringLiteral("_id IN (") + numbers.join(QStringLiteral(", ")) +
                     QLatin1Char(')');
    }
    // Either part may stand alone, and with neither the result is an empty string.
    if (period.isEmpty())
        return values;
    if (values.isEmpty())
        return period;
    return period + QStringLiteral(" AND ") + values;
}

bool OnlyNarrows(const QStringList &held, const QStringList &next)
{
    // Conditions are compared as exact strings, so an empty held list always counts as narrowing
    // and a reworded equivalent does not count as held.
    for (const QString &condition : held)
        if (!next.contains(condition))
            return false;
    return true;
}

TQuery::RowPredicate SearchPredicate(TSearchOption option, const QString &text)
{
    QString pattern;
    QStringList fields;
    switch (option) {
    case TSearchOption::Declarant: pattern = text + QLatin1Char('*'); fields = {QStringLiteral("declarant")}; break;
    case TSearchOption::Subject: pattern = text + QLatin1Char('*'); fields = {QStringLiteral("subject")}; break;
    case TSearchOption::OutNum: pattern = text; fields = {QStringLiteral("out_num")}; break;
    case TSearchOption::Notes: pattern = QLatin1Char('*') + text + QLatin1Char('*'); fields = {QStringLiteral("notes")}; break;
    case TSearchOption::Address:
        pattern = QLatin1Char('*') + text + QLatin1Char('*');
        fields = {QStringLiteral("address")};
        break;
    case TSearchOption::DivisionCode: pattern = text; fields = {QStringLiteral("division_code")}; break;
    case TSearchOption::AllFields:
        pattern = QLatin1Char('*') + text + QLatin1Char('*');
        fields = {QStringLiteral("subject"), QStringLiteral("declarant"), QStringLiteral("content"),
                  QStringLiteral("address")};
        break;
    // RegId yields a default-constructed, empty predicate.
    case TSearchOption::RegId: return {};
    }
    const auto compiled = std::make_shared<TPattern>(pattern);
    // Column positions are looked up once per journal text, not per row.
    auto columns = std::make_shared<QVector<int>>();
    auto forQuery = std::make_shared<QStringList>();
    // The shared pointers let every copy of the predicate share one compiled pattern and one
    // column cache. The cache is rebuilt whenever the query's field names differ from those it was
    // built for.
    return [compiled, fields, columns, forQuery](const TQuery &q, int sourceRow) {
        if (*forQuery != q.fieldNames()) {
            *forQuery = q.fieldNames();
            columns->clear();
            for (const QString &f : fields)
                columns->append(q.fieldIndex(f));
        }
        // The folded texts come from the dataset's shadow, folded once per read.
        for (int c : *columns)
            if (c >= 0 && compiled->matchesFolded(q.foldedText(sourceRow, c)))
                return true;
        // Reached when none of the listed fields matches; a field with a negative index is skipped
        // above.
        return false;
    };
}
