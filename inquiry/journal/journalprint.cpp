#include "journalprint.h"

#include "printcell.h"
#include "progress.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>
#include <QtMath>

#include <vector>

namespace {
const QString kFontFamily = QStringLiteral("Tahoma");

// Paints pages top to bottom: keeps the position on the page and numbers the pages.
class TPagePainter {
public:
    TPagePainter(QPrinter &printer, QPainter &painter) : m_printer(printer), m_painter(painter)
    {
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        width = area.width();
        m_pageHeight = area.height();
        m_footerFont = QFont(kFontFamily, 7);
        m_painter.setFont(m_footerFont);
        m_footer = m_painter.fontMetrics().height() + mm(2);
    }

    int mm(double millimetres) const { return qRound(millimetres * m_printer.resolution() / 25.4); }
    int bottom() const { return m_pageHeight - m_footer; }
    bool fits(int height) const { return y + height <= bottom(); }

    void newPage()
    {
        finishPage();
        m_printer.newPage();
        y = 0;
    }
    void finishPage()
    {
        m_painter.save();
        m_painter.setFont(m_footerFont);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QRect(0, m_pageHeight - m_footer + mm(1), width, m_footer - mm(1)),
                           Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Страница %1").arg(m_page));
        m_painter.restore();
        ++m_page;
    }

    int width = 0;
    int y = 0;

private:
    QPrinter &m_printer;
    QPainter &m_painter;
    QFont m_footerFont;
    int m_pageHeight = 0;
    int m_footer = 0;
    int m_page = 1;
};

// The height a text needs at the given width with the painter's font.
int WrappedHeight(QPainter &painter, int width, const QString &text, Qt::Alignment alignment)
{
    return qCeil(painter.boundingRect(QRectF(0, 0, width, 1 << 24), text, WrappedText(alignment)).height());
}

void PaintLines(QPainter &painter, TPagePainter &page, const QVector<TPrintLine> &lines)
{
    for (const TPrintLine &line : lines) {
        QFont font(kFontFamily, line.pointSize);
        font.setBold(line.bold);
        painter.setFont(font);
        const QString text = line.text.isEmpty() ? QStringLiteral(" ") : line.text;
        const int height = WrappedHeight(painter, page.width, text, line.alignment);
        if (!page.fits(height) && page.y > 0)
            page.newPage();
        painter.drawText(QRectF(0, page.y, page.width, height), text, WrappedText(line.alignment | Qt::AlignTop));
        page.y += height;
    }
}
} // namespace

QVector<TPrintLine> JournalTextBefore()
{
    return {{QStringLiteral("Журнал регистрации обращений граждан"), Qt::AlignHCenter, true, 12},
            {QString(), Qt::AlignRight, false, 9}};
}

QVector<TPrintLine> JournalTextAfter()
{
    return {{QString(), Qt::AlignLeft, false, 9}, {QString(), Qt::AlignLeft, false, 9}};
}

namespace {
bool PaintJournalPages(QPrinter &printer, const TJournalPrintJob &job, QString *error);
} // namespace

