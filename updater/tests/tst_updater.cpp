// The updater: copies before every run, runs a script all or nothing, keeps the lock, and
// says what failed. Headless, with scripted dialogs.

#include "scripteddialogs.h"
#include "updaterform.h"
#include "updaterun.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

void exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QVERIFY(sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
    sqlite3_close(db);
}

// Every object's definition and every table's rows, as text.
QString dump(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString out;
    auto rows = [&](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringList{QString::fromUtf8(sqlite3_errmsg(db))};
        QStringList lines;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            lines << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return lines;
    };
    const QStringList objects = rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    out += objects.join(QLatin1Char('\n'));
    for (const QString &t : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        out += QLatin1Char('\n') + t + QLatin1Char(':') + rows(QStringLiteral("SELECT * FROM \"%1\"").arg(t)).join(QLatin1Char(';'));
    sqlite3_close(db);
    return out;
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void init();
    void splitKeepsLines();
    void findsDatabaseIgnoringCase();
    void defaultScriptDeletedChosenKept();
    void cancelChangesOnlyTheBackup();
    void firstBackupKeptLaterRunsOwnCopy();
    void failingStatementLeavesDatabaseAsBefore();
    void scripts_data();
    void scripts();
    void failureAfterScriptsCommitIsRestored();
    void emptyScriptIsRefused();
    void busyDatabase();
    void copyThatCannotBeWritten();
    void databaseRemovedAfterShow();
    void integrityFailure();
    void lockHeldAfterRun();
    void notFound();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString db() const { return path(QStringLiteral("Inquiry.sdb")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    exec(db(), QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name text);"
                              "INSERT INTO t (name) VALUES ('один'), ('два');"));
}

void TestUpdater::splitKeepsLines()
{
    const QString script = QStringLiteral("-- header\nCREATE TABLE a (x);\n\nINSERT INTO a VALUES ('a;b');\n"
                                          "CREATE TRIGGER tr AFTER INSERT ON a BEGIN\n  UPDATE a SET x = 1;\nEND;\n"
                                          "/* c */ SELECT ':x';");
    const auto s = SplitScriptWithLines(script);
    QCOMPARE(s.size(), 4);
    QCOMPARE(s[0].line, 2);
    QCOMPARE(s[1].line, 4);
    QCOMPARE(s[1].text, QStringLiteral("INSERT INTO a VALUES ('a;b');"));
    QCOMPARE(s[2].line, 5);
    QVERIFY(s[2].text.endsWith(QStringLiteral("END;")));
    QCOMPARE(s[3].line, 8);
    QCOMPARE(DecodeScriptText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ёж").toUtf8()), QStringLiteral("Ёж"));
    QCOMPARE(DecodeScriptText(QByteArray("\xA8\xE6")), QStringLiteral("Ёж"));
}

void TestUpdater::findsDatabaseIgnoringCase()
{
    QTemporaryDir dir;
    exec(dir.filePath(QStringLiteral("inquiry.sdb")), QStringLiteral("CREATE TABLE x (a);"));
    QCOMPARE(QFileInfo(FindDatabaseFile(dir.path())).fileName(), QStringLiteral("inquiry.sdb"));
    exec(dir.filePath(QStringLiteral("Inquiry.sdb")), QStringLiteral("CREATE TABLE x (a);"));
    QCOMPARE(QFileInfo(FindDatabaseFile(dir.path())).fileName(), QStringLiteral("Inquiry.sdb"));
    QTemporaryDir empty;
    QCOMPARE(FindDatabaseFile(empty.path()), QString());
}

void TestUpdater::defaultScriptDeletedChosenKept()
{
    TScriptedDialogs dialogs;
    write(path(QStringLiteral("update.sql")), "ALTER TABLE t ADD COLUMN extra text;");
    TMainForm form(m_dir->path());
    form.show();
    QCOMPARE(form.statusText(), QStringLiteral("База данных: ") + QDir::toNativeSeparators(db()));
    form.btnUpdateClick();
    QCOMPARE(form.statusText(), QStringLiteral("Обновление завершено успешно"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("База данных успешно обновлена."));
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Обновление базы данных"));
    QVERIFY(!QFile::exists(path(QStringLiteral("update.sql"))));

    // Without update.sql the dialog asks; the chosen script stays.
    const QString chosen = path(QStringLiteral("my.sql"));
    write(chosen, "UPDATE t SET extra = 'x';");
    dialogs.paths.enqueue(chosen);
    form.btnUpdateClick();
    QCOMPARE(form.statusText(), QStringLiteral("Обновление завершено успешно"));
    QVERIFY(QFile::exists(chosen));
}

void TestUpdater::cancelChangesOnlyTheBackup()
{
    TScriptedDialogs dialogs;
    const QString before = dump(db());
    {
        TMainForm form(m_dir->path());
        form.show();
        form.btnUpdateClick(); // no update.sql, the dialog is cancelled
        QVERIFY(QFile::exists(db() + QStringLiteral("_bak")));
    }
    QCOMPARE(dump(db()), before);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestUpdater::firstBackupKeptLaterRunsOwnCopy()
{
    const QString before = dump(db());
    {
        TUpdateRun run(db());
        QVERIFY(run.open());
        QVERIFY(run.backup());
        QCOMPARE(run.backupPath(), db() + QStringLiteral("_bak"));
        write(path(QStringLiteral("a.sql")), "INSERT INTO t (name) VALUES ('три');");
        QVERIFY(run.loadScript(path(QStringLiteral("a.sql"))));
        QVERIFY(run.runScript());
    }
    QCOMPARE(dump(db() + QStringLiteral("_bak")), before);
    const QByteArray firstBak = bytes(db() + QStringLiteral("_bak"));
    const QString afterFirst = dump(db());
    TUpdateRun run(db());
    QVERIFY(run.open());
    QVERIFY(run.backup());
    QVERIFY(run.backupPath().startsWith(db() + QStringLiteral("_bak_")));
    QCOMPARE(bytes(db() + QStringLiteral("_bak")), firstBak);
    QCOMPARE(dump(run.backupPath()), afterFirst);
    QVERIFY(!QFile::exists(run.backupPath() + QStringLiteral(".part")));
}

void TestUpdater::failingStatementLeavesDatabaseAsBefore()
{
    const QString before = dump(db());
    write(path(QStringLiteral("bad.sql")), "ALTER TABLE t ADD COLUMN c1 text;\n"
                                           "UPDATE t SET c1 = 'x';\n"
                                           "INSERT INTO nowhere VALUES (1);\n"
                                           "UPDATE t SET c1 = 'y';\n");
    {
        TUpdateRun run(db());
        QVERIFY(run.open());
        QVERIFY(run.backup());
        QVERIFY(run.loadScript(path(QStringLiteral("bad.sql"))));
        QVERIFY(!run.runScript());
        QCOMPARE(run.failedStatement(), 3);
        QCOMPARE(run.failedLine(), 3);
        QVERIFY(run.errorText().contains(QStringLiteral("Ошибка в файле обновления bad.sql, оператор 3 (строка 3):")));
        QVERIFY(run.errorText().contains(QStringLiteral("INSERT INTO nowhere VALUES (1);")));
        QVERIFY(run.errorText().contains(QStringLiteral("Сообщение SQLite: no such table: nowhere")));
        QVERIFY(run.errorText().endsWith(QStringLiteral("База данных не изменена.")));
        QVERIFY(!run.ranStatementByStatement());
    }
    QCOMPARE(dump(db()), before);
}

void TestUpdater::scripts_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("stepwise");
    QTest::addColumn<QString>("check"); // a query whose first cell is expected to be "ok"
    QTest::newRow("schema style") << QByteArray("PRAGMA foreign_keys = OFF;\nBEGIN TRANSACTION;\n"
                                                "CREATE TABLE n (a text);\nINSERT INTO n VALUES ('x;y');\nCOMMIT;\n")
                                  << false << "SELECT CASE WHEN a = 'x;y' THEN 'ok' END FROM n";
    QTest::newRow("vacuum") << QByteArray("DELETE FROM t WHERE id = 1;\nVACUUM;\n") << true
                            << "SELECT CASE WHEN COUNT(*) = 1 THEN 'ok' END FROM t";
    QTest::newRow("trigger and colon") << QByteArray("CREATE TABLE log (m text);\n"
                                                     "CREATE TRIGGER tt AFTER INSERT ON t BEGIN INSERT INTO log VALUES (':new; x'); END;\n"
                                                     "INSERT INTO t (name) VALUES ('a:b');")
                                       << false << "SELECT CASE WHEN m = ':new; x' THEN 'ok' END FROM log";
    QTest::newRow("utf-8 cyrillic") << QStringLiteral("UPDATE t SET name = 'Ёлка' WHERE id = 1;").toUtf8() << false
                                    << "SELECT CASE WHEN name = 'Ёлка' THEN 'ok' END FROM t WHERE id = 1";
    QTest::newRow("1251 cyrillic") << QByteArray("UPDATE t SET name = '\xC5\xEB\xEA\xE0' WHERE id = 1;") << false
                                   << "SELECT CASE WHEN name = 'Елка' THEN 'ok' END FROM t WHERE id = 1";
}

void TestUpdater::scripts()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, stepwise);
    QFETCH(QString, check);
    write(path(QStringLiteral("s.sql")), script);
    {
        TUpdateRun run(db());
        QVERIFY(run.open());
        QVERIFY(run.backup());
        QVERIFY(run.loadScript(path(QStringLiteral("s.sql"))));
        QVERIFY2(run.runScript(), qPrintable(run.errorText()));
        QCOMPARE(run.ranStatementByStatement(), stepwise);
    }
    sqlite3 *h = nullptr;
    sqlite3_open(db().toUtf8().constData(), &h);
    sqlite3_stmt *st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(h, check.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QStringLiteral("ok"));
    sqlite3_finalize(st);
    sqlite3_close(h);
}

void TestUpdater::failureAfterScriptsCommitIsRestored()
{
    const QString before = dump(db());
    write(path(QStringLiteral("s.sql")), "BEGIN;\nCREATE TABLE n (a);\nCOMMIT;\nVACUUM;\nINSERT INTO nowhere VALUES (1);\n");
    {
        TUpdateRun run(db());
        QVERIFY(run.open());
        QVERIFY(run.backup());
        QVERIFY(run.loadScript(path(QStringLiteral("s.sql"))));
        QVERIFY(!run.runScript());
        QVERIFY(run.ranStatementByStatement());
        QCOMPARE(run.failedStatement(), 5);
        QVERIFY(run.errorText().endsWith(QStringLiteral("База данных не изменена.")));
    }
    QCOMPARE(dump(db()), before);
}

void TestUpdater::emptyScriptIsRefused()
{
    write(path(QStringLiteral("e.sql")), "-- nothing here\n\n");
    TUpdateRun run(db());
    QVERIFY(run.open());
    QVERIFY(!run.loadScript(path(QStringLiteral("e.sql"))));
    QVERIFY(run.errorText().contains(QStringLiteral("не содержит ни одного оператора")));
    QVERIFY(!run.loadScript(path(QStringLiteral("missing.sql"))));
}

void TestUpdater::busyDatabase()
{
    const QString before = dump(db());
    sqlite3 *other = nullptr;
    sqlite3_open(db().toUtf8().constData(), &other);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t (name) VALUES ('x');", nullptr, nullptr, nullptr), SQLITE_OK);
    TUpdateRun run(db());
    run.busyTimeoutMs = 100;
    QVERIFY(!run.open());
    QCOMPARE(run.errorText(), QStringLiteral("База данных занята другой программой. Закройте программу «Велтика» "
                                             "на всех компьютерах и повторите обновление."));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(dump(db()), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("Inquiry.sdb")});
}

