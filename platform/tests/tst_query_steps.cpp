// Tests of TQuery reading the rest of its rows in steps after its first rows.

#include <QSignalSpy>

#include "engineprogress.h"
#include "queryfixture.h"
#include "transaction.h"

using namespace QueryFixture;

namespace {
// The text spreads its clauses over several lines with a blank line between them, and the "plain"
// row of readWholeWhenStepsCannotCount still expects it to be read in steps.
const QString kText = QStringLiteral("SELECT * FROM journal\n \nORDER BY id");
// The five rows come from makeDatabase and init adds ids 6 through 2005, so a whole read gives
// 2005 rows.
constexpr int kRows = 2005;    // the fixture's five and 2 000 more
// The count of rows handed to readInSteps, which the dataset reads at once when it opens.
constexpr int kFirstRows = 100;

// Collects every row from index 0 up to recordCount through rowAt, so comparing two results
// compares the whole contents of two datasets in their shown order.
QList<TQuery::Row> RowsOf(const TQuery &q)
{
    QList<TQuery::Row> rows;
    for (int r = 0; r < q.recordCount(); ++r)
        rows << q.rowAt(r);
    return rows;
}
} // namespace

class TstQuerySteps : public QObject, protected TQueryFixture {
    Q_OBJECT

private slots:
    void init()
    {
        makeDatabase();
        // The 2000 inserts share one transaction and are committed together at the end.
        TTransaction t(*m_conn);
        // For i = 6 this gives reg_no 42, name 'Имя 6', cnt 6 and code 'c6'; cnt cycles through
        // 0..8 and reg_no stays below 1000.
        for (int i = 6; i <= kRows; ++i)
            exec(QStringLiteral("INSERT INTO journal(id, reg_no, name, cnt, code) VALUES (%1, %2, 'Имя %1', %3, 'c%1')")
                     .arg(i)
                     .arg(i * 7 % 1000)
                     .arg(i % 9));
        t.commit();
    }
    void cleanup() { m_conn.reset(); }

