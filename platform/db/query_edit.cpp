// TQuery: editing rows (edit, append, cancel, post with its events, delete) and the row
// writes they make on the dataset's update table.

#include "query.h"

#include "connection.h"
#include "dberror.h"
#include "queryinternal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

using namespace query_detail;

// ---- editing -----------------------------------------------------------------------------------------

void TQuery::edit()
{
    checkActive();
    if (isEditing())
        return;
    if (m_readOnly)
        throw TDbError(kReadOnlyText);
    if (m_view.empty()) { // editing an empty dataset starts a new row
        append();
        return;
    }
    m_buffer = m_rows[size_t(m_view[size_t(m_current)])];
    m_modified.fill(false, m_fields.size());
    m_touched = false;
    setState(State::Edit);
}

void TQuery::append()
{
    checkActive();
    if (m_readOnly)
        throw TDbError(kReadOnlyText);
    prepareMove();

    m_rowBeforeInsert = m_current;
    const int row = int(m_view.size());
    emit rowAboutToBeInserted(row);
    m_rows.emplace_back(m_fields.size());
    m_insertSource = int(m_rows.size()) - 1;
    m_view.push_back(m_insertSource);
    m_buffer = Row(m_fields.size());
    m_modified.fill(false, m_fields.size());
    m_touched = false;
    if (m_master) {
        const int detail = fieldIndex(m_detailField);
        if (detail >= 0) {
            m_rows.back()[detail] = currentMasterValue();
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
        m_rows.erase(m_rows.begin() + source);
        m_view.erase(std::remove(m_view.begin(), m_view.end(), source), m_view.end());
        for (int &v : m_view)
            if (v > source)
                --v;
    } else if (m_state == State::Edit) {
        m_rows[size_t(m_view[size_t(m_current)])] = m_buffer;
    }
    m_insertSource = -1;
    m_buffer.clear();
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
    QSqlQuery q(m_connection.db());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(bare))))
        while (q.next())
            m_tableColumns << q.value(1).toString();
    return m_tableColumns;
}

qint64 TQuery::writeRow()
{
    const QString table = updateTable();
    if (table.isEmpty())
        throw TDbError(QStringLiteral("Не задана таблица для записи изменений"));
    const Row &row = m_rows[size_t(m_view[size_t(m_current)])];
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

    QSqlQuery q(m_connection.db());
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
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : std::as_const(values))
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw TDbError::fromSql(q.lastError(), sql);

    if (m_state == State::Insert) {
        if (id >= 0 && m_modified.value(id) && !row.at(id).isNull())
            return row.at(id).toLongLong();
        const QVariant last = q.lastInsertId();
        return last.isValid() ? last.toLongLong() : -1;
    }
    return row.at(id).isNull() ? m_buffer.value(id).toLongLong() : row.at(id).toLongLong();
}

bool TQuery::readRowById(qint64 id, Row &target) const
{
    const QString table = updateTable();
    if (table.isEmpty() || id < 0)
        return false;
    QSqlQuery q(m_connection.db());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1 WHERE \"id\" = ?").arg(TableRef(table))))
        return false;
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return false;
    const QSqlRecord record = q.record();
    for (int c = 0; c < record.count(); ++c) {
        const int index = fieldIndex(record.fieldName(c));
        if (index < 0)
            continue;
        QVariant v = q.value(c);
        target[index] = v.isNull() ? QVariant() : std::move(v);
    }
    return true;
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
    const bool transaction = m_postInTransaction && !m_connection.inTransaction();
    if (transaction) {
        for (;;) {
            QSqlQuery begin(m_connection.db());
            if (begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
                break;
            if (!handle(TDbError::fromSql(begin.lastError())))
                return;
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
        for (;;) {
            try {
                id = writeRow();
                break;
            } catch (const TDbError &error) {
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
            QSqlQuery commit(m_connection.db());
            if (commit.exec(QStringLiteral("COMMIT")))
                break;
            if (!handle(TDbError::fromSql(commit.lastError()))) {
                rollback();
                return;
            }
        }
    } catch (...) {
        rollback();
        throw;
    }

    // Read the stored row back so that defaults and triggers' work show; when that
    // fails the values as written stay.
    Row &row = m_rows[size_t(m_view[size_t(m_current)])];
    if (!readRowById(id, row)) {
        const int idColumn = idIndex();
        if (idColumn >= 0 && id >= 0)
            row[idColumn] = id;
    }
    m_state = State::Browse;
    m_insertSource = -1;
    m_buffer.clear();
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

    QSqlQuery q(m_connection.db());
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(TableRef(table));
    bool ok = q.prepare(sql);
    if (ok) {
        q.addBindValue(id);
        ok = q.exec();
    }
    if (!ok)
        throw TDbError::fromSql(q.lastError(), sql);

    const int row = m_current;
    const int source = m_view[size_t(row)];
    emit rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + source);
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