bool PaintJournal(QPrinter &printer, const TJournalPrintJob &job, QString *error)
{
    // A file is written under a temporary name beside it and renamed over the chosen name
    // only when complete: a stopped or failed print leaves an earlier file as it was.
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        return PaintJournalPages(printer, job, error);
    const QString partial =
        target + (printer.outputFormat() == QPrinter::PdfFormat ? QStringLiteral(".part.pdf") : QStringLiteral(".part"));
    printer.setOutputFileName(partial);
    bool ok = PaintJournalPages(printer, job, error);
    printer.setOutputFileName(target);
    if (ok) {
        QFile::remove(target);
        ok = QFile::rename(partial, target);
        if (!ok && error)
            *error = QStringLiteral("не удалось записать файл %1").arg(target);
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

namespace {
bool PaintJournalPages(QPrinter &printer, const TJournalPrintJob &job, QString *error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) {
            *error = printer.outputFileName().isEmpty()
                         ? QStringLiteral("принтер «%1» недоступен").arg(printer.printerName())
                         : QStringLiteral("не удалось записать файл %1").arg(printer.outputFileName());
        }
        return false;
    }
    TPagePainter page(printer, painter);
    PaintLines(painter, page, job.before);

    // Column edges: the grid's widths scaled to the page width.
    const int n = int(job.columns.size());
    QVector<int> edges(n + 1, 0);
    double total = 0;
    for (const TPrintColumn &c : job.columns)
        total += qMax(1, c.width);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += qMax(1, job.columns.at(i).width);
        edges[i + 1] = qRound(sum * page.width / total);
    }
    const int pad = page.mm(0.8);
    const QPen gridPen(Qt::black, qMax(1, page.mm(0.12)));

    QFont bodyFont(kFontFamily, job.pointSize);
    QFont titleFont = bodyFont;
    titleFont.setBold(true);

    // The height a row needs for its wrapped texts: one line is the font's height, more
    // lines as tall as they are laid out. The rows' cells are laid out here once (cellTexts)
    // and painted from those layouts; the titles are measured and drawn by the painter.
    std::vector<TCellText> cellTexts(size_t(qMax(0, n)));
    const auto rowHeight = [&](const QStringList &texts, const QFont &font, bool title) {
        painter.setFont(font);
        const QFontMetrics fm = painter.fontMetrics();
        int height = fm.height();
        for (int i = 0; i < n; ++i) {
            const int inner = qMax(1, edges[i + 1] - edges[i] - 2 * pad);
            const QString &text = texts.at(i);
            const bool newline = text.contains(QLatin1Char('\n'));
            TCellText &cell = cellTexts[size_t(i)];
            if (!title && cell.layOut(text, painter.font(), inner, job.columns.at(i).alignment)) {
                if (cell.lineCount() > 1 || newline)
                    height = qMax(height, qCeil(cell.height()));
                continue;
            }
            if (text.isEmpty() || (!newline && fm.horizontalAdvance(text) <= inner))
                continue;
            height = qMax(height, WrappedHeight(painter, inner, text, Qt::AlignLeft));
        }
        return height + 2 * pad;
    };
    // A row's backgrounds, then its texts in one pen, then its grid in one call: the texts
    // lie inside the cells' padding, so the order changes nothing on paper, and a printer or
    // a PDF gets the pen once per row instead of twice per cell.
    QVector<QRect> cells(n);
    const auto paintRow = [&](const QStringList &texts, const QFont &font, int height, bool title) {
        painter.setFont(font);
        const bool clip = !page.fits(height);
        if (clip)
            height = page.bottom() - page.y; // taller than a page: cut at its foot
        for (int i = 0; i < n; ++i) {
            cells[i] = QRect(edges[i], page.y, edges[i + 1] - edges[i], height);
            if (title)
                painter.fillRect(cells[i], QColor(235, 235, 235));
        }
        painter.setPen(Qt::black);
        for (int i = 0; i < n; ++i) {
            const QRect inner = cells[i].adjusted(pad, pad, -pad, -pad);
            if (clip)
                painter.setClipRect(inner);
            const Qt::Alignment align = title ? Qt::AlignHCenter : job.columns.at(i).alignment;
            if (!title && !clip && cellTexts[size_t(i)].active())
                cellTexts[size_t(i)].paint(painter, QRectF(inner));
            else
                painter.drawText(QRectF(inner), texts.at(i), WrappedText((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop));
            if (clip)
                painter.setClipping(false);
        }
        painter.setPen(gridPen);
        painter.drawRects(cells);
        page.y += height;
    };

    QStringList titles;
    for (const TPrintColumn &c : job.columns)
        titles << c.title;
    const int titleHeight = rowHeight(titles, titleFont, true);
    if (!page.fits(titleHeight * 2) && page.y > 0)
        page.newPage();
    paintRow(titles, titleFont, titleHeight, true);

    const int rows = job.model ? job.model->rowCount() : 0;
    ProgressStep(QStringLiteral("Печать журнала"), rows);
    bool rowsOnPage = false;
    QStringList texts;
    for (int r = 0; r < rows; ++r) {
        if (!ProgressAdvance(r)) { // stopped: the job is cancelled, nothing more is printed
            printer.abort();
            painter.end();
            if (error)
                error->clear();
            return false;
        }
        texts.clear();
        for (const TPrintColumn &c : job.columns)
            texts << job.model->data(job.model->index(r, c.modelColumn), Qt::DisplayRole).toString();
        const int height = rowHeight(texts, bodyFont, false);
        if (!page.fits(height) && rowsOnPage) {
            page.newPage();
            paintRow(titles, titleFont, titleHeight, true);
        }
        paintRow(texts, bodyFont, height, false);
        rowsOnPage = true;
    }

    PaintLines(painter, page, job.after);
    page.finishPage();
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("печать не завершена");
        return false;
    }
    return true;
}
} // namespace
