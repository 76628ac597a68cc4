// The database layer over each engine: statements, datasets, transactions, streamed reads,
// scripts and the table list, every test run once on a file and once on the test database
// server (a fresh database per test, made from a template).

#include "connection.h"
#include "engine.h"
#include "pgengine.h"
#include "pgerror.h"
#include "pgtestserver.h"
#include "query.h"
#include "script.h"
#include "statement.h"
#include "transaction.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace PgTestServer;

namespace {

// The table each test starts on, created by init on every fresh file or database: an integer key
// plus one column per value kind that valuesGoThereAndBack sends and reads back (bigint, double,
// text, date, bytea).
const char *const kSchema = "CREATE TABLE t(id bigint PRIMARY KEY, n bigint, x double precision, s text, d date, "
                            "b bytea)";

// Runs f and returns the TDbError it threw, or nullopt when it returned normally; any other
// exception passes through. The tests use it to require that a step fails and then look at the
// error's kind and texts.
std::optional<TDbError> Failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TDbError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

// Every slot runs once per global data row, "file" and "server". init opens m_conn on a new
// numbered file in m_dir or on a fresh database copied from m_template and runs kSchema; cleanup
// releases the connection before the database it points at.
class TstEngines : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the files t1.sdb, t2.sdb and so on; it is incremented before use, so each file-row
    // test gets a file no earlier test wrote.
    int m_files = 0;
    // Built in initTestCase only when available() is true; server rows pass its name to each
    // TFreshDatabase.
    std::unique_ptr<TTemplateDatabase> m_template;
    // Stays null on file rows, where the database is just a file in m_dir.
    std::unique_ptr<TFreshDatabase> m_db;
    std::unique_ptr<TConnection> m_conn;

    // A second connection to the same database.
    std::unique_ptr<TConnection> connectAgain(int busyTimeoutMs)
    {
        // Copies every connection field from m_conn, so the second connection reaches the same
        // file or server database. The busy timeout is the caller's own, which lets lock tests
        // give up after 200 ms. qFatal ends the whole run, not just one test.
        auto c = std::make_unique<TConnection>();
        c->protocol = m_conn->protocol;
        c->hostName = m_conn->hostName;
        c->port = m_conn->port;
        c->userName = m_conn->userName;
        c->password = m_conn->password;
        c->database = m_conn->database;
        c->setBusyTimeout(busyTimeoutMs);
        if (!c->open())
            qFatal("second connection: %s", qPrintable(c->lastErrorText()));
        return c;
    }
    // Values are bound in list order to the ? placeholders. Engine errors surface as TDbError
    // exceptions, which is how Failure catches a failing exec.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        TStatement s(*m_conn, sql);
        for (const QVariant &v : values)
            s.bind(v);
        s.exec();
    }
    // Returns the first column of the first row, or an invalid QVariant when the result has no
    // rows.
    QVariant scalar(const QString &sql)
    {
        TStatement s(*m_conn, sql);
        return s.next() ? s.value(0) : QVariant();
    }

