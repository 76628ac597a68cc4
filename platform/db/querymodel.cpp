/*
 * A table model over a TQuery. It turns the query's reset, insert, remove and change signals into
 * Qt model notifications, and shows each row through a list of columns that is either built from
 * the query's field names or set by the caller. Edits and sorts go back through the query. Each
 * TDbError caught here is passed to one process-wide handler, or logged as a warning when none is
 * set. Row styles come from a caller's function and are cached by row number until a row is added,
 * removed or changed, or the model resets.
 */
#include "querymodel.h"

#include "silentabort.h"

#include <QBrush>
#include <QFont>
#include <QtDebug>

namespace {

// The handler is a function-local static, so it exists before the first call; an empty function
// means no handler was set.
std::function<void(const TDbError &)> &ErrorHandler()
{
    static std::function<void(const TDbError &)> handler;
    return handler;
}

// The caller keeps from + count within the string; IsoDateForDisplay checks the length is at least
// ten before calling.
bool IsDigits(const QString &s, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        if (!s.at(i).isDigit())
            return false;
    return true;
}

// "2026-03-05" (and "2026-03-05 10:20" and the like) -> "05.03.2026"; other text as is.
QVariant IsoDateForDisplay(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    // Text shorter than ten characters, or without dashes and digits in those places, is returned
    // as given. When it matches, anything past the tenth character, such as a time, is dropped.
    if (s.size() < 10 || s.at(4) != u'-' || s.at(7) != u'-' || !IsDigits(s, 0, 4)
        || !IsDigits(s, 5, 2) || !IsDigits(s, 8, 2))
        return value;
    QString out;
    out.reserve(10);
    out.append(QStringView(s).mid(8, 2)).append(u'.').append(QStringView(s).mid(5, 2)).append(u'.').append(QStringView(s).left(4));
    return out;
}

} // namespace

void SetDataErrorHandler(std::function<void(const TDbError &)> handler)
{
    ErrorHandler() = std::move(handler);
}

bool HasDataErrorHandler() { return bool(ErrorHandler()); }

// Silent aborts are never shown; every other error goes to the handler, or to the log when there
// is none.
void ReportDataError(const TDbError &error)
{
    if (IsSilentAbort(error))
        return;
    if (ErrorHandler())
        ErrorHandler()(error);
    else
        qWarning("%s", qPrintable(error.message()));
}

TQueryModel::TQueryModel(TQuery *query, QObject *parent)
    : QAbstractTableModel(parent), m_query(query)
{
    // With a null query nothing is connected, every row count is zero, and automatic columns stay
    // empty.
    if (query) {
        connect(query, &TQuery::aboutToReset, this, &TQueryModel::onAboutToReset);
        connect(query, &TQuery::reset, this, &TQueryModel::onReset);
        // Each insert and remove is a begin and end pair across two signals. The style cache is
        // emptied at the end because rows after the change get new numbers, and cached styles
        // would otherwise land on the wrong rows.
        connect(query, &TQuery::rowAboutToBeInserted, this, [this](int row) {
            m_changing = true;
            beginInsertRows(QModelIndex(), row, row);
        });
        connect(query, &TQuery::rowInserted, this, [this](int) {
            m_styleCache.clear();
            endInsertRows();
            m_changing = false;
        });
        connect(query, &TQuery::rowAboutToBeRemoved, this, [this](int row) {
            m_changing = true;
            beginRemoveRows(QModelIndex(), row, row);
        });
        connect(query, &TQuery::rowRemoved, this, [this](int) {
            m_styleCache.clear();
            endRemoveRows();
            m_changing = false;
        });
        // Only the changed row's cached style is dropped, and rows outside the model are ignored.
        connect(query, &TQuery::rowChanged, this, [this](int row) {
            if (row < 0 || row >= rowCount() || m_columns.isEmpty())
                return;
            m_styleCache.remove(row);
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        });
        connect(query, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_styleCache.clear();
            endResetModel();
        });
    }
    resolveColumns();
}

void TQueryModel::onAboutToReset()
{
    m_changing = true;
    m_inReset = true;
    beginResetModel();
}

// If no aboutToReset came first, the reset is begun here, so beginResetModel and endResetModel
// stay paired.
void TQueryModel::onReset()
{
    if (!m_inReset)
        beginResetModel();
    resolveColumns();
    m_styleCache.clear();
    endResetModel();
    m_inReset = false;
    m_changing = false;
}

// In automatic mode the columns are rebuilt from the field names on every reset; set columns are
// kept and only their field indexes are looked up again. Without a query each index is -1.
void TQueryModel::resolveColumns()
{
    if (m_autoColumns) {
        m_columns.clear();
        if (m_query)
            for (const QString &field : m_query->fieldNames())
                m_columns.append(Column{field, field, Qt::AlignLeft | Qt::AlignVCenter, {}, true, false});
    }
    m_fieldIndex.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_fieldIndex[i] = m_query ? m_query->fieldIndex(m_columns.at(i).field) : -1;
}

