#include "startup.h"

#include "authform.h"
#include "dialogs.h"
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

// Until the connection setup dialog exists, say what is wrong and where to set it up.
void reportNoDatabase(const TDB &db)
{
    ShowError(QStringLiteral("Параметры подключения к БД"),
              QStringLiteral("Не удается открыть базу данных:\r\n%1\r\n\r\n"
                             "Укажите имя базы данных в разделе SQL файла Inquiry.ini "
                             "или создайте новую базу данных из схемы schema/sqlite.sql.")
                  .arg(db.databaseFile()));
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
        reportNoDatabase(*db);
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
    mainShown = true;
    const auto doRun = run ? run : runLoop;
    const int code = doRun(*mainForm);
    mainForm.reset(); // closes the window first; it closes the database
    return code;
}
