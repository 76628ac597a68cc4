// Inquiry: the archive's journal of inquiries.

#include "application.h"
#include "help.h"
#include "helpviewer.h"
#include "mainform.h"
#include "qtdialogs.h"
#include "querymodel.h"
#include "russianui.h"
#include "startup.h"
#include "stopsignals.h"

int main(int argc, char **argv)
{
    UseRussianSystemLocale(); // dates and numbers in Qt's own windows, read while the application is made
    TApplication app(argc, argv);
    SetupRussianUi(); // the design font and Qt's Russian texts before the first window
    TQtDialogs dialogs;
    SetDialogs(&dialogs);
    SetDataErrorHandler([](const TDbError &e) { TApplication::showError(e.message()); });

    // Help is set up before any window: F1 works everywhere, and closing the main window
    // closes help too, so that the program ends.
    THelpViewer help(HelpFilePath(QCoreApplication::applicationFilePath()));
    SetHelp(&help);
    InstallHelpKey();

    TStartup startup;
    startup.run = [&help](TMainForm &form) {
        help.closeWith(&form);
        CloseOnStopSignals(&form); // SIGTERM, SIGINT: closed as by its user, backup and settings written
        form.show();
        return QApplication::exec();
    };
    const int code = startup.exec();
    SetHelp(nullptr);
    return code;
}
