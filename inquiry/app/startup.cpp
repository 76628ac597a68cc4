#include "startup.h"

#include "addressform.h"
#include "authform.h"
#include "dbsetupform.h"
#include "cardanswers.h"
#include "dialogs.h"
#include "inquiryform.h"
#include "mainform.h"
#include "serverstartup.h"
#include "tdb.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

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

// The one place where a missing database leads on: the connection setup, where a database
// is chosen or a new one made. The program ends whichever way it closes. withoutPassword:
// the stored password did not open the server; it is typed again.
void showDatabaseSetup(TDB &db, bool withoutPassword)
{
    TDatabaseSetupForm form(db);
    if (withoutPassword)
        form.edPassword->clear();
    form.exec();
}

} // namespace

QString StartupProblemText(const TDB &db)
{
    const QString file = QDir::toNativeSeparators(db.databaseFile());
    QString text;
    switch (db.StartupProblem) {
    case TDB::OpenProblem::None:
    case TDB::OpenProblem::Missing:
    case TDB::OpenProblem::Empty:
        return QString();
    case TDB::OpenProblem::Busy:
        text = QStringLiteral("База данных занята другим рабочим местом:\r\n%1\r\n\r\n"
                              "Подождите немного и запустите программу снова. Если сообщение "
                              "повторяется, проверьте, не обновляется ли база данных.");
        break;
    case TDB::OpenProblem::Damaged:
        text = QStringLiteral("Файл базы данных поврежден или не является базой данных:\r\n%1\r\n\r\n"
                              "Не заменяйте его новой базой: сообщите администратору, он восстановит базу "
                              "из резервной копии (папка Backup программы) или проверит параметры "
                              "подключения в файле Inquiry.ini.");
        break;
    case TDB::OpenProblem::NotOurs:
        text = QStringLiteral("В файле базы данных нет таблиц программы:\r\n%1\r\n\r\n"
                              "Проверьте имя базы данных в разделе SQL файла Inquiry.ini. Если имя верно, "
                              "сообщите администратору: база повреждена или не обновлена.");
        break;
    case TDB::OpenProblem::ReadOnlyYear:
        text = QStringLiteral("База данных доступна только для чтения, поэтому таблицы %2 года "
                              "создать нельзя:\r\n%1\r\n\r\n"
                              "Попросите администратора дать право записи в файл базы данных и его папку, "
                              "затем запустите программу снова.");
        break;
    case TDB::OpenProblem::CannotOpen:
        text = QStringLiteral("Не удается открыть файл базы данных:\r\n%1\r\n\r\n"
                              "Проверьте, что это файл, а не папка, и что у вас есть право на его чтение "
                              "и запись.");
        break;
    case TDB::OpenProblem::BadName:
        // The name is the detail: it says what Inquiry.ini holds.
        return QStringLiteral("Имя базы данных в файле Inquiry.ini (раздел SQL, ключ database) недопустимо: "
                              "база данных должна быть файлом в папке программы, а имя указывается без "
                              "папки.\r\n\r\nУказано: «%1»")
            .arg(db.SetupError);
    case TDB::OpenProblem::BadProtocol:
        return QStringLiteral("Тип базы данных в файле Inquiry.ini (раздел SQL, ключ protocol) неизвестен: "
                              "«%1».\r\n\r\nДопустимые значения: sqlite-3 (база данных в файле) и postgresql "
                              "(база данных на сервере PostgreSQL).")
            .arg(db.SetupError);
    case TDB::OpenProblem::Moved:
        // The server is the detail: it says where the journal lives now.
        return QStringLiteral("База данных перенесена на сервер: %1\r\n\r\n"
                              "Файл %2 больше не используется. Попросите администратора указать в "
                              "«Параметры подключения к БД» сервер базы данных (раздел SQL файла Inquiry.ini).")
            .arg(db.SetupError, file);
    case TDB::OpenProblem::Other:
        text = QStringLiteral("Не удается прочитать базу данных:\r\n%1\r\n\r\n"
                              "Сообщите администратору текст ниже.");
        break;
    }
    text = text.replace(QStringLiteral("%2"), QString::number(Session().CurrentYear)).arg(file);
    if (!db.SetupError.isEmpty())
        text += QStringLiteral("\r\n\r\nПодробности: ") + db.SetupError;
    return text;
}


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
    databaseOpened = loggedIn = mainShown = setupWithoutPassword = false;
    QApplication::setApplicationName(ProductName());

    // The main window comes first: its creation sets Today and CurrentYear.
    auto mainForm = std::make_unique<TMainForm>();
    auto db = std::make_unique<TDB>();

    const auto doSetup = databaseSetup ? databaseSetup : [this](TDB &d) { showDatabaseSetup(d, setupWithoutPassword); };
    if (Session().NeedDbSetup) { // no database yet
        doSetup(*db);
        return 0;
    }
    if (db->StartupProblem != TDB::OpenProblem::None) { // a database that cannot be used now
        const TServerStartProblem server = ServerStartProblem(*db);
        ShowError(ProductName(), server.text.isEmpty() ? StartupProblemText(*db) : server.text);
        if (server.setupFollows) { // the login was refused: asked again, the password empty
            setupWithoutPassword = true;
            doSetup(*db);
        }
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
