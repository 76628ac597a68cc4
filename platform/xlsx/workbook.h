#pragma once
// TWorkbook: one spreadsheet workbook (.xlsx) built in memory and saved as a new file. It is
// either a copy of a template (the template file is only read) or an empty workbook with one
// sheet. Everything is written to the first sheet; rows and columns count from 1.
//
// Rules kept for every file written:
// - cells the program does not write keep the template's text, formulas and styles; a written
//   cell keeps its template style (a number format is added only where the cell had none);
// - formulas are computed by the spreadsheet program when the file opens: every formula cell
//   loses its cached value, the workbook asks for a full calculation on load and the
//   calculation chain is dropped;
// - text is always a text cell ("=1+1" and "12" stay text); characters XML cannot hold are
//   written in the format's own escape (_xHHHH_), and a literal "_xHHHH_" in the text is
//   protected so it reads back unchanged;
// - a new cell takes the format of its row when the row is bold, else of its column, as a
//   spreadsheet program does.

#include "money.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>

class TWorkbook {
public:
    // An empty workbook with one sheet named "Лист1".
    TWorkbook();
    ~TWorkbook();
    TWorkbook(const TWorkbook &) = delete;
    TWorkbook &operator=(const TWorkbook &) = delete;

    // Replaces the content with a copy of the template's. False when the file is missing,
    // unreadable or not a workbook; errorString() then says why (in Russian, naming the file),
    // and the workbook is left as it was.
    bool openTemplate(const QString &path);

    QString sheetName() const;
    // The name as given, cut to 31 characters and with : \ / ? * [ ] and control characters
    // replaced, so any text makes a valid sheet name.
    void setSheetName(const QString &name);
    static QString cleanSheetName(const QString &name);

    void setText(int row, int col, const QString &text);
    void setInteger(int row, int col, qint64 value);
    void setReal(int row, int col, double value);
    // A number with two decimals shown (the amount itself keeps its four).
    void setMoney(int row, int col, TMoney value);
    // A date number shown as dd.mm.yyyy; an invalid date leaves the cell empty.
    void setDate(int row, int col, QDate date);
    // A database field's value as stored: null leaves the cell empty, whole numbers become
    // integers, reals reals, dates dates, everything else text.
    void setValue(int row, int col, const QVariant &value);
    // Empties the cell's value (its style stays).
    void clearValue(int row, int col);

    // The cell's value as an integer (a number rounded, a text read as a number); 0 when empty
    // or not a number.
    qint64 integerAt(int row, int col) const;
    // The cell's value as text (numbers as written in the file); empty for an empty cell.
    QString textAt(int row, int col) const;
    // True when the cell holds a formula.
    bool hasFormula(int row, int col) const;

    void setBold(int row, int col);
    // The row's cells and every cell written into it later are bold.
    void setRowBold(int row);
    // Width in characters.
    void setColumnWidth(int col, double chars);
    double columnWidth(int col) const; // 0 when the column has no width of its own
    // Width fitted to the longest text now in the column.
    void autoFitColumn(int col);
    void setColumnWrap(int col);
    void setColumnAlignLeft(int col);
    // Landscape, fitted one page wide (any number of pages tall), grid lines printed.
    void setLandscapeFitWidthWithGrid();

    // Layout for reports with any number of columns (kept apart from the cell writes above):
    // Gives column toCol the cells' styles and formulas of column fromCol, row by row, and
    // its width: references to fromCol in a copied formula point to toCol instead. A cell of
    // toCol that holds a value keeps its value and takes the style only.
    void copyColumnLayout(int fromCol, int toCol);
    // Rows 1..rows and columns 1..cols are printed again on every page (0: none of them).
    void setPrintTitles(int rows, int cols);
    // Height of a row in points (a spreadsheet program keeps it; 0: the row has none of its own).
    void setRowHeight(int row, double points);
    double rowHeight(int row) const;

    // Saves as an .xlsx file. False with errorString() when it cannot be written (the file
    // then does not exist or is as it was).
    bool saveAs(const QString &path);

    QString errorString() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
