// The updater: a script is applied to a copy that is swapped in only when whole, the original
// kept as the backup; an interrupted run is finished or undone at the next start; a script is
// never applied twice; the lock is kept; every failure says what failed and what state the
// database is in. Headless, with scripted dialogs.

#include "scripteddialogs.h"
#include "updaterform.h"
#include "updaterun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QCryptographicHash>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Runs one or more SQL statements on the database file at path with a fresh connection. QVERIFY
// leaves only this helper on failure, so the calling test carries on, but the failure is still
// recorded.
void exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QVERIFY(sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // sqlite3_exec stops at the first failing statement and puts its message in err, so a broken
    // setup names the statement that failed.
    QVERIFY2(rc == SQLITE_OK, err);
    sqlite3_close(db);
}

// Every object's definition and every table's rows, as text.
QString dump(const QString &path)
{
    // Builds text that two states of a database can be compared by, independent of page layout:
    // schema entries sorted by name, then each table's rows.
    sqlite3 *db = nullptr;
    // Opened read-only so that taking a dump never changes the file it describes.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString out;
    auto rows = [&](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        // A statement that cannot be prepared yields its error message as the only line, so the
        // dump differs visibly instead of coming out empty.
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
    // Each schema entry becomes "type|name|sql". The sql column is NULL for automatic indexes, and
    // a NULL cell comes out as an empty string, so NULL and '' look the same here.
    const QStringList objects = rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    out += objects.join(QLatin1Char('\n'));
    // Each table adds "name:" followed by its rows, joined with ';' and with cells joined with
    // '|'. Rows come in the order the table is scanned, which is enough for comparing a database
    // with a byte copy of it.
    for (const QString &t : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        out += QLatin1Char('\n') + t + QLatin1Char(':') + rows(QStringLiteral("SELECT * FROM \"%1\"").arg(t)).join(QLatin1Char(';'));
    sqlite3_close(db);
    return out;
}

// The whole file, or an empty array when it cannot be opened; tests compare these bytes to prove a
// database was left untouched.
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

// Hex SHA-256 of a file's bytes, in the form written into the hand-made marker in
// interruptedRunTidied, so that the next start can match the marker's script.
QByteArray FileChecksumForTest(const QString &path)
{
    return QCryptographicHash::hash(bytes(path), QCryptographicHash::Sha256).toHex();
}

// The files in a folder, sorted.
QStringList files(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// First cell of the first row as text. The result is empty when the query fails, has no row or
// yields NULL; checks that use a CASE with no ELSE rely on this to fail with an empty string
// rather than "ok".
QString scalar(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    QString out;
    // Stepping only once reads a single row; any further rows are ignored.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Opens, loads and runs one script; the run's outcome.
bool runOnce(TUpdateRun &run, const QString &script, bool isDefault = false)
{
    // Short-circuits, so a failed open or load skips the later steps and errorText() describes the
    // first step that failed.
    return run.open() && run.loadScript(script, isDefault) && run.runScript();
}

// The button is looked up by object name, so renaming it in the form breaks every window test.
void clickUpdate(TMainForm &form)
{
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnUpdate")), Qt::LeftButton);
}

} // namespace

// Each slot runs in a new temporary folder that init() fills; window tests use TScriptedDialogs,
// so no dialog waits for a user.
class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void init();
    void splitKeepsLines();
    void findsDatabaseIgnoringCase();
    void defaultScriptDeletedChosenKept();
    void cancelledDialogChangesNothing();
    void firstBackupKeptLaterRunsOwnCopy();
    void scripts_data();
    void scripts();
    void failures_data();
    void failures();
    void appliedScriptRefused();
    void interruptedRunTidied_data();
    void interruptedRunTidied();
    void stoppedRunLeavesDatabase_data();
    void stoppedRunLeavesDatabase();
    void emptyScriptIsRefused();
    void busyDatabase();
    void readOnlyDatabaseAndFolder();
    void copyThatCannotBeWritten();
    void databaseRemovedAfterShow();
    void lockHeldAfterRun();
    void longPathKeepsWidth();
    void notFound();

private:
    // Name inside the current test's temporary folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString db() const { return path(QStringLiteral("Inquiry.sdb")); }
    // Overwrites any earlier file of the same name and returns its full path, ready for
    // loadScript.
    QString script(const QByteArray &text, const QString &name = QStringLiteral("s.sql"))
    {
        write(path(name), text);
        return path(name);
    }
    // Replaced in every init(); the replacement destroys the previous folder along with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Every test starts from the same database: table t with rows 1 'один' and 2 'два'. Several cases
// rely on these ids and the count of two.
void TestUpdater::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // INTEGER PRIMARY KEY assigns ids 1 and 2 here, which is why inserting id 1 later fails with a
    // UNIQUE error.
    exec(db(), QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name text);"
                              "INSERT INTO t (name) VALUES ('один'), ('два');"));
}

