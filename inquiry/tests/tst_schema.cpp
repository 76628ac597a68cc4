// A new database made by schema/sqlite.sql: its tables and views with the column
// positions the program reads by, and the rows the program relies on.

#include "fixture.h"
#include "tdb.h"
#include "yeartables.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Checks a database opened through a TAppFolder against what the program reads from it. One
// connection, opened in initTestCase and closed in cleanupTestCase, is shared by every slot.
// columns() and rows() turn query results into string lists so that each check is a single
// comparison. Qt Test runs the slots in the order they are declared. That order lets seedRows see
// the seed rows before referenceNamesAcceptSingleRowEdits inserts and deletes rows through the
// views.
class TestSchema : public QObject {
    Q_OBJECT
    TAppFolder *m_app = nullptr;
    TConnection m_c;

    QStringList columns(const QString &table)
    {
        QStringList names;
        QSqlQuery q(m_c.db());
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (q.next())
            names << q.value(1).toString();
        return names;
    }
    // Each row becomes its cells joined by '|', so a row with name auto_login and value 0 reads
    // "auto_login|0". A failed statement returns the single entry "<error>", which no expected
    // list contains.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(m_c.db());
        if (!q.exec(sql))
            return {QStringLiteral("<error>")};
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    // Opened once and used by every slot, so a failure to open stops the whole test case.
    void initTestCase()
    {
        m_app = new TAppFolder;
        m_c.database = m_app->file("inquiry.sdb");
        QVERIFY(m_c.open());
    }
    void cleanupTestCase()
    {
        // The connection is closed before the folder object it was opened from is deleted.
        m_c.close();
        delete m_app;
    }

    void columnPositions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("expected"); // "" where the position is free
        QTest::newRow("settings") << "settings" << QStringList{"id", "name", "value"};
        QTest::newRow("v_user") << "v_user"
                                << QStringList{"id", "user_name", "password", "access", "department", "position",
                                               "phone", "hidden"};
        QTest::newRow("v_inqtype") << "v_inqtype"
                                   << QStringList{"id", "name", "due_default", "", "based_on", "topic_default",
                                                  "prefix", "", "own_numeration", "due_warn", "num_editable"};
        QTest::newRow("v_topic") << "v_topic" << QStringList{"id", "topic_name", "default_content"};
        QTest::newRow("v_status") << "v_status" << QStringList{"id", "status_name", "legal"};
        QTest::newRow("v_source") << "v_source" << QStringList{"id", "source_name"};
        QTest::newRow("v_result") << "v_result" << QStringList{"id", "result_name", "ord"};
        QTest::newRow("v_sentby") << "v_sentby" << QStringList{"id", "sentby_name"};
        QTest::newRow("organisations") << "organisations"
                                       << QStringList{"id", "name", "address", "status", "count", "contact",
                                                      "division_code"};
        QTest::newRow("templates") << "templates" << QStringList{"id", "template_name", "", "", "rtf_data"};
        QTest::newRow("a_templates") << "a_templates" << QStringList{"id", "name", "topic_id", "rtf_data"};
        // The list comes from InquiryColumns(), so the table and the program's own list must agree
        // in length and order.
        QTest::newRow("inquiries_all") << "inquiries_all" << InquiryColumns();
    }
    void columnPositions()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, expected);
        const QStringList actual = columns(table);
        // The lengths are compared first, so at(i) below stays in range; an unknown table fails
        // here with 0 columns.
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            if (!expected.at(i).isEmpty())
                QCOMPARE(actual.at(i), expected.at(i));
        // The suffix column may sit in either of the two free positions, 3 or 7.
        if (table == "v_inqtype")
            QVERIFY(actual.at(3) == "suffix" || actual.at(7) == "suffix");
    }

    void seedRows()
    {
        QCOMPARE(rows("SELECT name, value FROM settings WHERE name IN ('auto_login') "),
                 QStringList{"auto_login|0"});
        QCOMPARE(rows("SELECT count(*) FROM settings WHERE name IN "
                      "('establishment', 'director_name', 'director_pos', 'auto_login')"),
                 QStringList{"4"});
        QCOMPARE(rows("SELECT id, user_name, password, access, hidden FROM v_user"),
                 QStringList{"1|Администратор||4|0"});
        // The ids, taken in ord order, must read 1 to 8, so ord has to sort the eight results in
        // the same order as their ids.
        QCOMPARE(rows("SELECT group_concat(id) FROM (SELECT id FROM v_result ORDER BY ord)"),
                 QStringList{"1,2,3,4,5,6,7,8"});
        QStringList sentBy;
        // The expected rows pair ids 1 to 8 with the first eight names of TDB::SentByNames(), in
        // that order.
        for (int i = 0; i < 8; ++i)
            sentBy << QString("%1|%2").arg(i + 1).arg(TDB::SentByNames().at(i));
        QCOMPARE(rows("SELECT id, sentby_name FROM v_sentby ORDER BY id"), sentBy);
        // Both based_on values 1 and 2 must occur in v_inqtype.
        QCOMPARE(rows("SELECT count(DISTINCT based_on) FROM v_inqtype WHERE based_on IN (1, 2)"), QStringList{"2"});
        QCOMPARE(rows("SELECT count(DISTINCT own_numeration) FROM v_inqtype"), QStringList{"2"});
        QCOMPARE(rows("SELECT count(*) FROM v_topic WHERE default_content <> ''").size(), 1);
        // If the query fails, "<error>".toInt() gives 0, so the check fails as well.
        QVERIFY(rows("SELECT count(*) FROM v_status WHERE legal = 0").first().toInt() >= 1);
        QVERIFY(rows("SELECT count(*) FROM v_status WHERE legal = 1").first().toInt() >= 1);
        QVERIFY(rows("SELECT count(*) FROM v_source").first().toInt() >= 1);
        QVERIFY(rows("SELECT count(*) FROM organisations").first().toInt() >= 1);
        // The database holds no inquiries yet.
        QCOMPARE(rows("SELECT count(*) FROM inquiries_all"), QStringList{"0"});
    }

    // The statements run in order: the update and the delete target max(id), which is the topic
    // just inserted. The new type is deleted by its name. QVERIFY2 reports the SQL that failed.
    void referenceNamesAcceptSingleRowEdits()
    {
        for (const QString &sql :
             {QString("INSERT INTO v_topic (topic_name) VALUES ('Новая тема')"),
              QString("UPDATE v_topic SET topic_name = 'Тема' WHERE id = (SELECT max(id) FROM v_topic)"),
              QString("DELETE FROM v_topic WHERE id = (SELECT max(id) FROM v_topic)"),
              QString("INSERT INTO v_inqtype (name) VALUES ('Новый вид')"),
              QString("DELETE FROM v_inqtype WHERE name = 'Новый вид'")}) {
            QSqlQuery q(m_c.db());
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
