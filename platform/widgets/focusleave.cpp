#include "focusleave.h"

#include <QApplication>
#include <QWidget>

TFocusLeave::TFocusLeave(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &TFocusLeave::focusChanged);
}

void TFocusLeave::watch(QWidget *control, std::function<void()> onLeave, std::function<void()> onEnter)
{
    m_watches.push_back({control, std::move(onLeave), std::move(onEnter)});
}

QWidget *TFocusLeave::controlOf(QWidget *widget) const
{
    // Up through the parents, also across windows: a drop-down list is a window of its own
    // whose parent is its combo box.
    for (QWidget *w = widget; w; w = w->parentWidget())
        for (const TWatch &watch : m_watches)
            if (watch.control == w)
                return w;
    return nullptr;
}

void TFocusLeave::focusChanged(QWidget *old, QWidget *now)
{
    QWidget *left = controlOf(old);
    QWidget *entered = controlOf(now);
    if (left == entered)
        return; // a move inside one control (or between two unwatched ones)
    // Copies: a handler may change the list of watches or move the focus itself.
    std::function<void()> onLeave, onEnter;
    for (const TWatch &watch : m_watches) {
        if (left && watch.control == left && now && now->window() == left->window())
            onLeave = watch.onLeave;
        if (entered && watch.control == entered)
            onEnter = watch.onEnter;
    }
    const QPointer<QWidget> enteredAlive(entered);
    if (onLeave)
        onLeave();
    if (onEnter && enteredAlive && controlOf(QApplication::focusWidget()) == enteredAlive)
        onEnter();
}