// Each statement is numbered by the line of its first word, not by where the text before it
// starts.
void TestUpdater::splitKeepsLines()
{
    const QString text = QStringLiteral("-- header\nCREATE TABLE a (x);\n\nINSERT INTO a VALUES ('a;b');\n"
                                        "CREATE TRIGGER tr AFTER INSERT ON a BEGIN\n  UPDATE a SET x = 1;\nEND;\n"
                                        "/* c */ SELECT ':x';");
    const auto s = SplitScriptWithLines(text);
    QCOMPARE(s.size(), 4);
    QCOMPARE(s[0].line, 2);
    QCOMPARE(s[1].line, 4);
    // The ';' inside a quoted string does not split the statement, and the statement text keeps
    // its closing semicolon.
    QCOMPARE(s[1].text, QStringLiteral("INSERT INTO a VALUES ('a;b');"));
    QCOMPARE(s[2].line, 5);
    QVERIFY(s[2].text.endsWith(QStringLiteral("END;")));
    // The semicolons inside the trigger body do not end the trigger; only its END; does.
    QCOMPARE(s[3].line, 8);
    // A UTF-8 byte-order mark is dropped before the text is decoded.
    QCOMPARE(DecodeScriptText(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ёж").toUtf8()), QStringLiteral("Ёж"));
    // Bytes that are not valid UTF-8 are still decoded to the same Cyrillic word, so older scripts
    // read correctly.
    QCOMPARE(DecodeScriptText(QByteArray("\xA8\xE6")), QStringLiteral("Ёж"));
}

// On a case-sensitive file system both spellings can coexist: a lowercase name alone is found, and
// the exact name wins once it exists.
void TestUpdater::findsDatabaseIgnoringCase()
{
    QTemporaryDir dir;
    exec(dir.filePath(QStringLiteral("inquiry.sdb")), QStringLiteral("CREATE TABLE x (a);"));
    QCOMPARE(QFileInfo(FindDatabaseFile(dir.path())).fileName(), QStringLiteral("inquiry.sdb"));
    exec(dir.filePath(QStringLiteral("Inquiry.sdb")), QStringLiteral("CREATE TABLE x (a);"));
    QCOMPARE(QFileInfo(FindDatabaseFile(dir.path())).fileName(), QStringLiteral("Inquiry.sdb"));
    // A folder with no database gives an empty path, which the window shows as not found.
    QTemporaryDir empty;
    QCOMPARE(FindDatabaseFile(empty.path()), QString());
}

// Window path: update.sql is used without asking and deleted after success, while a script picked
// in the dialog is kept.
void TestUpdater::defaultScriptDeletedChosenKept()
{
    TScriptedDialogs dialogs;
    script("ALTER TABLE t ADD COLUMN extra text;", QStringLiteral("update.sql"));
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The status line shows the database path in the platform's native separators.
    QCOMPARE(form.statusText(), QStringLiteral("База данных: ") + QDir::toNativeSeparators(db()));
    clickUpdate(form);
    QCOMPARE(form.statusText(), QStringLiteral("Обновление завершено успешно"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("База данных успешно обновлена."));
    QCOMPARE(dialogs.last()->caption, QStringLiteral("Обновление базы данных"));
    // Only the database and its first backup remain; the default script is gone.
    QVERIFY(!QFile::exists(path(QStringLiteral("update.sql"))));
    QCOMPARE(files(m_dir->path()), (QStringList{QStringLiteral("Inquiry.sdb"), QStringLiteral("Inquiry.sdb_bak")}));

    // Without update.sql the dialog asks; the chosen script stays.
    const QString chosen = script("UPDATE t SET extra = 'x';", QStringLiteral("my.sql"));
    // The scripted file dialog answers with this path, because update.sql no longer exists.
    dialogs.paths.enqueue(chosen);
    clickUpdate(form);
    QCOMPARE(form.statusText(), QStringLiteral("Обновление завершено успешно"));
    QVERIFY(QFile::exists(chosen));
    form.close();
    // Drops the window's run before reading the file directly; lockHeldAfterRun shows that a
    // finished run still keeps other connections out.
    form.deleteRun();
    QCOMPARE(scalar(db(), "SELECT group_concat(extra) FROM t"), QStringLiteral("x,x"));
}

// With no update.sql and the file dialog cancelled, the click must do nothing at all: no copy, no
// backup, no message box.
void TestUpdater::cancelledDialogChangesNothing()
{
    TScriptedDialogs dialogs;
    const QByteArray before = bytes(db());
    {
        TMainForm form(m_dir->path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The scripted dialogs return no path here, so the run never starts.
        clickUpdate(form); // no update.sql, the dialog is cancelled
    }
    QCOMPARE(bytes(db()), before);
    QCOMPARE(files(m_dir->path()), QStringList{QStringLiteral("Inquiry.sdb")});
    // Cancelling is silent: no message box was shown.
    QVERIFY(dialogs.shown.isEmpty());
}

// The plain _bak name is written only once; every later run keeps its own copy under a longer
// name.
void TestUpdater::firstBackupKeptLaterRunsOwnCopy()
{
    const QString before = dump(db());
    {
        TUpdateRun run(db());
        QVERIFY(runOnce(run, script("INSERT INTO t (name) VALUES ('три');", QStringLiteral("a.sql"))));
        QCOMPARE(run.backupPath(), db() + QStringLiteral("_bak"));
    }
    // The first backup holds the database exactly as it was before the first script.
    QCOMPARE(dump(db() + QStringLiteral("_bak")), before);
    const QByteArray firstBak = bytes(db() + QStringLiteral("_bak"));
    const QString afterFirst = dump(db());
    QString second;
    {
        TUpdateRun run(db());
        // The second run must not touch the _bak file from the first.
        QVERIFY(runOnce(run, script("INSERT INTO t (name) VALUES ('четыре');", QStringLiteral("b.sql"))));
        second = run.backupPath();
    }
    // A later backup takes the _bak_ prefix plus a distinguishing suffix, and it holds the state
    // after the first script.
    QVERIFY(second.startsWith(db() + QStringLiteral("_bak_")));
    QCOMPARE(bytes(db() + QStringLiteral("_bak")), firstBak);
    QCOMPARE(dump(second), afterFirst);
    QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM t"), QStringLiteral("4"));
}

// Scripts that must succeed, and whether the run had to execute them one statement at a time.
void TestUpdater::scripts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("stepwise");
    // The query wraps its condition in CASE with no ELSE, so a mismatch gives NULL, which scalar
    // returns as an empty string.
    QTest::addColumn<QString>("check"); // a query whose first cell is expected to be "ok"
    // A script with its own BEGIN and COMMIT around all of it still runs in one go.
    QTest::newRow("schema style") << QByteArray("PRAGMA foreign_keys = OFF;\nBEGIN TRANSACTION;\n"
                                                "CREATE TABLE n (a text);\nINSERT INTO n VALUES ('x;y');\nCOMMIT;\n")
                                  << false << "SELECT CASE WHEN a = 'x;y' THEN 'ok' END FROM n";
    // VACUUM forces the run to go statement by statement; removing id 1 leaves a single row.
    QTest::newRow("vacuum") << QByteArray("DELETE FROM t WHERE id = 1;\nVACUUM;\n") << true
                            << "SELECT CASE WHEN COUNT(*) = 1 THEN 'ok' END FROM t";
    QTest::newRow("two blocks, pragma first")
        << QByteArray("PRAGMA user_version = 7;\nBEGIN;\nALTER TABLE t ADD COLUMN k4 integer;\nCOMMIT;\n"
                      "BEGIN;\nINSERT INTO t (name) VALUES ('последний');\nCOMMIT;\n")
        << true << "SELECT CASE WHEN COUNT(*) = 1 AND (SELECT user_version FROM pragma_user_version) = 7 THEN 'ok' END FROM t WHERE name = 'последний'";
    QTest::newRow("savepoint, wal") << QByteArray("SAVEPOINT a;\nINSERT INTO t (name) VALUES ('x');\nROLLBACK TO a;\n"
                                                  "RELEASE a;\nPRAGMA journal_mode = WAL;\nINSERT INTO t (name) VALUES ('y');\n")
                                    << true << "SELECT CASE WHEN group_concat(name) = 'один,два,y' THEN 'ok' END FROM t";
    QTest::newRow("trigger and colon") << QByteArray("CREATE TABLE log (m text);\n"
                                                     "CREATE TRIGGER tt AFTER INSERT ON t BEGIN INSERT INTO log VALUES (':new; x'); END;\n"
                                                     "INSERT INTO t (name) VALUES ('a:b');")
                                       << false << "SELECT CASE WHEN m = ':new; x' THEN 'ok' END FROM log";
    // An in-memory attachment is allowed, unlike another database file (see failures_data).
    QTest::newRow("temporary database attached")
        << QByteArray("ATTACH ':memory:' AS m;\nCREATE TABLE m.x (a);\nINSERT INTO m.x VALUES (1);\n"
                      "INSERT INTO t (name) SELECT 'm' || a FROM m.x;\nDETACH m;\n")
        << true << "SELECT CASE WHEN COUNT(*) = 1 THEN 'ok' END FROM t WHERE name = 'm1'";
    // These script bytes are not UTF-8, and the check expects them read as the Cyrillic word in
    // the query.
    QTest::newRow("1251 cyrillic") << QByteArray("UPDATE t SET name = '\xC5\xEB\xEA\xE0' WHERE id = 1;") << false
                                   << "SELECT CASE WHEN name = 'Елка' THEN 'ok' END FROM t WHERE id = 1";
}

// Each case is applied to a fresh database; afterwards the files, the result, the record of the
// applied script and the file's integrity are checked.
void TestUpdater::scripts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, stepwise);
    QFETCH(QString, check);
    {
        // The run lives in its own scope, so its lock is gone before the file is read directly
        // below.
        TUpdateRun run(db());
        QVERIFY2(runOnce(run, script(text)), qPrintable(run.errorText()));
        // Confirms that the run chose the mode the data row expects.
        QCOMPARE(run.ranStatementByStatement(), stepwise);
        QVERIFY(run.errorText().isEmpty());
    }
    // A script that is not the default is kept next to the database and its backup.
    QCOMPARE(files(m_dir->path()), (QStringList{QStringLiteral("Inquiry.sdb"), QStringLiteral("Inquiry.sdb_bak"), QStringLiteral("s.sql")}));
    QCOMPARE(scalar(db(), check.toUtf8().constData()), QStringLiteral("ok"));
    // The run records the applied script's name in updater_applied_scripts inside the database
    // itself.
    QCOMPARE(scalar(db(), "SELECT file_name FROM updater_applied_scripts"), QStringLiteral("s.sql"));
    QCOMPARE(scalar(db(), "PRAGMA integrity_check"), QStringLiteral("ok"));
}

// Each script must fail and leave the database unchanged, even where the script commits its own
// blocks or runs VACUUM.
void TestUpdater::failures_data()
{
    QTest::addColumn<QByteArray>("text");
    // 0 stands for a failure found after the last statement: an unclosed transaction or a failed
    // integrity check.
    QTest::addColumn<int>("statement"); // the failing statement, 0 for a failure after the script
    QTest::addColumn<QString>("message");
    QTest::newRow("transaction") << QByteArray("ALTER TABLE t ADD COLUMN c1 text;\nUPDATE t SET c1 = 'x';\n"
                                               "INSERT INTO nowhere VALUES (1);\nUPDATE t SET c1 = 'y';\n")
                                 << 3 << "Ошибка в файле обновления s.sql, оператор 3 (строка 3):\nINSERT INTO nowhere VALUES (1);";
    QTest::newRow("leading pragma") << QByteArray("PRAGMA user_version = 7;\nINSERT INTO t (id) VALUES (1);\n") << 2
                                    << "Сообщение SQLite: UNIQUE constraint failed: t.id";
    // Blocks already committed and a VACUUM before the failing statement 8 still leave the
    // database as it was.
    QTest::newRow("committed blocks, vacuum")
        << QByteArray("BEGIN;\nCREATE TABLE n (a);\nCOMMIT;\nVACUUM;\nBEGIN;\nINSERT INTO n VALUES (1);\nCOMMIT;\n"
                      "INSERT INTO nowhere VALUES (1);\n")
        << 8 << "Сообщение SQLite: no such table: nowhere";
    QTest::newRow("open transaction") << QByteArray("BEGIN;\nINSERT INTO t (name) VALUES ('x');\nVACUUM;\n") << 3
                                      << "cannot VACUUM from within a transaction";
    // The script runs to its end with a transaction left open; this is found after the last
    // statement, hence 0.
    QTest::newRow("no commit") << QByteArray("DELETE FROM t;\nBEGIN;\nINSERT INTO t (name) VALUES ('x');\n") << 0
                               << "начинает транзакцию (BEGIN), но не завершает её";
    QTest::newRow("another database attached")
        << QByteArray("INSERT INTO t (name) VALUES ('x');\n\nATTACH 'other.sdb' AS o;\nCREATE TABLE o.z (a);\n")
        << 2 << "оператор 2 (строка 3), подключает другую базу данных «other.sdb» (ATTACH)";
    QTest::newRow("attached name computed") << QByteArray("ATTACH DATABASE 'oth' || 'er.sdb' AS o;\n") << 1
                                            << "подключает другую базу данных (ATTACH)";
    // The real check is replaced by the integrityCheck hook set in failures() for this row, which
    // reports one problem.
    QTest::newRow("integrity") << QByteArray("INSERT INTO t (name) VALUES ('x');") << 0 << "row 1 missing from index x";
}

// After each failure the same run must accept a corrected script, and the backup of that run must
// be the original bytes.
void TestUpdater::failures()
{
    QFETCH(QByteArray, text);
    QFETCH(int, statement);
    QFETCH(QString, message);
    const QByteArray before = bytes(db());
    {
        TUpdateRun run(db());
        // Only the "integrity" row sets this hook; it is cleared again before the corrected script
        // runs.
        if (QByteArray(QTest::currentDataTag()) == "integrity")
            run.integrityCheck = [] { return QStringList{QStringLiteral("row 1 missing from index x")}; };
        QVERIFY(!runOnce(run, script(text)));
        QCOMPARE(run.failedStatement(), statement);
        QVERIFY2(run.errorText().contains(message), qPrintable(run.errorText()));
        QVERIFY(run.errorText().endsWith(QStringLiteral("База данных не изменена.")));
        QVERIFY(!run.databaseChanged());
        // Checked both in the working directory and in the test folder, because a relative ATTACH
        // path is resolved from the process's working directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral("other.sdb")) && !QFileInfo::exists(m_dir->filePath("other.sdb")));
        // The same connection takes a corrected script.
        run.integrityCheck = nullptr;
        // Loading a new script into a run that has already failed is allowed; the failed attempt
        // left nothing to clear first.
        QVERIFY(run.loadScript(script("INSERT INTO t (name) VALUES ('ok');", QStringLiteral("fix.sql"))));
        QVERIFY2(run.runScript(), qPrintable(run.errorText()));
    }
    // The database file is byte for byte the one before (user_version included), kept as
    // the backup of the corrected run.
    QCOMPARE(bytes(db() + QStringLiteral("_bak")), before);
    QCOMPARE(scalar(db(), "PRAGMA user_version"), QStringLiteral("0"));
}

// A script is recognised by its content, not its name: the same text saved as again.sql is
// refused.
void TestUpdater::appliedScriptRefused()
{
    TScriptedDialogs dialogs;
    const QByteArray text = "INSERT INTO t (name) VALUES ('три');";
    script(text, QStringLiteral("update.sql"));
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    clickUpdate(form);
    QCOMPARE(dialogs.last()->text, QStringLiteral("База данных успешно обновлена."));
    const QByteArray after = bytes(db());
    // The same script again, under another name: refused, naming when it was applied.
    dialogs.paths.enqueue(script(text, QStringLiteral("again.sql")));
    // No update.sql remains, so the click takes the queued again.sql from the dialog.
    clickUpdate(form);
    QCOMPARE(form.statusText(), QStringLiteral("Обновление не выполнено"));
    // The message gives the date of the earlier run in dd.MM.yyyy format; the earlier run happened
    // moments ago, so today's date is expected.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QVERIFY2(dialogs.last()->text.startsWith(QStringLiteral("Файл обновления again.sql уже был применён к этой базе данных %1 в ").arg(today)),
             qPrintable(dialogs.last()->text));
    QVERIFY(dialogs.last()->text.contains(QStringLiteral("(файл update.sql)")));
    QVERIFY(dialogs.last()->text.endsWith(QStringLiteral("База данных не изменена.")));
    QCOMPARE(bytes(db()), after);
}

