/*
 * Lays a cell's text out once with QTextLayout and paints the laid-out lines, so measuring a row
 * and drawing it share one shaping of the text. layOut either refuses the text (clearing the
 * layout and returning false, so the caller must draw it another way) or fills the layout and
 * records the lines' widest width and total height. paint reads those same lines and fields, so it
 * must come after a successful layOut with the same text and font.
 */
#include "printcell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QtMath>

QTextOption WrappedText(Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

bool TCellText::layOut(const QString &text, const QFont &font, int width, Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    // Only left or centred texts without tabs and without the character QChar(0x9c) take this
    // path; an empty text is refused too.
    m_active = !text.isEmpty() && (m_alignment == Qt::AlignLeft || m_alignment == Qt::AlignHCenter)
               && !text.contains(QChar(0x9c)) && !text.contains(QLatin1Char('\t'));
    if (!m_active) {
        m_layout.clearLayout();
        return false;
    }
    QString shown = text; // drawText's own replacements
    for (QChar &c : shown)
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    m_layout.setText(shown);
    m_layout.setFont(font);
    QTextOption option = WrappedText(m_alignment | Qt::AlignTop);
    option.setAlignment(Qt::AlignLeft); // each line is placed in paint, as drawText places it
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    m_width = 0;
    // The first pass rounds -leading + leading up to 0, so the first line sits at the top; with
    // ascent+descent 13.6 and leading 1, the second line goes to ceil(14.6) = 15 and the height
    // ends at 28.6.
    m_height = -leading;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        m_height = qCeil(m_height + leading);
        line.setPosition(QPointF(0, m_height));
        m_height += line.ascent() + line.descent(); // the line's height unrounded
        m_width = qMax(m_width, line.naturalTextWidth());
    }
    m_layout.endLayout();
    return true;
}

void TCellText::paint(QPainter &painter, const QRectF &rect) const
{
    const bool centred = m_alignment == Qt::AlignHCenter;
    const QRectF bounds(rect.x() + (centred ? (rect.width() - m_width) / 2 : 0), rect.y(), m_width, m_height);
    // The clip is set only when the lines' box, centred as in paint, does not fit inside the rect.
    const bool clip = !rect.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        // Each line is centred on its own advance, because the layout itself places every line at
        // x = 0.
        const qreal x = centred ? (rect.width() - line.horizontalAdvance()) / 2 : 0;
        line.draw(&painter, QPointF(rect.x() + x, rect.y()));
    }
    if (clip)
        painter.restore();
}
