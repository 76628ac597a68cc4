// Scripts split into statements and run on a database of the engine under test
// (queryfixture.h).

#include "connection.h"
#include "queryfixture.h"
#include "script.h"

#include <QTemporaryDir>
#include <QTest>

class TestScript : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each test takes a connection from make(), keeps the returned holder in a local and works
    // through a reference to it for the rest of the test.
    TFreshTestDatabase m_database;

private slots:
    // Each row pairs a script with the exact statements expected from it. The rows cover
    // semicolons inside quotes, comments, trigger bodies whose inner semicolons do not end the
    // statement, a missing final semicolon, and non-ASCII text with colons.
    void split_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << "CREATE TABLE a(x);\nINSERT INTO a VALUES(1);"
                               << QStringList{"CREATE TABLE a(x);", "INSERT INTO a VALUES(1);"};
        QTest::newRow("semicolon in string") << "INSERT INTO a VALUES('x;y'); SELECT 1;"
                                             << QStringList{"INSERT INTO a VALUES('x;y');", "SELECT 1;"};
        // A leading line comment stays with the statement that follows it and so does a block
        // comment. A trailing comment with no statement after it is dropped.
        QTest::newRow("comments") << "-- one; two\nSELECT 1; /* a; b */ SELECT 2; -- tail;"
                                  << QStringList{"-- one; two\nSELECT 1;", "/* a; b */ SELECT 2;"};
        QTest::newRow("trigger body")
            << "CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE a SET x = 1; DELETE FROM a; END;\nSELECT 1;"
            << QStringList{"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE a SET x = 1; DELETE FROM a; END;",
                           "SELECT 1;"};
        QTest::newRow("no final semicolon") << "SELECT 1;\nSELECT 2" << QStringList{"SELECT 1;", "SELECT 2"};
        // Whitespace and comments alone give an empty list, not one blank statement.
        QTest::newRow("empty") << "  \n-- nothing\n" << QStringList{};
        QTest::newRow("cyrillic and colon") << "INSERT INTO a VALUES('Время: 10:00; ок');"
                                            << QStringList{"INSERT INTO a VALUES('Время: 10:00; ок');"};
    }
    void split()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        // The lists are compared exactly. Whitespace between statements must be trimmed (the "\n"
        // after the first statement in "plain"), but a newline inside a statement is kept, as in
        // the "comments" row.
        QCOMPARE(SplitSqlScript(script), statements);
    }

    void runStopsAtFirstFailure()
    {
        const auto made = m_database.make();
        TConnection &c = *made;
        // The second statement holds a colon and a semicolon inside quotes and must run as one
        // statement. The third names a missing table, so two statements run and the zero-based
        // index 2 fails.
        const TScriptResult r = RunSqlScript(
            c, "CREATE TABLE a(x text);\nINSERT INTO a VALUES('1: one;');\nINSERT INTO nosuch VALUES(2);\n"
               "INSERT INTO a VALUES('3');");
        QVERIFY(!r.ok);
        QCOMPARE(r.executed, 2);
        QCOMPARE(r.failedIndex, 2);
        // The error text carries the database's message, which names the missing table.
        QVERIFY(r.error.contains("nosuch"));
        TStatement q(c, "SELECT x FROM a");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("1: one;"));
        QVERIFY(!q.next()); // nothing after the failing statement ran
    }

    void failedScriptLeavesNoTransactionOpen()
    {
        const auto made = m_database.make();
        TConnection &c = *made;
        // The script opens its own transaction with BEGIN and fails before reaching COMMIT.
        const TScriptResult r = RunSqlScript(c, "CREATE TABLE before_tx (x text);\nBEGIN;\nCREATE TABLE inside (x text);\n"
                                                "INSERT INTO missing VALUES (1);\nCOMMIT;");
        QVERIFY(!r.ok);
        // After the failure the runner must not leave the connection inside the script's
        // transaction.
        QVERIFY(!c.inTransaction());
        QVERIFY(c.hasTable("before_tx")); // outside the script's transaction: stays
        QVERIFY(!c.hasTable("inside"));   // inside it: undone
    }

    void missingFileIsNotCreated()
    {
        // This case applies only to the file engine; the test is left early on the others.
        FILE_ENGINE_ONLY(); // a file's own opening
        TConnection c;
        c.database = m_dir.filePath("absent.sdb");
        // Opening a path that does not exist must fail without creating the file. A connection
        // that failed to open then refuses statements.
        QVERIFY(!c.open());
        QVERIFY(!QFile::exists(c.database));
        QVERIFY(!c.execDirect("SELECT 1"));
    }

    void tableNamesMatchWithoutCase()
    {
        const auto made = m_database.make();
        TConnection &c = *made;
        QVERIFY(c.execDirect("CREATE TABLE INQUIRIES2024 (id integer)"));
        QVERIFY(c.execDirect("CREATE VIEW inquiries_all AS SELECT * FROM INQUIRIES2024"));
        QVERIFY(c.execDirect("CREATE TABLE documents2024 (id integer)"));
        // A name is kept as written in a file; the server keeps an unquoted name in lower case.
        const QString made2024 = TestEngine::server() ? "inquiries2024" : "INQUIRIES2024";
        // The pattern "inquiries%" matches the upper-case table without regard to case and leaves
        // out documents2024. The result must be the table first, then the view.
        QCOMPARE(c.tableNames("inquiries%"), QStringList({made2024, "inquiries_all"}));
        // hasTable compares without case too, so the lower-case spelling finds INQUIRIES2024.
        QVERIFY(c.hasTable("inquiries2024"));
        QVERIFY(!c.hasTable("inquiries2025"));
    }
};

QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
