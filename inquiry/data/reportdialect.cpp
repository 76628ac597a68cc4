/*
 * Builds the SQL pieces that differ between the file engine (SQLite's sqlite_master and julianday)
 * and the PostgreSQL server (pg_class and advisory locks). Most functions choose by the
 * connection's protocol. SqlDaysBetween instead reads one process-wide dialect, so
 * SetConditionDialect must run before any condition is built.
 */
#include "reportdialect.h"

namespace {
// Stays File until SetConditionDialect changes it.
TDbProtocol g_conditionDialect = TDbProtocol::File;
} // namespace

void SetConditionDialect(TDbProtocol protocol) { g_conditionDialect = protocol; }

TDbProtocol ConditionDialect() { return g_conditionDialect; }

QString SqlDaysBetween(const QString &from, const QString &to)
{
    // The server's dates subtract to whole days.
    if (g_conditionDialect == TDbProtocol::Server)
        return QStringLiteral("%1 - %2").arg(to, from);
    // julianday keeps time of day, so '2024-03-06 12:00' minus '2024-03-05' gives 1.5.
    return QStringLiteral("julianday(%1) - julianday(%2)").arg(to, from);
}

QString SchemaObjectsSql(const TConnection &connection)
{
    // Relkinds 'r' and 'p' both report as "table". Only views get a definition in the third
    // column; other rows get NULL there.
    if (IsServerSql(connection))
        return QStringLiteral(
            "SELECT lower(c.relname), CASE c.relkind WHEN 'v' THEN 'view' WHEN 'i' THEN 'index' ELSE 'table' END, "
            "CASE c.relkind WHEN 'v' THEN pg_get_viewdef(c.oid) END FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'i')");
    return QStringLiteral("SELECT lower(name), type, sql FROM sqlite_master WHERE type IN ('table', 'view', 'index')");
}

QString TableCountSql(const TConnection &connection, const QString &name)
{
    QString sql = IsServerSql(connection)
                      ? QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')")
                      : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    // The name is added as an AND clause to the WHERE of either base query. An empty name counts
    // every table.
    if (!name.isEmpty())
        sql += (IsServerSql(connection) ? QStringLiteral(" AND c.relname = '%1'") : QStringLiteral(" AND name = '%1'")).arg(name);
    return sql;
}

QString WholeNumberCondition(const TConnection &connection, const QString &column)
{
    // An empty result means there is no extra condition, so callers must not join it into a WHERE
    // clause.
    if (IsServerSql(connection))
        return {};
    return QStringLiteral("typeof(%1) = 'integer'").arg(column);
}

QString NumberingLockSql(int year, int group)
{
    // The keys' first half is kept apart from the program's other locks by a fixed offset;
    // it fits the lock's 32-bit key with any year.
    constexpr qint64 kYearOffset = 0x56450000;
    // Uses the two-key form of the lock: the shifted year is the first key and the group is the
    // second.
    return QStringLiteral("SELECT pg_advisory_xact_lock(%1, %2)").arg(kYearOffset + year).arg(group);
}
