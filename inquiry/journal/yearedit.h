#pragma once
// The journal's year field: the year changes only by its up-down arrows (the buttons or
// the Up and Down keys), and each step asks first whether the new year may be opened.
// The mouse wheel, PageUp/PageDown and typing do nothing; its context menu offers only
// copying the year.

#include <QSpinBox>
#include <functional>

class TYearEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TYearEdit(QWidget *parent = nullptr);
    // Asked before a step with the new year; the step happens only when it returns true.
    std::function<bool(int)> changing;
    void stepBy(int steps) override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