    // Whatever needs the rows not read yet reads them first (or the event loop does), and
    // the dataset then holds exactly the rows one whole read gives; the database's lock goes
    // with the last row.
    void everyNeedGivesTheRowsOfOneRead_data()
    {
        QTest::addColumn<QString>("need");
        QTest::newRow("steps from the event loop") << "events";
        QTest::newRow("a row not read yet") << "row";
        QTest::newRow("the last row") << "last";
        QTest::newRow("locate") << "locate";
        QTest::newRow("sort") << "sort";
        QTest::newRow("filter") << "filter";
        QTest::newRow("narrowing") << "narrow";
        QTest::newRow("an edit stored") << "edit";
        QTest::newRow("a write through the connection") << "write";
        QTest::newRow("a transaction") << "transaction";
        QTest::newRow("long work's progress") << "progress";
        QTest::newRow("the connection closed") << "close";
    }
    void everyNeedGivesTheRowsOfOneRead()
    {
        QFETCH(QString, need);
        // The reference is taken from an ordinary query on the same text, which reads all its rows
        // at once.
        QList<TQuery::Row> expected = RowsOf(*journal(kText));
        QCOMPARE(expected.size(), kRows);

        TQuery q(*m_conn);
        // Asked for before setSql and open, so the open that follows starts with the first 100
        // rows only.
        q.readInSteps(kFirstRows);
        q.setSql(kText);
        QSignalSpy resets(&q, &TQuery::reset);
        q.open();
        QVERIFY(q.readingInSteps());
        // Asking for the source rows reads the rest, so reading ends here; the dataset is closed
        // and opened again to test each need on a fresh stepped read.
        QCOMPARE(q.sourceRows().rowCount(), kRows); // (reads the rest: asked on a second one below)
        QVERIFY(!q.readingInSteps());

        q.close();
        q.open();
        QVERIFY(q.readingInSteps());
        // The count of all rows is already known while only the first rows have been read.
        QCOMPARE(q.recordCount(), kRows); // the whole count from the start
        QCOMPARE(q.currentRow(), 0);
        // Row 99 is the last of the first rows, so reading it leaves the stepping unfinished.
        QCOMPARE(q.rowAt(kFirstRows - 1), expected.at(kFirstRows - 1)); // read at once
        QVERIFY(q.readingInSteps());
        // Resets from the opens above are dropped, so only those caused by the need are counted.
        resets.clear();

        if (need == QLatin1String("events")) {
            // QTRY_VERIFY spins the event loop until the remaining rows have been read.
            QTRY_VERIFY(!q.readingInSteps());
        } else if (need == QLatin1String("row")) {
            // Row 2004 holds id 2005, and column 2 of a reference row is its name.
            QCOMPARE(q.valueAt(kRows - 1, QStringLiteral("name")), expected.last().at(2));
        } else if (need == QLatin1String("last")) {
            q.last();
            QCOMPARE(q.asInteger(QStringLiteral("id")), kRows);
        } else if (need == QLatin1String("locate")) {
            // Ordered by id, code 'c2000' belongs to id 2000, which sits at row 1999.
            QVERIFY(q.locate(QStringLiteral("code"), QStringLiteral("c2000")));
            QCOMPARE(q.currentRow(), 1999);
        } else if (need == QLatin1String("sort")) {
            // Descending by id puts 2005 first; the sort is then cleared so the rows compare in
            // the order of the read.
            q.setSort(QStringLiteral("id"), false);
            QCOMPARE(q.valueAt(0, 0).toInt(), kRows);
            q.setSort(QString());
        } else if (need == QLatin1String("filter")) {
            // Column 0 is id, so only ids 2001 to 2005 pass.
            q.setFilterPredicate([](const TQuery &d, int row) { return d.sourceValue(row, 0).toInt() > 2000; });
            q.setFiltered(true);
            QCOMPARE(Ids(q), (QList<qint64>{2001, 2002, 2003, 2004, 2005}));
            q.setFiltered(false);
        } else if (need == QLatin1String("narrow")) {
            QVERIFY(q.narrow({QStringLiteral("SELECT * FROM journal WHERE id > 2000 ORDER BY id")}));
            QCOMPARE(Ids(q), (QList<qint64>{2001, 2002, 2003, 2004, 2005}));
            // Going back to the full text brings the whole rows back for the comparison below.
            q.reopen({kText}); // the rows held, shown again
        } else if (need == QLatin1String("edit")) {
            // Row 1500 holds id 1501; the stored name is written into the reference at column 2.
            q.moveTo(1500);
            q.setValue(QStringLiteral("name"), QStringLiteral("Другое"));
            q.post();
            expected[1500][2] = QStringLiteral("Другое");
        } else if (need == QLatin1String("write")) {
            // The write waits for nothing and changes nothing of what the read gives.
            exec(QStringLiteral("UPDATE journal SET name = 'Позже' WHERE id = 2000"));
            // The update is read back from the database, while the dataset keeps what its read
            // gave.
            QCOMPARE(scalar(QStringLiteral("SELECT name FROM journal WHERE id = 2000")).toString(), QStringLiteral("Позже"));
        } else if (need == QLatin1String("transaction")) {
            TTransaction t(*m_conn);
            // The dataset still holds id 7 afterwards, because the comparison below expects the
            // reference rows unchanged.
            exec(QStringLiteral("DELETE FROM journal WHERE id = 7"));
            t.commit();
        } else if (need == QLatin1String("progress")) {
            // Only constructing the progress object is needed; it finishes the read before the
            // object goes out of scope.
            const TEngineProgress progress(*m_conn);
        } else if (need == QLatin1String("close")) {
            m_conn->close();
        }
        QVERIFY(!q.readingInSteps());
        QCOMPARE(RowsOf(q), expected);
        // Sort, filter and narrowing reset the views on their own, so they are left out of the
        // reset count.
        if (need != QLatin1String("sort") && need != QLatin1String("filter") && need != QLatin1String("narrow"))
            QCOMPARE(resets.count(), 0); // nothing the views show changed
        // With the connection closed there is nothing left to check against another connection.
        if (need == QLatin1String("close"))
            return;
        // Nothing holds the database any more: another workstation writes at once.
        TConnection other;
        m_database.aim(other);
        QVERIFY(other.open());
        QVERIFY(other.execDirect(QStringLiteral("UPDATE journal SET cnt = 5 WHERE id = 1")));
    }

