/*
 * Keeps exactly one engine, the file one from construction on, and swaps it for the other kind
 * only when an open finds that the protocol has changed. Every open first closes and clears the
 * last error, then brings the new connection to the same state: the remembered busy timeout, then
 * the global hook, then the connection's own hook. The query helpers hand the work to the engine
 * and turn its TDbError into false or an empty list.
 */
#include "connection.h"

#include "dberror.h"
#include "engine.h"
#include "pgengine.h"
#include "sqliteengine.h"

// m_engine is set here and only replaced later, never reset, so the methods below use it without a
// null check.
TConnection::TConnection() : m_engine(std::make_unique<TSqliteEngine>(*this)) {}

TConnection::~TConnection() { close(); }

bool TConnection::open() { return openEngine(false); }
bool TConnection::create() { return openEngine(true); }

bool TConnection::openEngine(bool mayCreate)
{
    // Closing first also zeroes the transaction depth, so a reconnect never inherits a count of
    // transactions from the old connection.
    close();
    m_lastError.clear();
    // Changing protocol takes effect only at the next open or create; the old engine is destroyed
    // after it has been closed.
    if (protocol != m_engineProtocol) {
        if (protocol == TDbProtocol::Server)
            m_engine = std::make_unique<TPgEngine>(*this);
        else
            m_engine = std::make_unique<TSqliteEngine>(*this);
        m_engineProtocol = protocol;
    }
    if (!m_engine->open(mayCreate, &m_lastError))
        return false;
    // Zero means no timeout has been set, and the engine keeps its own default.
    if (m_busyTimeoutMs > 0)
        setBusyTimeout(m_busyTimeoutMs);
    if (onEveryConnect)
        onEveryConnect(*this);
    if (afterConnect)
        afterConnect(*this);
    return true;
}

void TConnection::close()
{
    m_transactionDepth = 0;
    m_engine->close();
}

bool TConnection::isOpen() const { return m_engine->isOpen(); }

bool TConnection::inTransaction() const { return m_engine->isOpen() && m_engine->inTransaction(); }

QSqlDatabase TConnection::db() const { return m_engine->qtDatabase(); }

bool TConnection::execDirect(const QString &sql)
{
    if (!isOpen())
        return false;
    try {
        const std::unique_ptr<TEngineStatement> statement = m_engine->prepare(sql);
        // Every row is stepped through so that the statement runs to its end; the rows themselves
        // are dropped.
        while (statement->next()) {
        }
        return true;
    } catch (const TDbError &) {
        return false;
    }
}

QStringList TConnection::tableNames(const QString &pattern) const
{
    if (!isOpen())
        return {};
    try {
        return m_engine->tableNames(pattern);
    } catch (const TDbError &) {
        return {};
    }
}

bool TConnection::hasTable(const QString &name) const
{
    // The name is passed on as a LIKE pattern, so "_" or "%" in it may match other tables; only an
    // exact case-insensitive match counts.
    for (const QString &n : tableNames(name))
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TConnection::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (isOpen())
        m_engine->setBusyTimeout(ms);
}
