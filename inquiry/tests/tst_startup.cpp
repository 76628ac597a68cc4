// The start-up sequence, the login dialog and the first main window, offscreen.

#include "authform.h"
#include "fixture.h"
#include "mainform.h"
#include "scripteddialogs.h"
#include "startup.h"
#include "tdb.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>

namespace {
// Adds n rows to the table named "inquiries" followed by the year, all with fixed field values.
// For example, year 2026 and i = 2 gives inquiries2026 with reg_id 2, subject 'Иванов Иван 2',
// reg_date '2026-02-01' and due_date '2026-03-01'. With n = 0, exec gets an empty list.
void addInquiries(TAppFolder &app, int year, int n)
{
    QStringList sql;
    for (int i = 1; i <= n; ++i)
        sql << QString("INSERT INTO inquiries%1 (reg_id, reg_date, inquiry_type, subject, topic_id, declarant, "
                       "status_id, due_date) VALUES (%2, '%1-02-01', 1, 'Иванов Иван %2', 1, 'Иванов', 1, "
                       "'%1-03-01')").arg(year).arg(i);
    app.exec(sql);
}

// A start that ends with one error message: no login, no connection setup, the database not
// taken as open. Returns the message.
QString refusedStartMessage()
{
    // The collector is made before TStartup, so it catches every message of the start.
    TScriptedDialogs dialogs;
    TStartup s;
    bool loginAsked = false, setupShown = false;
    s.login = [&](TDB &) { return loginAsked = true; };
    s.databaseSetup = [&](TDB &) { setupShown = true; };
    // The checks run in a lambda that is called at once. QCOMPARE and QVERIFY return on failure,
    // and they can do that only from a void function, while this function must return a QString.
    [&] {
        QCOMPARE(s.exec(), 0);
        QVERIFY(!s.databaseOpened);
        QVERIFY(!loginAsked);
        QVERIFY(!setupShown);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().icon, TDialogs::Icon::Error);
    }();
    // When no message was shown, the result is an empty string, so the caller's contains() checks
    // fail instead of reading an empty list.
    return dialogs.shown.isEmpty() ? QString() : dialogs.shown.first().text;
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // With no database file, the start shows the connection setup and ends with 0. There is no
    // login, no message, and no inquiry.sdb is made.
    void missingDatabaseEndsAfterTheConnectionSetup()
    {
        TAppFolder app(QDate(2026, 3, 18), false);
        TScriptedDialogs dialogs;
        TStartup s;
        bool loginAsked = false;
        bool setupShown = false;
        // The login stub records the call and returns true through the assignment.
        s.login = [&](TDB &) { return loginAsked = true; };
        s.databaseSetup = [&](TDB &) { setupShown = true; };
        QCOMPARE(s.exec(), 0);
        QVERIFY(!s.databaseOpened);
        QVERIFY(setupShown);
        QVERIFY(!loginAsked);
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(!QFile::exists(app.file("inquiry.sdb")));
    }

