#pragma once
// The journal grid's title row: its sort marker points up for ascending order and down
// for descending, as users know it from their desktops; a title too wide for its column
// ends in "…" and shows whole in its tooltip.

#include <QHeaderView>

class TJournalHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TJournalHeader(QWidget *parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    bool viewportEvent(QEvent *event) override;

private:
    QString shownTitle(int logicalIndex, const QString &title, bool marked) const;
};