private slots:
    // Global data: QTest runs each slot once per row, so each test covers both engines, and init
    // reads the row with QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    // Built once for the whole run and only when a server can be reached, so file rows still run
    // without one.
    void initTestCase()
    {
        if (available())
            m_template = std::make_unique<TTemplateDatabase>();
    }
    void cleanupTestCase() { m_template.reset(); }
    void init()
    {
        QFETCH_GLOBAL(bool, server);
        // This plain connection serves the file branch; the server branch replaces it with the one
        // connectionTo returns.
        m_conn = std::make_unique<TConnection>();
        if (server) {
            REQUIRE_PG_SERVER();
            m_db = std::make_unique<TFreshDatabase>(m_template->name());
            m_conn = PgTestServer::connectionTo(m_db->params());
            QVERIFY2(m_conn->open(), qPrintable(m_conn->lastErrorText()));
        } else {
            // On the third test of the file row, for example, this gives t3.sdb in the temporary
            // directory.
            m_conn->database = m_dir.filePath(QStringLiteral("t%1.sdb").arg(++m_files));
            QVERIFY(m_conn->create());
        }
        exec(QString::fromLatin1(kSchema));
    }
    void cleanup()
    {
        // Reset before m_db, so no open connection remains on the database when it is released.
        m_conn.reset();
        m_db.reset();
    }

    void valuesGoThereAndBack()
    {
        // This is 2^53 + 1, which no double can hold exactly, so the exact comparison shows the
        // bigint never passed through a double.
        const qlonglong big = 9007199254740993LL;
        // Five bytes, among them a NUL, 0xFF, a quote and a backslash; the explicit length keeps
        // the NUL and the bytes after it in the array.
        const QByteArray bytes("\x00\x01\xFF'\\", 5);
        exec("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)",
             {1, big, 0.1, QStringLiteral("Ёлкин «Архив»"), QDate(2026, 3, 1), bytes});
        exec("INSERT INTO t (id) VALUES (?)", {2});
        TStatement s(*m_conn, QStringLiteral("SELECT id, n, x, s, d, b FROM t ORDER BY id"));
        QVERIFY(s.next());
        QCOMPARE(s.columnCount(), 6);
        QCOMPARE(s.columnName(5), QStringLiteral("b"));
        // On both engines the date is expected back as ISO text, not a QDate. Comparing typeId as
        // well stops a value that only compares equal after conversion from passing.
        const QVariantList expected{qlonglong(1), big, 0.1, QStringLiteral("Ёлкин «Архив»"),
                                    QStringLiteral("2026-03-01"), bytes};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(s.value(c), expected.at(c));
            QCOMPARE(s.value(c).typeId(), expected.at(c).typeId());
        }
        // Row 2 set only id, so columns 1 to 5 must come back as invalid QVariants.
        QVERIFY(s.next());
        for (int c = 1; c < 6; ++c)
            QVERIFY(!s.value(c).isValid());
        QVERIFY(!s.next());

        TStatement update(*m_conn, QStringLiteral("UPDATE t SET n = 5 WHERE id IN (1, 2)"));
        update.exec();
        // Both ids 1 and 2 exist, so changes() must report 2 affected rows.
        QCOMPARE(update.changes(), 2);
    }

    void datasetReadsWholeResult()
    {
        // All 1500 inserts share one transaction, which is committed before the dataset reads the
        // rows.
        TTransaction fill(*m_conn);
        for (int i = 1; i <= 1500; ++i)
            exec("INSERT INTO t (id, n, s, x) VALUES (?, ?, ?, ?)", {i, i % 7, QStringLiteral("строка %1").arg(i), i / 4.0});
        fill.commit();
        TQuery q(*m_conn);
        q.setSql(QStringLiteral("SELECT id, n, s, x, d FROM t WHERE n = :n ORDER BY id"));
        q.setParam(QStringLiteral("n"), 3);
        q.open();
        // These are the ids up to 1500 with id % 7 == 3: 3, 10, …, 1494, that is (1494 − 3) / 7 +
        // 1 = 214 rows.
        QCOMPARE(q.recordCount(), 214);
        QCOMPARE(q.valueAt(0, QStringLiteral("id")), QVariant(qlonglong(3)));
        // The second row is id 10: its text is "строка 10" and its x is 10 / 4.0 = 2.5.
        QCOMPARE(q.valueAt(1, QStringLiteral("s")), QVariant(QStringLiteral("строка 10")));
        QCOMPARE(q.valueAt(1, QStringLiteral("x")), QVariant(2.5));
        QVERIFY(!q.valueAt(1, QStringLiteral("d")).isValid());
        // A text that cannot be read keeps the rows shown.
        QVERIFY(Failure([&] { q.reopen({QStringLiteral("SELECT nothing FROM t")}); }).has_value());
        QCOMPARE(q.recordCount(), 214);
    }

    void datasetStoresRows()
    {
        const bool server = m_conn->protocol == TDbProtocol::Server;
        // The file and server engines need different syntax for a generated key; the post test
        // relies on the id being filled in by the engine.
        exec(server ? "CREATE TABLE w(id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, s text, n bigint)"
                    : "CREATE TABLE w(id INTEGER PRIMARY KEY AUTOINCREMENT, s text, n bigint)");
        // The table is created as w but looked up as "W": columns come back in table order
        // regardless of the name's case, and an unknown table gives an empty list.
        QCOMPARE(m_conn->engine()->tableColumns(QStringLiteral("W")), QStringList({"id", "s", "n"}));
        QVERIFY(m_conn->engine()->tableColumns(QStringLiteral("missing")).isEmpty());
        TQuery q(*m_conn);
        q.setSql(QStringLiteral("SELECT id, s, n, 'computed' AS extra FROM w ORDER BY id"));
        q.open();
        // extra is a computed column with no table column behind it; each post is still expected
        // to succeed while storing only s.
        for (const char *text : {"первая", "вторая"}) {
            q.append();
            q.setValue(QStringLiteral("s"), QString::fromUtf8(text));
            q.setValue(QStringLiteral("extra"), QStringLiteral("never written"));
            q.post();
        }
        // After two appends the current row is the second one, with the generated id 2 read back
        // into the dataset.
        QCOMPARE(q.value(QStringLiteral("id")).toLongLong(), 2);
        q.edit();
        q.setValue(QStringLiteral("n"), 7);
        q.post();
        // A separate statement checks the edit, so it proves the value reached the table, not only
        // the dataset's buffer.
        QCOMPARE(scalar(QStringLiteral("SELECT s || ':' || n FROM w WHERE id = 2")), QVariant(QStringLiteral("вторая:7")));
        q.refresh();
        QCOMPARE(q.recordCount(), 2);
    }

    void streamedReadStopsEarly()
    {
        // A recursive query yielding 1 to 20000, written so both engines accept it.
        const QString series = QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000) SELECT i FROM c");
        {
            // A streamed statement hands rows over one at a time; only 10 of the 20000 are read
            // before s is destroyed.
            auto s = m_conn->engine()->prepareStreamed(series);
            for (int i = 1; i <= 10; ++i) {
                QVERIFY(s->next());
                QCOMPARE(s->integer(0), i);
                QCOMPARE(s->type(0), TEngineStatement::Integer);
            }
        } // left before its end: the session is free again
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")), QVariant(qlonglong(0)));
        auto s = m_conn->engine()->prepareStreamed(series);
        qint64 sum = 0;
        while (s->next())
            sum += s->integer(0);
        // The sum of 1 to 20000 is 20000 × 20001 / 2 = 200010000, which proves that each row
        // arrived exactly once.
        QCOMPARE(sum, qint64(20000) * 20001 / 2);
        // A failure while rows stream is an error of the statement; the session stays usable.
        auto bad = m_conn->engine()->prepareStreamed(
            QStringLiteral("SELECT CAST(CASE WHEN i < 3000 THEN '1' ELSE 'x' END AS integer) FROM (%1) x").arg(series));
        int rows = 0;
        const auto failure = Failure([&] {
            while (bad->next())
                ++rows;
        });
        // The file reads 'x' as text; the server refuses it after the rows before it.
        QCOMPARE(failure.has_value(), m_conn->protocol == TDbProtocol::Server);
        // Rows 1 to 2999 cast cleanly, so at least that many arrive before the server's error; on
        // the file no failure stops the loop.
        QVERIFY(rows >= 2999);
        // The failed stream is released first, and the SELECT 7 after it checks that the
        // connection still answers.
        bad.reset();
        QCOMPARE(scalar(QStringLiteral("SELECT 7")), QVariant(qlonglong(7)));
    }

    void transactionsEndEitherWay()
    {
        {
            TTransaction t(*m_conn);
            // The connection reports a transaction for as long as a TTransaction lives.
            QVERIFY(m_conn->inTransaction());
            exec("INSERT INTO t (id) VALUES (1)");
            t.commit();
        }
        QVERIFY(!m_conn->inTransaction());
        {
            // Destroyed without a commit, so the insert of id 2 must not remain.
            TTransaction t(*m_conn);
            exec("INSERT INTO t (id) VALUES (2)");
        } // never committed
        QVERIFY(!m_conn->inTransaction());
        {
            TTransaction t(*m_conn);
            exec("INSERT INTO t (id) VALUES (3)");
            // id 1 was committed in the first block, so this insert breaks the primary key. The
            // block then ends without a commit, which takes id 3 away too.
            const auto taken = Failure([&] { exec("INSERT INTO t (id) VALUES (1)"); });
            QVERIFY(taken && taken->isConstraint());
        }
        // Only id 1 is left: ids 2 and 3 belonged to transactions that never committed.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")), QVariant(qlonglong(1)));
    }

    void lockHeldElsewhereIsBusy()
    {
        exec("INSERT INTO t (id, n) VALUES (1, 0)");
        // holder keeps the row lock on id 1 until its commit at the end of the test.
        TTransaction holder(*m_conn);
        exec("UPDATE t SET n = 1 WHERE id = 1");
        // With a 200 ms busy timeout the blocked update fails quickly instead of waiting for
        // holder.
        auto other = connectAgain(200);
        const auto busy = Failure([&] {
            TTransaction t(*other);
            TStatement(*other, QStringLiteral("UPDATE t SET n = 2 WHERE id = 1")).exec();
            t.commit();
        });
        QVERIFY(busy.has_value());
        QVERIFY2(busy->isBusy(), qPrintable(busy->message()));
        QVERIFY(busy->summary().startsWith(QStringLiteral("База данных занята")));
        // The server's own text is shown as its message.
        QCOMPARE(busy->message().contains(QStringLiteral("Сообщение сервера: ")),
                 m_conn->protocol == TDbProtocol::Server);
        // The failed TTransaction on other must leave that connection outside any transaction.
        QVERIFY(!other->inTransaction());
        holder.commit();
        // holder's update remains, and other's update was never applied.
        QCOMPARE(scalar(QStringLiteral("SELECT n FROM t")), QVariant(qlonglong(1)));
    }

    // Two stamps are equal while no write became visible between them, and differ after
    // another connection's commit and after a write of this one; a write not yet committed
    // elsewhere is not seen, and neither is a read. (On a server any database's commit
    // counts: ctest runs this test alone.)
    void changeStampFollowsWrites()
    {
        exec("INSERT INTO t (id, n) VALUES (1, 0)");
        auto other = connectAgain(200);
        // Must test true here, because nothing on this connection has written yet.
        const auto before = m_conn->changeStamp();
        QVERIFY(before);
        // Reading through another connection must not move the stamp.
        QVERIFY(TStatement(*other, QStringLiteral("SELECT count(*) FROM t")).next());
        QVERIFY(m_conn->changeStamp() == before);
        // other begins a write but does not commit it, so the stamp must stay the same.
        QVERIFY(other->execDirect(other->engine()->beginWriteSql()));
        QVERIFY(other->execDirect(QStringLiteral("UPDATE t SET n = 1")));
        QVERIFY(m_conn->changeStamp() == before);
        QVERIFY(other->execDirect(QStringLiteral("COMMIT")));
        const auto committed = m_conn->changeStamp();
        // Once other commits, the stamp differs, and two calls in a row with nothing between them
        // agree.
        QVERIFY(committed && committed != before);
        QVERIFY(m_conn->changeStamp() == committed);

        // An autocommitted write by this connection itself must move the stamp as well.
        exec("UPDATE t SET n = 2");
        const auto own = m_conn->changeStamp();
        QVERIFY(own != committed);
        {
            TTransaction t(*m_conn);
            exec("UPDATE t SET n = 3");
            QVERIFY(m_conn->changeStamp() != own); // inside this connection's transaction too
        }
    }

    // On a server several transactions write at once and end in any order: an end is seen
    // whether the transaction took its id before or after the first stamp, including one
    // that leaves the snapshot's bounds as they were (an older transaction still open, a
    // younger one already ended); a rollback counts as an end too.
    void serverStampSeesEveryEndedTransaction()
    {
        if (m_conn->protocol != TDbProtocol::Server)
            QSKIP("one writer at a time on a file");
        // oldest and middle keep transactions open, while quick autocommits its insert before the
        // first stamp is taken.
        auto oldest = connectAgain(200);
        auto middle = connectAgain(200);
        auto quick = connectAgain(200);
        QVERIFY(oldest->execDirect(QStringLiteral("BEGIN")));
        QVERIFY(oldest->execDirect(QStringLiteral("INSERT INTO t (id) VALUES (10)")));
        QVERIFY(middle->execDirect(QStringLiteral("BEGIN")));
        QVERIFY(middle->execDirect(QStringLiteral("INSERT INTO t (id) VALUES (11)")));
        QVERIFY(quick->execDirect(QStringLiteral("INSERT INTO t (id) VALUES (12)")));
        const auto first = m_conn->changeStamp();
        QVERIFY(first);
        QVERIFY(middle->execDirect(QStringLiteral("COMMIT")));
        const auto second = m_conn->changeStamp();
        // With nothing else ending on the server meanwhile the snapshot's bounds are the same
        // and only the ids still in progress tell the commit.
        QVERIFY(second && second != first);
        // Rows 11 and 12 are visible; 10 is still uncommitted on oldest, so the count is 2.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t")), QVariant(qlonglong(2)));
        // A rollback of a transaction that began before the first stamp must also change the
        // stamp.
        QVERIFY(oldest->execDirect(QStringLiteral("ROLLBACK")));
        QVERIFY(m_conn->changeStamp() != second);

        // While this connection's own transaction has written, the server cannot tell.
        TTransaction t(*m_conn);
        // Before the transaction writes, a stamp can still be had.
        QVERIFY(m_conn->changeStamp());
        exec("INSERT INTO t (id) VALUES (13)");
        QVERIFY(!m_conn->changeStamp());
    }

    void scriptStopsAtFirstFailure()
    {
        // Three statements after a comment line; the ';' inside 'a;b' must not split the first
        // one, and the second repeats id 1.
        const TScriptResult r = RunSqlScript(*m_conn, QStringLiteral(
            "-- two rows\nINSERT INTO t (id, s) VALUES (1, 'a;b');\n"
            "INSERT INTO t (id) VALUES (1);\nINSERT INTO t (id) VALUES (3);"));
        QVERIFY(!r.ok);
        // Counting from zero, the statement at index 1 failed after one statement ran, and the
        // third never ran.
        QCOMPARE(r.executed, 1);
        QCOMPARE(r.failedIndex, 1);
        QVERIFY(!r.error.isEmpty());
        // The first statement's row is still there after the failure.
        QCOMPARE(scalar(QStringLiteral("SELECT s FROM t")), QVariant(QStringLiteral("a;b")));
        QVERIFY(!m_conn->inTransaction());
    }

    // A session the server ended: the store fails with the row kept and nothing stored; the
    // next store opens a new session once and stores. A COMMIT whose session ends before
    // it answers: the row is looked for on a new session and the user told it is not there.
    void lostSessionIsOpenedAgain()
    {
        if (m_conn->protocol != TDbProtocol::Server)
            QSKIP("the server's sessions");
        exec("CREATE TABLE w(id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, s text)");
        // Ends its own session when a row "cut" is committed, before the commit is done.
        exec("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS "
             "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$");
        // A deferred constraint trigger runs at COMMIT and only for rows whose s is 'cut', so the
        // session ends while that COMMIT is in progress.
        exec("CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON w DEFERRABLE INITIALLY DEFERRED "
             "FOR EACH ROW WHEN (NEW.s = 'cut') EXECUTE FUNCTION cut()");
        // other sees only committed rows and is used to count what was really stored.
        auto other = connectAgain(1000);
        const auto count = [&] {
            TStatement q(*other, QStringLiteral("SELECT count(*) FROM w"));
            return q.next() ? q.value(0).toLongLong() : -1;
        };
        TQuery q(*m_conn);
        q.setSql(QStringLiteral("SELECT * FROM w ORDER BY id"));
        // Each post is wrapped in a transaction, so the deferred trigger runs at that post's
        // commit.
        q.setPostInTransaction(true);
        q.open();

        // This connection's own server session is ended from the other connection before the next
        // post.
        const qint64 pid = scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        TStatement(*other, QStringLiteral("SELECT pg_terminate_backend(?)")).bind(pid).exec();
        q.append();
        q.setValue(QStringLiteral("s"), QStringLiteral("первая"));
        const auto lost = Failure([&] { q.post(); });
        QVERIFY(lost.has_value());
        QVERIFY2(lost->summary().startsWith(PgErrorSummary(TPgErrorKind::Lost)), qPrintable(lost->message()));
        QCOMPARE(q.state(), TQuery::State::Insert);
        QCOMPARE(q.value(QStringLiteral("s")).toString(), QStringLiteral("первая"));
        QCOMPARE(count(), 0);
        // The same buffered row is posted again without setting its values a second time.
        q.post();
        QCOMPARE(count(), 1);

        q.append();
        q.setValue(QStringLiteral("s"), QStringLiteral("cut"));
        const auto unanswered = Failure([&] { q.post(); });
        QVERIFY(unanswered.has_value());
        QVERIFY2(unanswered->message().contains(QStringLiteral("Запись не сохранена")), qPrintable(unanswered->message()));
        QCOMPARE(q.state(), TQuery::State::Insert);
        QCOMPARE(count(), 1);
        // s is changed away from 'cut' so that the retry does not fire the trigger again.
        q.setValue(QStringLiteral("s"), QStringLiteral("вторая"));
        q.post();
        QCOMPARE(count(), 2);
        QVERIFY(!m_conn->inTransaction());
    }

    void tableList()
    {
        exec("CREATE VIEW v_t AS SELECT id FROM t");
        exec("CREATE TABLE tail(id bigint)");
        // The pattern "t%" matches t and tail but not v_t; without a pattern, views are listed
        // too, in name order.
        QCOMPARE(m_conn->tableNames(QStringLiteral("t%")), QStringList({"t", "tail"}));
        QCOMPARE(m_conn->tableNames(), QStringList({"t", "tail", "v_t"}));
        // hasTable finds the view whatever the name's case.
        QVERIFY(m_conn->hasTable(QStringLiteral("V_T")));
        QVERIFY(!m_conn->hasTable(QStringLiteral("t_")));
    }
};