// The stages are cumulative: marker, then the hard link for the backup, then the rename. "part"
// instead leaves a half-built backup file.
void TestUpdater::interruptedRunTidied_data()
{
    // What a run killed at each step of the swap leaves, and what the next start makes of it.
    QTest::addColumn<QString>("stage");
    QTest::addColumn<bool>("updated");
    QTest::addColumn<QString>("note");
    // Only half of the work copy is written, so the next start must discard it.
    QTest::newRow("half-made copy") << "copy" << false << "осталась в прежнем состоянии";
    QTest::newRow("marker written") << "marker" << false << "осталась в прежнем состоянии";
    QTest::newRow("backup linked") << "link" << false << "осталась в прежнем состоянии";
    // Once the rename is done, the work copy is the database; the next start finishes the run
    // instead of undoing it.
    QTest::newRow("renamed") << "rename" << true << "база данных обновлена. Файл обновления";
    // A leftover _bak.part is deleted, and the deletion is named in the recovery text.
    QTest::newRow("old temporary backup") << "part" << false << "Удалена незавершённая резервная копия Inquiry.sdb_bak.part";
}

// A real run prepares its work copy; beforeSwap then performs the swap steps by hand and throws to
// stand for the process dying at that point.
void TestUpdater::interruptedRunTidied()
{
    QFETCH(QString, stage);
    QFETCH(bool, updated);
    QFETCH(QString, note);
    const QByteArray before = bytes(db());
    const QString update = script("INSERT INTO t (name) VALUES ('три');", QStringLiteral("update.sql"));
    QByteArray after;
    {
        // A real run up to the swap; the swap's steps are then done by hand up to the stage.
        TUpdateRun run(db());
        // true marks update.sql as the default script, so a finished recovery must delete it.
        QVERIFY(run.open() && run.loadScript(update, true));
        // Called at the point where the run would begin swapping files, with the work copy already
        // complete.
        run.beforeSwap = [&] {
            const QString work = TUpdateRun::workCopyPath(db());
            after = bytes(work);
            // Records the updated bytes so the test can check that a finished recovery installs
            // exactly this copy.
            if (stage == QLatin1String("copy"))
                write(work, after.left(after.size() / 2));
            // Moves the work copy to the temporary backup name, leaving the files a copy
            // interrupted mid-write would leave.
            if (stage == QLatin1String("part"))
                QFile::rename(work, db() + QStringLiteral("_bak.part"));
            // The marker lists the backup path, the script, its checksum and a final "end" line;
            // recovery reads it to decide what to finish or undo.
            if (stage == QLatin1String("marker") || stage == QLatin1String("link") || stage == QLatin1String("rename"))
                write(TUpdateRun::markerPath(db()), "backup=" + (db() + "_bak").toUtf8() + "\nscript=" + update.toUtf8()
                                                        + "\nchecksum=" + FileChecksumForTest(update) + "\nend\n");
            // The hard link gives the untouched original a second name, the backup, before the
            // database name is replaced.
            if (stage == QLatin1String("link") || stage == QLatin1String("rename"))
                QVERIFY(::link(QFile::encodeName(db()).constData(), QFile::encodeName(db() + "_bak").constData()) == 0);
            // rename replaces the database name with the work copy in one step; the old file
            // survives only under the _bak link.
            if (stage == QLatin1String("rename"))
                QVERIFY(::rename(QFile::encodeName(work).constData(), QFile::encodeName(db()).constData()) == 0);
            // Skips the rest of runScript, so none of the run's own tidying happens.
            throw 1; // the process dies here
        };
        // The exception ends the run mid-swap; swallowing it lets the test go on to a new run.
        try {
            run.runScript();
        } catch (int) {
        }
    }
    // A new run on the same file must detect the leftovers on open and report what it did in
    // recoveryText().
    TUpdateRun next(db());
    QVERIFY(next.open());
    QVERIFY2(next.recoveryText().contains(note), qPrintable(next.recoveryText()));
    // Either the fully updated copy or the exact original bytes, never a mix.
    QCOMPARE(bytes(db()), updated ? after : before);
    // Afterwards no marker, work copy or .part file is left: only the database plus either its
    // backup (finished) or the still-unapplied update.sql (undone).
    QStringList expected{QStringLiteral("Inquiry.sdb")};
    if (updated)
        expected << QStringLiteral("Inquiry.sdb_bak");
    else
        expected << QStringLiteral("update.sql");
    QCOMPARE(files(m_dir->path()), expected);
}

