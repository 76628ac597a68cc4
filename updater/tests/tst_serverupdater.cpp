// The updater on a database server: the script runs in one transaction after a checked dump
// of the database, statements that cannot be part of it are refused before anything runs,
// the program's tables are read before COMMIT, the journal and the updater keep each other
// out, and «Отмена» cancels the statement on the server. Against the throwaway server of
// scripts/test; a fresh database with the server schema for every test.

#include "connection.h"
#include "cutproxy.h"
#include "inifile.h"
#include "journallock.h"
#include "pgtestserver.h"
#include "scripteddialogs.h"
#include "secret.h"
#include "serverupdaterun.h"
#include "updaterform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString schemaText()
{
    QFile f(qEnvironmentVariable("VELTIKA_SOURCE_DIR", QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT))
            + QStringLiteral("/schema/postgresql.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList files(const QString &dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

} // namespace

class TestServerUpdater : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void splitKeepsLinesAndDollarQuotes();
    void statementsOutsideTheTransaction_data();
    void statementsOutsideTheTransaction();
    void refusedScriptRunsNothing();
    void emptyScriptIsRefused();
    void appliedWholeAfterACheckedCopy();
    void failedStatementLeavesDatabase();
    void checkBeforeCommit();
    void journalAndUpdaterKeepEachOtherOut();
    void stopCancelsTheStatementOnTheServer();
    void sessionLostBeforeCommit();
    void sessionLostWhileOpen();
    void commitAnswerLost_data();
    void commitAnswerLost();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeScript(const QString &name, const QString &text);
    // One value of the test database (a fresh session).
    QVariant scalar(const QString &sql);

    std::unique_ptr<PgTestServer::TTemplateDatabase> m_template;
    std::unique_ptr<PgTestServer::TFreshDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestServerUpdater::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true); // the sealing key in the test's own folder
    if (!PgTestServer::available())
        return;
    m_template = std::make_unique<PgTestServer::TTemplateDatabase>();
    TPgConnection c(PgTestServer::params(m_template->name()));
    c.open();
    c.execScript(schemaText());
}

void TestServerUpdater::cleanupTestCase() { m_template.reset(); }

void TestServerUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_template)
        return;
    m_db = std::make_unique<PgTestServer::TFreshDatabase>(m_template->name());
    // The folder's Inquiry.ini names the server as the connection setup writes it.
    const TPgParams p = m_db->params();
    TIniFile ini(path(QStringLiteral("Inquiry.ini")));
    ini.writeString("SQL", "hostname", p.host);
    ini.writeString("SQL", "port", QString::number(p.port));
    ini.writeString("SQL", "username", p.user);
    ini.writeString("SQL", "password", ProtectSecret(p.password));
    ini.writeString("SQL", "database", p.database);
    ini.writeString("SQL", "protocol", "postgresql");
}

void TestServerUpdater::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

void TestServerUpdater::writeScript(const QString &name, const QString &text)
{
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QVariant TestServerUpdater::scalar(const QString &sql)
{
    TPgConnection c(m_db->params());
    c.open();
    return c.exec(sql).rows.value(0).value(0);
}

void TestServerUpdater::splitKeepsLinesAndDollarQuotes()
{
    const QString text = QStringLiteral("-- header\nCREATE TABLE a (x text);\n\nINSERT INTO a VALUES ('a;b'), (E'c\\';d');\n"
                                        "CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$\nBEGIN\n  RETURN 1;\nEND;\n$$;\n"
                                        "/* c; */ SELECT $t$;$t$, ':x';");
    const QList<TScriptStatement> s = SplitServerScriptWithLines(text);
    QCOMPARE(s.size(), 4);
    QCOMPARE(s[0].line, 2);
    QCOMPARE(s[1].line, 4);
    QCOMPARE(s[1].text, QStringLiteral("INSERT INTO a VALUES ('a;b'), (E'c\\';d')"));
    QCOMPARE(s[2].line, 5);
    QVERIFY(s[2].text.endsWith(QStringLiteral("END;\n$$")));
    QCOMPARE(s[3].line, 10);
}

void TestServerUpdater::statementsOutsideTheTransaction_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("refused"); // what the message names; empty: allowed
    QTest::newRow("vacuum") << "vacuum analyze settings" << "VACUUM";
    QTest::newRow("index concurrently") << "CREATE INDEX CONCURRENTLY i ON settings (name)" << "CREATE INDEX CONCURRENTLY";
    QTest::newRow("unique index concurrently") << "create unique index concurrently i on settings (name)"
                                               << "CREATE INDEX CONCURRENTLY";
    QTest::newRow("create database") << "/* x */ CREATE DATABASE other" << "CREATE DATABASE";
    QTest::newRow("drop database") << "DROP DATABASE IF EXISTS other" << "DROP DATABASE";
    QTest::newRow("commit inside") << "COMMIT" << "COMMIT";
    QTest::newRow("rollback") << "ROLLBACK" << "ROLLBACK";
    QTest::newRow("alter system") << "ALTER SYSTEM SET work_mem = '8MB'" << "ALTER SYSTEM";
    QTest::newRow("rollback to savepoint") << "ROLLBACK TO SAVEPOINT s" << "";
    QTest::newRow("plain index") << "CREATE INDEX i ON settings (name)" << "";
    QTest::newRow("drop table") << "DROP TABLE concurrently_named" << "";
}