    void databaseThatCannotBeUsed_data()
    {
        // kind chooses how the database is spoiled; says is a phrase the single message must
        // contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("damaged") << "damaged" << "поврежден или не является базой данных";
        QTest::newRow("read-only") << "read-only" << "только для чтения, поэтому таблицы 2026 года";
        QTest::newRow("busy") << "busy" << "занята другим рабочим местом";
        QTest::newRow("not the program's") << "foreign" << "нет таблиц программы";
    }
    void databaseThatCannotBeUsed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        // The fixture's second argument is false for damaged and foreign, where the test writes
        // inquiry.sdb itself.
        TAppFolder app(QDate(2026, 3, 18), kind != "damaged" && kind != "foreign");
        // A small BusyTimeout is written before TStartup reads the ini, for the busy case where
        // another connection holds the lock.
        app.ini().writeString("SQL", "BusyTimeout", "200");
        if (kind == "damaged") {
            QFile f(app.file("inquiry.sdb"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file starts with the SQLite header text, followed by 4081 bytes of 0x7f: 15 +
            // 4081 = 4096 bytes that look like SQLite but cannot be read.
            f.write(QByteArray("SQLite format 3").append(4081, '\x7f'));
        } else if (kind == "foreign") {
            TConnection c;
            c.database = app.file("inquiry.sdb");
            // The foreign case is a valid SQLite file whose only table is photos.
            QVERIFY(c.create());
            QVERIFY(c.execDirect("CREATE TABLE photos (id integer)"));
        }
        // locker lives for the whole test, so in the busy case its exclusive transaction spans the
        // start.
        TConnection locker;
        if (kind == "busy") {
            locker.database = app.file("inquiry.sdb");
            QVERIFY(locker.open());
            QVERIFY(locker.execDirect("BEGIN EXCLUSIVE"));
        }
        if (kind == "read-only") // what a file without the right to write gives
            TConnection::onEveryConnect = [](TConnection &c) { c.execDirect("PRAGMA query_only = ON"); };
        TScriptedDialogs dialogs;
        TStartup s;
        bool loginAsked = false;
        s.login = [&](TDB &) { return loginAsked = true; };
        bool setupShown = false; // the connection setup is for a database that is not there
        s.databaseSetup = [&](TDB &) { setupShown = true; };
        const int code = s.exec();
        TConnection::onEveryConnect = nullptr;
        QCOMPARE(code, 0);
        QVERIFY(!loginAsked);
        QVERIFY(!setupShown);
        QCOMPARE(dialogs.shown.size(), 1);
        const QString text = dialogs.shown.first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        // The message names the file with the platform's native separators.
        QVERIFY(text.contains(QDir::toNativeSeparators(app.file("inquiry.sdb"))));
        // A database that is there is never to be replaced by a new one.
        QVERIFY(!text.contains("создайте новую базу"));
        // No SQL statement text may appear in the message.
        QVERIFY(!text.contains("SELECT") && !text.contains("CREATE"));
    }

    // SQL/database naming a file outside the program folder is refused as the connection
    // setup refuses it: a Russian message naming it, no login, no setup, nothing opened.
    void databaseNameOutsideTheFolderIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../other";
        QTest::newRow("absolute") << "/tmp/other";
        QTest::newRow("sub-folder") << "sub/other";
    }
    void databaseNameOutsideTheFolderIsRefused()
    {
        QFETCH(QString, name);
        // The default fixture makes inquiry.sdb. It is copied to sub/other.sdb, so the named file
        // would open, and only the name causes the refusal.
        TAppFolder app(QDate(2026, 3, 18));
        // A database that would open there: the name alone is refused.
        QVERIFY(QDir().mkpath(app.file("sub")));
        QVERIFY(QFile::copy(app.file("inquiry.sdb"), app.file("sub/other.sdb")));
        QVERIFY(app.ini().writeString("SQL", "database", name));
        const QString text = refusedStartMessage();
        // The message must contain недопустимо and the configured name in «».
        QVERIFY2(text.contains("недопустимо") && text.contains("«" + name + "»"), qPrintable(text));
    }