// The step names must match the progress captions, since the scripted dialogs stop at the step
// whose caption equals phase.
void TestUpdater::stoppedRunLeavesDatabase_data()
{
    QTest::addColumn<QString>("phase"); // the step whose «Отмена» is pressed
    QTest::newRow("copying") << QStringLiteral("Копирование базы данных");
    QTest::newRow("running the script") << QStringLiteral("Выполнение файла обновления");
}

// A stop during either step must leave the original bytes and no copy or backup behind.
void TestUpdater::stoppedRunLeavesDatabase()
{
    // «Отмена» in the run's progress, while the copy is made or the script runs on it.
    QFETCH(QString, phase);
    // The scripted progress presses «Отмена» when the step named by phase begins or runs.
    TScriptedDialogs dialogs;
    dialogs.stopAtStep = phase;
    // Five million generated rows make the script run long enough to be stopped while it is still
    // working.
    script("CREATE TABLE big (a, b);\n"
           "INSERT INTO big WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000000) "
           "SELECT i, hex(randomblob(16)) FROM n;\n",
           QStringLiteral("update.sql"));
    // Read before the window opens, so the comparison covers everything the run might do.
    const QByteArray before = bytes(db());
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    clickUpdate(form);
    // The stop was really pressed, and at the intended step.
    QVERIFY(dialogs.progressStopped);
    QVERIFY(dialogs.progressSteps.contains(phase));
    QCOMPARE(form.statusText(), QStringLiteral("Обновление остановлено"));
    QCOMPARE(dialogs.last()->text, QStringLiteral("Обновление остановлено.\n\nБаза данных не изменена."));
    // The database is byte for byte unchanged, and update.sql is kept because it was never
    // applied.
    QCOMPARE(bytes(db()), before);
    QCOMPARE(files(m_dir->path()), (QStringList{QStringLiteral("Inquiry.sdb"), QStringLiteral("update.sql")}));
}

