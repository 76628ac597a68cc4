#pragma once
// A message about a file the answer documents could not use: the Russian text first, the
// system's own words about the failure apart from it, after a blank line, as its detail.

#include "dialogs.h"

#include <QString>

inline void ShowFileError(const QString &caption, const QString &text, const QString &detail)
{
    ShowError(caption, detail.isEmpty() ? text
                                        : text + QStringLiteral("\n\nСообщение системы: ") + detail);
}
