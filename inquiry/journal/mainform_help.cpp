// The main window's «Справка» menu and its help context numbers.

#include "mainform.h"

#include "aboutform.h"
#include "help.h"
#include "helpcontext.h"

#include <QAction>
#include <QMenu>

void TMainForm::wireHelp()
{
    SetHelpContext(this, 1220);
    if (auto *top = findChild<QWidget *>(QStringLiteral("pTop")))
        SetHelpContext(top, 1225);
    SetHelpContext(pSelect, 1290);
    SetHelpContext(pmGridMenu, 1230);

    // «Помощь» (F1) always opens the main window's topic.
    wire(actHelp);
    connect(actHelp, &QAction::triggered, this, [this] { Help().showContext(this, 1220); });
    wire(actAbout);
    connect(actAbout, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        about.exec();
    });
}