// A script that holds only a comment has no statement and is refused at load time; so is a file
// that does not exist.
void TestUpdater::emptyScriptIsRefused()
{
    // Only a line comment and blank lines, with nothing left to run.
    write(path(QStringLiteral("e.sql")), "-- nothing here\n\n");
    TUpdateRun run(db());
    QVERIFY(run.open());
    QVERIFY(!run.loadScript(path(QStringLiteral("e.sql"))));
    QVERIFY(run.errorText().contains(QStringLiteral("не содержит ни одного оператора")));
    QVERIFY(!run.loadScript(path(QStringLiteral("missing.sql"))));
}

// Another connection holding a write lock makes open() fail after busyTimeoutMs with a message
// telling the user to close the program everywhere.
void TestUpdater::busyDatabase()
{
    const QString before = dump(db());
    // A second connection that is independent of the run.
    sqlite3 *other = nullptr;
    sqlite3_open(db().toUtf8().constData(), &other);
    // BEGIN IMMEDIATE takes the write lock at once, and the uncommitted insert keeps the
    // transaction open.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t (name) VALUES ('x');", nullptr, nullptr, nullptr), SQLITE_OK);
    TUpdateRun run(db());
    // Kept short so the failing open does not slow the test down.
    run.busyTimeoutMs = 100;
    QVERIFY(!run.open());
    QCOMPARE(run.errorText(), QStringLiteral("База данных занята другой программой. Закройте программу «Велтика» "
                                             "на всех компьютерах и повторите обновление."));
    // Rolling back the other connection's insert makes dump() equal to before only if the run
    // itself wrote nothing.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(dump(db()), before);
    QCOMPARE(files(m_dir->path()), QStringList{QStringLiteral("Inquiry.sdb")});
}

