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

#include "databaseupdate.h"

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

// Splits a script as SQLite judges completeness (";" inside strings, comments and trigger
// bodies does not end a statement), keeping each statement's first line.
QList<TScriptStatement> SplitScriptWithLines(const QString &script);

// Script text: UTF-8 (a byte-order mark allowed), or Windows-1251 when the bytes are not
// valid UTF-8 (older scripts).
QString DecodeScriptText(const QByteArray &bytes);

// The statement's first words in upper case ("PRAGMA FOREIGN_KEYS", "BEGIN"), comments
// before them skipped.
QStringList LeadingSqlWords(const QString &statement, int count);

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

class TUpdateRun final : public TDatabaseUpdate {
public:
    explicit TUpdateRun(const QString &databasePath);
    ~TUpdateRun() override;
    TUpdateRun(const TUpdateRun &) = delete;
    TUpdateRun &operator=(const TUpdateRun &) = delete;

    QString databasePath() const { return m_path; }
    bool isOpen() const override { return m_db != nullptr; }
    QString databaseName() const override;

    // Replaces the integrity check (tests inject failures); returns the check's rows.
    std::function<QStringList()> integrityCheck;

    // Opens the database (never creating it) and takes the exclusive lock, which lasts
    // until this object is destroyed. Then tidies what an interrupted run left (see
    // recoveryText). False with errorText set when it cannot.
    bool open() override;

    // Runs the loaded script on a work copy and swaps it in (see above).
    bool runScript() override;

    bool ranStatementByStatement() const { return m_stepwise; }

    // File names beside the database.
    static QString workCopyPath(const QString &db) { return db + QStringLiteral("_new"); }
    static QString markerPath(const QString &db) { return db + QStringLiteral("_swap"); }

protected:
    QList<TScriptStatement> splitScript(const QString &script) const override;
    QString appliedAt(const QByteArray &checksum, QString *fileName) const override;

private:
    friend int UpdateRunProgress(void *self);
    bool lockOriginal();
    void closeOriginal();
    QString recoverInterrupted();
    bool refuseAttachedFile();
    bool checkFolder();
    bool copyToWork();
    bool applyToWork(sqlite3 *work);
    bool applyInOneTransaction(sqlite3 *work);
    bool applyStatementByStatement(sqlite3 *work);
    bool recordApplied(sqlite3 *work);
    bool checkWork(sqlite3 *work);
    bool swapIn();
    void failStatement(int index, const TScriptStatement &s, int code, const QString &message);
    void dropWork();

    QString m_path;
    sqlite3 *m_db = nullptr;
    int m_sourceFd = -1; // the original, read for the copy; closed after m_db
    bool m_stepwise = false;
};
