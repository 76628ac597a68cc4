#pragma once
// TRowStore: the rows of a dataset kept column by column in typed arrays.
//
// Every cell is one kind byte (which also marks NULL) and one 64-bit slot: an integer, a
// double's bits, or where its text lies in the column's UTF-16 arena. A text of the form
// "dddd-dd-dd" (a stored date) is kept as its digits and needs no arena at all. Values of
// other types (blobs, and values a program set while editing, such as a QDate or a bool)
// are kept as QVariants beside. A QVariant is made only when a cell is asked for by value,
// so a year of 100 000 inquiries costs a few hundred bytes a row instead of one heap
// value per cell.
//
// A changed text is appended to the arena; the old one stays there unused until the rows
// are read again (edits are few, reads replace everything).

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVector>

#include "bigarray.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

class TRowStore {
public:
    enum Kind : uint8_t { Null, Integer, Float, Text, DateText, Other };

    void reset(int columns); // no rows, the given number of columns
    void clearRows();        // no rows, the same columns

    // How much a read filled: rows and each column's arena, to reserve the next read at.
    struct Shape {
        size_t rows = 0;
        std::vector<size_t> arena; // text units by column
        // Takes the larger of each figure (a shape of other columns replaces this one).
        void widen(const Shape &other);
    };
    Shape shape() const;
    // No rows, the given number of columns, keeping the arrays already held (a read of the
    // same size again fills memory that is already resident, and nothing grows by copying)
    // and reserving at least the given shape.
    void recycle(int columns, const Shape &hint);
    // Reserves each column for the given number of rows, its texts at their average so far
    // (a read with nothing to go by, sized after its first rows).
    void reserveLike(size_t rows);
    // Has reserveLike(rows) done when the given number of rows has been read (a read of
    // about rows rows whose texts are not known beforehand); only for rows well beyond it.
    void sizeTextsAfter(int sample, size_t rows)
    {
        m_sizeAt = rows > 2 * size_t(std::max(sample, 1)) ? sample : 0;
        m_expected = rows;
    }
    // Keeps only the given rows, in the given order (a row may come twice); the arrays keep
    // their size and the texts stay where they are.
    void keepRows(const std::vector<int> &rows);
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }

    // An engine's row loop appends a row read cell by cell, every column in order, and
    // ends it with endRow().
    void appendInteger(int column, qint64 value) { pushCell(column, Integer, quint64(value)); }
    void appendFloat(int column, double value) { pushCell(column, Float, std::bit_cast<quint64>(value)); }
    void appendNull(int column) { pushCell(column, Null, 0); }
    void appendUtf8(int column, const char *utf8, int size); // a text as the database keeps it
    void appendOther(int column, const QVariant &value);     // bytes, and anything else
    void endRow()
    {
        if (++m_rows == m_sizeAt)
            reserveLike(m_expected);
    }
    void appendNullRow();
    void removeRow(int row);
    // Gives back the memory that growing left unused (after the last row was read) when it
    // is more than the rows need again; storage kept from a larger read of the same query
    // stays up to twice the rows, so that reading the larger set again copies nothing.
    void squeeze();

    Kind kind(int row, int column) const { return Kind(m_columns[size_t(column)].kinds[size_t(row)]); }
    bool isNull(int row, int column) const { return kind(row, column) == Null; }
    qint64 integerAt(int row, int column) const; // for Integer cells
    double floatAt(int row, int column) const;   // for Float cells
    // The text of a Text cell without copying it (empty for other kinds).
    QStringView textView(int row, int column) const;
    // Any cell's text form as QVariant::toString gives it; scratch holds made texts.
    QStringView textOf(int row, int column, QString &scratch) const;

    QVariant value(int row, int column) const; // a null QVariant for NULL
    void setValue(int row, int column, const QVariant &value);
    QVector<QVariant> row(int row) const;
    void setRow(int row, const QVector<QVariant> &values);

    // A row's cells as stored, to put back unchanged later (the arena is never rewritten,
    // so the texts they point at stay valid until the rows are read again).
    struct Cells {
        std::vector<uint8_t> kinds;
        std::vector<quint64> words;
    };
    Cells cells(int row) const;
    void setCells(int row, const Cells &cells);

    // Bytes held by the rows (arrays and arenas as allocated, values kept beside).
    size_t memoryBytes() const;

private:
    struct Column {
        std::vector<uint8_t, TBigArrayAllocator<uint8_t>> kinds;
        std::vector<quint64, TBigArrayAllocator<quint64>> words;
        std::vector<char16_t, TBigArrayAllocator<char16_t>> arena;
        std::vector<QVariant> others; // Other cells; the slot is the index
    };
    void pushCell(int column, Kind kind, quint64 word)
    {
        Column &c = m_columns[size_t(column)];
        c.kinds.push_back(kind);
        c.words.push_back(word);
    }
    void appendText(Column &c, const char *utf8, int size);
    void appendTextUnits(Column &c, const QChar *units, qsizetype size);
    void storeVariant(Column &c, size_t row, const QVariant &value);

    std::vector<Column> m_columns;
    int m_rows = 0;
    bool m_recycled = false; // the arrays were kept from an earlier read
    int m_sizeAt = 0;        // sizeTextsAfter
    size_t m_expected = 0;
};

// Case-folded copies of one column's texts by source row (QString::toCaseFolded of the
// text form each cell's QVariant gives; NULL as an empty text), made once per read for the
// search and the sort instead of once per row at every keystroke or title click.
class TFoldedColumn {
public:
    // yoAsYe also reads "ё" as "е" (the sort's order for Russian readers).
    void build(const TRowStore &rows, int column, bool yoAsYe);
    QStringView at(int row) const
    {
        return QStringView(m_text.data() + m_start[size_t(row)],
                           qsizetype(m_start[size_t(row) + 1] - m_start[size_t(row)]));
    }
    size_t memoryBytes() const { return m_text.capacity() * sizeof(char16_t) + m_start.capacity() * sizeof(quint64); }

private:
    std::vector<char16_t, TBigArrayAllocator<char16_t>> m_text;
    std::vector<quint64, TBigArrayAllocator<quint64>> m_start; // rows + 1 entries
};
