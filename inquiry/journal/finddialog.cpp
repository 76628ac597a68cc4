/*
 * Searches the model behind a QTableView. fillColumns rebuilds the column choice each time the
 * dialog is shown, so it follows columns hidden or moved since the last showing. findNext walks
 * the rows from the one after the current index, wrapping round, and tests the chosen columns of
 * each row with cellMatches according to the two check boxes. A match becomes the grid's current
 * index and is scrolled into view; no match writes «Не найдено» in lblResult, which is cleared as
 * soon as the search text is edited.
 */
#include "finddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TGridFindDialog::TGridFindDialog(QTableView *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("Поиск в журнале"));
    // Removes the title bar's "?" button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    edText = new QLineEdit(this);
    cbColumn = new QComboBox(this);
    chbCase = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
    chbWhole = new QCheckBox(QStringLiteral("Совпадение с началом ячейки"), this);
    lblResult = new QLabel(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Текст:"), edText);
    form->addRow(QStringLiteral("Где искать:"), cbColumn);
    auto *next = new QPushButton(QStringLiteral("Найти далее"), this);
    next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblResult, 1);
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(chbCase);
    layout->addWidget(chbWhole);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &TGridFindDialog::findNext);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(edText, &QLineEdit::textChanged, lblResult, &QLabel::clear);
}

void TGridFindDialog::showEvent(QShowEvent *event)
{
    fillColumns();
    QDialog::showEvent(event);
    edText->setFocus();
    edText->selectAll();
}

void TGridFindDialog::fillColumns()
{
    // On the first showing the combo box is empty and keep is -1; qMax turns that into 0, "all
    // columns".
    const int keep = cbColumn->currentIndex();
    cbColumn->clear();
    cbColumn->addItem(QStringLiteral("Во всех колонках"), -1);
    const QAbstractItemModel *model = m_grid->model();
    if (!model)
        return;
    const QHeaderView *header = m_grid->horizontalHeader();
    // Columns are listed in visual order, as the user sees them, while each item's data holds the
    // logical index the model needs.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!m_grid->isColumnHidden(logical))
            cbColumn->addItem(model->headerData(logical, Qt::Horizontal).toString().trimmed(), logical);
    }
    cbColumn->setCurrentIndex(qMax(0, keep));
}

bool TGridFindDialog::cellMatches(int row, int column) const
{
    const QString cell = m_grid->model()->index(row, column).data().toString();
    const Qt::CaseSensitivity cs = chbCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // With «Совпадение с началом ячейки» "12" finds "123" but not "512"; without it, both match.
    return chbWhole->isChecked() ? cell.startsWith(edText->text(), cs) : cell.contains(edText->text(), cs);
}

bool TGridFindDialog::findNext()
{
    const QAbstractItemModel *model = m_grid->model();
    if (!model || edText->text().isEmpty())
        return false;
    QList<int> columns;
    // -1 is the data of "Во всех колонках"; there the search uses every column that is not hidden,
    // in model order.
    const int chosen = cbColumn->currentData().toInt();
    if (chosen >= 0) {
        columns << chosen;
    } else {
        for (int c = 0; c < model->columnCount(); ++c)
            if (!m_grid->isColumnHidden(c))
                columns << c;
    }
    const int rows = model->rowCount();
    // With no current index, start is -1 and the search begins at row 0.
    const int start = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    for (int step = 1; step <= rows; ++step) {
        // Example: 10 rows, current row 7: rows 8, 9, 0 … 7 are checked, so the current row comes
        // last. With no rows the loop does not run.
        const int row = (start + step) % rows; // wraps round to the first row
        for (int c : columns)
            if (cellMatches(row, c)) {
                m_grid->setCurrentIndex(model->index(row, c));
                m_grid->scrollTo(model->index(row, c));
                lblResult->clear();
                return true;
            }
    }
    lblResult->setText(QStringLiteral("Не найдено"));
    return false;
}
