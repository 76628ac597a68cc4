/*
 * Gives each dataset test its own small SQLite database. makeDatabase numbers a new file in the
 * temporary folder, connects to it and runs kSchema. After that, journal() opens a TQuery over it,
 * while scalar() and exec() reach the same connection directly. Ids turns a query's rows into a
 * list, and Failure turns a thrown TDbError into a value a test can compare. makeDatabase must run
 * before any helper, since every one of them goes through m_conn.
 */
#pragma once
// The fixture of the dataset tests: a small SQLite file made fresh for every test, with a
// journal and its items.

#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

#include "connection.h"
#include "dberror.h"
#include "query.h"
#include "sqltestutil.h"

namespace QueryFixture {

// Five journal rows with one NULL reg_no, names in mixed letter case, one NULL date and one NULL
// amount. Items belong to journal rows 1, 2 and 4 only. The unique code index makes a second row
// with an existing code fail.
inline const char *const kSchema[] = {
    "CREATE TABLE journal(id INTEGER PRIMARY KEY, reg_no INTEGER, name TEXT, note TEXT,"
    " cnt INTEGER NOT NULL DEFAULT 1, created TEXT DEFAULT '2026-01-01', amount REAL, code TEXT)",
    "CREATE UNIQUE INDEX journal_code ON journal(code)",
    "INSERT INTO journal VALUES (1, 12, 'Иванов', NULL, 1, '2026-03-01', 10.5, 'A')",
    "INSERT INTO journal VALUES (2, 3, 'петров', '', 2, '2026-01-15', NULL, 'B')",
    "INSERT INTO journal VALUES (3, NULL, 'Сидоров', 'x', 1, NULL, 2.25, 'C')",
    "INSERT INTO journal VALUES (4, 100, 'абрамов', 'y', 5, '2026-02-10', 7, 'D')",
    "INSERT INTO journal VALUES (5, 1, 'Ёлкин', NULL, 1, '2025-12-31', 1, 'E')",
    "CREATE TABLE items(id INTEGER PRIMARY KEY, journal_id INTEGER, title TEXT, pos INTEGER)",
    "CREATE INDEX items_journal ON items(journal_id)",
    "INSERT INTO items VALUES (1, 1, 'a', 1), (2, 1, 'b', 2), (3, 2, 'c', 1), (4, 4, 'd', 1)",
    // Rows with a note 'locked' cannot be deleted.
    "CREATE TRIGGER journal_keep BEFORE DELETE ON journal WHEN old.note = 'locked'"
    " BEGIN SELECT RAISE(ABORT, 'row is locked'); END",
};

// Reads the "id" column of every fetched record in order, so a test can compare the row order in
// one QCOMPARE.
inline QList<qint64> Ids(const TQuery &q)
{
    QList<qint64> ids;
    for (int r = 0; r < q.recordCount(); ++r)
        ids << q.valueAt(r, QStringLiteral("id")).toLongLong();
    return ids;
}

// Returns the TDbError that f threw, or nullopt when f completes. Exceptions of other types pass
// through.
inline std::optional<TDbError> Failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TDbError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace QueryFixture

class TQueryFixture {
protected:
    QTemporaryDir m_dir;
    QString m_path;
    int m_files = 0;
    std::unique_ptr<TConnection> m_conn;

    QVariant scalar(const QString &sql) { return SqlScalar(m_conn->db(), sql); }
    void exec(const QString &sql) { SqlExec(m_conn->db(), sql); }
    std::unique_ptr<TQuery> journal(const QString &sql = QStringLiteral("SELECT * FROM journal ORDER BY id"))
    {
        auto q = std::make_unique<TQuery>(*m_conn);
        q->setSql(sql);
        q->open();
        return q;
    }

    // A new database file with the journal, for each test.
    void makeDatabase()
    {
        // A running number gives each call a new file, t1.db, t2.db and so on, in the same
        // temporary folder.
        m_path = m_dir.filePath(QStringLiteral("t%1.db").arg(++m_files));
        m_conn = std::make_unique<TConnection>();
        m_conn->database = m_path;
        // Runs on each connect, so a statement blocked by another connection's lock gives up after
        // 50 ms instead of stalling the test.
        m_conn->afterConnect = [](TConnection &c) { c.execDirect(QStringLiteral("PRAGMA busy_timeout = 50")); };
        // On failure QVERIFY marks the test failed and returns from this function, skipping the
        // schema.
        QVERIFY(m_conn->create());
        for (const char *statement : QueryFixture::kSchema)
            exec(QString::fromUtf8(statement));
    }
};
