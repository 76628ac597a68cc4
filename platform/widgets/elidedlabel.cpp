/*
 * Draws a label's plain text on a single line, cut at the right with an ellipsis when the contents
 * rect is too narrow, and offers the whole text as a tooltip when it is cut. shownText produces
 * the cut text, and both paintEvent and the tooltip branch of event use it, so what is drawn and
 * whether a tooltip appears always agree. setWidthHints stores two widths that the size hints turn
 * into a minimum and a preferred width.
 */
#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString TElidedLabel::shownText() const
{
    // The width left for text is the contents rect minus the margin on both sides, the same rect
    // paintEvent draws into.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Any width will do unless the text is to stay whole: the text is elided, it never
    // widens its bar beyond keepWhole.
    const QSize whole = QLabel::sizeHint();
    // Example: keepWhole 80 and a whole text of 120 give a minimum of 80; with the default
    // keepWhole 0 the minimum is 0.
    return {qMin(m_keepWhole, whole.width()), QLabel::minimumSizeHint().height()};
}

QSize TElidedLabel::sizeHint() const
{
    const QSize whole = QLabel::sizeHint();
    // preferred 0 takes the whole text's width; preferred 50 with a minimum of 80 gives 80, so the
    // hint is never below the minimum.
    return {m_preferred > 0 ? qMax(m_preferred, minimumSizeHint().width()) : whole.width(), whole.height()};
}

void TElidedLabel::setWidthHints(int preferred, int keepWhole)
{
    m_preferred = preferred;
    m_keepWhole = keepWhole;
    updateGeometry();
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The cut text is drawn in place of QLabel's own painting, which would draw text() whole.
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent *event)
{
    // An explicit tooltip goes to QLabel as usual; only labels without one get the automatic
    // whole-text tip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A cut text shows whole in the tooltip.
        const auto *help = static_cast<QHelpEvent *>(event);
        if (shownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // The event is consumed in both branches, so a text that fits hides any tip still showing.
        return true;
    }
    return QLabel::event(event);
}
