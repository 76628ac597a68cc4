// Inquiry: the archive's journal of inquiries.

#include "application.h"
#include "qtdialogs.h"
#include "querymodel.h"
#include "russianui.h"
#include "startup.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetupRussianUi(); // the design font and Qt's Russian texts before the first window
    TQtDialogs dialogs;
    SetDialogs(&dialogs);
    SetDataErrorHandler([](const TDbError &e) { TApplication::showError(e.message()); });
    TStartup startup;
    return startup.exec();
}