// First a read-only database file, then a folder without write permission; both must stop the run
// with a message naming the cause.
void TestUpdater::readOnlyDatabaseAndFolder()
{
    // root ignores file permissions, so the refusals under test would not happen.
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    // Without write permission the run refuses at open, before any copy is made.
    QFile::setPermissions(db(), QFile::ReadOwner | QFile::ReadUser);
    TUpdateRun run(db());
    QVERIFY(!run.open());
    QVERIFY2(run.errorText().startsWith(QStringLiteral("Файл базы данных %1 доступен только для чтения.")
                                            .arg(QDir::toNativeSeparators(db()))),
             qPrintable(run.errorText()));
    // Makes the database writable again, so the second part fails only because of the folder.
    QFile::setPermissions(db(), QFile::ReadOwner | QFile::WriteOwner);
    const QString text = script("INSERT INTO t (name) VALUES ('x');");
    // Without write permission on the folder, no copy or backup can be created next to the
    // database.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner);
    TUpdateRun second(db());
    const bool ok = runOnce(second, text);
    // Restored before the checks, because a failing QVERIFY returns at once and would otherwise
    // leave a folder that QTemporaryDir cannot remove.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ok);
    QVERIFY2(second.errorText().contains(QStringLiteral("Нет права на запись в папку")), qPrintable(second.errorText()));
}