void TestServerUpdater::statementsOutsideTheTransaction()
{
    QFETCH(QString, statement);
    QFETCH(QString, refused);
    QCOMPARE(OutsideTransaction(statement), refused);
}

void TestServerUpdater::refusedScriptRunsNothing()
{
    REQUIRE_PG_SERVER();
    writeScript("s.sql", "CREATE TABLE early (x int);\n\nVACUUM;\n");
    TServerUpdateRun run(m_dir->path());
    QVERIFY2(run.open(), qPrintable(run.errorText()));
    QVERIFY(run.loadScript(path("s.sql")));
    QVERIFY(!run.runScript());
    QVERIFY2(run.errorText().startsWith("Файл обновления s.sql, оператор 2 (строка 3): VACUUM нельзя выполнить"),
             qPrintable(run.errorText()));
    QVERIFY(run.errorText().endsWith("База данных не изменена."));
    QCOMPARE(run.failedLine(), 3);
    QCOMPARE(scalar("SELECT to_regclass('early') IS NULL").toLongLong(), 1);
    QCOMPARE(files(m_dir->path()), (QStringList{"Inquiry.ini", "s.sql"})); // no copy made either
}

// A script with nothing but comments has no statement; the server's comments nest (a
// semicolon inside one ends nothing). A missing script is refused too.
void TestServerUpdater::emptyScriptIsRefused()
{
    REQUIRE_PG_SERVER();
    writeScript("e.sql", "-- nothing here;\n/* nor; /* here */ */\n\n");
    TServerUpdateRun run(m_dir->path());
    QVERIFY2(run.open(), qPrintable(run.errorText()));
    QVERIFY(!run.loadScript(path("e.sql")));
    QVERIFY2(run.errorText().contains("не содержит ни одного оператора"), qPrintable(run.errorText()));
    QVERIFY(!run.loadScript(path("missing.sql")));

    // A statement after such a comment is told by the line of its first word.
    const QList<TScriptStatement> after = SplitServerScriptWithLines("/* a /* b; */\n c */\nSELECT 1;\n/* end /* */ */");
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.at(0).line, 3);
}

