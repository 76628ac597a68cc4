#pragma once
// Small pieces shared by the administration windows.

#include "dberror.h"
#include "fieldbinding.h"
#include "querymodel.h"

#include <QWidget>

// The help topic of a window or page, read by the help system from the property
// "helpContext" of the focused widget or its nearest ancestor that has one.
inline void SetHelpContext(QWidget *widget, int context)
{
    widget->setProperty("helpContext", context);
}

// Runs a command of a window; an error of the data layer is shown (a silent refusal shows
// nothing) and false is returned.
template <typename F>
bool RunGuarded(F &&command)
{
    try {
        command();
        return true;
    } catch (const TDbError &error) {
        ShowDataError(error);
        return false;
    }
}

// A grid column showing a field under a title.
inline TQueryModel::Column GridColumn(const QString &field, const QString &title = {},
                                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    TQueryModel::Column column;
    column.field = field;
    column.title = title;
    column.alignment = alignment;
    return column;
}
