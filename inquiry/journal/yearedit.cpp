#include "yearedit.h"

#include <QLineEdit>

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
