#pragma once
// The file engine: a database file opened through Qt SQL (driver QSQLITE), its statements
// stepped through SQLite's own interface. Only the engine files include sqlite3.h.

#include "engine.h"

class TConnection;
struct sqlite3;

class TSqliteEngine : public TEngine {
public:
    explicit TSqliteEngine(const TConnection &connection);
    ~TSqliteEngine() override;

    bool open(bool mayCreate, QString *error) override;
    void close() override;
    bool isOpen() const override;
    bool inTransaction() const override;
    std::unique_ptr<TEngineStatement> prepare(const QString &sql) override;
    QString beginWriteSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QStringList splitScript(const QString &script) const override;
    QStringList tableNames(const QString &pattern) const override;
    QStringList tableColumns(const QString &table) const override;
    void setBusyTimeout(int ms) override;
    void setProgressHandler(bool (*handler)(void *), void *context) override;
    QSqlDatabase qtDatabase() const override;
    std::optional<TChangeStamp> changeStamp() const override; // changestamp.cpp

    // SQLite's handle while open, else nullptr (the file copies of sqlitecopy.cpp).
    sqlite3 *handle() const;

private:
    static int busyHandler(void *self, int count);
    static int progressHandler(void *self);

    const TConnection &m_connection;
    QString m_name; // of the Qt SQL connection
    int m_busyTimeoutMs = 0;
    qint64 m_busySince = 0; // when the current wait began (monotonic ms)
    bool (*m_progress)(void *) = nullptr;
    void *m_progressContext = nullptr;
};
