#pragma once
// The journal's year field: the year changes only by its up-down arrows (or the arrow
// keys), and each step asks first whether the new year may be opened.

#include <QSpinBox>
#include <functional>

class TYearEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TYearEdit(QWidget *parent = nullptr);
    // Asked before a step with the new year; the step happens only when it returns true.
    std::function<bool(int)> changing;
    void stepBy(int steps) override;
};