void TestServerUpdater::appliedWholeAfterACheckedCopy()
{
    REQUIRE_PG_SERVER();
    // Through the window, as its user: update.sql is the default script, removed once applied.
    TScriptedDialogs dialogs;
    writeScript("update.sql", "BEGIN;\nALTER TABLE settings ADD COLUMN note text;\n"
                              "CREATE FUNCTION twice(n int) RETURNS int LANGUAGE plpgsql AS $$\nBEGIN\n  RETURN n * 2;\nEND;\n$$;\n"
                              "INSERT INTO settings (name, value, note) VALUES ('x', 'a:b ? c', ':note');\nCOMMIT;\n");
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.statusText(), "База данных: " + m_db->name() + " на сервере " + m_db->params().host + ":"
                                    + QString::number(m_db->params().port));
    QTest::mouseClick(form.findChild<QPushButton *>("btnUpdate"), Qt::LeftButton);
    QCOMPARE(form.statusText(), QString("Обновление завершено успешно"));
    QCOMPARE(dialogs.last()->text, QString("База данных успешно обновлена."));
    QCOMPARE(scalar("SELECT twice(21)").toLongLong(), 42);
    QCOMPARE(scalar("SELECT value || note FROM settings WHERE name = 'x'").toString(), QString("a:b ? c:note"));
    const QString copy = m_db->name() + "_bak.dump";
    QCOMPARE(files(m_dir->path()), (QStringList{"Inquiry.ini", copy}));
    // The copy is the database before the update: restored elsewhere it has no column note.
    QProcess list;
    list.start("pg_restore", {"--list", path(copy)});
    QVERIFY(list.waitForFinished());
    QCOMPARE(list.exitCode(), 0);
    QVERIFY(list.readAll().contains("TABLE DATA public settings"));

    // The same script again is refused; another one gets a dated copy beside the first.
    const QByteArray first = [&] { QFile f(path(copy)); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    writeScript("again.sql", "BEGIN;\nALTER TABLE settings ADD COLUMN note text;\n"
                             "CREATE FUNCTION twice(n int) RETURNS int LANGUAGE plpgsql AS $$\nBEGIN\n  RETURN n * 2;\nEND;\n$$;\n"
                             "INSERT INTO settings (name, value, note) VALUES ('x', 'a:b ? c', ':note');\nCOMMIT;\n");
    form.deleteRun();
    TServerUpdateRun run(m_dir->path());
    QVERIFY(run.open());
    QVERIFY(run.loadScript(path("again.sql")));
    QVERIFY(!run.runScript());
    QVERIFY2(run.errorText().contains("уже был применён к этой базе данных"), qPrintable(run.errorText()));
    QVERIFY(run.errorText().contains("(файл update.sql)"));
    writeScript("more.sql", "UPDATE settings SET note = 'second' WHERE name = 'x'");
    QVERIFY(run.loadScript(path("more.sql")));
    QVERIFY2(run.runScript(), qPrintable(run.errorText()));
    QVERIFY(QFileInfo(run.backupPath()).fileName().startsWith(m_db->name() + "_bak_"));
    QVERIFY(run.backupPath().endsWith(".dump"));
    QCOMPARE(files(m_dir->path()).size(), 5);
    QFile f(path(copy));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), first);
}

void TestServerUpdater::failedStatementLeavesDatabase()
{
    REQUIRE_PG_SERVER();
    writeScript("s.sql", "CREATE TABLE early (x int);\nINSERT INTO early VALUES (1);\n-- next\nINSERT INTO missing VALUES (1);\n");
    TServerUpdateRun run(m_dir->path());
    QVERIFY(run.open());
    QVERIFY(run.loadScript(path("s.sql")));
    QVERIFY(!run.runScript());
    const QString e = run.errorText();
    QVERIFY2(e.startsWith("Ошибка в файле обновления s.sql, оператор 3 (строка 4):\n-- next\nINSERT INTO missing VALUES (1)\n\n"
                          "Сообщение сервера: relation \"missing\" does not exist"),
             qPrintable(e));
    QVERIFY(e.endsWith("База данных не изменена."));
    QCOMPARE(scalar("SELECT to_regclass('early') IS NULL").toLongLong(), 1);
    QCOMPARE(scalar("SELECT to_regclass('updater_applied_scripts') IS NULL").toLongLong(), 1);
    // The database is as it was: no copy of it is kept.
    QCOMPARE(files(m_dir->path()), (QStringList{"Inquiry.ini", "s.sql"}));
    QVERIFY(run.backupPath().isEmpty());
}

