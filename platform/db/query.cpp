#include "query.h"

#include "connection.h"
#include "engine.h"
#include "progress.h"
#include "queryinternal.h"
#include "querykept.h"
#include "statement.h"
#include "transaction.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

using namespace query_detail;

namespace {

// Parameter marks ":name" of a text, replaced by "?" in order of appearance. Marks inside
// string literals, quoted identifiers and comments are left alone, as is "::".
struct ParsedSql {
    QString text;
    QStringList names;
};

bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Length of the literal or comment starting at i, or 0 when none starts there.
qsizetype SkipQuotedOrComment(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql.at(i);
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
        const QChar close = c == u'[' ? QChar(u']') : c;
        qsizetype j = i + 1;
        while (j < n) {
            if (sql.at(j) == close) {
                if (close != u']' && j + 1 < n && sql.at(j + 1) == close) { // doubled quote
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            ++j;
        }
        return std::min(j, n) - i;
    }
    if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return (end < 0 ? n : end) - i;
    }
    if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
        const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
        return (end < 0 ? n : end + 2) - i;
    }
    return 0;
}

ParsedSql ParseParams(const QString &sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        if (const qsizetype skip = SkipQuotedOrComment(sql, i)) {
            out.text += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u':' && i + 1 < n && IsNameStart(sql.at(i + 1)) && (i == 0 || sql.at(i - 1) != u':')) {
            qsizetype j = i + 1;
            while (j < n && IsNameChar(sql.at(j)))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            out.text += u'?';
            i = j;
            continue;
        }
        out.text += c;
        ++i;
    }
    return out;
}

// The text with string literals and comments blanked out (quoted identifiers stay).
QString MaskLiterals(const QString &sql)
{
    QString out = sql;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skip = SkipQuotedOrComment(sql, i);
        if (skip == 0) {
            ++i;
            continue;
        }
        const QChar c = sql.at(i);
        if (c != u'"' && c != u'`' && c != u'[')
            for (qsizetype k = i; k < i + skip; ++k)
                out[k] = u' ';
        i += skip;
    }
    return out;
}

QString TrimStatementEnd(QString sql)
{
    for (;;) {
        while (!sql.isEmpty() && sql.back().isSpace())
            sql.chop(1);
        if (sql.endsWith(u';'))
            sql.chop(1);
        else
            return sql;
    }
}

