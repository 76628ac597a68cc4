// Tests of TQuery taking a narrower text from the rows it holds.

#include <QSignalSpy>

#include "queryfixture.h"

using namespace QueryFixture;

class TstQueryNarrow : public QObject, protected TQueryFixture {
    Q_OBJECT

private slots:
    void init() { makeDatabase(); }
    void cleanup() { m_conn.reset(); }

    // A narrower text is taken from the rows held, in its own order, only while nothing was
    // written since they were read; otherwise it is refused and nothing changes.
    void narrowOnlyWhileNothingWasWritten_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("narrowed");
        QTest::newRow("nothing written") << QString() << true;
        QTest::newRow("another connection's commit") << "other" << false;
        QTest::newRow("a row written through this connection") << "own" << false;
        QTest::newRow("a table made through this connection") << "schema" << false;
    }
    void narrowOnlyWhileNothingWasWritten()
    {
        QFETCH(QString, write);
        QFETCH(bool, narrowed);
        auto q = journal();
        q->moveTo(2);
        TConnection other;
        m_database.aim(other);
        QVERIFY(other.open());
        if (write == QLatin1String("other"))
            QVERIFY(other.execDirect(QStringLiteral("UPDATE journal SET cnt = 7 WHERE id = 1")));
        else if (write == QLatin1String("own"))
            exec(QStringLiteral("UPDATE journal SET cnt = 7 WHERE id = 1"));
        else if (write == QLatin1String("schema"))
            exec(QStringLiteral("CREATE TABLE extra(x text)"));
        QCOMPARE(q->rowsCurrent(), narrowed);

        const QStringList narrower{QStringLiteral("SELECT * FROM journal"), QStringLiteral("WHERE cnt > 1"),
                                   QStringLiteral("ORDER BY id DESC")};
        QSignalSpy resets(q.get(), &TQuery::reset);
        QCOMPARE(q->narrow(narrower), narrowed);
        if (narrowed) {
            QCOMPARE(Ids(*q), (QList<qint64>{4, 2}));
            QCOMPARE(q->sql(), narrower);
            QCOMPARE(q->currentRow(), 0);
            QCOMPARE(q->asString(QStringLiteral("name")), QStringLiteral("абрамов"));
            QCOMPARE(resets.count(), 1);
            QVERIFY(q->rowsCurrent()); // still the rows as read: narrowing again is allowed
        } else {
            QCOMPARE(Ids(*q), (QList<qint64>{1, 2, 3, 4, 5}));
            QCOMPARE(q->sql(), QStringList{QStringLiteral("SELECT * FROM journal ORDER BY id")});
            QCOMPARE(q->currentRow(), 2);
            QCOMPARE(resets.count(), 0);
        }
        // Reading the rows again takes a new reading of the database.
        q->refresh();
        QVERIFY(q->rowsCurrent());
    }

    void narrowRefusesWhatItCannotTakeFromTheRows()
    {
        // Ids asked for in any order: the rows keep the order they are held in.
        auto all = journal();
        QVERIFY(all->narrow({QStringLiteral("SELECT * FROM journal WHERE cnt < 5 ORDER BY id")},
                            QStringLiteral("SELECT id FROM journal WHERE cnt < 5 ORDER BY id DESC")));
        QCOMPARE(Ids(*all), (QList<qint64>{1, 2, 3, 5}));
        // ... and an id given twice is no subset of the rows held.
        QVERIFY(!all->narrow({QStringLiteral("SELECT * FROM journal")},
                             QStringLiteral("SELECT id FROM journal UNION ALL SELECT id FROM journal")));
        QCOMPARE(Ids(*all), (QList<qint64>{1, 2, 3, 5}));

        auto q = journal(QStringLiteral("SELECT * FROM journal WHERE id < 4 ORDER BY id"));
        // Rows that were never read: only a read gives them.
        QVERIFY(!q->narrow({QStringLiteral("SELECT * FROM journal WHERE id > 2 ORDER BY id")}));
        QCOMPARE(Ids(*q), (QList<qint64>{1, 2, 3}));
        // A text the engine cannot run: its error, and the rows stay.
        QVERIFY(Failure([&] { q->narrow({QStringLiteral("SELECT * FROM journal WHERE nosuch = 1")}); }));
        QCOMPARE(Ids(*q), (QList<qint64>{1, 2, 3}));
        QVERIFY(q->narrow({QStringLiteral("SELECT * FROM journal WHERE id = 2")}));
        QCOMPARE(Ids(*q), (QList<qint64>{2}));
        // While a row is being edited the rows are not the database's.
        q->edit();
        q->setValue(QStringLiteral("name"), QStringLiteral("Другой"));
        QVERIFY(!q->narrow({QStringLiteral("SELECT * FROM journal WHERE id = 2 AND cnt = 2")}));
        QCOMPARE(q->state(), TQuery::State::Edit);
    }

    // Going back to the text the rows were read with shows the rows held (a column the
    // engine makes afresh at every read tells a read apart) while nothing was written, with
    // the sort, the filter and the cursor as a read leaves them; after a write, or once rows
    // were added or removed while narrowed, it reads.
    void wideRowsShownAgainWhileNothingWasWritten_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("fromMemory");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("narrowed twice") << "narrow" << true;
        QTest::newRow("an edit cancelled") << "cancel" << true;
        QTest::newRow("a row stored") << "post" << false;
        QTest::newRow("a new row cancelled") << "append" << false;
        QTest::newRow("a row deleted") << "delete" << false;
        QTest::newRow("another connection's commit") << "other" << false;
    }
    void wideRowsShownAgainWhileNothingWasWritten()
    {
        QFETCH(QString, between);
        QFETCH(bool, fromMemory);
        const QStringList wide{QStringLiteral("SELECT *, random() AS r FROM journal"), QStringLiteral(" "),
                               QStringLiteral("ORDER BY id")};
        auto q = journal(wide.join(QLatin1Char('\n')));
        q->reopen(wide);
        q->setSort(QStringLiteral("name"), false);
        q->setFilterPredicate([](const TQuery &d, int row) { return d.sourceValue(row, 0).toInt() != 3; });
        q->setFiltered(true);
        const auto rows = [](const TQuery &d) {
            QList<TQuery::Row> all;
            for (int r = 0; r < d.recordCount(); ++r)
                all << d.rowAt(r);
            return all;
        };
        const QList<TQuery::Row> read = rows(*q);
        QCOMPARE(Ids(*q), (QList<qint64>{2, 1, 5, 4})); // by name descending, "ё" as "е"
        q->moveTo(2);

        QVERIFY(q->narrow({wide.at(0), QStringLiteral("WHERE cnt < 5"), wide.at(2)},
                          QStringLiteral("SELECT id FROM journal WHERE cnt < 5")));
        QCOMPARE(Ids(*q), (QList<qint64>{2, 1, 5}));
        if (between == QLatin1String("narrow")) {
            QVERIFY(q->narrow({wide.at(0), QStringLiteral("WHERE cnt < 5 AND cnt > 1"), wide.at(2)}));
            QCOMPARE(Ids(*q), (QList<qint64>{2}));
        } else if (between == QLatin1String("cancel")) {
            q->setValue(QStringLiteral("name"), QStringLiteral("Яковлев"));
            q->cancel();
        } else if (between == QLatin1String("post")) {
            q->setValue(QStringLiteral("name"), QStringLiteral("Яковлев"));
            q->post();
        } else if (between == QLatin1String("append")) {
            q->append();
            q->cancel();
        } else if (between == QLatin1String("delete")) {
            q->deleteRecord();
            QCOMPARE(Ids(*q), (QList<qint64>{1, 5}));
        } else if (between == QLatin1String("other")) {
            TConnection other;
            m_database.aim(other);
            QVERIFY(other.open());
            QVERIFY(other.execDirect(QStringLiteral("UPDATE journal SET cnt = 7 WHERE id = 1")));
        }

        QSignalSpy resets(q.get(), &TQuery::reset);
        q->reopen(wide);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(q->sql(), wide);
        QCOMPARE(q->currentRow(), 0);
        QVERIFY(q->bof());
        QCOMPARE(q->rowsCurrent(), true);
        const QList<TQuery::Row> again = rows(*q);
        if (fromMemory) {
            QCOMPARE(again, read);
        } else {
            // Read: the same rows a read of a second dataset gives, but not the values held.
            QVERIFY(again != read);
            auto fresh = journal(wide.join(QLatin1Char('\n')));
            fresh->setSort(QStringLiteral("name"), false);
            fresh->setFilterPredicate([](const TQuery &d, int row) { return d.sourceValue(row, 0).toInt() != 3; });
            fresh->setFiltered(true);
            QCOMPARE(Ids(*q), Ids(*fresh));
            const int name = q->fieldIndex(QStringLiteral("name"));
            for (int r = 0; r < q->recordCount(); ++r)
                QCOMPARE(q->valueAt(r, name), fresh->valueAt(r, name));
        }
        // The rows shown can be narrowed, edited and read again as always.
        QVERIFY(q->narrow({wide.at(0), QStringLiteral("WHERE id = 4"), wide.at(2)}));
        QCOMPARE(Ids(*q), (QList<qint64>{4}));
        q->refresh();
        QCOMPARE(Ids(*q), (QList<qint64>{4}));
    }

    // Enough rows for the arrays to live in the large blocks: read, narrowed, shown again,
    // sorted, read again into the same arrays after a write, and closed and opened, every
    // value stays what was stored.
    void manyRowsKeepTheirValues()
    {
        constexpr int kRows = 30000;
        exec(QStringLiteral("CREATE TABLE many(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)"));
        exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1) "
                            "INSERT INTO many SELECT i, 'Запрос №' || i, i % 7 FROM k")
                 .arg(kRows));
        const QStringList all{QStringLiteral("SELECT * FROM many"), QStringLiteral(" ")};
        auto q = journal(all.join(QLatin1Char('\n')));
        q->reopen(all);
        const auto check = [&](int expected, const char *step) {
            QVERIFY2(q->recordCount() == expected, step);
            for (int r = 0; r < q->recordCount(); ++r) {
                const qint64 id = q->valueAt(r, 0).toLongLong();
                if (q->valueAt(r, 1).toString() != QStringLiteral("Запрос №%1").arg(id)
                    || q->valueAt(r, 2).toLongLong() != id % 7)
                    QFAIL(qPrintable(QStringLiteral("%1: row %2").arg(QLatin1String(step)).arg(r)));
            }
        };
        check(kRows, "read");
        QVERIFY(q->narrow({all.at(0), QStringLiteral("WHERE n = 3")}, QStringLiteral("SELECT id FROM many WHERE n = 3")));
        check(kRows / 7 + 1, "narrowed"); // 3, 10, … 29998
        q->reopen(all);
        check(kRows, "shown again");
        q->setSort(QStringLiteral("name"));
        check(kRows, "sorted");
        QCOMPARE(q->valueAt(0, 1).toString(), QStringLiteral("Запрос №1"));
        QCOMPARE(q->valueAt(1, 1).toString(), QStringLiteral("Запрос №10"));
        exec(QStringLiteral("DELETE FROM many WHERE id > 20000"));
        q->reopen(all);
        check(20000, "read again");
        q->close();
        q->open();
        check(20000, "opened again");
    }
};

QTEST_GUILESS_MAIN(TstQueryNarrow)
#include "tst_query_narrow.moc"
