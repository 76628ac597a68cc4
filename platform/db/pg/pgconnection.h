#pragma once
// TPgConnection: one session with the database server over libpq, set up as the program
// needs it (UTF-8 texts, ISO dates, lock waits bounded by the busy timeout, a session idle
// in a transaction ended by the server, keepalives so that the locks of a cut-off
// workstation are freed). Parameters go as untyped text (bytes binary); values come back
// as the file engine gives them (pgvalues.h).

#include "pgerror.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct pg_conn;
struct pg_result;

struct TPgParams {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;
    int busyTimeoutMs = 5000; // the server's lock_timeout
    int connectTimeoutS = 10;
};

// The whole result of one statement.
struct TPgResult {
    QStringList columns;
    QList<QVariantList> rows;
    qint64 affected = 0; // rows an INSERT, UPDATE or DELETE changed (from the command tag)
};

class TPgConnection {
public:
    explicit TPgConnection(const TPgParams &params);
    ~TPgConnection();
    TPgConnection(const TPgConnection &) = delete;
    TPgConnection &operator=(const TPgConnection &) = delete;

    // Connects; throws TPgError (RefusedLogin, NoDatabase, Lost when the server cannot be
    // reached, WrongEncoding for a database that does not keep UTF-8).
    void open();
    void close();
    bool isOpen() const;

    // One statement with "?" or ":name" placeholders (pgplaceholders.h); throws TPgError.
    TPgResult exec(const QString &sql, const QVariantList &values = {});
    TPgResult exec(const QString &sql, const QVariantMap &named);
    // Statements separated by semicolons, without parameters (a schema script).
    void execScript(const QString &sql);

    // Whether a transaction is open on the session, and whether a failed statement has
    // aborted it (then only ROLLBACK or ROLLBACK TO SAVEPOINT is accepted).
    bool inTransaction() const;
    bool transactionFailed() const;
    // A setting the server reported (server_encoding, DateStyle, ...).
    QString parameterStatus(const char *name) const;
    const TPgParams &params() const { return m_params; }
    pg_conn *handle() const { return m_conn; }

private:
    TPgResult run(const QString &sql, const QStringList &names, const QVariantList &values);
    TPgParams m_params;
    pg_conn *m_conn = nullptr;
};

// The error of a failed statement: its SQLSTATE (a broken session without one is Lost) and
// the server's primary message.
TPgError PgResultError(pg_conn *conn, const pg_result *result, const QString &sql);
