// Several workstations registering into one database at the same time: every inquiry is
// stored once and no registration number is taken twice within its group. On the server
// the workstations also make the year's tables themselves, all at the same moment.

#include "fixture.h"
#include "tdb.h"

#include <QProcess>

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void workstationsNeverShareANumber()
    {
        TAppFolder app(QDate::currentDate());
        if (!TAppFolder::server()) {
            TDB db; // creates the current year's tables
        }
        const int perWorker = 40;
        // Type 1 and 2 number alone; 3 and 4 share one sequence.
        const QStringList plans = TAppFolder::server() ? QStringList{"1,3", "3,4", "4,1,2", "2,3", "3", "4", "1,4", "2,4,3"}
                                                       : QStringList{"1,3", "3,4", "4,1,2", "2,3"};
        QList<QProcess *> workers;
        for (const QString &plan : plans) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral(REGISTRAR_PATH), {app.path(), QString::number(perWorker), plan});
            workers << p;
        }
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }

        TConnection c;
        app.connect(c);
        const QString table = QString("inquiries%1").arg(QDate::currentDate().year());
        TStatement q(c, "SELECT count(*), count(DISTINCT subject) FROM " + table);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), perWorker * int(plans.size()));
        QCOMPARE(q.value(1).toInt(), perWorker * int(plans.size()));
        // Numbering groups: {1}, {2}, {3, 4}; within each, numbers 1..n without repeats.
        for (const QString &group : {QString("1"), QString("2"), QString("3, 4")}) {
            TStatement g(c, QString("SELECT count(*), count(DISTINCT reg_id), min(reg_id), max(reg_id) FROM %1 "
                                    "WHERE inquiry_type IN (%2)").arg(table, group));
            QVERIFY(g.next());
            QVERIFY(g.value(0).toInt() > 0);
            QCOMPARE(g.value(1).toInt(), g.value(0).toInt());
            QCOMPARE(g.value(2).toInt(), 1);
            QCOMPARE(g.value(3).toInt(), g.value(0).toInt());
        }
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