void TestUpdater::copyThatCannotBeWritten()
{
    // The temporary copy's name is taken by a folder: no copy, a message, nothing changed.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Inquiry.sdb_bak.part")));
    const QString before = dump(db());
    {
        TUpdateRun run(db());
        QVERIFY(run.open());
        QVERIFY(!run.backup());
        QVERIFY(run.errorText().startsWith(QStringLiteral("Не удалось создать резервную копию базы данных")));
        QVERIFY(!QFile::exists(db() + QStringLiteral("_bak")));
    }
    QCOMPARE(dump(db()), before);
}

void TestUpdater::databaseRemovedAfterShow()
{
    TScriptedDialogs dialogs;
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QFile::remove(db()));
    form.btnUpdateClick();
    QCOMPARE(form.statusText(), QStringLiteral("Обновление не выполнено"));
    QVERIFY(dialogs.last() && dialogs.last()->icon == TDialogs::Icon::Error);
    QVERIFY(!QFile::exists(db())); // never created
}

void TestUpdater::integrityFailure()
{
    const QString before = dump(db());
    write(path(QStringLiteral("s.sql")), "INSERT INTO t (name) VALUES ('x');");
    TUpdateRun run(db());
    run.integrityCheck = [] { return QStringList{QStringLiteral("row 1 missing from index x")}; };
    QVERIFY(run.open());
    QVERIFY(run.backup());
    QVERIFY(run.loadScript(path(QStringLiteral("s.sql"))));
    QVERIFY(!run.runScript());
    QVERIFY(run.errorText().contains(QStringLiteral("row 1 missing from index x")));
    QVERIFY(run.errorText().contains(QStringLiteral("повреждена ещё до обновления")));
    run.integrityCheck = nullptr;
    QVERIFY(run.loadScript(path(QStringLiteral("s.sql"))));
    QVERIFY(run.runScript()); // the same connection takes a second script
    Q_UNUSED(before);
}

void TestUpdater::lockHeldAfterRun()
{
    write(path(QStringLiteral("s.sql")), "INSERT INTO t (name) VALUES ('x');");
    TUpdateRun run(db());
    QVERIFY(run.open());
    QVERIFY(run.backup());
    QVERIFY(run.loadScript(path(QStringLiteral("s.sql"))));
    QVERIFY(run.runScript());
    sqlite3 *other = nullptr;
    sqlite3_open(db().toUtf8().constData(), &other);
    QCOMPARE(sqlite3_exec(other, "INSERT INTO t (name) VALUES ('y')", nullptr, nullptr, nullptr) & 0xFF, SQLITE_BUSY);
    sqlite3_close(other);
}

void TestUpdater::notFound()
{
    QTemporaryDir empty;
    TMainForm form(empty.path());
    form.show();
    QCOMPARE(form.statusText(), QStringLiteral("Не найден файл базы данных"));
    QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("btnUpdate"))->isEnabled());
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
