#pragma once
// A find dialog over a grid: looks for a text in the shown cells, from the row after the
// current one, in one column or in all, and makes the found row current.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

class TGridFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGridFindDialog(QTableView *grid, QWidget *parent = nullptr);

    QLineEdit *edText = nullptr;
    QComboBox *cbColumn = nullptr;   // "Во всех колонках" first, then the shown columns
    QCheckBox *chbCase = nullptr;
    QCheckBox *chbWhole = nullptr;
    QLabel *lblResult = nullptr;

    // Finds the next match; false (and a note in the dialog) when there is none.
    bool findNext();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillColumns();
    bool cellMatches(int row, int column) const;
    QTableView *m_grid;
};
