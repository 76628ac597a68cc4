#pragma once
// The server engine: the connection's database on a PostgreSQL server through libpq
// (pgconnection.h). A statement's whole result is read at its first step; a streamed one
// (a report's walk) comes row by row in libpq's single-row mode.

#include "engine.h"
#include "pgconnection.h"

#include <memory>
#include <optional>

class TConnection;

class TPgEngine : public TEngine {
public:
    explicit TPgEngine(const TConnection &connection);
    ~TPgEngine() override;

    bool open(bool mayCreate, QString *error) override;
    void close() override;
    bool isOpen() const override;
    bool inTransaction() const override;
    std::unique_ptr<TEngineStatement> prepare(const QString &sql) override;
    std::unique_ptr<TEngineStatement> prepareStreamed(const QString &sql) override;
    // A statement taken as it is: "?" and ":" in it are no parameter marks (an update
    // script's statement). Runs under the progress handler as any other.
    std::unique_ptr<TEngineStatement> prepareVerbatim(const QString &sql);
    QString beginWriteSql() const override { return QStringLiteral("BEGIN"); }
    QStringList splitScript(const QString &script) const override;
    QStringList tableNames(const QString &pattern) const override;
    QStringList tableColumns(const QString &table) const override;
    QString insertReturningId(const QString &insert) const override;
    void setBusyTimeout(int ms) override;
    void setProgressHandler(bool (*handler)(void *), void *context) override;
    // The server's snapshot of ended transactions; nullopt while the session's own
    // transaction holds an id (pgchangestamp.cpp).
    std::optional<TChangeStamp> changeStamp() const override;

    // The session (nullptr while closed).
    TPgConnection *session() const { return m_session.get(); }
    // The error that made open() fail (its kind tells a refused login from a lost server).
    const std::optional<TPgError> &openError() const { return m_openError; }
    // Whether a statement runs under a progress handler, and whether the handler asks to
    // interrupt it (a running statement is then cancelled on the server).
    bool watched() const { return m_progress != nullptr; }
    bool interruptWanted() const { return m_progress && m_progress(m_progressContext); }

private:
    // A session lost since the last action is opened again, once, before the next statement;
    // throws when the server still cannot be reached, or inside a transaction the caller runs
    // (its statements must not go on outside it).
    void reconnectIfLost(const QString &sql);
    // Whether the session is there and the server has not ended it.
    bool alive() const;
    // The server process of a session: its id and start, which tell it from a later
    // process given the same id.
    struct TBackend {
        int pid = 0;
        QString started;
    };
    // The server process of the session just opened.
    TBackend backendOf(TPgConnection &session) const;
    // Ends the process of a lost session if it still runs and waits until it is gone, so
    // that what it was doing (a COMMIT whose answer was lost, a transaction left open by a
    // broken link, the locks it holds) is settled before the new session reads or waits
    // for anything. Throws when it does not end.
    void endAbandoned(const TBackend &abandoned);
    // The first column of a statement's rows, its one parameter bound.
    QStringList firstColumn(const QString &sql, const QString &value) const;

    const TConnection &m_connection;
    std::unique_ptr<TPgConnection> m_session;
    std::optional<TPgError> m_openError;
    int m_busyTimeoutMs = 5000;
    bool m_lostSession = false;    // a reconnection failed: the session is still to be opened again
    bool m_transactionCut = false; // the lost session was inside a transaction not yet ended
    TBackend m_backend;            // the session's server process
    TBackend m_abandoned;          // a lost session's process, not yet known to be gone
    bool (*m_progress)(void *) = nullptr;
    void *m_progressContext = nullptr;
};

// The session parameters of a server connection.
TPgParams PgParamsOf(const TConnection &connection);

// Splits a server script at semicolons outside literals, quoted names, comments and dollar
// quoting.
QStringList SplitServerScript(const QString &script);