void TestServerUpdater::checkBeforeCommit()
{
    REQUIRE_PG_SERVER();
    // A script that takes away a table of the program: the check before COMMIT finds it.
    writeScript("s.sql", "ALTER TABLE settings ADD COLUMN extra int;\nDROP VIEW inquiries_all;\n");
    TServerUpdateRun run(m_dir->path());
    QVERIFY(run.open());
    QVERIFY(run.loadScript(path("s.sql")));
    QVERIFY(!run.runScript());
    QVERIFY2(run.errorText().startsWith("После выполнения файла обновления s.sql проверка базы данных не пройдена:\n"
                                        "нет таблицы inquiries_all"),
             qPrintable(run.errorText()));
    QCOMPARE(scalar("SELECT to_regclass('inquiries_all') IS NOT NULL").toLongLong(), 1);
    QCOMPARE(scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = 'extra'").toLongLong(), 0);
}

void TestServerUpdater::journalAndUpdaterKeepEachOtherOut()
{
    REQUIRE_PG_SERVER();
    const auto journal = PgTestServer::connectionTo(m_db->params());
    QVERIFY(journal->open());
    QVERIFY(HoldJournalShared(*journal));
    {
        // A journal is connected: the updater waits its timeout, then says so.
        TServerUpdateRun run(m_dir->path());
        run.busyTimeoutMs = 300;
        QElapsedTimer t;
        t.start();
        QVERIFY(!run.open());
        QVERIFY(t.elapsed() >= 300);
        QCOMPARE(run.errorText(), QString("База данных занята другой программой. Закройте программу «Велтика» "
                                          "на всех компьютерах и повторите обновление."));
    }
    // The journal ends (its session, and so its hold, goes with it): the updater takes the
    // lock, and a journal starting now is kept out until the updater ends.
    journal->close();
    auto run = std::make_unique<TServerUpdateRun>(m_dir->path());
    QVERIFY2(run->open(), qPrintable(run->errorText()));
    QVERIFY(journal->open());
    QVERIFY(!HoldJournalShared(*journal));
    run.reset();
    // The server lets a lock go as the ended session's process exits, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(HoldJournalShared(*journal), 30000);
    // Journals share the lock among themselves.
    const auto second = PgTestServer::connectionTo(m_db->params());
    QVERIFY(second->open());
    QVERIFY(HoldJournalShared(*second));
}

void TestServerUpdater::stopCancelsTheStatementOnTheServer()
{
    REQUIRE_PG_SERVER();
    // «Отмена» while a long statement runs on the server: it is cancelled there at once,
    // nothing of the script stays, nor the copy.
    TScriptedDialogs dialogs;
    dialogs.stopAtStep = "Выполнение файла обновления";
    writeScript("update.sql", "CREATE TABLE early (x int);\nSELECT pg_sleep(60);\n");
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(form.findChild<QPushButton *>("btnUpdate"), Qt::LeftButton);
    QVERIFY(t.elapsed() < 30000);
    QVERIFY(dialogs.progressStopped);
    QCOMPARE(form.statusText(), QString("Обновление остановлено"));
    QCOMPARE(dialogs.last()->text, QString("Обновление остановлено.\n\nБаза данных не изменена."));
    form.deleteRun();
    QCOMPARE(scalar("SELECT to_regclass('early') IS NULL").toLongLong(), 1);
    QCOMPARE(files(m_dir->path()), (QStringList{"Inquiry.ini", "update.sql"}));
}

void TestServerUpdater::sessionLostBeforeCommit()
{
    REQUIRE_PG_SERVER();
    // The server ends the updater's session just before COMMIT: the run looks the script up
    // on a new session, finds it not applied and says the database is unchanged; it keeps
    // the journals out again.
    writeScript("s.sql", "ALTER TABLE settings ADD COLUMN extra int;\n");
    TServerUpdateRun run(m_dir->path());
    QVERIFY(run.open());
    QVERIFY(run.loadScript(path("s.sql")));
    run.beforeSwap = [&] {
        TPgConnection admin(m_db->params());
        admin.open();
        admin.exec("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' AND mode = 'ExclusiveLock' "
                   "AND granted AND database = (SELECT oid FROM pg_database WHERE datname = current_database())");
    };
    QVERIFY(!run.runScript());
    QVERIFY2(run.errorText().startsWith("Не удалось сохранить изменения базы данных.\n\nСообщение сервера: "),
             qPrintable(run.errorText()));
    QVERIFY(run.errorText().endsWith("База данных не изменена."));
    QCOMPARE(scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = 'extra'").toLongLong(), 0);
    QCOMPARE(files(m_dir->path()), (QStringList{"Inquiry.ini", "s.sql"}));
    const auto journal = PgTestServer::connectionTo(m_db->params());
    QVERIFY(journal->open());
    QVERIFY(!HoldJournalShared(*journal));
}

void TestServerUpdater::sessionLostWhileOpen()
{
    REQUIRE_PG_SERVER();
    // The server ends the updater's session while its window waits: the run opens a new
    // one with the lock; when a journal got in meanwhile the run stops before anything.
    writeScript("s.sql", "ALTER TABLE settings ADD COLUMN extra int;\n");
    const auto endUpdaterSession = [&] {
        TPgConnection admin(m_db->params());
        admin.open();
        admin.exec("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' AND mode = 'ExclusiveLock' "
                   "AND granted AND database = (SELECT oid FROM pg_database WHERE datname = current_database())");
    };
    const auto journal = PgTestServer::connectionTo(m_db->params());
    {
        TServerUpdateRun run(m_dir->path());
        run.busyTimeoutMs = 300;
        QVERIFY(run.open());
        QVERIFY(run.loadScript(path("s.sql")));
        endUpdaterSession();
        QVERIFY(journal->open());
        QTRY_VERIFY_WITH_TIMEOUT(HoldJournalShared(*journal), 30000);
        QVERIFY(!run.runScript());
        QVERIFY2(run.errorText().startsWith("База данных занята другой программой."), qPrintable(run.errorText()));
        QCOMPARE(scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = 'extra'").toLongLong(), 0);
    }
    journal->close();
    TServerUpdateRun run(m_dir->path());
    QVERIFY(run.open());
    QVERIFY(run.loadScript(path("s.sql")));
    endUpdaterSession();
    QVERIFY2(run.runScript(), qPrintable(run.errorText()));
    QCOMPARE(scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = 'extra'").toLongLong(), 1);
}

void TestServerUpdater::commitAnswerLost_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("commitSeconds"); // how long the server's COMMIT takes
    QTest::addColumn<bool>("reachable");    // whether the server can be reached after the cut
    QTest::newRow("answer lost, applied") << int(TCutProxy::Cut::AfterAnswer) << 0 << true;
    QTest::newRow("commit lost, its session left hanging") << int(TCutProxy::Cut::Withheld) << 0 << true;
    QTest::newRow("cut while the server commits") << int(TCutProxy::Cut::BeforeAnswer) << 5 << true;
    QTest::newRow("server out of reach after the cut") << int(TCutProxy::Cut::AfterAnswer) << 0 << false;
}

void TestServerUpdater::commitAnswerLost()
{
    REQUIRE_PG_SERVER();
    // The updater reaches the server through a relay that cuts the connection at COMMIT: what
    // it reports (applied, not applied, or unknown) must be what the server holds once the
    // cut-off session is over, and the copy is removed only when the database is unchanged.
    QFETCH(int, cut);
    QFETCH(int, commitSeconds);
    QFETCH(bool, reachable);
    TCutProxy proxy(m_db->params().port);
    TIniFile(path("Inquiry.ini")).writeString("SQL", "port", QString::number(proxy.port()));
    QString script = "ALTER TABLE settings ADD COLUMN extra int;\n";
    if (commitSeconds > 0)
        script += QString("CREATE TABLE slow (x int);\n"
                          "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(%1); "
                          "RETURN NULL; END $$;\n"
                          "CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON slow DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                          "EXECUTE FUNCTION slow();\nINSERT INTO slow VALUES (1);\n")
                      .arg(commitSeconds);
    writeScript("s.sql", script);
    TServerUpdateRun run(m_dir->path());
    QVERIFY(run.open());
    QVERIFY(run.loadScript(path("s.sql")));
    run.beforeSwap = [&] {
        proxy.arm(TCutProxy::Cut(cut));
        proxy.refuseNew(!reachable);
    };
    const bool applied = run.runScript();
    QVERIFY(proxy.fired());
    // The server is done with whatever the cut-off session was still doing.
    QTRY_COMPARE_WITH_TIMEOUT(scalar(kOtherSessionsAtWork).toLongLong(), 0, 30000);
    const qint64 columns = scalar("SELECT count(*) FROM information_schema.columns WHERE column_name = 'extra'").toLongLong();
    const QStringList copies = files(m_dir->path()).filter(".dump");
    if (applied) {
        QCOMPARE(columns, 1);
        QCOMPARE(copies.size(), 1);
    } else if (run.errorText().endsWith("База данных не изменена.")) {
        QCOMPARE(columns, 0);
        QCOMPARE(copies.size(), 0);
    } else {
        QVERIFY2(!reachable, qPrintable(run.errorText()));
        QVERIFY2(run.errorText().contains("неизвестно"), qPrintable(run.errorText()));
        QCOMPARE(copies.size(), 1); // the database may be updated: its copy stays
    }
    QCOMPARE(applied, cut == int(TCutProxy::Cut::AfterAnswer) && reachable);
}

QTEST_MAIN(TestServerUpdater)
#include "tst_serverupdater.moc"