// A failure while making the copy must report itself and leave the database alone.
void TestUpdater::copyThatCannotBeWritten()
{
    // The work copy's name is taken by a folder: no copy, a message, nothing changed.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Inquiry.sdb_new")));
    // Captured after the folder exists, so only the database file is compared.
    const QByteArray before = bytes(db());
    {
        // The run's scope ends before the file checks, so its lock is released.
        TUpdateRun run(db());
        QVERIFY(!runOnce(run, script("INSERT INTO t (name) VALUES ('x');")));
        QVERIFY2(run.errorText().startsWith(QStringLiteral("Не удалось создать копию базы данных")), qPrintable(run.errorText()));
        QVERIFY(run.errorText().endsWith(QStringLiteral("База данных не изменена.")));
    }
    QCOMPARE(bytes(db()), before);
    // files() lists regular files only, so the blocking folder does not appear.
    QCOMPARE(files(m_dir->path()), (QStringList{QStringLiteral("Inquiry.sdb"), QStringLiteral("s.sql")}));
}

// The database disappears between the window finding it and the click: the run must fail with an
// error dialog.
void TestUpdater::databaseRemovedAfterShow()
{
    TScriptedDialogs dialogs;
    TMainForm form(m_dir->path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Removed after the status line has already named the file.
    QVERIFY(QFile::remove(db()));
    clickUpdate(form);
    QCOMPARE(form.statusText(), QStringLiteral("Обновление не выполнено"));
    QVERIFY(dialogs.last() && dialogs.last()->icon == TDialogs::Icon::Error);
    // Opening a missing file with SQLite creates an empty database by default; this confirms the
    // run did not.
    QVERIFY(!QFile::exists(db())); // never created
}

// The run holds the database's write lock both at the swap and after a successful run, as long as
// the run object exists.
void TestUpdater::lockHeldAfterRun()
{
    // While the copy is made and the script runs, and after the swap, other programs wait.
    auto busy = [&] {
        // Opens a fresh connection each time, so it tests the lock as another program would see
        // it.
        sqlite3 *h = nullptr;
        sqlite3_open(db().toUtf8().constData(), &h);
        sqlite3_busy_timeout(h, 50);
        // Masking keeps the primary result code, so extended busy codes also count as SQLITE_BUSY.
        const int rc = sqlite3_exec(h, "INSERT INTO t (name) VALUES ('y')", nullptr, nullptr, nullptr) & 0xFF;
        sqlite3_close(h);
        return rc == SQLITE_BUSY;
    };
    // Set from inside the run, at the moment before its files are swapped.
    bool busyBeforeSwap = false;
    TUpdateRun run(db());
    // Called while the run holds the lock over the copy and the script.
    run.beforeSwap = [&] { busyBeforeSwap = busy(); };
    QVERIFY(runOnce(run, script("INSERT INTO t (name) VALUES ('x');")));
    QVERIFY(busyBeforeSwap);
    // The run is still alive here, after its swap; a writer must still be kept out.
    sqlite3 *other = nullptr;
    sqlite3_open(db().toUtf8().constData(), &other);
    sqlite3_busy_timeout(other, 50);
    // A 50 ms busy timeout lets the insert fail quickly instead of waiting.
    QCOMPARE(sqlite3_exec(other, "INSERT INTO t (name) VALUES ('y')", nullptr, nullptr, nullptr) & 0xFF, SQLITE_BUSY);
    sqlite3_close(other);
}

// A very long database path must not make the window wider: the status text is shortened and the
// full path goes into the tooltip.
void TestUpdater::longPathKeepsWidth()
{
    TMainForm shortForm(m_dir->path());
    shortForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shortForm));
    // Two nested 60-character folder names make the path far longer than the status bar can show.
    const QString deep = path(QString(60, QLatin1Char('d')) + QLatin1Char('/') + QString(60, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QFile::copy(db(), deep + QStringLiteral("/Inquiry.sdb")));
    TMainForm longForm(deep);
    longForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&longForm));
    // Both windows have the same width, so the long path did not widen the window.
    QCOMPARE(longForm.width(), shortForm.width());
    auto *label = longForm.findChild<QStatusBar *>(QStringLiteral("sbStatus"))->findChild<QLabel *>();
    // U+2026 is the ellipsis that marks the path as shortened.
    QVERIFY(label->text().contains(QChar(0x2026)));
    QCOMPARE(label->toolTip(), QStringLiteral("База данных: ") + QDir::toNativeSeparators(deep + QStringLiteral("/Inquiry.sdb")));
}

// A folder with no database shows a status of its own and disables the update button.
void TestUpdater::notFound()
{
    QTemporaryDir empty;
    TMainForm form(empty.path());
    form.show();
    // Checked right after show(); the status is set without waiting for the window to be exposed.
    QCOMPARE(form.statusText(), QStringLiteral("Не найден файл базы данных"));
    QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("btnUpdate"))->isEnabled());
}

// Creates the application object and runs every private slot in turn, with init() before each one.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
