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
    QSize sizeHint() const override;
    // A panel of a bar: it asks for `preferred` pixels (0: its text's width), gives way
    // down to the width of its whole text, but to at most `keepWhole` pixels of it, and
    // ends its text in "…" only below that. Without this, the label takes any width.
    void setWidthHints(int preferred, int keepWhole);

private:
    int m_preferred = 0;
    int m_keepWhole = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
