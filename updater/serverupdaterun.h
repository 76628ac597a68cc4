#pragma once
// TServerUpdateRun: applies an update script to the journal's database on a database server
// (Inquiry.ini of the updater's folder names it: section SQL, protocol=postgresql).
//
// The server keeps the update whole by itself: the script runs in one transaction that
// commits entirely or leaves nothing. Before it the updater takes the journal lock
// exclusively (journallock.h), so no journal is connected while it runs and none connects
// until it ends, and copies the database with pg_dump into its folder ("<database>_bak.dump",
// a later one "<database>_bak_yyyyMMdd-HHmmss.dump"), written as ".part" and named so only
// after pg_restore --list has read it. Statements that cannot run inside a transaction or
// would end it are refused before anything runs. Before COMMIT the program's tables and
// inquiries_all are read.
//
// No widgets here: the window shows what this class reports.

#include "connection.h"
#include "databaseupdate.h"

#include <optional>

// Whether Inquiry.ini in the folder names a database server (protocol=postgresql).
bool IniNamesServer(const QString &folder);

// Splits a server script (literals, quoted names, comments and dollar quoting kept whole),
// keeping each statement's first line.
QList<TScriptStatement> SplitServerScriptWithLines(const QString &script);

// Why a statement cannot be part of the update's one transaction (its leading words, as
// "VACUUM", "CREATE INDEX CONCURRENTLY", "COMMIT"); empty when it can.
QString OutsideTransaction(const QString &statement);

class TServerUpdateRun final : public TDatabaseUpdate {
public:
    // folder: the updater's folder, with Inquiry.ini (the connection) and the copies.
    explicit TServerUpdateRun(const QString &folder);
    ~TServerUpdateRun() override;
    TServerUpdateRun(const TServerUpdateRun &) = delete;
    TServerUpdateRun &operator=(const TServerUpdateRun &) = delete;

    bool open() override;
    bool isOpen() const override { return m_connection.isOpen(); }
    QString databaseName() const override;
    bool runScript() override;

    // The connection's parameters as read from Inquiry.ini.
    const TConnection &connection() const { return m_connection; }

protected:
    QList<TScriptStatement> splitScript(const QString &script) const override;
    QString appliedAt(const QByteArray &checksum, QString *fileName) const override;

private:
    static bool progressHandler(void *self);
    static QString busyText();
    // Takes the journal lock exclusively, waiting up to the busy timeout; throws TDbError.
    bool takeLock();
    QString recoverInterrupted();
    bool refuseOutsideTransaction(int first, int last);
    bool copyDatabase();
    bool apply(int first, int last);
    bool recordApplied();
    bool checkTables();
    bool commit();
    // After a COMMIT without an answer: whether the script is recorded as applied, read on a
    // new session once the lost one is over; nothing when that cannot be known.
    std::optional<bool> appliedAfterLostCommit();
    void dropCopy();
    void failStatement(int index, const TScriptStatement &s, const QString &message);

    QString m_folder;
    TConnection m_connection;
    QStringList m_tablesBefore; // the program's tables as they were before the script
    bool m_copyMade = false;
    bool m_outcomeUnknown = false; // a COMMIT without an answer that could not be looked up
};
