// TQuery: editing rows (edit, append, cancel, post with its events, delete) and the row
// writes they make on the dataset's update table.

#include "query.h"

#include "connection.h"
#include "engine.h"
#include "dberror.h"
#include "pgerror.h"
#include "queryinternal.h"
#include "statement.h"
#include "transaction.h"

#include <QSqlRecord>

using namespace query_detail;

namespace {

bool IsLostSession(const TDbError &error)
{
    const auto *server = dynamic_cast<const TPgError *>(&error);
    return server && server->kind() == TPgErrorKind::Lost;
}

// After a COMMIT whose answer was lost: returns when the new row is there (read on a new
// session), throws a message saying it is not, or that nobody can tell yet.
void RequireStoredAfterLostCommit(const TConnection &connection, const QString &table, qint64 id)
{
    bool stored = false;
    try {
        TStatement q(connection, QStringLiteral("SELECT 1 FROM %1 WHERE \"id\" = ?").arg(table));
        q.bind(id);
        stored = q.next();
    } catch (const TDbError &) {
        throw TDbError(QStringLiteral("Связь с сервером прервалась при сохранении записи, и восстановить ее не удалось: "
                                      "сохранена ли запись, неизвестно. Когда связь восстановится, обновите журнал и "
                                      "проверьте, есть ли в нем запись, прежде чем сохранять ее еще раз."));
    }
    if (!stored)
        throw TDbError(QStringLiteral("Связь с сервером прервалась при сохранении записи. Запись не сохранена: "
                                      "сохраните ее еще раз."));
}

} // namespace

// ---- editing -----------------------------------------------------------------------------------------

void TQuery::edit()
{
    checkActive();
    finishSteps();
    if (isEditing())
        return;
    if (m_readOnly)
        throw TDbError(kReadOnlyText);
    if (m_view.empty()) { // editing an empty dataset starts a new row
        append();
        return;
    }
    const int source = m_view[size_t(m_current)];
    m_buffer = m_rows.row(source);
    m_bufferCells = m_rows.cells(source);
    m_modified.fill(false, m_fields.size());
    m_touched = false;
    setState(State::Edit);
}

void TQuery::append()
{
    checkActive();
    finishSteps();
    if (m_readOnly)
        throw TDbError(kReadOnlyText);
    prepareMove();
    settleNarrowing();

    m_rowBeforeInsert = m_current;
    const int row = int(m_view.size());
    emit rowAboutToBeInserted(row);
    m_rows.appendNullRow();
    dropShadows();
    m_insertSource = m_rows.rowCount() - 1;
    m_view.push_back(m_insertSource);
    m_buffer = Row(m_fields.size());
    m_modified.fill(false, m_fields.size());
    m_touched = false;
    if (m_master) {
        const int detail = fieldIndex(m_detailField);
        if (detail >= 0) {
            m_rows.setValue(m_insertSource, detail, currentMasterValue());
            m_modified[detail] = true;
        }
    }
    m_state = State::Insert;
    m_current = row;
    m_bof = m_eof = false;
    emit rowInserted(row);
    emit stateChanged(m_state);
    setCurrent(row, true);
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    m_touched = false;
}

void TQuery::discardEdit()
{
    if (m_state == State::Insert) {
        const int source = m_insertSource;
        m_rows.removeRow(source);
        dropShadows();
        m_view.erase(std::remove(m_view.begin(), m_view.end(), source), m_view.end());
        for (int &v : m_view)
            if (v > source)
                --v;
    } else if (m_state == State::Edit) {
        m_rows.setCells(m_view[size_t(m_current)], m_bufferCells);
        dropShadows();
    }
    m_insertSource = -1;
    m_buffer.clear();
    m_bufferCells = {};
    m_modified.fill(false, m_fields.size());
    m_touched = false;
}

void TQuery::cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        const int row = m_current;
        emit rowAboutToBeRemoved(row);
        discardEdit();
        m_state = State::Browse;
        const int count = int(m_view.size());
        m_current = count == 0 ? -1 : std::clamp(m_rowBeforeInsert, 0, count - 1);
        m_bof = m_eof = count == 0;
        emit rowRemoved(row);
        emit stateChanged(m_state);
        setCurrent(m_current, true);
    } else {
        discardEdit();
        m_state = State::Browse;
        emit rowChanged(m_current);
        emit stateChanged(m_state);
        syncDetails();
    }
}

