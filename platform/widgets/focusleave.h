#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QWidget;

// Notices that the user leaves a control, however the control is built: the focus moves
// from the control (or anything inside it: a combo box's line edit, a grid's cell editor)
// to another control of the same window. Moves inside a control (a grid to its own cell
// editor, a combo box to its drop-down list) and moves to another window (a message box,
// another program) are not leaving: the focus comes back to the same control.
class TFocusLeave : public QObject {
public:
    explicit TFocusLeave(QObject *parent = nullptr);

    // Runs onLeave whenever the user leaves control, and onEnter (when given) whenever the
    // focus comes into it from outside (not back from its own drop-down list).
    void watch(QWidget *control, std::function<void()> onLeave, std::function<void()> onEnter = {});
    // The watched control that holds widget (itself or one of its parts), or nullptr.
    QWidget *controlOf(QWidget *widget) const;

private:
    void focusChanged(QWidget *old, QWidget *now);

    struct TWatch {
        QPointer<QWidget> control;
        std::function<void()> onLeave;
        std::function<void()> onEnter;
    };
    QVector<TWatch> m_watches;
};
