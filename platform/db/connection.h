#pragma once
// TConnection: the one database connection of a program. The engine that keeps the data
// lies behind the engine interface (engine.h); the file engine opens its file through Qt SQL
// (driver QSQLITE) and steps statements through SQLite's own interface.

#include "changestamp.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TEngine;

// Which engine keeps the database: a file, or a database server (PostgreSQL).
enum class TDbProtocol { File, Server };

class TConnection {
public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Connection parameters as the configuration gives them. The file engine reads only
    // the database file; host, port, user and password are the server's.
    TDbProtocol protocol = TDbProtocol::File;
    QString hostName;
    int port = 5432;
    QString userName;
    QString password;
    QString database; // path of the database file, or the server database's name

    // Opens the database file, or connects to the server database. A file that does not
    // exist is not created: opening fails and false is returned, with a Russian text in
    // lastErrorText() (for a server, the engine's open error tells the kind: pgengine.h).
    // Runs afterConnect on success.
    bool open();
    // Opens the file, creating it when missing (the connection setup's new database); on a
    // server the same as open().
    bool create();
    void close();
    bool isOpen() const;
    // Whether a transaction begun on this connection is still open.
    bool inTransaction() const;
    // How many TTransaction objects are running on this connection (transaction.h).
    int transactionDepth() const { return m_transactionDepth; }
    void adjustTransactionDepth(int delta) { m_transactionDepth += delta; }
    // The engine behind the connection (engine.h).
    TEngine *engine() const { return m_engine.get(); }
    QString lastErrorText() const { return m_lastError; }
    // Whether the database may have changed since an earlier stamp of this connection;
    // nullopt while closed or when the engine cannot tell (TEngine::changeStamp).
    std::optional<TChangeStamp> changeStamp() const;

    // Runs after every successful connect (the busy timeout is set there).
    std::function<void(TConnection &)> afterConnect;
    // Runs after every successful connect of every connection, before afterConnect; tests
    // make a connection behave as one on a read-only file with it.
    static inline std::function<void(TConnection &)> onEveryConnect;

    // How long every statement waits for another connection's lock before the database is
    // reported busy (the engine's wait: sqliteengine.cpp). Kept across reconnects.
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }

    // Executes one statement without a result set; reports success, never throws.
    bool execDirect(const QString &sql);
    // Names of the tables and views whose name matches the LIKE pattern (ASCII letters
    // compared without regard to case), in name order.
    QStringList tableNames(const QString &pattern = QStringLiteral("%")) const;
    // Whether a table or view of this name exists (case-insensitive).
    bool hasTable(const QString &name) const;

    // The file's Qt SQL connection, for tests and tools that read the file through Qt SQL;
    // an invalid one for a server.
    QSqlDatabase db() const;

private:
    bool openEngine(bool mayCreate);
    std::unique_ptr<TEngine> m_engine;
    TDbProtocol m_engineProtocol = TDbProtocol::File;
    QString m_lastError;
    int m_transactionDepth = 0;
    int m_busyTimeoutMs = 0;
};