const QStringList &TQuery::tableColumns() const
{
    const QString table = updateTable();
    if (table == m_tableColumnsOf)
        return m_tableColumns;
    m_tableColumnsOf = table;
    m_tableColumns.clear();
    if (table.isEmpty() || table.contains(u'.'))
        return m_tableColumns;
    QString bare = table;
    if (bare.startsWith(u'"') && bare.endsWith(u'"') && bare.size() > 1)
        bare = bare.mid(1, bare.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    try {
        if (m_connection.isOpen())
            m_tableColumns = m_connection.engine()->tableColumns(bare);
    } catch (const TDbError &) {
        m_tableColumns.clear(); // unknown columns: every modified field is written
    }
    return m_tableColumns;
}

qint64 TQuery::writeRow()
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw TDbError(QStringLiteral("Не задана таблица для записи изменений"));
    const Row row = m_rows.row(m_view[size_t(m_current)]);
    const int id = idIndex();

    // Only columns given a value are written, so that the table's defaults apply to the
    // rest; columns the table does not have (computed, joined) are never written.
    const QStringList &columns = tableColumns();
    QStringList names;
    QVector<QVariant> values;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_modified.value(i))
            continue;
        // A new row's empty value is left out, so that the column's default applies.
        if (m_state == State::Insert && row.at(i).isNull())
            continue;
        if (!columns.isEmpty()
            && !columns.contains(m_fields.at(i), Qt::CaseInsensitive))
            continue;
        names << QuoteIdent(m_fields.at(i));
        values << row.at(i);
    }

    QString sql;
    if (m_state == State::Insert) {
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(TableRef(table));
        } else {
            QStringList marks;
            marks.fill(QStringLiteral("?"), names.size());
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(TableRef(table), names.join(QLatin1String(", ")),
                           marks.join(QLatin1String(", ")));
        }
    } else {
        if (id < 0)
            throw TDbError(QStringLiteral("В запросе нет поля id: изменения некуда записать"));
        const qint64 oldId = m_buffer.value(id).toLongLong();
        const qint64 newId = row.at(id).isNull() ? oldId : row.at(id).toLongLong();
        if (names.isEmpty())
            return newId;
        for (QString &name : names)
            name += QLatin1String(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?")
                  .arg(TableRef(table), names.join(QLatin1String(", ")));
        values << oldId;
    }
    // Bound through the engine's interface in the layer's one text encoding, so that
    // what is stored reads back identical.
    if (m_state == State::Insert && m_connection.isOpen() && columns.contains(QLatin1String("id"), Qt::CaseInsensitive))
        sql = m_connection.engine()->insertReturningId(sql);
    TStatement q(m_connection, sql);
    for (const QVariant &v : std::as_const(values))
        q.bind(v);
    q.exec();

    if (m_state == State::Insert) {
        if (id >= 0 && m_modified.value(id) && !row.at(id).isNull())
            return row.at(id).toLongLong();
        return q.lastInsertId();
    }
    return row.at(id).isNull() ? m_buffer.value(id).toLongLong() : row.at(id).toLongLong();
}

bool TQuery::readRowById(qint64 id, int sourceRow)
{
    const QString table = updateTable();
    if (table.isEmpty() || id < 0)
        return false;
    try {
        TStatement q(m_connection, QStringLiteral("SELECT * FROM %1 WHERE \"id\" = ?").arg(TableRef(table)));
        q.bind(id);
        if (!q.next())
            return false;
        for (int c = 0; c < q.columnCount(); ++c) {
            const int index = fieldIndex(q.columnName(c));
            if (index >= 0)
                m_rows.setValue(sourceRow, index, q.value(c));
        }
        return true;
    } catch (const TDbError &) {
        return false;
    }
}