void TQueryModel::setColumns(const QVector<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list switches the model back to automatic columns.
    m_autoColumns = columns.isEmpty();
    resolveColumns();
    m_styleCache.clear();
    endResetModel();
}

int TQueryModel::columnOfField(const QString &field) const
{
    // The match ignores case, and the first matching column wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TQueryModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TQueryModel::setColumnLookup(int column, const QHash<QString, QString> &lookup)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].lookup = lookup;
    // Only the display text of this one column is reported as changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

void TQueryModel::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_columns.size() || m_columns.at(column).visible == visible)
        return;
    m_columns[column].visible = visible;
    emit columnVisibilityChanged(column, visible);
}

void TQueryModel::setStyle(StyleFunction style)
{
    m_style = std::move(style);
    invalidateStyles();
}

void TQueryModel::invalidateStyles()
{
    m_styleCache.clear();
    if (rowCount() > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, int(m_columns.size()) - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

// A row's style is computed on first request by calling the style function, then served from the
// cache. Without a style function or a query, a shared empty style is returned.
const TQueryModel::RowStyle &TQueryModel::styleOf(int row) const
{
    static const RowStyle plain;
    if (!m_style || !m_query)
        return plain;
    auto it = m_styleCache.find(row);
    if (it == m_styleCache.end())
        it = m_styleCache.insert(row, m_style(*m_query, row));
    return it.value();
}

QModelIndex TQueryModel::currentIndexForRow(int row, int column) const
{
    if (row < 0 || row >= rowCount() || m_columns.isEmpty())
        return QModelIndex();
    // A column out of range falls back to the first visible column, or to column 0 when none is
    // visible.
    if (column < 0 || column >= m_columns.size()) {
        column = 0;
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).visible) {
                column = i;
                break;
            }
        }
    }
    return index(row, column);
}

int TQueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query)
        return 0;
    return m_query->recordCount();
}

int TQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query || index.row() >= rowCount()
        || index.column() >= m_columns.size())
        return QVariant();
    const int row = index.row();
    const Column &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = m_query->valueAt(row, m_fieldIndex.at(index.column()));
        if (v.isNull())
            return QVariant();
        // A value is looked up by its text, so an integer 5 and the string "5" find the same
        // entry.
        if (!column.lookup.isEmpty()) {
            const auto it = column.lookup.constFind(v.toString());
            // A key the lookup does not know shows nothing, like an empty lookup field.
            return it != column.lookup.cend() ? QVariant(it.value()) : QVariant();
        }
        // Only columns marked as dates reformat their text; EditRole below always gives the raw
        // value.
        return column.isDate ? IsoDateForDisplay(v) : v;
    }
    case Qt::EditRole:
        return m_query->valueAt(row, m_fieldIndex.at(index.column()));
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::BackgroundRole: {
        const RowStyle &style = styleOf(row);
        return style.background ? QVariant(QBrush(*style.background)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const RowStyle &style = styleOf(row);
        return style.foreground ? QVariant(QBrush(*style.foreground)) : QVariant();
    }
    case Qt::FontRole: {
        if (!styleOf(row).bold)
            return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return QVariant();
    }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        const Column &column = m_columns.at(section);
        if (role == Qt::DisplayRole)
            return column.title.isEmpty() ? column.field : column.title;
        return QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TQueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is editable only when the model allows editing, the query is writable, the column has
    // no lookup and its field was found.
    if (m_editable && m_query && !m_query->readOnly() && index.column() < m_columns.size()
        && m_columns.at(index.column()).lookup.isEmpty() && m_fieldIndex.value(index.column()) >= 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TQueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_query->isActive())
        return false;
    try {
        // The query's cursor is moved to the edited row first. If it did not move there, nothing
        // is written.
        if (m_query->currentRow() != index.row())
            m_query->moveTo(index.row());
        if (m_query->currentRow() != index.row())
            return false;
        const int field = m_fieldIndex.value(index.column());
        // Empty text is stored as null. The value is written only when its text or its nullness
        // differs, so confirming an unchanged cell does not touch the query.
        const QVariant stored = value.toString().isEmpty() ? QVariant() : value;
        if (m_query->value(field).toString() != stored.toString() || m_query->value(field).isNull() != stored.isNull())
            m_query->setValue(field, stored);
    } catch (const TDbError &error) {
        ReportDataError(error);
        return false;
    }
    return true;
}

void TQueryModel::sort(int column, Qt::SortOrder order)
{
    if (!m_query || !m_query->isActive())
        return;
    try {
        // A column out of range clears the sort by passing an empty field name.
        if (column < 0 || column >= m_columns.size())
            m_query->setSort(QString());
        else
            m_query->setSort(m_columns.at(column).field, order == Qt::AscendingOrder);
    } catch (const TDbError &error) {
        ReportDataError(error);
    }
}
