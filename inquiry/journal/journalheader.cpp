#include "journalheader.h"

#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

TJournalHeader::TJournalHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

void TJournalHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Qt's own header draws the downward arrow for ascending order; ours shows the upward one.
    const bool marked = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    if (marked)
        option->sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp
                                                                           : QStyleOptionHeader::SortDown;
    option->text = shownTitle(logicalIndex, option->text, marked);
}

QString TJournalHeader::shownTitle(int logicalIndex, const QString &title, bool marked) const
{
    // A title wider than its column ends in "…" rather than being clipped at both sides.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    int room = sectionSize(logicalIndex) - 2 * margin;
    if (marked)
        room -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this) + margin;
    return fontMetrics().elidedText(title, Qt::ElideRight, qMax(0, room));
}

bool TJournalHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && model()) {
        // A cut title shows whole in its tooltip.
        const auto *help = static_cast<QHelpEvent *>(event);
        const int section = logicalIndexAt(help->pos());
        const QString title = section >= 0 ? model()->headerData(section, orientation()).toString() : QString();
        const bool marked = isSortIndicatorShown() && sortIndicatorSection() == section;
        if (!title.isEmpty() && shownTitle(section, title, marked) != title)
            QToolTip::showText(help->globalPos(), title, viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}
