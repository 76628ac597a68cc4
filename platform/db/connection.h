#pragma once
// TConnection: the one SQLite connection of a program, over Qt SQL (driver QSQLITE).

#include "changestamp.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TConnection {
public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Connection parameters as the configuration gives them. SQLite reads only the
    // database file; host, user and password are kept for the setup dialog.
    QString hostName;
    QString userName;
    QString password;
    QString database; // path of the database file

    // Opens the database file. A file that does not exist is not created: opening
    // fails and false is returned. Runs afterConnect on success.
    bool open();
    // Opens the file, creating it when missing (the connection setup's new database).
    bool create();
    void close();
    bool isOpen() const;
    // Whether a transaction begun on this connection is still open.
    bool inTransaction() const;
    // How many TTransaction objects are running on this connection (transaction.h).
    int transactionDepth() const { return m_transactionDepth; }
    void adjustTransactionDepth(int delta) { m_transactionDepth += delta; }
    // The engine's own handle (a sqlite3 *) while open, for readers that step statements
    // themselves; nullptr when closed.
    void *sqliteHandle() const;
    QString lastErrorText() const { return m_lastError; }
    // Whether the database may have changed since an earlier stamp of this connection;
    // nullopt while closed or when the engine cannot tell (changestamp.cpp).
    std::optional<TChangeStamp> changeStamp() const;

    // Runs after every successful connect (the busy timeout is set there).
    std::function<void(TConnection &)> afterConnect;
    // Runs after every successful connect of every connection, before afterConnect; tests
    // make a connection behave as one on a read-only file with it.
    static inline std::function<void(TConnection &)> onEveryConnect;

    // How long every statement waits for another connection's lock before the database is
    // reported busy. The engine calls our busy handler while it waits; it sleeps in short
    // steps, so that the short moments between other workstations' commits are caught
    // (the engine's default handler sleeps up to 100 ms a step and misses them under
    // steady writing). Kept across reconnects.
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }

    // Executes one statement without a result set; reports success, never throws.
    bool execDirect(const QString &sql);
    // Names of the tables and views whose name matches the LIKE pattern (ASCII letters
    // compared without regard to case), in name order.
    QStringList tableNames(const QString &pattern = QStringLiteral("%")) const;
    // Whether a table or view of this name exists (case-insensitive).
    bool hasTable(const QString &name) const;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString connectionName() const { return m_name; }

private:
    bool openFile(bool mayCreate);
    QString m_name;
    QString m_lastError;
    int m_transactionDepth = 0;
    int m_busyTimeoutMs = 0;
    qint64 m_busySince = 0; // when the current wait began (monotonic ms)
    static int busyHandler(void *self, int count);
};
