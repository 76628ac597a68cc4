/*
 * Runs one write transaction on a TConnection and uses the connection's depth counter to tell the
 * owning transaction from nested ones. The outermost constructor first rolls back any leaked
 * transaction, then sends the engine's begin SQL; a nested one only raises the depth. Each end
 * path lowers the depth once, guarded by m_active, and only the owner sends COMMIT or ROLLBACK.
 */
#include "transaction.h"

#include "connection.h"
#include "engine.h"
#include "statement.h"

void TTransaction::RejectLeaked(TConnection &connection)
{
    // Depth zero while the connection is still in a transaction means no TTransaction owns it.
    if (connection.transactionDepth() > 0 || !connection.inTransaction())
        return;
    connection.execDirect(QStringLiteral("ROLLBACK"));
    throw TDbError(QStringLiteral("Незавершенная операция с базой данных отменена: "
                                  "ее изменения не сохранены. Повторите действие."));
}

TTransaction::TTransaction(TConnection &connection) : m_connection(connection)
{
    if (m_connection.transactionDepth() > 0) {
        m_joined = true;
        m_active = true;
        m_connection.adjustTransactionDepth(+1);
        return;
    }
    RejectLeaked(m_connection);
    if (!m_connection.isOpen())
        throw TDbError(QStringLiteral("Нет соединения с базой данных"));
    TStatement(m_connection, m_connection.engine()->beginWriteSql()).exec();
    m_active = true;
    m_connection.adjustTransactionDepth(+1);
}

TTransaction::~TTransaction() { rollback(); }

void TTransaction::commit()
{
    if (!m_active)
        return;
    if (m_joined) {
        m_active = false;
        m_connection.adjustTransactionDepth(-1);
        return;
    }
    try {
        TStatement(m_connection, QStringLiteral("COMMIT")).exec();
    } catch (const TDbError &) {
        // m_active is still true here, so rollback() lowers the depth exactly once.
        rollback();
        throw;
    }
    m_active = false;
    m_connection.adjustTransactionDepth(-1);
}

void TTransaction::rollback()
{
    if (!m_active)
        return;
    // Cleared first, so a later call or the destructor after commit does nothing.
    m_active = false;
    m_connection.adjustTransactionDepth(-1);
    // A joined transaction is undone by its owner, which sees the exception go by.
    if (!m_joined && m_connection.inTransaction())
        m_connection.execDirect(QStringLiteral("ROLLBACK"));
}
