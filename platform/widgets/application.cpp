/*
 * Catches exceptions that escape event handling, so an error ends only the command that raised it.
 */
#include "application.h"

#include "silentabort.h"
#include "dialogs.h"
#include "fieldbinding.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TApplication::showError(const QString &text)
{
    ShowError(QApplication::applicationDisplayName(), text);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const TDbError &e) {
        if (!IsSilentAbort(e))
            ShowDbError(QApplication::applicationDisplayName(), e);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    // Reached only after a caught error: the event counts as not handled, and the event loop goes
    // on.
    return false;
}
