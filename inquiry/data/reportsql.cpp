#include "reportsql.h"

#include "connection.h"
#include "dberror.h"
#include "progress.h"

#include <QStringList>

#include <sqlite3.h>

TSqlReader::TSqlReader(const TConnection &connection, const QString &sql, bool stoppable)
    : m_db(static_cast<sqlite3 *>(connection.sqliteHandle())), m_sql(sql)
{
    if (stoppable)
        ProgressAdvanceOrStop();
    if (!m_db)
        throw TDbError(QStringLiteral("Нет соединения с базой данных"));
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int code = sqlite3_extended_errcode(m_db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw TDbError(message, code);
    }
}

TSqlReader::~TSqlReader() { sqlite3_finalize(m_stmt); }

bool TSqlReader::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db);
    sqlite3_reset(m_stmt);
    throw TDbError(message, code);
}

bool TSqlReader::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

qint64 TSqlReader::integer(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_stmt, column);
    case SQLITE_FLOAT:
        return qint64(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return 0;
    default:
        return text(column).trimmed().toLongLong();
    }
}

double TSqlReader::real(int column) const { return sqlite3_column_double(m_stmt, column); }

QString TSqlReader::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

TMoney TSqlReader::money(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return TMoney::fromUnits(sqlite3_column_int64(m_stmt, column) * 10000);
    case SQLITE_FLOAT:
        return TMoney::fromDouble(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return {};
    default: {
        bool ok = false;
        const double value = text(column).trimmed().toDouble(&ok);
        return ok ? TMoney::fromDouble(value) : TMoney();
    }
    }
}

QVariant TSqlReader::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return {};
    default:
        return text(column);
    }
}

bool TSqlReader::day(int column, qint64 *dayNumber) const
{
    // Read from the engine's bytes: a walk over many years takes this for every row.
    const auto *t = sqlite3_column_text(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (!t || size < 10 || t[4] != '-' || t[7] != '-')
        return false;
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < from[p] + length[p]; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            parts[p] = parts[p] * 10 + (t[i] - '0');
        }
    const QDate date(parts[0], parts[1], parts[2]);
    if (!date.isValid())
        return false;
    *dayNumber = date.toJulianDay();
    return true;
}

bool DaysBetween(const TSqlReader &q, int fromColumn, int toColumn, qint64 *days)
{
    qint64 a = 0, b = 0;
    if (!q.day(fromColumn, &a) || !q.day(toColumn, &b))
        return false;
    *days = b - a;
    return *days >= 0;
}

qint64 SqlCount(const TConnection &connection, const QString &sql)
{
    TSqlReader reader(connection, sql);
    return reader.next() ? reader.integer(0) : 0;
}

QString IdListSql(const QString &list)
{
    if (list.trimmed().isEmpty())
        return {};
    QStringList ids;
    for (const QString &part : list.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QStringLiteral(", "));
}

QString TitleDate(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QDate StoredDate(const QString &text)
{
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

bool DaysBetween(const QString &from, const QString &to, qint64 *days)
{
    const QDate a = StoredDate(from), b = StoredDate(to);
    if (!a.isValid() || !b.isValid())
        return false;
    *days = a.daysTo(b);
    return *days >= 0;
}
