// Several workstations registering into one database file at the same time: every
// inquiry is stored once and no registration number is taken twice within its group.

#include "fixture.h"
#include "tdb.h"

#include <QProcess>
#include <QSqlQuery>

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void workstationsNeverShareANumber()
    {
        TAppFolder app(QDate::currentDate());
        { TDB db; } // creates the current year's tables
        const int perWorker = 40;
        // Type 1 and 2 number alone; 3 and 4 share one sequence.
        const QStringList plans = {"1,3", "3,4", "4,1,2", "2,3"};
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
        c.database = app.file("inquiry.sdb");
        QVERIFY(c.open());
        const QString table = QString("inquiries%1").arg(QDate::currentDate().year());
        QSqlQuery q(c.db());
        QVERIFY(q.exec("SELECT count(*), count(DISTINCT subject) FROM " + table));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), perWorker * int(plans.size()));
        QCOMPARE(q.value(1).toInt(), perWorker * int(plans.size()));
        // Numbering groups: {1}, {2}, {3, 4}; within each, numbers 1..n without repeats.
        for (const QString &group : {QString("1"), QString("2"), QString("3, 4")}) {
            QVERIFY(q.exec(QString("SELECT count(*), count(DISTINCT reg_id), min(reg_id), max(reg_id) FROM %1 "
                                   "WHERE inquiry_type IN (%2)").arg(table, group)));
            QVERIFY(q.next());
            QVERIFY(q.value(0).toInt() > 0);
            QCOMPARE(q.value(1).toInt(), q.value(0).toInt());
            QCOMPARE(q.value(2).toInt(), 1);
            QCOMPARE(q.value(3).toInt(), q.value(0).toInt());
        }
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
