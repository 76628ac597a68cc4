// Narrowing the rows held: a text whose rows are among them is taken without reading the
// rows again, and the rows of the widest read stay held, so that going back to its text
// while nothing was written shows them again without reading either.

#include "query.h"

#include "connection.h"
#include "querykept.h"
#include "statement.h"

TQuery::Kept &TQuery::kept() const
{
    if (!m_kept)
        m_kept = std::make_unique<Kept>();
    return *m_kept;
}

bool TQuery::rowsCurrent() const
{
    if (!isActive() || !m_readStamp)
        return false;
    const std::optional<TChangeStamp> now = m_connection.changeStamp();
    return now && *now == *m_readStamp;
}

bool TQuery::narrow(const QStringList &lines, const QString &idSql) { return Kept::narrowTo(*this, lines, idSql, false); }

bool TQuery::narrowAmongHeld(const QStringList &lines, const QString &idSql)
{
    return Kept::narrowTo(*this, lines, idSql, true);
}

QStringList TQuery::heldSql() const { return m_kept && m_kept->narrowed ? m_kept->wideSql : m_sql; }

bool TQuery::Kept::narrowTo(TQuery &q, const QStringList &lines, const QString &idSql, bool amongHeld)
{
    q.finishSteps();
    const int id = q.idIndex();
    if (!q.isActive() || q.isEditing() || q.m_master || !q.m_params.isEmpty() || id < 0 || !q.rowsCurrent())
        return false;
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    if (text.isEmpty() || text.endsWith(QLatin1Char(';')))
        return false;

    // Where each row held lies by its id; the ids must tell the rows apart. Made once per
    // read: the rows do not change while they are narrowed.
    Kept &k = q.kept();
    const int count = q.m_rows.rowCount();
    if (!k.idsMapped) {
        k.idsMapped = true;
        k.rowOfId.clear();
        k.rowOfId.reserve(count);
        k.idsUsable = true;
        for (int r = 0; r < count && k.idsUsable; ++r) {
            if (q.m_rows.kind(r, id) != TRowStore::Integer)
                k.idsUsable = false;
            else
                k.rowOfId.insert(q.m_rows.integerAt(r, id), r);
        }
        k.idsUsable = k.idsUsable && k.rowOfId.size() == count;
    }
    if (!k.idsUsable)
        return false;

    // The new rows' ids. The text wrapped whole gives them in its order and the engine reads
    // only the columns its conditions name. A statement it cannot run raises the error with
    // nothing changed. Only rows the text shown selects may be taken (for narrowAmongHeld,
    // any row held).
    const bool heldOrder = !idSql.isEmpty();
    const bool fromBase = k.narrowed && !amongHeld;
    std::vector<char> shown(size_t(count), fromBase ? 0 : 1);
    if (fromBase)
        for (int r : k.base)
            shown[size_t(r)] = 1;
    std::vector<int> chosen;
    std::vector<char> wanted(heldOrder ? size_t(count) : 0, 0);
    {
        TStatement ids(q.m_connection, heldOrder ? idSql : QStringLiteral("SELECT id FROM (\n%1\n) AS narrowed").arg(text));
        while (ids.next()) {
            const QVariant value = ids.value(0);
            if (value.typeId() != QMetaType::LongLong)
                return false;
            const auto it = k.rowOfId.constFind(value.toLongLong());
            if (it == k.rowOfId.cend() || !shown[size_t(it.value())])
                return false; // a row that is not held: only a read gives it
            if (!heldOrder)
                chosen.push_back(it.value());
            else if (wanted[size_t(it.value())]++)
                return false; // an id twice: not a subset of the rows as held
        }
    }
    // A write that came while the ids were read may have moved rows in or out.
    if (!q.rowsCurrent())
        return false;
    if (heldOrder) {
        if (fromBase) {
            for (int r : k.base)
                if (wanted[size_t(r)])
                    chosen.push_back(r);
        } else {
            for (int r = 0; r < count; ++r)
                if (wanted[size_t(r)])
                    chosen.push_back(r);
        }
    }

    // The rows stay as read (and so do the search's and the sort's shadows): only which of
    // them the text shows changes.
    Kept::show(q, lines, true, std::move(chosen));
    return true;
}

void TQuery::Kept::show(TQuery &q, const QStringList &lines, bool narrowed, std::vector<int> rows)
{
    emit q.aboutToReset();
    ++q.m_serial;
    q.m_kept->narrowed = narrowed;
    q.m_kept->base = std::move(rows);
    q.m_sql = lines;
    q.m_tableColumnsOf.clear();
    q.rebuildView();
    q.m_current = q.m_view.empty() ? -1 : 0;
    q.m_bof = true;
    q.m_eof = q.m_view.empty();
    emit q.reset();
    q.setCurrent(q.m_current, true);
}

bool TQuery::restoreWidest(const QStringList &lines)
{
    if (!m_kept || !m_kept->narrowed || lines != m_kept->wideSql || isEditing() || m_master
        || !m_params.isEmpty() || !rowsCurrent())
        return false;
    Kept::show(*this, lines, false, {});
    return true;
}

void TQuery::settleNarrowing()
{
    if (!m_kept || !m_kept->narrowed)
        return;
    // Rows are about to be added or removed: only the narrowed rows stay, in their order,
    // and the visible rows are renumbered to match.
    const std::vector<int> base = std::move(m_kept->base);
    std::vector<int> newIndex(size_t(m_rows.rowCount()), -1);
    for (size_t i = 0; i < base.size(); ++i)
        newIndex[size_t(base[i])] = int(i);
    m_rows.keepRows(base);
    for (int &v : m_view)
        v = newIndex[size_t(v)];
    dropShadows();
    m_kept->forget(m_sql);
}
