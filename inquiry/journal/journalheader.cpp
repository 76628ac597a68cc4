#include "journalheader.h"

#include <QStyle>
#include <QStyleOptionHeader>

TJournalHeader::TJournalHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

void TJournalHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Qt's own header draws the downward arrow for ascending order; ours shows the upward one.
    const bool marked = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    if (marked)
        option->sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp
                                                                           : QStyleOptionHeader::SortDown;
    // A title wider than its column ends in "…" rather than being clipped at both sides.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    int room = sectionSize(logicalIndex) - 2 * margin;
    if (marked)
        room -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, option, this) + margin;
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, qMax(0, room));
}
