#pragma once
// TUpdateRun: applies an SQL update script to the journal's database file so that the file a
// user opens is always either wholly as before or wholly updated, whatever the script holds
// and whenever the process dies.
//
// The original file is opened once and locked exclusively; it is never written. A run copies
// it byte for byte into a work copy beside it ("<db>_new"), applies the script to the copy
// (in one transaction when the script allows it, statement by statement otherwise), records
// the script in the copy's table of applied scripts and checks the copy's integrity. Only
// then is the copy swapped in with one rename; the original stays as the backup ("_bak", or
// "_bak_yyyyMMdd-HHmmss" when a "_bak" is already there) through a hard link made just before
// the rename. A marker file ("<db>_swap") written before the link tells the next start how to
// finish (swap done, the database records the script: remove the default script) or undo
// (swap not done: drop the copy) an interrupted swap. A half-made copy of a killed run is
// removed at the next open.
//
// No widgets here: the window shows what this class reports.

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

// One statement of a script with the line where it begins (1-based).
struct TScriptStatement {
    QString text;
    int line = 1;
};

// Splits a script as SQLite judges completeness (";" inside strings, comments and trigger
// bodies does not end a statement), keeping each statement's first line.
QList<TScriptStatement> SplitScriptWithLines(const QString &script);

// Script text: UTF-8 (a byte-order mark allowed), or Windows-1251 when the bytes are not
// valid UTF-8 (older scripts).
QString DecodeScriptText(const QByteArray &bytes);

// Whether a statement cannot run inside one enclosing transaction (BEGIN, COMMIT, VACUUM,
// ATTACH, SAVEPOINT, PRAGMA journal_mode ...).
bool BreaksTransaction(const QString &statement);
// Whether a statement ATTACHes a database file (file: its name, empty when the statement
// computes it). An in-memory or temporary database ('' or ':memory:') is no file.
bool AttachesDatabaseFile(const QString &statement, QString *file);
bool IsPragmaStatement(const QString &statement);
bool IsBeginStatement(const QString &statement);
bool IsCommitStatement(const QString &statement);

// The database file in a folder: "Inquiry.sdb", or a file whose name matches it ignoring
// letter case when there is no exact match. Empty when there is none.
QString FindDatabaseFile(const QString &dir);

// A short Russian explanation of an engine result code.
QString ExplainSqliteCode(int code);

// The table of applied scripts the updater keeps in the database.
inline constexpr const char *kAppliedTable = "updater_applied_scripts";

class TUpdateRun {
public:
    explicit TUpdateRun(const QString &databasePath);
    ~TUpdateRun();
    TUpdateRun(const TUpdateRun &) = delete;
    TUpdateRun &operator=(const TUpdateRun &) = delete;

    QString databasePath() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }

    // How long opening waits for another program's lock, in milliseconds.
    int busyTimeoutMs = 3000;
    // Replaces the integrity check (tests inject failures); returns the check's rows.
    std::function<QStringList()> integrityCheck;
    // Called while the copy, the script and the check run (about ten times a second at
    // most, and between statements): the phase's Russian name, work done and its total
    // (0 when unknown). Returning false stops the run before the swap; the database stays
    // as it was. The window paints itself from here.
    std::function<bool(const QString &phase, qint64 done, qint64 total)> progress;
    // Called just before the swap begins (the harness and tests look at the folder here).
    std::function<void()> beforeSwap;

    // Opens the database (never creating it) and takes the exclusive lock, which lasts
    // until this object is destroyed. Then tidies what an interrupted run left (see
    // recoveryText). False with errorText set when it cannot.
    bool open();
    // What open() found and did about an interrupted earlier run; empty when nothing.
    QString recoveryText() const { return m_recovery; }

    // Reads a script file and works out its checksum. removeWhenApplied: the script is the
    // default one, deleted once the update is in place (before any success message).
    // False with errorText set when unreadable or empty.
    bool loadScript(const QString &path, bool removeWhenApplied = false);

    // When the loaded script was applied to this database before: the time (local,
    // "dd.MM.yyyy в HH:mm") and file name of that run; empty when never.
    QString appliedBefore(QString *fileName = nullptr) const;

    // Runs the loaded script on a work copy and swaps it in. True when the database is
    // updated. On false the database is as it was before the run (errorText says so and
    // why), except when databaseChanged() says otherwise.
    bool runScript();

    QString errorText() const { return m_error; }
    bool cancelled() const { return m_cancelled; }
    // True only when the update is in place although something after the swap failed.
    bool databaseChanged() const { return m_changed; }
    QString backupPath() const { return m_backupPath; }
    // After a failed statement: its index (1-based), line and text, and the engine's code.
    int failedStatement() const { return m_failedIndex; }
    int failedLine() const { return m_failedLine; }
    int failedCode() const { return m_failedCode; }
    QString failedText() const { return m_failedText; }
    bool ranStatementByStatement() const { return m_stepwise; }

    // File names beside the database.
    static QString workCopyPath(const QString &db) { return db + QStringLiteral("_new"); }
    static QString markerPath(const QString &db) { return db + QStringLiteral("_swap"); }

private:
    friend int UpdateRunProgress(void *self);
    bool lockOriginal();
    void closeOriginal();
    QString recoverInterrupted();
    QString appliedAt(const QByteArray &checksum, QString *fileName = nullptr) const;
    bool refuseAttachedFile();
    bool checkFolder();
    bool copyToWork();
    bool applyToWork(sqlite3 *work);
    bool applyInOneTransaction(sqlite3 *work);
    bool applyStatementByStatement(sqlite3 *work);
    bool recordApplied(sqlite3 *work);
    bool checkWork(sqlite3 *work);
    bool swapIn();
    bool report(const QString &phase, qint64 done, qint64 total);
    void failStatement(int index, const TScriptStatement &s, int code, const QString &message);
    void failUnchanged(const QString &text);
    void dropWork();

    QString m_path;
    QString m_backupPath;
    QString m_scriptPath;
    QByteArray m_checksum;
    bool m_removeScript = false;
    QList<TScriptStatement> m_statements;
    sqlite3 *m_db = nullptr;
    int m_sourceFd = -1; // the original, read for the copy; closed after m_db
    QString m_error;
    QString m_recovery;
    QString m_phase;
    qint64 m_lastReport = 0;
    int m_failedIndex = 0;
    int m_failedLine = 0;
    int m_failedCode = 0;
    QString m_failedText;
    bool m_stepwise = false;
    bool m_cancelled = false;
    bool m_changed = false;
};
