// The connection setup for a database server, against the throwaway server of scripts/test:
// the dialog driven by keys and clicks, and the data side's refusals and clean-ups.
#include "fixture.h"

#include "dbsetupform.h"
#include "inifile.h"
#include "pgplaceholders.h"
#include "pgtestserver.h"
#include "recordingshell.h"
#include "scripteddialogs.h"
#include "secret.h"
#include "setupform.h"
#include "shell.h"
#include "tdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QSpinBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

QString sourceFile(const QString &name)
{
    QString source = qEnvironmentVariable("VELTIKA_SOURCE_DIR");
    if (source.isEmpty())
        source = QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT);
    return source + QLatin1Char('/') + name;
}

// The program folder's server schema script: the real one, or the text given.
void copyServerSchema(TAppFolder &app, const QByteArray &text = {})
{
    QVERIFY(QDir(app.path()).mkpath("schema"));
    QByteArray bytes = text;
    if (bytes.isEmpty()) {
        QFile source(sourceFile("schema/postgresql.sql"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        bytes = source.readAll();
    }
    QFile f(app.file("schema/postgresql.sql"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 tableCount(const QString &database)
{
    TPgConnection c(PgTestServer::params(database));
    c.open();
    return c.exec("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'").rows.value(0).value(0).toLongLong();
}

TDB::DatabaseSetup serverSetup(const QString &name)
{
    const TPgParams p = PgTestServer::params(name);
    TDB::DatabaseSetup s{p.host, p.user, p.password, name, TDB::ServerProtocol(), p.port};
    return s;
}

// Key presses for each character, also those without a key code of their own.
void typeInto(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, c == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, c == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What a user does in the focused control.
void type(const QString &text)
{
    QWidget *w = QApplication::focusWidget();
    QVERIFY(w);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->selectAll();
    else if (auto *spin = qobject_cast<QSpinBox *>(w))
        spin->selectAll();
    typeInto(w, text);
}
void key(Qt::Key k)
{
    QTest::keyClick(QApplication::focusWidget(), k);
}

// Shows the dialog and, as a user does, picks the server from the first control, types its
// values and moves on into the database choice (which reads the list).
void enterServer(TDatabaseSetupForm &form, int port, const QString &password)
{
    const TPgParams p = PgTestServer::params("postgres");
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.cbProtocol);
    QVERIFY(!form.edPort->isEnabled());
    key(Qt::Key_Down);
    for (const QString &value : {p.host, QString::number(port), p.user, password}) {
        key(Qt::Key_Tab);
        type(value);
    }
    key(Qt::Key_Tab);
}

// Section SQL naming a server database (the one given, on the test server).
void pointAtServer(TAppFolder &app, const QString &database)
{
    const TPgParams p = PgTestServer::params(database);
    TIniFile ini = app.ini();
    QVERIFY(ini.writeString("SQL", "hostname", p.host));
    QVERIFY(ini.writeString("SQL", "username", p.user));
    QVERIFY(ini.writeString("SQL", "password", ProtectSecret(p.password)));
    QVERIFY(ini.writeString("SQL", "database", database));
    QVERIFY(ini.writeInteger("SQL", "port", p.port));
    QVERIFY(ini.writeString("SQL", "protocol", "postgresql"));
}

} // namespace

class TestServerSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A user picks the server, types its values, opens the list and names a new database
    // whose name would break any SQL built by pasting; it is made under exactly that name.
    void newDatabaseThroughTheDialog()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        copyServerSchema(app);
        const QString name = PgTestServer::uniqueName("Архив\"; DROP DATABASE postgres; --");
        PgTestServer::TDropAtEnd drop{name};
        const TPgParams p = PgTestServer::params(name);
        TScriptedDialogs dialogs;
        {
            TDB db;
            TDatabaseSetupForm form(db);
            enterServer(form, p.port, p.password);
            QCOMPARE(form.cbProtocol->currentText(), QString("Сервер PostgreSQL"));
            QVERIFY(form.edPort->isEnabled());
            QCOMPARE(QApplication::focusWidget(), form.cbDatabase);
            QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.value(0).text));
            QVERIFY(form.cbDatabase->findText("postgres") >= 0);
            QCOMPARE(form.cbDatabase->findText("template0"), -1);
            QCOMPARE(form.cbDatabase->findText("template1"), -1);
            typeInto(QApplication::focusWidget(), name);
            QTest::mouseClick(form.btnOk, Qt::LeftButton);
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.last()->text,
                     QString("Соединение с базой данных успешно установлено, пожалуйста перезапустите программу"));
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        QVERIFY(PgTestServer::databases().contains("postgres"));
        QVERIFY(PgTestServer::databases().contains(name));
        QVERIFY(tableCount(name) > 5);
        const TIniFile ini = app.ini();
        QCOMPARE(ini.readString("SQL", "protocol"), QString("postgresql"));
        QCOMPARE(ini.readInteger("SQL", "port"), p.port);
        QCOMPARE(ini.readString("SQL", "database"), name);
        QCOMPARE(ini.readString("SQL", "hostname"), p.host);
        QVERIFY(IsProtectedSecret(ini.readString("SQL", "password")));
        QCOMPARE(UnprotectSecret(ini.readString("SQL", "password")), p.password);

        // Shown again, the dialog starts from what was written.
        TDB next;
        TDatabaseSetupForm again(next);
        QCOMPARE(again.cbProtocol->currentIndex(), 1);
        QCOMPARE(again.edPort->value(), p.port);
        QCOMPARE(again.cbDatabase->currentText(), name);
    }

    // Wrong values: the message (with its old wording) and the focus back in «Сервер».
    void unreachableServerPutsTheFocusOnTheHost_data()
    {
        QTest::addColumn<bool>("wrongPassword");
        QTest::newRow("wrong password") << true;
        QTest::newRow("nothing listening") << false;
    }
    void unreachableServerPutsTheFocusOnTheHost()
    {
        QFETCH(bool, wrongPassword);
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        const TPgParams p = PgTestServer::params("postgres");
        TScriptedDialogs dialogs;
        TDB db;
        TDatabaseSetupForm form(db);
        enterServer(form, wrongPassword ? p.port : 1, wrongPassword ? p.password + "x" : p.password);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last()->caption, QString("Соединение с сервером"));
        QVERIFY(dialogs.last()->text.startsWith("Не удается установить подлючение к серверу.\r\nПроверьте параметры"));
        QCOMPARE(dialogs.last()->icon, TDialogs::Icon::Error);
        QCOMPARE(QApplication::focusWidget(), form.edHostName);
        QCOMPARE(form.cbDatabase->count(), 0);
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
    }

    // What the server refuses or what fails leaves no database behind and Inquiry.ini
    // unwritten; a name beyond the server's limits never reaches it.
    void refusalsLeaveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("outcome");
        using O = TDB::SetupOutcome;
        QTest::newRow("failing script") << PgTestServer::uniqueName("f") << QByteArray("CREATE TABLE a (x int);\nCREATE TABLE a (x int);\n")
                                        << int(O::ScriptFailed);
        QTest::newRow("name of a template") << "template0" << QByteArray() << int(O::Refused);
        QTest::newRow("64 bytes") << QString(32, QChar(u'я')) << QByteArray() << int(O::BadName);
        QTest::newRow("control character") << "a\tb" << QByteArray() << int(O::BadName);
        QTest::newRow("empty") << "  " << QByteArray() << int(O::BadName);
    }
    void refusalsLeaveNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, script);
        QFETCH(int, outcome);
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        copyServerSchema(app, script);
        // Other test processes make and drop their databases on the same server meanwhile.
        const auto ours = [] {
            static const QRegularExpression other(QStringLiteral("_(\\d+)_\\d+$"));
            QStringList names;
            for (const QString &n : PgTestServer::databases()) {
                const QRegularExpressionMatch m = other.match(n);
                if (!m.hasMatch() || m.captured(1).toLongLong() == QCoreApplication::applicationPid())
                    names << n;
            }
            names.sort();
            return names;
        };
        const QStringList before = ours();
        TDB db;
        const TDB::SetupResult r = db.SetUpDatabase(serverSetup(name));
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!r.error.isEmpty());
        if (outcome == int(TDB::SetupOutcome::Refused))
            QVERIFY2(r.error.contains("Сообщение сервера:"), qPrintable(r.error));
        QCOMPARE(ours(), before);
        QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
    }

    // An existing database without tables gets the schema; one with tables is taken as it
    // is (a script that would fail shows that it does not run); a failing script on an
    // existing empty database leaves it there, empty.
    void existingDatabases()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        copyServerSchema(app);
        const QString empty = PgTestServer::uniqueName("e");
        PgTestServer::TDropAtEnd dropEmpty{empty};
        PgTestServer::admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                           "LC_CTYPE 'C.UTF-8'").arg(empty));
        {
            copyServerSchema(app, "CREATE TABLE a (x int);\nCREATE TABLE a (x int);\n");
            TDB db;
            QCOMPARE(int(db.SetUpDatabase(serverSetup(empty)).outcome), int(TDB::SetupOutcome::ScriptFailed));
            QVERIFY(PgTestServer::databases().contains(empty));
            QCOMPARE(tableCount(empty), 0);
            QVERIFY(!QFile::exists(app.file("Inquiry.ini")));
        }
        copyServerSchema(app);
        {
            TDB db;
            const TDB::SetupResult r = db.SetUpDatabase(serverSetup(empty));
            QCOMPARE(int(r.outcome), int(TDB::SetupOutcome::Done));
            QVERIFY(r.created);
            QVERIFY(tableCount(empty) > 5);
        }
        copyServerSchema(app, "CREATE TABLE a (x int);\nCREATE TABLE a (x int);\n");
        {
            TDB db; // opens the journal Inquiry.ini now names, making its current year
            const qint64 tables = tableCount(empty);
            const TDB::SetupResult r = db.SetUpDatabase(serverSetup(empty));
            QCOMPARE(int(r.outcome), int(TDB::SetupOutcome::Done));
            QVERIFY(!r.created);
            QCOMPARE(tableCount(empty), tables);
            QCOMPARE(app.ini().readString("SQL", "database"), empty);
        }
    }

    // «Параметры» for a server database: the automatic copy shown off and why; the setting
    // kept for a file database is not changed by saving.
    void settingsSayTheServerKeepsTheBackups()
    {
        TAppFolder app;
        pointAtServer(app, "inquiry");
        TDB db;
        QVERIFY(db.IsServerDatabase());
        TSetupForm form(db);
        form.show();
        QVERIFY(!form.chbAutoBackup->isEnabled());
        QVERIFY(!form.chbAutoBackup->isChecked());
        QVERIFY(!form.edBackupPath->isEnabled());
        QVERIFY(!form.btnBackupPath->isEnabled());
        QCOMPARE(form.lblAutoBackup->text(),
                 QString("База данных на сервере: резервные копии делает администратор сервера"));
    }

    // The archive's database part for a server: pg_dump through the shell seam, the password
    // in a private pass file only; a missing or too old client is said before it runs.
    void dumpOfAServerDatabase_data()
    {
        QTest::addColumn<QString>("client"); // what `pg_dump --version` says; empty: not installed; "real": the real one
        QTest::addColumn<QString>("error");  // the start of the message, empty: the dump is made
        QTest::newRow("made") << "real" << "";
        QTest::newRow("no client") << "" << "Не найдена программа pg_dump";
        QTest::newRow("too old") << "pg_dump (PostgreSQL) 9.6.24" << "Программа pg_dump слишком старая (9)";
    }
    void dumpOfAServerDatabase()
    {
        QFETCH(QString, client);
        QFETCH(QString, error);
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        copyServerSchema(app);
        const QString name = PgTestServer::uniqueName("Дамп 'x'");
        PgTestServer::TDropAtEnd drop{name};
        {
            TDB db;
            QCOMPARE(int(db.SetUpDatabase(serverSetup(name)).outcome), int(TDB::SetupOutcome::Done));
        }
        const QString password = PgTestServer::params(name).password;
        TDB db;
        QVERIFY(db.IsServerDatabase());
        TRecordingShell shell;
        TSystemShell system;
        QFile::Permissions passFileMode;
        QString passFile;
        shell.onRun = [&](const QString &program, const QStringList &arguments) {
            for (const QString &a : arguments)
                QVERIFY2(!a.contains(password), qPrintable(a));
            TShell::RunResult r;
            if (client == "real") {
                for (const QString &a : arguments)
                    if (a.startsWith("--dbname=")) {
                        passFile = a.section("passfile='", 1).section('\'', 0, 0);
                        passFileMode = QFile::permissions(passFile);
                    }
                r = system.run(program, arguments, 60000);
            } else if (!client.isEmpty()) {
                r.started = true;
                r.exitCode = 0;
                r.output = client.toUtf8();
            }
            shell.runResults.enqueue(r);
        };
        const QString target = app.file(db.ServerDumpFileName());
        const QString said = db.DumpServerDatabase(target);
        QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), qPrintable(said));
        if (!error.isEmpty()) {
            QCOMPARE(shell.calls.size(), 1); // only the version was asked
            QVERIFY(!QFile::exists(target));
            return;
        }
        QVERIFY(passFileMode.testFlag(QFile::ReadOwner)); // the user's alone while pg_dump reads it
        QCOMPARE(passFileMode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                 | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QProcess list;
        list.start("pg_restore", {"--list", target});
        QVERIFY(list.waitForFinished(60000));
        QCOMPARE(list.exitCode(), 0);
        QVERIFY(list.readAllStandardOutput().contains("TABLE public settings"));
        QVERIFY(!passFile.isEmpty());
        QVERIFY(!QFile::exists(passFile)); // gone after the run
    }
};

QTEST_MAIN(TestServerSetup)
#include "tst_serversetup.moc"