// Where the statement's own ORDER BY (outside every parenthesis) begins; its length when
// it has none.
qsizetype TopLevelOrderBy(const QString &sql)
{
    const QString masked = MaskLiterals(sql);
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    qsizetype found = sql.size();
    for (QRegularExpressionMatchIterator it = orderBy.globalMatch(masked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView before = QStringView(masked).left(m.capturedStart());
        if (before.count(u'(') == before.count(u')'))
            found = m.capturedStart();
    }
    return found;
}

// Keys compare as equal when both are null or both have the same text form.
bool IsIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// Sort class of a cell: nulls, then numbers, then text (as SQLite orders mixed values).
struct SortKey {
    int kind = 0; // 0 null, 1 number, 2 text
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

SortKey MakeSortKey(const TRowStore &rows, int row, int column)
{
    SortKey k;
    switch (rows.kind(row, column)) {
    case TRowStore::Null: return k;
    case TRowStore::Integer:
        k.kind = 1;
        k.isInt = true;
        k.i = rows.integerAt(row, column);
        k.d = double(k.i);
        return k;
    case TRowStore::Float:
        k.kind = 1;
        k.d = rows.floatAt(row, column);
        return k;
    case TRowStore::Text:
    case TRowStore::DateText:
        k.kind = 2;
        return k;
    case TRowStore::Other: break;
    }
    const QVariant v = rows.value(row, column); // a value a program set while editing
    const int type = v.typeId();
    if (IsIntegerType(type)) {
        k.kind = 1;
        k.isInt = true;
        k.i = v.toLongLong();
        k.d = double(k.i);
    } else if (IsFloatType(type)) {
        k.kind = 1;
        k.d = v.toDouble();
    } else {
        k.kind = 2;
    }
    return k;
}

// The sort's order of two source rows of a column: nulls, then numbers, then texts
// case-folded by code points ("ё" as "е"): far cheaper than a collator and right for Latin
// and Cyrillic.
struct SortLess {
    const std::vector<SortKey> &keys;
    const TFoldedColumn *texts;
    bool operator()(int a, int b) const
    {
        const SortKey &ka = keys[size_t(a)];
        const SortKey &kb = keys[size_t(b)];
        if (ka.kind != kb.kind)
            return ka.kind < kb.kind;
        if (ka.kind == 1)
            return ka.isInt && kb.isInt ? ka.i < kb.i : ka.d < kb.d;
        if (ka.kind == 2)
            return texts->at(a) < texts->at(b);
        return false;
    }
};

} // namespace

// ---- construction -----------------------------------------------------------------------

TQuery::TQuery(TConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

TQuery::~TQuery()
{
    if (m_kept)
        Kept::dropSteps(*this);
    for (TQuery *detail : std::as_const(m_details))
        detail->m_master = nullptr;
    if (m_master)
        m_master->m_details.removeAll(this);
}

// ---- query text ---------------------------------------------------------------------------

void TQuery::setSql(const QStringList &lines)
{
    // Assigning the text always closes, even the same text: the next open re-reads.
    close();
    m_sql = lines;
    m_lastShape = {}; // another text: what the old one filled says nothing
}

QString TQuery::sqlLine(int index) const
{
    return index >= 0 && index < m_sql.size() ? m_sql.at(index) : QString();
}

void TQuery::setSqlLine(int index, const QString &line)
{
    if (index < 0)
        return;
    close();
    while (m_sql.size() <= index)
        m_sql.append(QString());
    m_sql[index] = line;
}

void TQuery::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

QString TQuery::updateTable() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    static const QRegularExpression from(
        QStringLiteral(R"re(\bFROM\s+(?:"([^"]+)"|([A-Za-z_][A-Za-z0-9_]*)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(MaskLiterals(sqlText()));
    if (!m.hasMatch())
        return QString();
    return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

// ---- reading ------------------------------------------------------------------------------

TQuery::Fetched TQuery::fetch(const QVariant &masterValue, const std::function<TRowStore()> &started, bool inSteps) const
{
    const ParsedSql parsed = ParseParams(sqlText());
    QString sql = parsed.text;
    const bool detail = m_master && !m_detailField.isEmpty();
    if (detail && m_connection.protocol == TDbProtocol::Server) {
        // The server wants the subquery named and keeps no order of a subquery: its
        // ORDER BY goes outside, after the filter.
        const QString inner = TrimStatementEnd(sql);
        const qsizetype order = TopLevelOrderBy(inner);
        sql = QStringLiteral("SELECT * FROM (\n%1\n) AS detail_rows WHERE %2 = ?")
                  .arg(inner.left(order), QuoteIdent(m_detailField));
        if (order < inner.size())
            sql += QLatin1Char('\n') + inner.mid(order);
    } else if (detail) {
        // Wrapped so that SQLite filters (and can use an index) before the rows reach us;
        // the subquery is flattened, so the inner ORDER BY still orders the rows.
        sql = QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2 = ?")
                  .arg(TrimStatementEnd(sql), QuoteIdent(m_detailField));
    }

    // The engine reads the rows straight into the store (engine.h).
    TEngine *engine = m_connection.isOpen() ? m_connection.engine() : nullptr;
    if (!engine)
        throw TDbError(kClosedText);
    std::unique_ptr<TEngineStatement> stmt = engine->prepare(sql);
    int position = 1;
    for (const QString &name : parsed.names) {
        auto it = m_params.constFind(name);
        if (it == m_params.cend()) {
            for (it = m_params.cbegin(); it != m_params.cend(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
        }
        stmt->bind(position++, it == m_params.cend() ? QVariant() : it.value());
    }
    if (detail)
        stmt->bind(position, masterValue);

    // Taken before the statement runs: a write that comes while the rows are read is seen
    // at the next comparison.
    const std::optional<TChangeStamp> stamp = m_connection.changeStamp();
    const bool any = stmt->next();
    Fetched out;
    out.stamp = stamp;
    const int columns = stmt->columnCount();
    out.fields.reserve(columns);
    for (int i = 0; i < columns; ++i)
        out.fields << stmt->columnName(i);
    if (started)
        out.rows = started();
    // Sized by the widest read of this text so far, or for a first read by the rows
    // expected, its texts sized after its first rows: nothing grows by doubling.
    TRowStore::Shape hint = m_lastShape;
    hint.rows = std::max(hint.rows, m_expectedRows);
    out.rows.recycle(columns, hint);
    if (m_lastShape.arena.empty())
        out.rows.sizeTextsAfter(512, m_expectedRows);
    // In steps: the first rows now and, when there are more, the count of all of them in the
    // same read (the statement holds it open: nobody can commit in between), the rest later.
    // Only for a plain text read whole today: no parameters, master, order or filter of the
    // dataset's own, no LIMIT whose count would need the order.
    inSteps = inSteps && m_stepRows > 0 && m_connection.protocol == TDbProtocol::File && !detail
              && parsed.names.isEmpty() && m_sortField.isEmpty() && !(m_filtered && m_filter);
    if (any && inSteps && !stmt->readSome(out.rows, m_stepRows)) {
        const QString inner = TrimStatementEnd(sql);
        static const QRegularExpression limit(QStringLiteral("\\b(LIMIT|OFFSET)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        std::optional<qint64> total;
        if (!limit.match(MaskLiterals(inner)).hasMatch()) {
            try {
                TStatement count(m_connection, QStringLiteral("SELECT count(*) FROM (\n%1\n) AS counted")
                                                   .arg(inner.left(TopLevelOrderBy(inner))));
                if (count.next())
                    total = count.value(0).toLongLong();
            } catch (const TDbError &) {
                total.reset(); // the rest is read now
            }
        }
        if (total && *total > out.rows.rowCount() && *total <= std::numeric_limits<int>::max()) {
            out.total = int(*total);
            out.rows.reserveLike(size_t(out.total));
            out.rest = std::shared_ptr<TEngineStatement>(stmt.release());
            return out;
        }
        stmt->readRest(out.rows);
    } else if (any && !inSteps) {
        stmt->readRest(out.rows);
    }
    out.rows.squeeze();
    return out;
}

void TQuery::install(Fetched &&data, int keepRow, qint64 keepId, bool toFirst, bool announced)
{
    if (!announced)
        emit aboutToReset();
    ++m_serial;
    m_fields = std::move(data.fields);
    m_fieldLookup.clear();
    for (int i = m_fields.size() - 1; i >= 0; --i)
        m_fieldLookup.insert(m_fields.at(i), i);
    m_rows = std::move(data.rows);
    kept().forget(m_sql);
    m_lastShape.widen(m_rows.shape());
    m_readStamp = data.stamp;
    dropShadows();
    m_buffer.clear();
    m_bufferCells = {};
    m_modified.fill(false, m_fields.size());
    m_touched = false;
    m_insertSource = -1;
    m_state = State::Browse;
    rebuildView();
    if (data.rest) { // the rows still to come are in the view from the start
        m_view.resize(size_t(data.total));
        std::iota(m_view.begin(), m_view.end(), 0);
        Kept::startSteps(*this, std::move(data.rest), data.total);
    }

    const int count = int(m_view.size());
    int current = count ? std::clamp(keepRow, 0, count - 1) : -1;
    const int id = idIndex();
    if (keepId >= 0 && id >= 0) {
        for (int r = 0; r < count; ++r) {
            const QVariant v = m_rows.value(m_view[size_t(r)], id);
            if (!v.isNull() && v.toLongLong() == keepId) {
                current = r;
                break;
            }
        }
    }
    m_current = current;
    m_bof = toFirst || count == 0;
    m_eof = count == 0;
    emit reset();
}

void TQuery::open()
{
    if (isActive())
        return;
    const QVariant masterValue = currentMasterValue();
    Fetched data = fetch(masterValue, {}, true); // throws; the query stays closed
    m_masterValue = masterValue;
    m_masterSerial = m_master ? m_master->m_serial : 0;
    m_tableColumnsOf.clear();
    install(std::move(data), 0, -1, true, false);
    emit stateChanged(m_state);
    setCurrent(m_current, true);
    if (afterOpen)
        afterOpen(*this);
}

void TQuery::close()
{
    if (!isActive())
        return;
    if (beforeClose)
        beforeClose(*this);
    if (!isActive())
        return;
    emit aboutToReset();
    discardEdit();
    if (m_kept)
        Kept::dropSteps(*this); // the rest is not read
    m_rows.reset(0); // the memory goes back; the next open reserves what this read filled
    if (m_kept)
        m_kept->forget(m_sql);
    dropShadows();
    std::vector<int>().swap(m_view);
    m_fields.clear();
    m_fieldLookup.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = State::Inactive;
    m_masterValue = QVariant();
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(-1);
    syncDetails();
}

void TQuery::refresh()
{
    if (!isActive()) {
        open();
        return;
    }
    checkBrowse();
    reread(currentMasterValue(), m_current, currentId(), false);
}

void TQuery::reopen(const QStringList &lines)
{
    const QStringList previous = m_sql;
    if (!isActive()) {
        m_sql = lines;
        try {
            open();
        } catch (...) {
            m_sql = previous;
            throw;
        }
        return;
    }
    finishSteps(); // a failed read keeps the rows shown: all of them
    checkBrowse();
    if (restoreWidest(lines))
        return;
    m_sql = lines;
    m_tableColumnsOf.clear();
    try {
        reread(currentMasterValue(), 0, -1, true, true);
    } catch (...) {
        // The new text could not be read: the old one stays. Its rows are still there
        // unless reading had begun; then they are read again.
        m_sql = previous;
        m_tableColumnsOf.clear();
        if (!isActive()) {
            try {
                open();
            } catch (const TDbError &) {
            }
        }
        throw;
    }
}

void TQuery::reread(const QVariant &masterValue, int keepRow, qint64 keepId, bool toFirst, bool inSteps)
{
    finishSteps(); // a failed read keeps the rows shown: all of them
    // The rows read before are let go as soon as the new statement runs, before the new
    // rows are read: holding both would double the memory and, with it, the time. Their
    // arrays are kept and filled again, so a read of the same size touches no new memory.
    bool started = false;
    Fetched data;
    try {
        data = fetch(
            masterValue,
            [this, &started] {
            started = true;
            emit aboutToReset();
            TRowStore old = std::move(m_rows); // its arrays are filled again in place
            m_rows.reset(0);
            if (m_kept)
                m_kept->forget(m_sql);
            dropShadows();
            m_view.clear();
            m_current = -1;
            return old;
            },
            inSteps);
    } catch (const TDbError &) {
        if (started) { // nothing left to show: closed, as after a failed open
            m_fields.clear();
            m_fieldLookup.clear();
            m_state = State::Inactive;
            m_bof = m_eof = true;
            m_masterValue = QVariant();
            emit reset();
            emit stateChanged(m_state);
            emit currentChanged(-1);
            syncDetails();
        }
        throw;
    }
    m_masterValue = masterValue;
    m_masterSerial = m_master ? m_master->m_serial : 0;
    install(std::move(data), keepRow, keepId, toFirst, started);
    setCurrent(m_current, true);
}

// ---- view: filter and sort -------------------------------------------------------------------

void TQuery::rebuildView()
{
    finishSteps();
    m_view.clear();
    // The text's rows: all rows held, or while narrowed the ones it selects of them.
    const std::vector<int> *base = m_kept && m_kept->narrowed ? &m_kept->base : nullptr;
    const int count = base ? int(base->size()) : m_rows.rowCount();
    m_view.reserve(size_t(count));
    const auto sourceOf = [base](int i) { return base ? (*base)[size_t(i)] : i; };
    if (m_filtered && m_filter) {
        for (int i = 0; i < count; ++i)
            if (m_filter(*this, sourceOf(i)))
                m_view.push_back(sourceOf(i));
    } else {
        for (int i = 0; i < count; ++i)
            m_view.push_back(sourceOf(i));
    }
    if (m_sortField.isEmpty())
        return;
    const int column = fieldIndex(m_sortField);
    if (column < 0) { // the text changed and the column went away
        m_sortField.clear();
        return;
    }
    // Every row's place in the column's order is found once per read of the rows (a sort of
    // all rows held); a click then only orders the visible rows by those places, keeping
    // rows of equal value in the order they were in (as a stable sort by value does).
    Kept &k = kept();
    k.sortGroups.resize(size_t(m_rows.columnCount()));
    Kept::SortGroups &groups = k.sortGroups[size_t(column)];
    const int all = m_rows.rowCount();
    if (groups.group.size() != size_t(all)) {
        std::vector<SortKey> keys(static_cast<size_t>(all));
        bool anyText = false;
        for (int r = 0; r < all; ++r) {
            keys[size_t(r)] = MakeSortKey(m_rows, r, column);
            anyText = anyText || keys[size_t(r)].kind == 2;
        }
        const SortLess less{keys, anyText ? &shadow(column, true) : nullptr};
        std::vector<int> order(static_cast<size_t>(all));
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), less);
        groups.group.assign(size_t(all), 0);
        int g = -1;
        for (int i = 0; i < all; ++i) {
            if (i == 0 || less(order[size_t(i - 1)], order[size_t(i)]))
                ++g;
            groups.group[size_t(order[size_t(i)])] = g;
        }
        groups.count = g + 1;
    }
    // A counting sort by place, ascending or descending.
    const int last = groups.count - 1;
    const auto place = [&](int source) {
        const int g = groups.group[size_t(source)];
        return m_sortAscending ? g : last - g;
    };
    std::vector<int> next(size_t(groups.count) + 1, 0);
    for (int source : m_view)
        ++next[size_t(place(source)) + 1];
    for (size_t g = 1; g < next.size(); ++g)
        next[g] += next[g - 1];
    std::vector<int> sorted(m_view.size());
    for (int source : m_view)
        sorted[size_t(next[size_t(place(source))]++)] = source;
    m_view.swap(sorted);
}

void TQuery::applyView()
{
    checkBrowse();
    const int keepSource = m_current >= 0 ? m_view[size_t(m_current)] : -1;
    emit aboutToReset();
    rebuildView();
    const auto it = std::find(m_view.begin(), m_view.end(), keepSource);
    m_current = it != m_view.end() ? int(it - m_view.begin()) : (m_view.empty() ? -1 : 0);
    m_bof = m_eof = m_view.empty();
    emit reset();
    setCurrent(m_current, true);
}

void TQuery::setSort(const QString &field, bool ascending)
{
    finishSteps();
    if (!field.isEmpty() && isActive())
        requireField(field);
    if (isActive())
        checkBrowse();
    m_sortField = field;
    m_sortAscending = ascending;
    if (isActive())
        applyView();
}

void TQuery::setFilterPredicate(RowPredicate predicate)
{
    finishSteps();
    if (isActive() && m_filtered)
        checkBrowse();
    m_filter = std::move(predicate);
    if (isActive() && m_filtered)
        applyView();
}

void TQuery::setFiltered(bool on)
{
    // Switching on again re-applies the predicate (its inputs may have changed).
    if (!on && !m_filtered)
        return;
    finishSteps();
    if (isActive())
        checkBrowse();
    m_filtered = on;
    if (isActive())
        applyView();
}

// ---- fields -------------------------------------------------------------------------------------

int TQuery::fieldIndex(const QString &name) const
{
    const auto it = m_fieldLookup.constFind(name);
    if (it != m_fieldLookup.cend())
        return it.value();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TQuery::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw TDbError(QStringLiteral("Поле «%1» не найдено").arg(name));
    return index;
}

QVariant TQuery::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0 && isActive())
        qWarning("TQuery: no field \"%s\"", qPrintable(name));
    return value(index);
}

QVariant TQuery::value(int index) const
{
    if (m_current < 0 || index < 0 || index >= m_fields.size())
        return QVariant();
    needRow(m_view[size_t(m_current)]);
    return m_rows.value(m_view[size_t(m_current)], index);
}

qint64 TQuery::asInteger(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return 0;
    const int type = v.typeId();
    if (IsIntegerType(type))
        return v.toLongLong();
    if (IsFloatType(type)) {
        const double d = v.toDouble();
        return std::isfinite(d) ? qRound64(d) : 0;
    }
    const QString text = v.toString().trimmed();
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    return ok && std::isfinite(d) ? qRound64(d) : 0;
}

double TQuery::asFloat(const QString &name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return 0;
    const int type = v.typeId();
    if (IsIntegerType(type) || IsFloatType(type))
        return v.toDouble();
    QString text = v.toString().trimmed();
    bool ok = false;
    double d = text.toDouble(&ok);
    if (!ok) // a decimal comma as Russian users write it
        d = text.replace(u',', u'.').toDouble(&ok);
    return ok ? d : 0;
}

void TQuery::setValue(const QString &name, const QVariant &value)
{
    checkActive();
    setValue(requireField(name), value);
}

void TQuery::setValue(int index, const QVariant &value)
{
    checkActive();
    if (index < 0 || index >= m_fields.size())
        throw TDbError(QStringLiteral("Поле №%1 не найдено").arg(index));
    if (!isEditing())
        edit();
    const int source = m_view[size_t(m_current)];
    if (value.typeId() == QMetaType::QString && value.toString().isNull() && !value.isNull())
        m_rows.setValue(source, index, QString(QLatin1String(""))); // a text that is empty, not NULL
    else
        m_rows.setValue(source, index, value.isNull() ? QVariant() : value);
    dropShadows();
    m_modified[index] = true;
    m_touched = true;
    emit rowChanged(m_current);
    emit fieldChanged(m_fields.at(index));
}

bool TQuery::isModified(const QString &name) const
{
    const int index = fieldIndex(name);
    return isEditing() && index >= 0 && m_modified.value(index);
}

QVariant TQuery::valueAt(int row, int column) const
{
    if (row < 0 || row >= int(m_view.size()) || column < 0 || column >= m_fields.size())
        return QVariant();
    needRow(m_view[size_t(row)]);
    return m_rows.value(m_view[size_t(row)], column);
}

QVariant TQuery::valueAt(int row, const QString &name) const
{
    return valueAt(row, fieldIndex(name));
}

TQuery::Row TQuery::rowAt(int row) const
{
    if (row < 0 || row >= int(m_view.size()))
        return Row();
    needRow(m_view[size_t(row)]);
    return m_rows.row(m_view[size_t(row)]);
}

const TFoldedColumn &TQuery::shadow(int column, bool forSort) const
{
    finishSteps();
    auto &shadows = forSort ? m_sortShadow : m_searchShadow;
    if (shadows.size() != size_t(m_rows.columnCount()))
        shadows.resize(size_t(m_rows.columnCount()));
    auto &slot = shadows[size_t(column)];
    if (!slot) {
        slot = std::make_unique<TFoldedColumn>();
        slot->build(m_rows, column, forSort);
    }
    return *slot;
}

void TQuery::dropShadows()
{
    m_searchShadow.clear();
    m_sortShadow.clear();
    if (m_kept)
        m_kept->sortGroups.clear();
}

QStringView TQuery::foldedText(int sourceRow, int column) const
{
    finishSteps();
    if (column < 0 || column >= m_rows.columnCount() || sourceRow < 0 || sourceRow >= m_rows.rowCount())
        return {};
    return shadow(column, false).at(sourceRow);
}

size_t TQuery::shadowMemoryBytes() const
{
    size_t bytes = 0;
    for (const auto *shadows : {&m_searchShadow, &m_sortShadow})
        for (const auto &s : *shadows)
            if (s)
                bytes += s->memoryBytes();
    return bytes;
}

QVariant TQuery::sourceValue(int sourceRow, int column) const
{
    if (column < 0 || column >= m_rows.columnCount())
        return QVariant();
    needRow(sourceRow);
    return m_rows.value(sourceRow, column);
}

qint64 TQuery::currentId() const
{
    const int id = idIndex();
    if (id < 0 || m_current < 0)
        return -1;
    const QVariant v = m_state == State::Edit ? m_buffer.value(id) : value(id);
    return v.isNull() ? -1 : v.toLongLong();
}