    void engineIsChosenByProtocol_data()
    {
        QTest::addColumn<QString>("protocol"); // "-": no key
        QTest::addColumn<bool>("known");
        // A missing key, or sqlite-3 in any letter case, selects the file engine; mysql-5 is
        // unknown.
        QTest::newRow("no key") << "-" << true;
        QTest::newRow("file") << "sqlite-3" << true;
        QTest::newRow("file, other case") << "SQLite-3" << true;
        QTest::newRow("unknown") << "mysql-5" << false;
    }
    void engineIsChosenByProtocol()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, known);
        TAppFolder app(QDate(2026, 3, 18));
        if (protocol != "-")
            QVERIFY(app.ini().writeString("SQL", "protocol", protocol));
        TScriptedDialogs dialogs;
        TStartup s;
        bool loginAsked = false, setupShown = false;
        // Login records the call and returns false, so the start ends there. loginAsked is true
        // only when the protocol was accepted.
        s.login = [&](TDB &) { return loginAsked = true, false; };
        s.databaseSetup = [&](TDB &) { setupShown = true; };
        QCOMPARE(s.exec(), 0);
        QCOMPARE(loginAsked, known);
        QVERIFY(!setupShown);
        if (!known) {
            QCOMPARE(dialogs.shown.size(), 1);
            const QString text = dialogs.shown.first().text;
            // The error must name the protocol key and quote the configured value in «».
            QVERIFY2(text.contains("ключ protocol") && text.contains("«" + protocol + "»"), qPrintable(text));
        }
    }

    // A file moved to a server is not opened (nor offered a new database): the start says
    // where the journal went.
    void movedDatabaseIsNotOpened()
    {
        TAppFolder app(QDate(2026, 3, 18));
        // A moved_to row in settings makes the start refuse to open the database, with a message
        // that begins with the place it names.
        app.exec({"INSERT INTO settings (name, value) VALUES ('moved_to', 'db.archive.local:5432/inquiry')"});
        const QString text = refusedStartMessage();
        QVERIFY2(text.startsWith("База данных перенесена на сервер: db.archive.local:5432/inquiry"), qPrintable(text));
    }

    void cancelledLoginWritesNothing()
    {
        TAppFolder app;
        TStartup s;
        // A cancelled login never calls run, and it writes no ini and no Backup folder.
        s.login = [](TDB &) { return false; };
        bool ran = false;
        s.run = [&](TMainForm &) { return ran = true, 0; };
        QCOMPARE(s.exec(), 0);
        QVERIFY(!s.loggedIn);
        QVERIFY(!ran);
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
        QVERIFY(!QDir(app.file("Backup")).exists());
    }

    void closingTheJournalWritesSizeAndBackup()
    {
        TAppFolder app;
        addInquiries(app, 2025, 0);
        TStartup s;
        // Logs in as the administrator with an empty password.
        s.login = [](TDB &db) { return db.CheckLogin("Администратор", ""); };
        int rows = -1;
        QString title;
        // run shows the main form, records its title and row count, turns Details off and closes
        // it. Closing writes the size and Details to the ini and copies the database to Backup.
        s.run = [&](TMainForm &form) {
            form.show();
            title = form.windowTitle();
            rows = form.MainGrid->model()->rowCount();
            form.chbDetails->setChecked(false);
            form.close();
            return 0;
        };
        QCOMPARE(s.exec(), 0);
        QVERIFY(s.mainShown);
        QCOMPARE(title, QString("Велтика"));
        QCOMPARE(rows, 0);
        TIniFile ini = app.ini();
        // 0 is the default for a missing key, so a missing Width or Height fails these minimum
        // checks.
        QVERIFY(ini.readInteger("COMMON", "Width", 0) >= 740);
        QVERIFY(ini.readInteger("COMMON", "Height", 0) >= 550);
        QCOMPARE(ini.readString("COMMON", "Details"), QString("0"));
        QVERIFY(QFile::exists(app.file("Backup/inquiry.sdb")));
    }

    void databaseErrorEndsWithItsMessage()
    {
        TAppFolder app;
        TScriptedDialogs dialogs;
        TStartup s;
        s.login = [](TDB &db) { return db.CheckLogin("Администратор", ""); };
        // run throws TDbError: exec returns 1, and the last message is an error carrying the
        // exception's text.
        s.run = [](TMainForm &) -> int { throw TDbError("no such table: v_result"); };
        QCOMPARE(s.exec(), 1);
        QVERIFY(!dialogs.shown.isEmpty());
        QVERIFY(dialogs.shown.last().text.contains("v_result"));
        QCOMPARE(dialogs.shown.last().icon, TDialogs::Icon::Error);
    }

    void loginDialog()
    {
        TAppFolder app;
        // A hidden user with password п is added for the login checks.
        app.exec({"INSERT INTO v_user (user_name, password, access, hidden) VALUES ('Уволенный', 'п', 1, 1)"});
        TDB db;
        TScriptedDialogs dialogs;
        TAuthForm form(db);
        QCOMPARE(form.windowTitle(), QString("Вход в программу"));
        QCOMPARE(form.cbUser->currentText(), QString("Администратор"));
        QVERIFY(form.cbUser->findText("Уволенный") >= 0); // hidden users are offered
        QCOMPARE(form.edPassword->echoMode(), QLineEdit::Password);

        form.show();
        form.cbUser->setEditText("Уволенный");
        form.edPassword->setText("неверно");
        QTest::keyClick(form.edPassword, Qt::Key_Return); // Enter tries once
        QCOMPARE(dialogs.shown.size(), 1);
        // A wrong password leaves the dialog rejected and shows one information message. The
        // password field is cleared and nothing is written to the ini.
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(dialogs.last());
        QCOMPARE(dialogs.last()->caption, QString("Авторизация"));
        QCOMPARE(dialogs.last()->text, QString("Пароль не верен, попробуйте еще раз"));
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Information);
        QVERIFY(form.edPassword->text().isEmpty());
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));

        form.edPassword->setText("п");
        // The right password accepts the dialog and stores the user under both username and
        // LastUser.
        form.btnOkClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(Session().CurrentUser.name, QString("Уволенный"));
        QCOMPARE(app.ini().readString("COMMON", "username"), QString("Уволенный"));
        QCOMPARE(app.ini().readString("COMMON", "LastUser"), QString("Уволенный"));

        TAuthForm again(db); // the next start offers the last user
        QCOMPARE(again.cbUser->currentText(), QString("Уволенный"));
    }

    void loginWithLineBreakInTheName()
    {
        TAppFolder app;
        // The user name holds CRLF and text shaped like an ini section and key. Logging in as that
        // user must add no section and change no SQL value.
        app.exec({"INSERT INTO v_user (user_name, password, access, hidden) "
                  "VALUES ('Иванов\r\n[SQL]\r\ndatabase=чужая', '', 1, 0)"});
        TIniFile ini = app.ini();
        ini.writeString("SQL", "database", "inquiry");
        ini.writeString("COMMON", "username", "Администратор");
        // The ini's sections and keys are recorded before login, for the comparison after it.
        const QStringList sections = ini.sections();
        const QStringList sqlKeys = ini.keys("SQL");
        const QStringList commonKeys = ini.keys("COMMON");
        TDB db;
        TScriptedDialogs dialogs;
        TAuthForm form(db);
        const QString name = "Иванов\r\n[SQL]\r\ndatabase=чужая";
        form.cbUser->setCurrentIndex(form.cbUser->findText(name));
        QCOMPARE(form.cbUser->currentText(), name);
        form.btnOkClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(Session().CurrentUser.name, name);
        // The same sections and keys; the database is still the same one.
        QCOMPARE(ini.sections(), sections);
        QCOMPARE(ini.keys("SQL"), sqlKeys);
        // Only LastUser is added to COMMON, and username is written without any line break.
        QCOMPARE(ini.keys("COMMON"), commonKeys + QStringList{"LastUser"});
        QCOMPARE(ini.readString("SQL", "database"), QString("inquiry"));
        QVERIFY(!ini.readString("COMMON", "username").contains('\n'));
        TDB next;
        // The next TDB still opens inquiry.sdb.
        QCOMPARE(next.databaseFile(), app.file("inquiry.sdb"));
    }

    void mainWindowShowsTheYear()
    {
        TAppFolder app;
        TDB db;
        addInquiries(app, 2026, 3);
        // The rows were added after the TDB opened, so the inquiry data set is refreshed before
        // the form reads it.
        db.zInquiry.refresh();
        QVERIFY(db.CheckLogin("Администратор", ""));
        // The form gets the fixed date 2026-03-18 and shows the three rows added for 2026.
        TMainForm form(nullptr, QDate(2026, 3, 18));
        form.setDataModule(&db);
        QCOMPARE(form.MainGrid->model()->rowCount(), 3);
        // The header's number column uses a no-break space (U+00A0).
        QCOMPARE(form.MainGrid->model()->headerData(1, Qt::Horizontal).toString(), QString("Рег.\u00A0№"));
        QCOMPARE(form.MainGrid->model()->headerData(3, Qt::Horizontal).toString(), QString("ФИО (Содержание)"));
        QVERIFY(form.MainGrid->isColumnHidden(4));
        QVERIFY(!form.MainGrid->isColumnHidden(5));
        // Status panels 0, 2 and 3 show the row count, the inquiries in progress and the user.
        QCOMPARE(form.sbPanels[0]->text(), QString("Показано запросов: 3"));
        QCOMPARE(form.sbPanels[3]->text(), QString("Пользователь: Администратор"));
        QCOMPARE(form.sbPanels[2]->text(), QString("Запросов на исполнении: 0"));
        // There are six tab type ids, and the first is "0".
        QCOMPARE(form.TabTypeIds.first(), QString("0"));
        QCOMPARE(form.TabTypeIds.size(), 6);
        QStringList menus;
        for (QAction *a : form.menuBar()->actions())
            menus << a->text();
        // The menu bar's top-level menus, in order.
        QCOMPARE(menus, QStringList({"Журнал", "Запросы", "Отчёты", "Настройка", "Справка"}));
        QCOMPARE(form.actNew->shortcut(), QKeySequence(Qt::Key_Insert));
        QCOMPARE(form.actPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