// Without a server: the server's script splitter and a connection that cannot be made.
class TstServerScript : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a script with the statements it must yield, trimmed and without their closing
    // semicolons. A comment is kept with the statement that follows it, and a trailing comment or
    // a script of only comments yields no statement.
    void splitsOutsideQuotesAndBodies_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << "SELECT 1; SELECT 2;" << QStringList{"SELECT 1", "SELECT 2"};
        QTest::newRow("no last semicolon") << "SELECT 1;\nSELECT 2" << QStringList{"SELECT 1", "SELECT 2"};
        QTest::newRow("literal") << "SELECT 'a;''b'; SELECT 2" << QStringList{"SELECT 'a;''b'", "SELECT 2"};
        // In an E'' string the backslash escapes the quote, so the ';' after it stays inside the
        // literal.
        QTest::newRow("escape string") << "SELECT E'\\';'; SELECT 2" << QStringList{"SELECT E'\\';'", "SELECT 2"};
        QTest::newRow("quoted name") << "SELECT 1 AS \"a;b\"; SELECT 2"
                                     << QStringList{"SELECT 1 AS \"a;b\"", "SELECT 2"};
        QTest::newRow("comments") << "-- a; b\nSELECT 1; /* c; /* d; */ e; */ SELECT 2; -- end;"
                                  << QStringList{"-- a; b\nSELECT 1", "/* c; /* d; */ e; */ SELECT 2"};
        QTest::newRow("dollar body")
            << "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql; SELECT f()"
            << QStringList{"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql",
                           "SELECT f()"};
        // The $x$ body ends only at a matching $x$, so $y$ inside it is plain text; the $1 after
        // the body is a parameter, not a tag.
        QTest::newRow("tagged body") << "DO $x$ SELECT ';'; $y$ $x$; SELECT $1"
                                     << QStringList{"DO $x$ SELECT ';'; $y$ $x$", "SELECT $1"};
        QTest::newRow("only comments") << "  -- nothing;\n /* ; */ ;" << QStringList{};
    }
    void splitsOutsideQuotesAndBodies()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        // The splitter is called directly, so this test needs no connection.
        QCOMPARE(SplitServerScript(script), statements);
    }

    void unreachableServerIsSaidInRussian()
    {
        // On port 1 nothing listens. open() reports failure through its return value, a statement
        // on the closed connection throws, and hasTable gives false.
        TConnection c;
        c.protocol = TDbProtocol::Server;
        c.hostName = QStringLiteral("127.0.0.1");
        c.port = 1; // nothing listens there
        c.userName = QStringLiteral("veltika");
        c.database = QStringLiteral("inquiry");
        QVERIFY(!c.open());
        QVERIFY(!c.isOpen());
        QVERIFY2(c.lastErrorText().startsWith(QStringLiteral("Нет связи с сервером")), qPrintable(c.lastErrorText()));
        QVERIFY(Failure([&] { TStatement(c, QStringLiteral("SELECT 1")); }).has_value());
        QVERIFY(!c.hasTable(QStringLiteral("t")));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstEngines engines;
    TstServerScript script;
    // Both classes run in one process; the exit codes are ORed, so the result is nonzero if either
    // class had a failure.
    return QTest::qExec(&engines, argc, argv) | QTest::qExec(&script, argc, argv);
}

#include "tst_engines.moc"