void TQuery::post()
{
    if (!isEditing())
        return;
    if (onPostStart)
        onPostStart(*this);
    // Asks the post-error event what to do about a failed step; true means try it again.
    // Fail throws; Abort returns false with the row still being edited.
    const auto handle = [this](const TDbError &error) {
        const ErrorAction action = onPostError ? onPostError(*this, error) : ErrorAction::Fail;
        if (action == ErrorAction::Retry && isEditing())
            return true;
        if (action == ErrorAction::Fail)
            throw error;
        return false;
    };
    // A transaction left open on the connection by nobody's store is never joined: it
    // is rolled back and the store reported as failed. One the caller runs (a
    // TTransaction) is joined: the caller asked for that.
    TTransaction::RejectLeaked(m_connection);
    const bool transaction = m_postInTransaction && m_connection.transactionDepth() == 0;
    if (transaction) {
        for (;;) {
            try {
                TStatement(m_connection, m_connection.engine()->beginWriteSql()).exec();
                break;
            } catch (const TDbError &error) {
                if (!handle(error))
                    return;
            }
        }
    }
    const auto rollback = [&] {
        if (transaction && m_connection.inTransaction())
            m_connection.execDirect(QStringLiteral("ROLLBACK"));
    };

    qint64 id = -1;
    try {
        if (beforePost)
            beforePost(*this);
        if (!isEditing()) {
            rollback();
            return;
        }
        // A failed statement ends a server's whole transaction: inside one, the write runs
        // in a savepoint so that a retry (another number, say) can follow it.
        const bool savepoint = m_connection.protocol == TDbProtocol::Server && m_connection.inTransaction();
        for (;;) {
            try {
                if (savepoint)
                    TStatement(m_connection, QStringLiteral("SAVEPOINT post_row")).exec();
                id = writeRow();
                if (savepoint)
                    TStatement(m_connection, QStringLiteral("RELEASE SAVEPOINT post_row")).exec();
                break;
            } catch (const TDbError &error) {
                if (savepoint)
                    m_connection.execDirect(QStringLiteral("ROLLBACK TO SAVEPOINT post_row"));
                if (!handle(error)) {
                    rollback();
                    return;
                }
                if (!isEditing()) {
                    rollback();
                    return; // the handler cancelled the edit
                }
            }
        }
        while (transaction) {
            try {
                TStatement(m_connection, QStringLiteral("COMMIT")).exec();
                break;
            } catch (const TDbError &error) {
                // The server may have stored the new row before its answer was lost: the row
                // is looked for by its id on a new session, and the user is told.
                if (m_state == State::Insert && id >= 0 && IsLostSession(error)) {
                    RequireStoredAfterLostCommit(m_connection, TableRef(updateTable()), id);
                    break;
                }
                if (!handle(error)) {
                    rollback();
                    return;
                }
            }
        }
    } catch (...) {
        rollback();
        throw;
    }

    // Read the stored row back so that defaults and triggers' work show; when that
    // fails the values as written stay.
    const int source = m_view[size_t(m_current)];
    dropShadows();
    if (!readRowById(id, source)) {
        const int idColumn = idIndex();
        if (idColumn >= 0 && id >= 0)
            m_rows.setValue(source, idColumn, QVariant(qlonglong(id)));
    }
    m_state = State::Browse;
    m_insertSource = -1;
    m_buffer.clear();
    m_bufferCells = {};
    m_modified.fill(false, m_fields.size());
    m_touched = false;
    emit rowChanged(m_current);
    emit stateChanged(m_state);
    syncDetails();
    if (afterPost)
        afterPost(*this);
}

void TQuery::deleteRecord()
{
    checkActive();
    finishSteps();
    if (m_readOnly)
        throw TDbError(kReadOnlyText);
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_view.empty())
        throw TDbError(QStringLiteral("Нет записи для удаления"));
    prepareMove();
    if (beforeDelete)
        beforeDelete(*this);
    const QString table = updateTable();
    if (table.isEmpty())
        throw TDbError(QStringLiteral("Не задана таблица для записи изменений"));
    const qint64 id = currentId();
    if (idIndex() < 0 || id < 0)
        throw TDbError(QStringLiteral("В запросе нет поля id: запись не удалить"));

    TTransaction::RejectLeaked(m_connection);
    TStatement q(m_connection, QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(TableRef(table)));
    q.bind(id);
    q.exec();

    settleNarrowing();
    const int row = m_current;
    const int source = m_view[size_t(row)];
    emit rowAboutToBeRemoved(row);
    m_rows.removeRow(source);
    dropShadows();
    m_view.erase(m_view.begin() + row);
    for (int &v : m_view)
        if (v > source)
            --v;
    const int count = int(m_view.size());
    m_current = std::min(row, count - 1);
    m_bof = m_eof = count == 0;
    emit rowRemoved(row);
    setCurrent(m_current, true);
}