    // Closing leaves the rest unread and lets the database go; the next open reads again.
    void closedBeforeTheRestCame()
    {
        TQuery q(*m_conn);
        q.readInSteps(kFirstRows);
        q.setSql(kText);
        q.open();
        QVERIFY(q.readingInSteps());
        // Closing ends the stepping with the rest still unread.
        q.close();
        QVERIFY(!q.readingInSteps());
        TConnection other;
        m_database.aim(other);
        QVERIFY(other.open());
        // This leaves ids 1 to 1000 in the table.
        QVERIFY(other.execDirect(QStringLiteral("DELETE FROM journal WHERE id > 1000")));
        q.open();
        // The next open reads again, so it sees the rows left after the delete rather than the old
        // 2005.
        QCOMPARE(q.recordCount(), 1000);
        QCOMPARE(q.valueAt(999, 0).toInt(), 1000);
    }

    // Only a plain text with more rows than the first is read in steps; the others whole.
    void readWholeWhenStepsCannotCount_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inSteps");
        QTest::newRow("plain") << kText << QString() << kRows << true;
        // The inserted rows give 1112 with cnt above 3 and the fixture's rows one more, 1113 in
        // all.
        QTest::newRow("a condition") << "SELECT * FROM journal WHERE cnt > 3 ORDER BY id" << QString() << 1113 << true;
        // Exactly 100 rows, no more than the first read, so there is nothing left to read in
        // steps.
        QTest::newRow("no more than the first rows") << "SELECT * FROM journal WHERE id <= 100" << QString() << 100 << false;
        QTest::newRow("a parameter") << "SELECT * FROM journal WHERE cnt > :c ORDER BY id" << "param" << 1113 << false;
        QTest::newRow("a limit") << "SELECT * FROM journal ORDER BY id LIMIT 1500" << QString() << 1500 << false;
        QTest::newRow("the dataset's own sort") << kText << "sort" << kRows << false;
        QTest::newRow("the dataset's own filter") << kText << "filter" << 1113 << false;
    }
    void readWholeWhenStepsCannotCount()
    {
        QFETCH(QString, sql);
        QFETCH(QString, setting);
        QFETCH(int, rows);
        QFETCH(bool, inSteps);
        TQuery q(*m_conn);
        q.readInSteps(kFirstRows);
        q.setSql(sql);
        if (setting == QLatin1String("param"))
            q.setParam(QStringLiteral("c"), 3);
        if (setting == QLatin1String("sort"))
            q.setSort(QStringLiteral("id"));
        if (setting == QLatin1String("filter")) {
            q.setFilterPredicate([](const TQuery &d, int row) { return d.sourceValue(row, 4).toInt() > 3; });
            q.setFiltered(true);
        }
        q.open();
        // On a server engine no text is read in steps.
        QCOMPARE(q.readingInSteps(), inSteps && !TestEngine::server());
        QCOMPARE(q.recordCount(), rows);
        // Whether or not stepping started, the count stays the same once reading has ended.
        QTRY_VERIFY(!q.readingInSteps());
        QCOMPARE(q.recordCount(), rows);
    }
};

QTEST_GUILESS_MAIN(TstQuerySteps)
#include "tst_query_steps.moc"
