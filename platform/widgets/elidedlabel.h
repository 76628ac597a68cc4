#pragma once
// TElidedLabel: a one-line label that ends a text too long for it in "…" and then shows
// the whole text as its tooltip (status bar panels, captions of fixed width).

#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);
    // The text as drawn at the label's current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
