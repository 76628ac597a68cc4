#include "yearedit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWheelEvent>

TYearEdit::TYearEdit(QWidget *parent) : QSpinBox(parent)
{
    setRange(2005, 2100);
    setGroupSeparatorShown(false);
    lineEdit()->setReadOnly(true); // typing does not switch the year
}

void TYearEdit::stepBy(int steps)
{
    const int year = qBound(minimum(), value() + steps, maximum());
    if (year == value())
        return;
    if (changing && !changing(year))
        return;
    setValue(year);
}

void TYearEdit::wheelEvent(QWheelEvent *event)
{
    // Switching a year opens (and may create) its tables: never by a turn of the wheel.
    event->ignore();
}

void TYearEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void TYearEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The text field's own menu (copy, select all) without the spin box's steps.
    QMenu *menu = lineEdit()->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
