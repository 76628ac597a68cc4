#pragma once
// TUpdateRun: applies an SQL update script to the journal's database file without ever
// leaving it half-updated. The database is opened once and locked exclusively; every press
// of the button first makes a verified copy through the engine, then runs the script in one
// transaction (or statement by statement, restoring the copy on failure), and checks the
// database's integrity before the change is kept.
//
// No widgets here: the window shows what this class reports.

#include "connection.h"

#include <QString>
#include <QStringList>
#include <functional>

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

// The database file in a folder: "Inquiry.sdb", or a file whose name matches it ignoring
// letter case when there is no exact match. Empty when there is none.
QString FindDatabaseFile(const QString &dir);

// A short Russian explanation of an engine result code.
QString ExplainSqliteCode(int code);

class TUpdateRun {
public:
    enum class Outcome { Done, Cancelled, Failed };

    explicit TUpdateRun(const QString &databasePath);
    ~TUpdateRun();

    QString databasePath() const { return m_path; }
    bool isOpen() const { return m_connection.isOpen(); }

    // How long a statement waits for another program's lock, in milliseconds.
    int busyTimeoutMs = 3000;
    // Replaces the integrity check (tests inject failures); returns the check's rows.
    std::function<QStringList()> integrityCheck;

    // Opens the database (never creating it) and takes the exclusive lock, which lasts
    // until this object is destroyed. False with errorText set when it cannot.
    bool open();

    // Makes the copy of the database that holds its state before this run: the "_bak" file
    // when there is none yet, otherwise a copy of this run's own ("_bak_yyyyMMdd-HHmmss").
    // Written through the engine under the lock into a temporary name, checked, then
    // renamed. False with errorText set; no half file is left.
    bool backup();
    QString backupPath() const { return m_backupPath; }

    // Reads a script file. False with errorText set when unreadable or empty.
    bool loadScript(const QString &path);

    // Runs the loaded script. On failure the database is as it was before the run (rolled
    // back, or restored from this run's copy) and errorText describes what failed.
    bool runScript();

    QString errorText() const { return m_error; }
    // After a failed statement: its index (1-based), line and text, and the engine's code.
    int failedStatement() const { return m_failedIndex; }
    int failedLine() const { return m_failedLine; }
    int failedCode() const { return m_failedCode; }
    QString failedText() const { return m_failedText; }
    bool ranStatementByStatement() const { return m_stepwise; }

private:
    bool exec(const QString &sql, int *code = nullptr, QString *message = nullptr);
    QStringList runIntegrityCheck();
    bool verify(QString *firstLines);
    bool restoreFromBackup();
    void failStatement(int index, const TScriptStatement &s, int code, const QString &message);
    void failCheck(const QString &rows, bool afterRestore);

    QString m_path;
    QString m_backupPath;
    QString m_scriptPath;
    QList<TScriptStatement> m_statements;
    TConnection m_connection;
    QString m_error;
    int m_failedIndex = 0;
    int m_failedLine = 0;
    int m_failedCode = 0;
    QString m_failedText;
    bool m_stepwise = false;
};
