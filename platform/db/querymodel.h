#pragma once
// TQueryModel: a table model over a TQuery, for the grids of the program.
//
// The columns are chosen by the program (field, title, alignment, optional lookup of
// shown texts); without a choice there is one column per field. The model follows the
// dataset's signals, so a view shows inserts, deletes and edits as they happen. Nothing
// is done per row when the dataset resets: values are read as the view asks for them.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

#include "query.h"

class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;                   // the field name when empty
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        QHash<QString, QString> lookup;  // value text (an id) -> shown text; unknown ids show empty
        bool visible = true;             // applied to views by BindViewToQuery
        bool isDate = false;             // ISO date texts are shown as dd.MM.yyyy
    };
    struct RowStyle {
        std::optional<QColor> background;
        std::optional<QColor> foreground;
        bool bold = false;
    };
    // Style of a visible row; asked once per row and kept until that row changes.
    using StyleFunction = std::function<RowStyle(const TQuery &, int row)>;

    explicit TQueryModel(TQuery *query, QObject *parent = nullptr);

    TQuery *query() const { return m_query; }

    // An empty list means one column per field of the query, titled with the field name.
    void setColumns(const QVector<Column> &columns);
    const QVector<Column> &columns() const { return m_columns; }
    int columnOfField(const QString &field) const; // -1 when not shown
    void setColumnTitle(int column, const QString &title);
    void setColumnLookup(int column, const QHash<QString, QString> &lookup);
    void setColumnVisible(int column, bool visible);

    void setStyle(StyleFunction style);
    // Drops the kept row styles, for a style that depends on more than its own row.
    void invalidateStyles();

    // The index a view makes current for a dataset row: in the given column, or the
    // first visible one when column is -1. Invalid for -1 (no current row).
    QModelIndex currentIndexForRow(int row, int column = -1) const;
    // True while the dataset is inserting, removing or resetting rows; views must not
    // move the dataset's cursor then (the dataset sets its own current row afterwards).
    bool isChangingRows() const { return m_changing; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Editing in place (off by default): a cell of a shown field without a lookup may be
    // changed; the dataset moves to that row and the value goes into its edit buffer (an
    // emptied cell becomes NULL). Storing happens as for any edit: on moving or posting.
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Sorts the dataset by the column's field. A failure to store a pending edit first
    // goes to ReportDataError and leaves the order as it was.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void columnVisibilityChanged(int column, bool visible);

private:
    void onAboutToReset();
    void onReset();
    void resolveColumns();
    const RowStyle &styleOf(int row) const;

    QPointer<TQuery> m_query;
    QVector<Column> m_columns;
    QVector<int> m_fieldIndex; // field position of each column, -1 when missing
    bool m_autoColumns = true;
    bool m_changing = false;
    bool m_inReset = false;
    bool m_editable = false;
    StyleFunction m_style;
    mutable QHash<int, RowStyle> m_styleCache;
};

// Where errors of the data layer go when no caller can take an exception (slots run by
// Qt's event loop: a sort from a header click, a field edited in a form, a grid click).
// The program installs a handler that shows the message; without one they are logged.
void SetDataErrorHandler(std::function<void(const TDbError &)> handler);
bool HasDataErrorHandler();
void ReportDataError(const TDbError &error);
