#pragma once
// TSheetStream: a new workbook of one sheet written row by row straight into its file, for
// sheets of any number of rows (the journal's export). Nothing of a row is kept once it is
// written: the sheet's XML goes through deflate into the zip entry as it is made. What a
// sheet has before its rows (columns' widths and wrapping, page setup) is given before
// begin(); rows come in order, their cells left to right.
//
// The file looks as a TWorkbook of the same cells would: texts are text cells, dates are
// date numbers shown as dd.mm.yyyy, a bold row's cells keep their column's wrapping.
// Until finish() has succeeded the file exists only as "<path>.part"; abandon() or
// destroying the stream removes it.

#include <QDate>
#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TZipStream;

class TSheetStream {
public:
    // Texts as shared strings (one list of distinct texts, cells refer to it) or inline in
    // each cell.
    enum class Texts { Shared, Inline };

    explicit TSheetStream(Texts texts = Texts::Shared);
    ~TSheetStream();
    TSheetStream(const TSheetStream &) = delete;
    TSheetStream &operator=(const TSheetStream &) = delete;

    // Before begin(): width in characters (0: the default), wrapped text.
    void setColumn(int col, double width, bool wrap);
    // Landscape, fitted one page wide, grid lines printed.
    void setLandscapeFitWidthWithGrid();
    // The width TWorkbook::autoFitColumn gives a column whose longest line has `longest`
    // characters.
    static double fittedWidth(qsizetype longest);

    // Opens the file; false with errorString() when it cannot be created.
    bool begin(const QString &path);
    bool isOpen() const { return m_begun; }
    // Rows from 1 up; a row number not above the last one's is taken as the next row.
    void beginRow(int row, bool bold = false);
    // Cells of the current row, columns rising; an empty text or an invalid date writes nothing.
    void text(int col, const QString &value);
    void date(int col, QDate value);
    void integer(int col, qint64 value);
    // Writes the rest of the workbook and moves it under its name; false with errorString().
    bool finish();
    void abandon();

    QString errorString() const;

private:
    struct Column {
        double width = 0;
        bool wrap = false;
    };
    int style(bool date, bool wrap) const;
    void cellStart(int col, int xf, const char *type);
    void flush(bool force);
    void appendEscaped(const QString &value);

    Texts m_texts;
    std::map<int, Column> m_columns;
    bool m_landscape = false;
    std::unique_ptr<TZipStream> m_zip;
    std::string m_buf;
    int m_row = 0;
    bool m_rowOpen = false, m_rowBold = false;
    std::string m_rowRef;
    int m_maxRow = 0, m_maxCol = 0;
    QHash<QString, int> m_shared;
    qint64 m_textCells = 0;
    bool m_begun = false;
};
