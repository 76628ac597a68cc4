// The dataset's cursor (moves, locate) and its following of a master dataset.

#include "query.h"

#include "queryinternal.h"
#include "querykept.h"

using namespace query_detail;

// ---- cursor ----------------------------------------------------------------------------------------

void TQuery::setCurrent(int row, bool force)
{
    // Returns early only when the row is unchanged and not forced. Callers that replaced the rows
    // under the cursor (cancel of an insert, delete, a cleared detail) force it, so that details
    // resync and views hear of it even on the same index.
    if (row == m_current && !force)
        return;
    m_current = row;
    try {
        // Details re-read before currentChanged goes out, so its handlers see details already
        // following the new row. If a detail throws, m_current has still moved.
        syncDetails();
    } catch (...) {
        emit currentChanged(row); // the views still follow the row; the detail's error goes on
        throw;
    }
    emit currentChanged(row);
}

void TQuery::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void TQuery::checkActive() const
{
    if (!isActive())
        throw TDbError(kClosedText);
}

void TQuery::checkBrowse()
{
    if (!isEditing())
        return;
    // A row with changes is stored, an untouched one dropped (a new row whose only values
    // are its link to the master and the defaults of the new-row event is untouched).
    if (m_touched)
        post();
    else
        cancel();
}

void TQuery::prepareMove()
{
    checkBrowse();
    // Iterates a copy of the details list, so a handler run by post or cancel that attaches or
    // detaches a detail does not disturb the loop.
    for (TQuery *detail : QVector<TQuery *>(m_details))
        if (detail->isActive())
            detail->prepareMove();
}

void TQuery::first()
{
    if (!isActive())
        return;
    prepareMove();
    // bof is set even on a non-empty view, while eof is set only when the view is empty.
    m_bof = true;
    m_eof = m_view.empty();
    setCurrent(m_view.empty() ? -1 : 0);
}

void TQuery::last()
{
    if (!isActive())
        return;
    prepareMove();
    m_eof = true;
    m_bof = m_view.empty();
    setCurrent(int(m_view.size()) - 1);
}

void TQuery::next()
{
    if (!isActive())
        return;
    prepareMove();
    if (m_current + 1 < int(m_view.size())) {
        m_bof = m_eof = false;
        setCurrent(m_current + 1);
    } else {
        // At the last row the cursor stays and only eof is set, though a pending edit was already
        // stored by prepareMove.
        m_eof = true;
    }
}

void TQuery::prior()
{
    if (!isActive())
        return;
    prepareMove();
    if (m_current > 0) {
        m_bof = m_eof = false;
        setCurrent(m_current - 1);
    } else {
        m_bof = true;
    }
}

void TQuery::moveTo(int row)
{
    if (!isActive())
        return;
    prepareMove();
    const int count = int(m_view.size());
    if (count == 0) {
        m_bof = m_eof = true;
        return;
    }
    // With 5 rows, moveTo(7) sets eof and lands on row 4, and moveTo(-1) sets bof and lands on row
    // 0.
    m_bof = row < 0;
    m_eof = row >= count;
    setCurrent(std::clamp(row, 0, count - 1));
}

bool TQuery::locate(const QString &field, const QVariant &key, LocateOptions options)
{
    if (!isActive())
        return false;
    // Every row must be present before the scan, since a match may lie in rows not yet read.
    finishSteps();
    const int column = requireField(field);
    // A pending edit is settled before scanning, so the compared cells are the ones post read
    // back. A failed store throws here with the cursor unmoved.
    checkBrowse();
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool nullKey = key.isNull();
    const QString keyText = key.toString();
    const int count = int(m_view.size());
    // The cells are compared where they are held: typing into the journal's search box
    // locates at every key, over every row up to the match.
    QString scratch;
    for (int row = 0; row < count; ++row) {
        const int source = m_view[size_t(row)];
        const bool null = m_rows.isNull(source, column);
        bool match;
        // A null key matches only null cells, and a null cell matches only a null key, so an
        // empty-text key never finds nulls.
        if (null || nullKey) {
            match = null && nullKey;
        } else {
            const QStringView text = m_rows.textOf(source, column, scratch);
            match = options.partialKey ? text.startsWith(keyText, cs)
                                       : text.compare(keyText, cs) == 0;
        }
        if (match) {
            // The own edit was settled at the start of locate, so this mainly settles the details'
            // pending edits.
            prepareMove();
            m_bof = m_eof = false;
            setCurrent(row);
            return true;
        }
    }
    return false;
}

// ---- master / detail -----------------------------------------------------------------------------------

void TQuery::setMaster(TQuery *master, const QString &masterField, const QString &detailField)
{
    // Naming itself as master is taken as clearing the master.
    if (master == this)
        master = nullptr;
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    m_masterField = master ? masterField : QString();
    m_detailField = master ? detailField : QString();
    if (m_master)
        m_master->m_details.append(this);
    if (isActive()) {
        checkBrowse();
        reread(currentMasterValue(), 0, -1, true);
    }
}

QVariant TQuery::currentMasterValue() const
{
    if (!m_master || !m_master->isActive() || m_master->m_current < 0)
        return QVariant();
    return m_master->value(m_master->fieldIndex(m_masterField));
}

void TQuery::syncDetails()
{
    for (TQuery *detail : QVector<TQuery *>(m_details))
        detail->masterChanged();
}

void TQuery::masterChanged()
{
    if (!isActive() || !m_master)
        return;
    const QVariant masterValue = currentMasterValue();
    // A master that read again matches on its serial even when the key is the same, so the detail
    // reads again too.
    const bool masterReread = m_master->m_serial != m_masterSerial;
    if (!masterReread && SameKey(masterValue, m_masterValue))
        return;
    checkBrowse();
    if (masterValue.isNull()) {
        // No master row: nothing can match, so no need to ask the database.
        m_masterValue = masterValue;
        m_masterSerial = m_master->m_serial;
        // When the detail already holds no rows there is nothing to announce, but the key and
        // serial are still recorded above.
        if (m_rows.isEmpty())
            return;
        emit aboutToReset();
        m_rows.clearRows();
        dropShadows();
        m_view.clear();
        m_current = -1;
        m_bof = m_eof = true;
        emit reset();
        // Forced so views and this query's own details hear of the empty cursor.
        setCurrent(-1, true);
        return;
    }
    reread(masterValue, 0, -1, true);
}
