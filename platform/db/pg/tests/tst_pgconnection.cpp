// A session with the test database server: its settings, values there and back, and the
// server's errors sorted into kinds, each provoked for real.

#include "pgconnection.h"
#include "pgtestserver.h"

#include <QDate>
#include <QTest>
#include <memory>

using namespace PgTestServer;

// Every slot needs the test server. The template is built once per run, and init makes a fresh
// database from it for each test.
class TestPgConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<TTemplateDatabase> m_template;
    std::unique_ptr<TFreshDatabase> m_db;

    // The result of open() is not checked here, because a failing open throws TPgError, as
    // refusedConnections relies on.
    std::unique_ptr<TPgConnection> connect(int busyTimeoutMs = 5000)
    {
        TPgParams p = m_db->params();
        p.busyTimeoutMs = busyTimeoutMs;
        auto c = std::make_unique<TPgConnection>(p);
        c->open();
        return c;
    }

private slots:
    void initTestCase()
    {
        if (available())
            m_template = std::make_unique<TTemplateDatabase>();
    }
    void cleanupTestCase() { m_template.reset(); }
    void init()
    {
        REQUIRE_PG_SERVER();
        m_db = std::make_unique<TFreshDatabase>(m_template->name());
    }
    void cleanup() { m_db.reset(); }

    void sessionSettings()
    {
        auto c = connect(1234);
        // SHOW returns one row with one column, so rows[0][0] is the setting's text.
        const auto show = [&](const char *name) { return c->exec(QStringLiteral("SHOW %1").arg(name)).rows[0][0]; };
        QCOMPARE(show("client_encoding"), QVariant("UTF8"));
        QVERIFY(show("DateStyle").toString().startsWith("ISO"));
        // The busyTimeoutMs of 1234 passed to connect becomes the session's lock_timeout, which
        // the server shows as "1234ms".
        QCOMPARE(show("lock_timeout"), QVariant("1234ms"));
        QCOMPARE(show("idle_in_transaction_session_timeout"), QVariant("1min"));
        QCOMPARE(c->exec("SELECT current_setting('application_name')").rows[0][0], QVariant("Veltika"));
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("sent");
        QTest::addColumn<QVariant>("expected");
        const qlonglong big = 9007199254740993LL; // not a double
        QTest::newRow("bigint") << "bigint" << QVariant(big) << QVariant(big);
        // Integer columns come back as qlonglong whatever their width, and so does boolean, as 1
        // or 0.
        QTest::newRow("integer from int") << "integer" << QVariant(-7) << QVariant(qlonglong(-7));
        QTest::newRow("smallint") << "smallint" << QVariant(12) << QVariant(qlonglong(12));
        QTest::newRow("boolean as integer") << "boolean" << QVariant(true) << QVariant(qlonglong(1));
        QTest::newRow("double") << "double precision" << QVariant(0.1) << QVariant(0.1);
        // A numeric with no fraction comes back as an integer (1500, or 3 from "3.000"); one with
        // a fraction comes back as a double.
        QTest::newRow("numeric whole") << "numeric(12,2)" << QVariant(1500) << QVariant(qlonglong(1500));
        QTest::newRow("numeric fraction") << "numeric(12,2)" << QVariant(12.5) << QVariant(12.5);
        QTest::newRow("numeric text") << "numeric" << QVariant("3.000") << QVariant(qlonglong(3));
        // Dates come back as ISO text whether they were sent as a QDate or as text.
        QTest::newRow("date from QDate") << "date" << QVariant(QDate(2016, 12, 9)) << QVariant("2016-12-09");
        QTest::newRow("date from text") << "date" << QVariant("2017-01-31") << QVariant("2017-01-31");
        QTest::newRow("text cyrillic") << "text" << QVariant("Ёлкин «Архив» — №5") << QVariant("Ёлкин «Архив» — №5");
        // A value containing a quote and a semicolon goes in as a bound value and is stored
        // unchanged, so table v is still there afterwards.
        QTest::newRow("text with quotes") << "text" << QVariant("'; DROP TABLE v; --")
                                          << QVariant("'; DROP TABLE v; --");
        QTest::newRow("text astral") << "text" << QVariant(QString::fromUtf8("\xF0\x9F\x93\x9C"))
                                     << QVariant(QString::fromUtf8("\xF0\x9F\x93\x9C"));
        const QByteArray bytes("\x00\x01\xFF\\x'\x80", 7);
        QTest::newRow("bytea binary") << "bytea" << QVariant(bytes) << QVariant(bytes);
        // An empty byte array is expected back as a default-constructed QByteArray.
        QTest::newRow("bytea empty") << "bytea" << QVariant(QByteArray("")) << QVariant(QByteArray());
        QTest::newRow("null text") << "text" << QVariant() << QVariant();
        // A typed but null QDate variant is stored as NULL and read back as an invalid QVariant.
        QTest::newRow("null date") << "date" << QVariant(QMetaType::fromType<QDate>()) << QVariant();
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, sent);
        QFETCH(QVariant, expected);
        auto c = connect();
        c->exec(QStringLiteral("CREATE TABLE v (x %1)").arg(type));
        QCOMPARE(c->exec("INSERT INTO v (x) VALUES (?)", {sent}).affected, 1);
        const QVariant back = c->exec("SELECT x FROM v").rows.at(0).at(0);
        QCOMPARE(back.typeId(), expected.typeId());
        QCOMPARE(back, expected);
        // The same value found again by a parameter compares equal on the server.
        if (!sent.isNull())
            QCOMPARE(c->exec("SELECT count(*) FROM v WHERE x = :x", QVariantMap{{"x", sent}}).rows[0][0],
                     QVariant(qlonglong(1)));
    }

    void textServerCannotHoldIsRefusedByName()
    {
        auto c = connect();
        c->exec("CREATE TABLE v (x text)");
        // A NUL character and a lone surrogate (0xD800) cannot be stored in server text. Each must
        // be refused as BadValue, with the parameter name "surname" in the detail, and the count
        // afterwards shows nothing was stored.
        for (const QString &bad : {QString(QChar(0)) + "a", QString(QChar(0xD800)) + "b"}) {
            try {
                c->exec("INSERT INTO v (x) VALUES (:surname)", QVariantMap{{"surname", bad}});
                QFAIL("a text the server cannot hold went through");
            } catch (const TPgError &e) {
                QCOMPARE(e.kind(), TPgErrorKind::BadValue);
                QVERIFY2(e.detail().contains("surname"), qPrintable(e.detail()));
            }
        }
        QCOMPARE(c->exec("SELECT count(*) FROM v").rows[0][0], QVariant(qlonglong(0)));
    }

    void serverErrors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<int>("kind");
        // t already holds n = 1, so inserting 1 again breaks UNIQUE (23505), which counts as
        // Taken.
        QTest::newRow("unique violation") << "INSERT INTO t (n) VALUES (1)" << QByteArray("23505")
                                          << int(TPgErrorKind::Taken);
        // February 30 is not a date, and 'семь' is not a number; both count as BadValue.
        QTest::newRow("date that is no date") << "INSERT INTO t (n, d) VALUES (2, '2016-02-30')"
                                              << QByteArray("22008") << int(TPgErrorKind::BadValue);
        QTest::newRow("text in a number") << "INSERT INTO t (n) VALUES ('семь')" << QByteArray("22P02")
                                          << int(TPgErrorKind::BadValue);
        QTest::newRow("missing table") << "SELECT * FROM inquiries_2016" << QByteArray("42P01")
                                       << int(TPgErrorKind::NotOurs);
        // The test's role may not alter a system catalog (42501); a plain syntax error falls
        // through to Other.
        QTest::newRow("no right") << "ALTER TABLE pg_class ADD COLUMN x int" << QByteArray("42501")
                                  << int(TPgErrorKind::NoRight);
        QTest::newRow("other") << "SELEKT 1" << QByteArray("42601") << int(TPgErrorKind::Other);
    }
    void serverErrors()
    {
        QFETCH(QString, statement);
        QFETCH(QByteArray, state);
        QFETCH(int, kind);
        auto c = connect();
        c->exec("CREATE TABLE t (n bigint UNIQUE, d date)");
        c->exec("INSERT INTO t (n) VALUES (1)");
        try {
            c->exec(statement);
            QFAIL("the statement went through");
        } catch (const TPgError &e) {
            QCOMPARE(e.sqlState(), state);
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(e.statement(), statement);
            QVERIFY(!e.detail().isEmpty());
            // Of these kinds, only Taken is a constraint error.
            QCOMPARE(e.isConstraint(), kind == int(TPgErrorKind::Taken));
        }
        // The session stays usable after the error.
        QCOMPARE(c->exec("SELECT count(*) FROM t").rows[0][0], QVariant(qlonglong(1)));
    }

    void lockWaitPastTimeoutIsBusy()
    {
        // holder keeps the row locked in an open transaction, while waiter's 200 ms lock timeout
        // runs out first and fails with 55P03.
        auto holder = connect();
        holder->exec("CREATE TABLE t (n bigint)");
        holder->exec("INSERT INTO t (n) VALUES (1)");
        holder->exec("BEGIN");
        holder->exec("UPDATE t SET n = 2");
        auto waiter = connect(200);
        waiter->exec("BEGIN");
        try {
            waiter->exec("UPDATE t SET n = 3");
            QFAIL("the row lock was not waited for");
        } catch (const TPgError &e) {
            QCOMPARE(e.sqlState(), QByteArray("55P03"));
            QCOMPARE(e.kind(), TPgErrorKind::Busy);
            QVERIFY(e.isBusy());
        }
        // The failed statement aborted the waiter's transaction, not its session.
        QVERIFY(waiter->transactionFailed());
        waiter->exec("ROLLBACK");
        QVERIFY(!waiter->inTransaction());
        holder->exec("COMMIT");
        // After holder commits, waiter reads holder's value, 2.
        QCOMPARE(waiter->exec("SELECT n FROM t").rows[0][0], QVariant(qlonglong(2)));
    }

    void refusedConnections_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("kind");
        QTest::newRow("wrong password") << "password" << int(TPgErrorKind::RefusedLogin);
        QTest::newRow("unknown user") << "user" << int(TPgErrorKind::RefusedLogin);
        QTest::newRow("no such database") << "database" << int(TPgErrorKind::NoDatabase);
        QTest::newRow("nothing listens") << "port" << int(TPgErrorKind::Lost);
        // A database name shaped like a connection string must be taken as a plain name, so the
        // result is NoDatabase rather than a connection to postgres.
        QTest::newRow("database name is no connection string")
            << "connstring" << int(TPgErrorKind::NoDatabase);
    }
    void refusedConnections()
    {
        QFETCH(QString, what);
        QFETCH(int, kind);
        TPgParams p = m_db->params();
        if (what == "password")
            p.password += "x";
        else if (what == "user")
            p.user = "nobody_" + uniqueName("u");
        else if (what == "database")
            p.database = uniqueName("absent");
        else if (what == "connstring")
            p.database = "dbname=postgres host=127.0.0.1";
        else
            p.port = 1; // privileged and unused: refused at once
        TPgConnection c(p);
        try {
            c.open();
            QFAIL("the connection was made");
        } catch (const TPgError &e) {
            // If the kinds differ, the message shows the SQLSTATE and the detail.
            QVERIFY2(int(e.kind()) == kind, qPrintable(e.sqlState() + " " + e.detail()));
            QVERIFY(!e.userMessage().isEmpty());
            // The detail must not contain the password. An empty password is exempt because every
            // string contains it.
            QVERIFY(!e.detail().contains(p.password) || p.password.isEmpty());
        }
        QVERIFY(!c.isOpen());
    }

    void nonUtf8DatabaseRefused()
    {
        const QString name = uniqueName(QStringLiteral("latin"));
        // template0 is used because a database with an encoding different from the template's can
        // only be created from it; the connection must refuse LATIN1 and name it.
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C'")
                  .arg(name));
        TPgConnection c(params(name));
        try {
            c.open();
            QFAIL("a LATIN1 database was accepted");
        } catch (const TPgError &e) {
            QCOMPARE(e.kind(), TPgErrorKind::WrongEncoding);
            QVERIFY(e.detail().contains("LATIN1"));
        }
        QVERIFY(!c.isOpen());
        admin(QStringLiteral("DROP DATABASE %1").arg(name));
    }
};

// Runs the tests with a QCoreApplication, since no GUI is needed.
QTEST_GUILESS_MAIN(TestPgConnection)
#include "tst_pgconnection.moc"
