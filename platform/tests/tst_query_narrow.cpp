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
};

QTEST_GUILESS_MAIN(TstQueryNarrow)
#include "tst_query_narrow.moc"
