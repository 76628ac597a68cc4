#pragma once
// The printed journal: texts before and after a table of the grid's rows, painted page by
// page on a printer (a real one, a PDF file or a print preview). Rows are measured and
// painted one at a time, so a year of a hundred thousand rows prints in constant memory.

#include <QString>
#include <QVector>

class QAbstractItemModel;
class QPrinter;

// One paragraph of the texts around the table.
struct TPrintLine {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bold = false;
    int pointSize = 9;
};

// One printed column: a column of the model, its title and its share of the page width.
struct TPrintColumn {
    int modelColumn = 0;
    QString title;
    int width = 100; // relative to the other columns' widths
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct TJournalPrintJob {
    const QAbstractItemModel *model = nullptr;
    QVector<TPrintColumn> columns;
    QVector<TPrintLine> before;
    QVector<TPrintLine> after;
    int pointSize = 8; // of the table
};

// The designs of the two texts: a centred bold 12 pt heading and an empty right-aligned
// line before the table, two empty lines after it. Each print adds its own lines to copies.
QVector<TPrintLine> JournalTextBefore();
QVector<TPrintLine> JournalTextAfter();

// Paints the job on the printer: the text before, the table with its column titles on every
// page and rows as tall as their wrapped text, the text after, page numbers at the foot.
// False with a reason when the printer cannot be started.
// A file output is written under a temporary name and renamed when complete. The rows
// advance the open progress (progress.h); when the user stops it, the job is cancelled,
// false is returned and *error left empty.
bool PaintJournal(QPrinter &printer, const TJournalPrintJob &job, QString *error = nullptr);
