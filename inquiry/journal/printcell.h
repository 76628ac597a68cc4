#pragma once
// A table cell's text laid out once for both its row's height and its painting, the way
// QPainter::drawText(rect, text, option) with a wrapping option lays out and paints it:
// lines on whole device pixels with the font's leading between them, each line drawn where
// drawText draws it, a clip only when the lines overflow the rect. The printed journal
// measured each text with the font metrics and again with QPainter::boundingRect, then
// painted it with drawText: every text was shaped two or three times. Texts the painter
// treats in ways of its own (right alignment, tabs, length variants) are left to drawText.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

class TCellText {
public:
    // Lays the text out in lines of the width with the font (as the painter holds it, for
    // its device); false, and nothing laid out, when the text is left to drawText.
    bool layOut(const QString &text, const QFont &font, int width, Qt::Alignment alignment);
    bool active() const { return m_active; }
    int lineCount() const { return m_layout.lineCount(); }
    // The lines' height: what QPainter::boundingRect gives for the text at that width.
    qreal height() const { return m_height; }
    // Paints the lines at the top of the rect, as drawText(rect, text, option) would with
    // the alignment given and Qt::AlignTop, when the rect is at least as tall as the lines.
    void paint(QPainter &painter, const QRectF &rect) const;

private:
    QTextLayout m_layout;
    Qt::Alignment m_alignment;
    bool m_active = false;
    qreal m_width = 0;
    qreal m_height = 0;
};

// The option the printed journal draws its texts with: words wrap, and a word longer than
// the width is broken between letters rather than run over the cell's edge.
QTextOption WrappedText(Qt::Alignment alignment);
