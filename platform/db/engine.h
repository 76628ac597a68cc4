#pragma once
// The engine interface under TConnection: what the database layer asks of the engine that
// keeps the data (the file engine in sqliteengine.*, the server in pgengine.*). Only the
// engine files speak to an engine's own library; everything above goes through these two
// classes.

#include "changestamp.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class TRowStore;

// One prepared statement. Parameters are bound by position (1 for the first "?"); the
// first next() runs the statement.
class TEngineStatement {
public:
    enum Type { Null, Integer, Float, Text, Blob };

    virtual ~TEngineStatement() = default;
    virtual void bind(int position, const QVariant &value) = 0;
    // The next row; false at the end. Throws TDbError.
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;

    // The current row's cells.
    virtual Type type(int column) const = 0;
    virtual QVariant value(int column) const = 0; // NULL is an invalid QVariant
    virtual qint64 integer(int column) const = 0; // an integer or a float's whole part
    virtual double real(int column) const = 0;
    // The cell's text form as UTF-8 bytes, valid until the row changes (empty for NULL).
    virtual QByteArrayView utf8(int column) const = 0;

    // Appends the current row and every row after it to the store (its columns already
    // set): the whole read of a dataset, one loop inside the engine. Throws TDbError.
    virtual void readRest(TRowStore &rows) = 0;
    // The same for at most maxRows rows: true when the result ended, false when the
    // statement stands on the next row, not yet appended.
    virtual bool readSome(TRowStore &rows, int maxRows)
    {
        (void)maxRows;
        readRest(rows);
        return true;
    }

    // Rows the statement inserted, changed or deleted; the id of a row it inserted.
    virtual qint64 changes() const = 0;
    virtual qint64 lastInsertId() const = 0;
};

class TEngine {
public:
    virtual ~TEngine() = default;

    // A read left unfinished on the session (a dataset whose rest comes in steps). The
    // engine finishes every one before a statement that writes or begins or ends a
    // transaction, before a progress handler is set and before it closes, so that nothing
    // of the session waits for such a read, changes what it reads, or holds the database's
    // read lock on its account during long work.
    class TPendingRead {
    public:
        virtual void finishRead() = 0;

    protected:
        ~TPendingRead() = default;
    };
    void addPendingRead(TPendingRead *read) { m_pendingReads.push_back(read); }
    void removePendingRead(TPendingRead *read) { std::erase(m_pendingReads, read); }
    bool hasPendingReads() const { return !m_pendingReads.empty(); }
    void finishPendingReads()
    {
        // Each one removes itself when it is finished.
        while (!m_pendingReads.empty()) {
            TPendingRead *read = m_pendingReads.back();
            read->finishRead();
            removePendingRead(read);
        }
    }

    // Opens the database the connection names; false with an error text when it cannot.
    virtual bool open(bool mayCreate, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Whether a transaction is open on the session.
    virtual bool inTransaction() const = 0;

    // Prepares one statement; throws TDbError.
    virtual std::unique_ptr<TEngineStatement> prepare(const QString &sql) = 0;
    // The same for a statement read forward once, row by row, without holding its whole
    // result (a report's walk over many years).
    virtual std::unique_ptr<TEngineStatement> prepareStreamed(const QString &sql) { return prepare(sql); }
    // The statement that begins a write transaction.
    virtual QString beginWriteSql() const = 0;
    // Splits a script into its statements as the engine reads them.
    virtual QStringList splitScript(const QString &script) const = 0;
    // Tables and views whose name matches the LIKE pattern, in name order.
    virtual QStringList tableNames(const QString &pattern) const = 0;
    // The columns of a table in their order; empty when there is no such table.
    virtual QStringList tableColumns(const QString &table) const = 0;
    // An INSERT made to give back the new row's id to lastInsertId() (the file knows it
    // without being asked).
    virtual QString insertReturningId(const QString &insert) const { return insert; }

    // How long a statement waits for another session's lock (0: not at all).
    virtual void setBusyTimeout(int ms) = 0;
    // While set, handler(context) is called every little while a statement runs; a true
    // answer interrupts the statement (it fails with a TDbError). nullptr removes it.
    virtual void setProgressHandler(bool (*handler)(void *), void *context) = 0;

    // A stamp that changes whenever the database may have changed (changestamp.h); nullopt
    // when the engine cannot tell, and the dataset then never narrows its rows in memory.
    virtual std::optional<TChangeStamp> changeStamp() const { return std::nullopt; }

    // The file engine's Qt connection (tests and tools read the file through Qt SQL); an
    // invalid one for other engines.
    virtual QSqlDatabase qtDatabase() const { return {}; }

private:
    std::vector<TPendingRead *> m_pendingReads;
};
