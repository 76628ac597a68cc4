// The journal grid's column widths, sort marker and keyboard moves.

#include "mainform.h"

#include "journalmodel.h"
#include "query.h"
#include "querymodel.h"
#include "tdb.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QAction>
#include <QKeyEvent>
#include <QTabBar>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {
// Room a cell's text needs beside it (the delegate's margins and a little air).
constexpr int kCellPadding = 10;
// How narrow a text column (subject, applicant) may get when the room is short.
constexpr int kTextSqueeze = 60;
// A text column gives way to this width before the numbers and dates do.
constexpr int kTextReadable = 100;
} // namespace

void TMainForm::fitColumns()
{
    QHeaderView *header = MainGrid->horizontalHeader();
    const QFontMetrics titleMetrics(header->font());
    QFont cellFont = tcInqTabsPage->font();
    cellFont.setBold(true); // rows under control are bold
    const QFontMetrics cellMetrics(cellFont);
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int markSize = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);

    // The widest text a column of numbers or dates shows, so that none of them is cut.
    const auto contentWidth = [&](int column) {
        switch (column) {
        case colRegId: return cellMetrics.horizontalAdvance(QStringLiteral("00000"));
        case colCount: return cellMetrics.horizontalAdvance(QStringLiteral("00"));
        case colRegDate:
        case colResultDate: return cellMetrics.horizontalAdvance(QStringLiteral("00.00.0000"));
        case colResult: {
            int widest = 0;
            if (m_model)
                for (const QString &name : m_model->columns().at(colResult).lookup)
                    widest = qMax(widest, cellMetrics.horizontalAdvance(name));
            return widest;
        }
        default: return 0;
        }
    };

    const QString sortField = m_db ? m_db->srcInquiry->sortField() : QString();
    QVector<TFitColumn> fit;
    QVector<int> columns;
    for (int c = 0; c < JournalColumnCount; ++c) {
        if (MainGrid->isColumnHidden(c))
            continue;
        const TJournalColumnInfo &info = JournalColumnInfo(c);
        const QString title = m_model ? m_model->headerData(c, Qt::Horizontal).toString() : QString();
        // A title stays whole, with room for the sort marker on the column sorted by.
        const bool sorted = !sortField.isEmpty() && sortField.compare(QLatin1String(info.field), Qt::CaseInsensitive) == 0;
        const int titleWidth = titleMetrics.horizontalAdvance(title) + 2 * headerMargin + 2
                               + (sorted ? markSize + headerMargin : 0);
        const bool text = c == colSubject || c == colDeclarant;
        TFitColumn col;
        col.width = info.width;
        col.text = text;
        if (text) {
            col.min = qMax(info.minWidth, kTextReadable);
            // Its title may then end in "…"; a column with a designed minimum (the subject)
            // keeps it, and the grid scrolls sideways when even that does not fit.
            col.squeeze = info.minWidth > 0 ? info.minWidth : kTextSqueeze;
        } else if (c == colCount) {
            // Repeat counts are one or two digits: the title's width when there is room,
            // down to the designed width (the title in "…") after the text columns squeezed.
            col.min = qMax(info.width, contentWidth(c) + kCellPadding);
            col.width = qMax(col.min, titleWidth);
            col.late = true;
        } else if (c == colResult) {
            // Names of results: whole when there is room, else they give way after the
            // subject and the applicant have squeezed, down to the designed minimum.
            col.width = qMax(info.width, contentWidth(c) + kCellPadding);
            col.min = qMax(info.minWidth, titleWidth);
            col.late = true;
        } else {
            col.min = std::max({info.minWidth, titleWidth, contentWidth(c) + kCellPadding});
        }
        col.max = info.maxWidth > 0 ? qMax(info.maxWidth, c == colCount ? col.width : col.min) : 0;
        col.userWidth = m_userWidths.value(c, -1);
        fit << col;
        columns << c;
    }
    const QVector<int> widths = FitJournalColumns(fit, MainGrid->viewport()->width());
    QScopedValueRollback<bool> guard(m_fitting, true);
    for (int i = 0; i < columns.size(); ++i)
        if (MainGrid->columnWidth(columns.at(i)) != widths.at(i))
            MainGrid->setColumnWidth(columns.at(i), widths.at(i));
}

void TMainForm::gridSectionResized(int column, int oldWidth, int newWidth)
{
    Q_UNUSED(oldWidth);
    if (m_fitting || newWidth <= 0)
        return;
    // The user dragged a column's edge: it keeps that width, the others share the rest.
    m_userWidths.insert(column, newWidth);
    fitColumns();
}

void TMainForm::syncSortMarker()
{
    if (!m_db || !m_model)
        return;
    const TQuery *q = m_db->srcInquiry;
    const int column = q->sortField().isEmpty() ? -1 : m_model->columnOfField(q->sortField());
    QHeaderView *header = MainGrid->horizontalHeader();
    const QSignalBlocker block(header);
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, q->sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
    header->viewport()->update();
    fitColumns(); // the sorted column's title needs room for the marker
}

bool TMainForm::gridKeyPress(QKeyEvent *event)
{
    // In a grid that selects several rows, Ctrl with a move key moves without selecting.
    // The journal's details always show the highlighted row, so these moves select too.
    if (!(event->modifiers() & Qt::ControlModifier) || (event->modifiers() & Qt::ShiftModifier))
        return false;
    QAbstractItemModel *model = MainGrid->model();
    if (!model || model->rowCount() == 0)
        return false;
    const QModelIndex current = MainGrid->currentIndex();
    const int column = current.isValid() ? current.column() : MainGrid->horizontalHeader()->logicalIndexAt(0);
    const int rowNow = current.isValid() ? current.row() : 0;
    int row = -1;
    switch (event->key()) {
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = model->rowCount() - 1; break;
    case Qt::Key_Up: row = rowNow - 1; break;
    case Qt::Key_Down: row = rowNow + 1; break;
    default: return false; // Ctrl+PgUp / Ctrl+PgDn switch the tabs (addTabKeys)
    }
    row = qBound(0, row, model->rowCount() - 1);
    const QModelIndex target = model->index(row, qMax(0, column));
    MainGrid->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    MainGrid->scrollTo(target);
    return true;
}

void TMainForm::addTabKeys()
{
    const auto tabKey = [this](const QList<QKeySequence> &keys, int step) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QWidget::addAction(action);
        connect(action, &QAction::triggered, this, [this, step] {
            const int count = tcInqTabs->count();
            if (count > 1)
                tcInqTabs->setCurrentIndex((tcInqTabs->currentIndex() + step + count) % count);
        });
    };
    tabKey({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    tabKey({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
           -1);
}
