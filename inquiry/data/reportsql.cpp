/*
 * Implements TSqlReader, a forward-only wrapper over a streamed engine statement. The constructor
 * checks for a stop request and then prepares the statement. next advances one row, and the
 * getters convert the current row's value according to the type the engine reports. The free
 * helpers build on it: SqlCount reads one cell, and DaysBetween turns the day numbers from day
 * into spans. IdListSql, TitleDate and StoredDate deal only with text.
 */
#include "reportsql.h"

#include "connection.h"
#include "dberror.h"
#include "engine.h"
#include "progress.h"

#include <QStringList>

TSqlReader::TSqlReader(const TConnection &connection, const QString &sql, bool stoppable)
{
    // The stop check comes before the prepare, so a stop never leaves a half-built reader behind.
    if (stoppable)
        ProgressAdvanceOrStop();
    // A closed connection is treated the same as a missing engine and raises TDbError.
    TEngine *engine = connection.isOpen() ? connection.engine() : nullptr;
    if (!engine)
        throw TDbError(QStringLiteral("Нет соединения с базой данных"));
    m_stmt = engine->prepareStreamed(sql);
}

TSqlReader::~TSqlReader() = default;

bool TSqlReader::next() { return m_stmt->next(); }

bool TSqlReader::isNull(int column) const { return m_stmt->type(column) == TEngineStatement::Null; }

qint64 TSqlReader::integer(int column) const
{
    switch (m_stmt->type(column)) {
    case TEngineStatement::Integer:
        return m_stmt->integer(column);
    case TEngineStatement::Float:
        // The conversion truncates toward zero, so 2.9 reads as 2 and -2.9 as -2.
        return qint64(m_stmt->real(column));
    case TEngineStatement::Null:
        return 0;
    default:
        // Text is trimmed and then parsed, so " 42 " reads as 42 and "abc" as 0.
        return text(column).trimmed().toLongLong();
    }
}

double TSqlReader::real(int column) const { return m_stmt->real(column); }

QString TSqlReader::text(int column) const
{
    const QByteArrayView bytes = m_stmt->utf8(column);
    // A null value has no data pointer and gives a null QString; an empty stored text gives an
    // empty, non-null one.
    return bytes.data() ? QString::fromUtf8(bytes) : QString();
}

QByteArrayView TSqlReader::utf8(int column) const { return m_stmt->utf8(column); }

TMoney TSqlReader::money(int column) const
{
    switch (m_stmt->type(column)) {
    case TEngineStatement::Integer:
        // A whole number is scaled by 10000, so 5 becomes fromUnits(50000).
        return TMoney::fromUnits(m_stmt->integer(column) * 10000);
    case TEngineStatement::Float:
        return TMoney::fromDouble(m_stmt->real(column));
    case TEngineStatement::Null:
        return {};
    default: {
        bool ok = false;
        const double value = text(column).trimmed().toDouble(&ok);
        // Text that does not parse as a number reads as an empty TMoney.
        return ok ? TMoney::fromDouble(value) : TMoney();
    }
    }
}

QVariant TSqlReader::value(int column) const
{
    switch (m_stmt->type(column)) {
    case TEngineStatement::Integer:
        return qlonglong(m_stmt->integer(column));
    case TEngineStatement::Float:
        return m_stmt->real(column);
    case TEngineStatement::Null:
        return {};
    default:
        return text(column);
    }
}

bool TSqlReader::day(int column, qint64 *dayNumber) const
{
    // Read from the engine's bytes: a walk over many years takes this for every row.
    const QByteArrayView bytes = m_stmt->utf8(column);
    const char *t = bytes.data();
    const qsizetype size = bytes.size();
    // "2024-03-05 10:20:00" passes this check, while "2024-3-5" fails it on its length or dash
    // positions.
    if (!t || size < 10 || t[4] != '-' || t[7] != '-')
        return false;
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < from[p] + length[p]; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            // The digits build each part left to right: "2024" gives 2, 20, 202, then 2024.
            parts[p] = parts[p] * 10 + (t[i] - '0');
        }
    const QDate date(parts[0], parts[1], parts[2]);
    // This rejects dates that are well formed but impossible, such as 2024-02-30.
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
    // A negative span returns false, but the difference has already been written to *days.
    return *days >= 0;
}

qint64 SqlCount(const TConnection &connection, const QString &sql)
{
    TSqlReader reader(connection, sql);
    return reader.next() ? reader.integer(0) : 0;
}

QString IdListSql(const QString &list)
{
    // Whitespace alone counts as empty.
    if (list.trimmed().isEmpty())
        return {};
    QStringList ids;
    for (const QString &part : list.split(QLatin1Char(','))) {
        bool ok = false;
        // Parts that do not parse are dropped and the rest are re-printed, so " 007, x, 5" becomes
        // "7, 5".
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QStringLiteral(", "));
}

QString TitleDate(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QDate StoredDate(const QString &text)
{
    // left(10) drops any time part before parsing.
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
