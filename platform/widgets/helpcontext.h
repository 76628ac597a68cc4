#pragma once
// Help context numbers on widgets. A window, page, group or menu carries the number of its
// help topic; F1 climbs from the focused control to the nearest widget that has one.

#include <QMenu>
#include <QVariant>
#include <QWidget>

inline const char *HelpContextProperty() { return "helpContext"; }

inline void SetHelpContext(QWidget *widget, int context)
{
    widget->setProperty(HelpContextProperty(), context);
}

// The number of the widget or of its nearest parent that has one; 0 when none has. A popup
// menu climbs through the widget it was opened from when it has no number of its own.
inline int HelpContextOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const int n = w->property(HelpContextProperty()).toInt();
        if (n > 0)
            return n;
    }
    return 0;
}
