// Narrowing the rows held: a text whose rows are among them is taken without reading the
// rows again.

#include "query.h"

#include "connection.h"
#include "statement.h"

#include <QHash>

bool TQuery::rowsCurrent() const
{
    if (!isActive() || !m_readStamp)
        return false;
    const std::optional<TChangeStamp> now = m_connection.changeStamp();
    return now && *now == *m_readStamp;
}

bool TQuery::narrow(const QStringList &lines, const QString &idSql)
{
    const int id = idIndex();
    if (!isActive() || isEditing() || m_master || !m_params.isEmpty() || id < 0 || !rowsCurrent())
        return false;
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    if (text.isEmpty() || text.endsWith(QLatin1Char(';')))
        return false;

    // Where each row held lies by its id; the ids must tell the rows apart.
    const int count = m_rows.rowCount();
    QHash<qint64, int> rowOfId;
    rowOfId.reserve(count);
    for (int r = 0; r < count; ++r) {
        if (m_rows.kind(r, id) != TRowStore::Integer)
            return false;
        rowOfId.insert(m_rows.integerAt(r, id), r);
    }
    if (rowOfId.size() != count)
        return false;

    // The new rows' ids. The text wrapped whole gives them in its order and the engine reads
    // only the columns its conditions name. A statement it cannot run raises the error with
    // nothing changed.
    const bool heldOrder = !idSql.isEmpty();
    std::vector<int> kept;
    std::vector<char> wanted(heldOrder ? size_t(count) : 0, 0);
    {
        TStatement ids(m_connection, heldOrder ? idSql : QStringLiteral("SELECT id FROM (\n%1\n) AS narrowed").arg(text));
        while (ids.next()) {
            const QVariant value = ids.value(0);
            if (value.typeId() != QMetaType::LongLong)
                return false;
            const auto it = rowOfId.constFind(value.toLongLong());
            if (it == rowOfId.cend())
                return false; // a row that is not held: only a read gives it
            if (!heldOrder)
                kept.push_back(it.value());
            else if (wanted[size_t(it.value())]++)
                return false; // an id twice: not a subset of the rows as held
        }
    }
    // A write that came while the ids were read may have moved rows in or out.
    if (!rowsCurrent())
        return false;
    if (heldOrder)
        for (int r = 0; r < count; ++r)
            if (wanted[size_t(r)])
                kept.push_back(r);

    emit aboutToReset();
    Fetched data;
    data.fields = m_fields;
    data.rows = std::move(m_rows);
    data.rows.keepRows(kept);
    data.stamp = m_readStamp; // the rows are as current as when they were read
    m_sql = lines;
    m_tableColumnsOf.clear();
    install(std::move(data), 0, -1, true, true);
    setCurrent(m_current, true);
    return true;
}
