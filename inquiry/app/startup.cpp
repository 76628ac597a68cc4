#include "startup.h"

#include "addressform.h"
#include "authform.h"
#include "dbsetupform.h"
#include "cardanswers.h"
#include "dialogs.h"
#include "inquiryform.h"
#include "mainform.h"
#include "tdb.h"

#include <QApplication>

namespace {

bool showLogin(TDB &db)
{
    TAuthForm form(db);
    return form.exec() == QDialog::Accepted;
}

int runLoop(TMainForm &form)
{
    form.show();
    return QApplication::exec();
}

void showDatabaseSetup(TDB &db)
{
    TDatabaseSetupForm form(db);
    form.exec();
}

} // namespace

int TStartup::exec()
{
    // An error of the database before the message loop runs (a reference table that cannot
    // be read, say) ends the start with its text instead of an abort.
    try {
        return runSequence();
    } catch (const TDbError &e) {
        ShowError(ProductName(), e.message());
    } catch (const std::exception &e) {
        ShowError(ProductName(), QString::fromUtf8(e.what()));
    }
    return 1;
}

int TStartup::runSequence()
{
    databaseOpened = loggedIn = mainShown = false;
    QApplication::setApplicationName(ProductName());

    // The main window comes first: its creation sets Today and CurrentYear.
    auto mainForm = std::make_unique<TMainForm>();
    auto db = std::make_unique<TDB>();

    if (Session().NeedDbSetup) {
        if (!db->SetupError.isEmpty())
            ShowError(ProductName(), db->SetupError);
        const auto doSetup = databaseSetup ? databaseSetup : showDatabaseSetup;
        doSetup(*db); // the program ends whichever way the setup closes
        return 0;
    }
    databaseOpened = true;

    if (!Session().AutoLoggedIn) {
        const auto doLogin = login ? login : showLogin;
        if (!doLogin(*db))
            return 0;
    }
    loggedIn = true;

    mainForm->setDataModule(db.get());
    // The address picker and the inquiry card live from the login to the end of the run
    // (children of the main window).
    auto *address = new TAddressForm(Session().AppDir, db->iniPath(), mainForm.get());
    auto *card = new TInquiryForm(*db, address, mainForm.get());
    // The card's answer buttons: letters and questionnaires filled from the templates.
    const auto answers = std::make_unique<TCardAnswers>(*db);
    card->setAnswerCommands(answers.get());
    mainForm->setInquiryForm(card);
    mainShown = true;
    const auto doRun = run ? run : runLoop;
    const int code = doRun(*mainForm);
    mainForm.reset(); // closes the window first; it closes the database
    return code;
}
