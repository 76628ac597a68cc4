// Updater: applies an SQL update script to the journal's database in the current folder.

#include "application.h"
#include "qtdialogs.h"
#include "russianui.h"
#include "updaterform.h"

#include <QDir>

int main(int argc, char **argv)
{
    UseRussianSystemLocale(); // read while the application object is made
    TApplication app(argc, argv);
    SetupRussianUi();
    TQtDialogs dialogs;
    SetDialogs(&dialogs);
    TMainForm form(QDir::currentPath());
    form.show();
    return app.exec();
}
