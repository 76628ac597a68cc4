// The start-up with a database on a server: a server that cannot be reached ends the start
// with what to check; a refused login (or a sealed password that does not open here) is said
// and the connection setup follows, filled in and the password empty; a database the server
// does not have leads to the setup; while the updater works the journal does not connect,
// and while a journal is open the updater does not run.

#include "dbsetupform.h"
#include "fixture.h"
#include "journallock.h"
#include "pgtestserver.h"
#include "scripteddialogs.h"
#include "statement.h"
#include "secret.h"
#include "serverupdaterun.h"
#include "startup.h"
#include "tdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString schemaText()
{
    QFile f(QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT "/schema/postgresql.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs the program's schema, then the given script, in a fresh database of the server.
void makeSchema(const TPgParams &p, const QString &then = {})
{
    TPgConnection c(p);
    c.open();
    c.execScript(schemaText());
    if (!then.isEmpty())
        c.execScript(then);
}

// Section SQL naming a server database as the connection setup writes it.
void pointAtServer(TAppFolder &app, const TPgParams &p, const QString &storedPassword)
{
    TIniFile ini = app.ini();
    QVERIFY(ini.writeString("SQL", "hostname", p.host));
    QVERIFY(ini.writeString("SQL", "username", p.user));
    QVERIFY(ini.writeString("SQL", "password", storedPassword));
    QVERIFY(ini.writeString("SQL", "database", p.database));
    QVERIFY(ini.writeInteger("SQL", "port", p.port));
    QVERIFY(ini.writeString("SQL", "protocol", "postgresql"));
}

struct TStartSeen {
    QStringList messages;
    bool loginAsked = false;
    bool setupShown = false;
    bool withoutPassword = false;
};

// Runs the start with the login and the setup replaced; what it showed.
TStartSeen start()
{
    TScriptedDialogs dialogs;
    TStartup s;
    TStartSeen seen;
    s.login = [&](TDB &) { return seen.loginAsked = true, false; };
    s.databaseSetup = [&](TDB &) { seen.setupShown = true; };
    s.exec();
    seen.withoutPassword = s.setupWithoutPassword;
    for (const auto &shown : dialogs.shown)
        seen.messages << shown.text;
    return seen;
}

} // namespace

class TestServerStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Nothing listens at the port: the message names the server and what to check, and the
    // start ends there (neither the setup nor a new database is offered).
    void unreachableServerEndsTheStart()
    {
        TAppFolder app(QDate(2026, 3, 18), false);
        TPgParams p;
        p.host = "127.0.0.1";
        p.port = 1;
        p.user = "veltika";
        p.database = "inquiry";
        pointAtServer(app, p, ProtectSecret("secret"));
        const TStartSeen seen = start();
        QVERIFY(!seen.setupShown && !seen.loginAsked);
        QCOMPARE(seen.messages.size(), 1);
        const QString text = seen.messages.first();
        QVERIFY2(text.startsWith("Сервер базы данных 127.0.0.1:1 недоступен.\r\n\r\nПроверьте, что компьютер подключён к сети"),
                 qPrintable(text));
        QVERIFY(text.contains("\r\n\r\nСообщение сервера: "));
        QVERIFY(!text.contains("нов")); // no advice to make a new database
    }

    // A refused login and a sealed password that does not open on this computer: the
    // message, then the setup with the password empty.
    void refusedLoginLeadsToTheSetup_data()
    {
        QTest::addColumn<QString>("stored"); // the password as Inquiry.ini keeps it
        QTest::addColumn<QString>("says");
        QTest::newRow("wrong password") << "wrong" << "не принял имя пользователя «veltika» или пароль";
        QTest::newRow("sealed elsewhere") << "sealed1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                                          << "зашифрован для другого пользователя или компьютера";
    }
    void refusedLoginLeadsToTheSetup()
    {
        QFETCH(QString, stored);
        QFETCH(QString, says);
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        const TPgParams p = PgTestServer::params("postgres");
        pointAtServer(app, p, stored == "wrong" ? ProtectSecret(stored) : stored);
        const TStartSeen seen = start();
        QCOMPARE(seen.messages.size(), 1);
        QVERIFY2(seen.messages.first().contains(says), qPrintable(seen.messages.first()));
        QVERIFY(seen.setupShown);
        QVERIFY(seen.withoutPassword);
        QVERIFY(!seen.loginAsked);

        // The real setup: the server's values filled in, the password to be typed again.
        TScriptedDialogs dialogs;
        TStartup s;
        QString host, password = "not looked at";
        int port = 0;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TDatabaseSetupForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            host = form->edHostName->text();
            port = form->edPort->value();
            password = form->edPassword->text();
            form->reject();
        });
        QCOMPARE(s.exec(), 0);
        QCOMPARE(host, p.host);
        QCOMPARE(port, p.port);
        QCOMPARE(password, QString());
    }

    // A database of the server without the program's tables: said so, naming the database
    // and the server, and the start ends (no setup: it would offer to make a new database).
    void databaseWithoutTheProgramsTables()
    {
        REQUIRE_PG_SERVER();
        PgTestServer::TTemplateDatabase empty;
        PgTestServer::TFreshDatabase db(empty.name());
        const TPgParams p = db.params();
        makeSchema(p, "DROP TABLE settings");
        TAppFolder app(QDate(2026, 3, 18), false);
        pointAtServer(app, p, ProtectSecret(p.password));
        const TStartSeen seen = start();
        QVERIFY(!seen.setupShown && !seen.loginAsked);
        QCOMPARE(seen.messages.size(), 1);
        const QString text = seen.messages.first();
        QVERIFY2(text.startsWith(QString("В базе данных %1 на сервере %2:%3 нет таблиц программы.").arg(p.database, p.host).arg(p.port)),
                 qPrintable(text));
        QVERIFY2(text.contains("Сообщение сервера: ") && text.contains("settings"), qPrintable(text));
    }

    // A database the server does not have: the setup, where it is chosen or made.
    void missingDatabaseLeadsToTheSetup()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app(QDate(2026, 3, 18), false);
        const TPgParams p = PgTestServer::params(PgTestServer::uniqueName("none"));
        pointAtServer(app, p, ProtectSecret(p.password));
        const TStartSeen seen = start();
        QVERIFY(seen.messages.isEmpty());
        QVERIFY(seen.setupShown);
        QVERIFY(!seen.withoutPassword);
    }

    // The updater holds the lock: the journal says so and ends.
    void updaterAtWorkKeepsTheJournalOut()
    {
        REQUIRE_PG_SERVER();
        PgTestServer::TTemplateDatabase empty;
        PgTestServer::TFreshDatabase db(empty.name());
        const TPgParams p = db.params();
        const auto updater = PgTestServer::connectionTo(p);
        QVERIFY(updater->open());
        QVERIFY(HoldJournalExclusive(*updater));
        TAppFolder app(QDate(2026, 3, 18), false);
        pointAtServer(app, p, ProtectSecret(p.password));
        const TStartSeen seen = start();
        QCOMPARE(seen.messages, QStringList{JournalLockedByUpdaterText()});
        QVERIFY(!seen.setupShown && !seen.loginAsked);
    }

    // The journal and the updater on one database, as their users meet: an open journal
    // keeps the updater out; with the journal closed the updater runs, and a journal started
    // meanwhile says that the database is being updated; afterwards it opens the update.
    void journalAndUpdaterOnOneDatabase()
    {
        REQUIRE_PG_SERVER();
        PgTestServer::TTemplateDatabase empty;
        PgTestServer::TFreshDatabase db(empty.name());
        const TPgParams p = db.params();
        makeSchema(p);
        TAppFolder app(QDate(2026, 3, 18), false);
        pointAtServer(app, p, ProtectSecret(p.password));
        {
            TDB journal;
            QCOMPARE(int(journal.StartupProblem), int(TDB::OpenProblem::None));
            TServerUpdateRun run(app.path());
            run.busyTimeoutMs = 300;
            QVERIFY(!run.open());
            QVERIFY2(run.errorText().startsWith("База данных занята другой программой."), qPrintable(run.errorText()));
        }
        auto run = std::make_unique<TServerUpdateRun>(app.path());
        QVERIFY2(run->open(), qPrintable(run->errorText()));
        {
            TDB late;
            QCOMPARE(int(late.StartupProblem), int(TDB::OpenProblem::Busy));
            QCOMPARE(late.SetupError, JournalLockedByUpdaterText());
        }
        QFile script(app.file("update.sql"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("INSERT INTO settings (name, value) VALUES ('updated', 'да');\n");
        script.close();
        QVERIFY(run->loadScript(app.file("update.sql"), true));
        QVERIFY2(run->runScript(), qPrintable(run->errorText()));
        run.reset();
        // The server lets the updater's lock go as its session's process ends, a moment later
        // (longer on a loaded machine: the wait ends as soon as the journal opens).
        QTRY_VERIFY_WITH_TIMEOUT(TDB().StartupProblem == TDB::OpenProblem::None, 30000);
        TDB journal;
        TStatement q(journal.zServer, "SELECT value FROM settings WHERE name = 'updated'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("да"));
    }
};

QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
