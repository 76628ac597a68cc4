/*
 * Builds one derived table named y from per-year SELECTs. Callers supply the column list and
 * condition, for example one of the index column strings.
 */
#include "reportperiod.h"

#include "connection.h"
#include "yeartables.h"

#include <QStringList>

const char *const kReceivedIndexColumns =
    "reg_date, inquiry_type, source_id, status_id, topic_id, user_id, registar_id, state_part";
const char *const kExecutedIndexColumns =
    "result_date, result_id, inquiry_type, user_id, status_id, topic_id, state_part, sentby_id, count, reg_date, "
    "price, docs_count, used_count, copies_count, lists_count";

QString YearRows(const TConnection &connection, const QString &columns, const QString &where)
{
    QStringList tables;
    // Only names that IsYearInquiriesTable accepts are kept from the pattern's matches.
    for (const QString &t : connection.tableNames(QStringLiteral("inquiries%")))
        if (IsYearInquiriesTable(t))
            tables << t;
    // Sorting fixes the order of the years in the UNION text.
    tables.sort(Qt::CaseInsensitive);
    if (tables.isEmpty())
        return QStringLiteral("(SELECT %1 FROM inquiries_all WHERE %2) y").arg(columns, where);
    QStringList parts;
    for (const QString &t : std::as_const(tables))
        parts << QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, t, where);
    // Two years give "(SELECT c FROM inquiries2023 WHERE w UNION ALL SELECT c FROM inquiries2024
    // WHERE w) y".
    return QLatin1Char('(') + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") y");
}
