#pragma once
// TDatabaseUpdate: what the updater's window asks of an update, whichever engine keeps the
// database: a file (TUpdateRun, updaterun.h) or a database server (TServerUpdateRun,
// serverupdaterun.h). The script's loading, the progress and the run's outcome are kept
// here; opening, locking, copying and running are each engine's own.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One statement of a script with the line where it begins (1-based).
struct TScriptStatement {
    QString text;
    int line = 1;
};

// The table of applied scripts the updater keeps in the database.
inline constexpr const char *kAppliedTable = "updater_applied_scripts";

class TDatabaseUpdate {
public:
    virtual ~TDatabaseUpdate() = default;

    // How long opening waits for another program's lock, in milliseconds.
    int busyTimeoutMs = 3000;
    // Called while the copy, the script and the check run (about ten times a second at
    // most, and between statements): the phase's Russian name, work done and its total
    // (0 when unknown). Returning false stops the run before the database changes; it
    // stays as it was. The window paints itself from here.
    std::function<bool(const QString &phase, qint64 done, qint64 total)> progress;
    // Called just before the update is put in place (the harness and tests look here).
    std::function<void()> beforeSwap;

    // Opens the database and takes the lock that keeps every journal out until this
    // object is destroyed; tidies what an interrupted run left (recoveryText). False with
    // errorText set when it cannot.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    // What open() found and did about an interrupted earlier run; empty when nothing.
    QString recoveryText() const { return m_recovery; }
    // The database as the window's status bar names it.
    virtual QString databaseName() const = 0;

    // Reads a script file and works out its checksum. removeWhenApplied: the script is the
    // default one, deleted once the update is in place (before any success message).
    // False with errorText set when unreadable or empty.
    bool loadScript(const QString &path, bool removeWhenApplied = false);

    // When the loaded script was applied to this database before: the time (local,
    // "dd.MM.yyyy в HH:mm") and file name of that run; empty when never.
    QString appliedBefore(QString *fileName = nullptr) const { return appliedAt(m_checksum, fileName); }

    // Applies the loaded script. True when the database is updated. On false the database
    // is as it was before the run (errorText says so and why), except when
    // databaseChanged() says otherwise.
    virtual bool runScript() = 0;

    QString errorText() const { return m_error; }
    bool cancelled() const { return m_cancelled; }
    // True only when the update is in place although something after it failed.
    bool databaseChanged() const { return m_changed; }
    // The copy of the database as it was before the update.
    QString backupPath() const { return m_backupPath; }
    // After a failed statement: its index (1-based), line and text, and the engine's code.
    int failedStatement() const { return m_failedIndex; }
    int failedLine() const { return m_failedLine; }
    int failedCode() const { return m_failedCode; }
    QString failedText() const { return m_failedText; }

protected:
    // The script's statements as this engine reads them.
    virtual QList<TScriptStatement> splitScript(const QString &script) const = 0;
    virtual QString appliedAt(const QByteArray &checksum, QString *fileName) const = 0;
    // Passes progress on (done < 0: from inside a statement, at most ten times a second);
    // false once the user has stopped the run.
    bool report(const QString &phase, qint64 done, qint64 total);
    void failUnchanged(const QString &text);
    // Refuses a script this database already had (errorText says when); true when refused.
    bool refuseAppliedBefore();
    // Remembers the failed statement (index 0-based) for failedStatement() and the rest.
    void noteFailedStatement(int index, const TScriptStatement &s, int code);
    // The script's file name (for messages).
    QString scriptName() const;
    // Clears the outcome of an earlier run.
    void resetOutcome();

    QString m_scriptPath;
    QByteArray m_checksum;
    bool m_removeScript = false;
    QList<TScriptStatement> m_statements;
    QString m_error;
    QString m_recovery;
    QString m_phase;
    QString m_backupPath;
    qint64 m_lastReport = 0;
    int m_failedIndex = 0;
    int m_failedLine = 0;
    int m_failedCode = 0;
    QString m_failedText;
    bool m_cancelled = false;
    bool m_changed = false;
};

// The first `count` lines of a text, "…" after them when there are more.
QString FirstLines(const QString &text, int count);
