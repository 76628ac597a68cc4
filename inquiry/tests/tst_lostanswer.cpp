// A registration whose COMMIT or its answer the network loses, on a database server: the
// journal reaches the server through a relay that cuts the connection at the COMMIT, and
// what the user is told must be what the server holds, also once the cut-off session is over.

#include "cutproxy.h"
#include "fixture.h"
#include "tdb.h"

#include <optional>

class TestLostAnswer : public QObject {
    Q_OBJECT
private slots:
    void storedOrNotAsTheServerHasIt_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("commitSeconds"); // how long the server's COMMIT takes
        QTest::addColumn<bool>("reachable");    // whether the server can be reached after the cut
        QTest::newRow("answer lost, stored") << int(TCutProxy::Cut::AfterAnswer) << 0 << true;
        QTest::newRow("commit lost, its session left hanging") << int(TCutProxy::Cut::Withheld) << 0 << true;
        QTest::newRow("cut while the server commits") << int(TCutProxy::Cut::BeforeAnswer) << 3 << true;
        QTest::newRow("server out of reach after the cut") << int(TCutProxy::Cut::AfterAnswer) << 0 << false;
    }
    void storedOrNotAsTheServerHasIt()
    {
        QFETCH(int, cut);
        QFETCH(int, commitSeconds);
        QFETCH(bool, reachable);
        TAppFolder app;
        TCutProxy proxy(PgTestServer::params(QString()).port);
        app.ini().writeString(QStringLiteral("SQL"), QStringLiteral("port"), QString::number(proxy.port()));
        TDB db;
        QVERIFY(db.CheckLogin(AdminUserName(), QString()));
        const QString table = db.InqTable;
        if (commitSeconds > 0)
            app.exec({QStringLiteral("CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS "
                                     "$$ BEGIN PERFORM pg_sleep(%1); RETURN NULL; END $$").arg(commitSeconds),
                      QStringLiteral("CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON %1 DEFERRABLE INITIALLY DEFERRED "
                                     "FOR EACH ROW EXECUTE FUNCTION slow()").arg(table)});
        const auto rows = [&] { return app.value(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong(); };

        db.SetInquiryType(1);
        db.NewInquiry();
        db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("Иванов"));
        db.zInquiry.setValue(QStringLiteral("declarant"), QStringLiteral("Иванов И. И."));
        db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
        proxy.arm(TCutProxy::Cut(cut));
        if (!reachable)
            proxy.refuseNew(true);
        std::optional<TDbError> failure;
        try {
            db.zInquiry.post();
        } catch (const TDbError &e) {
            failure = e;
        }
        QVERIFY(proxy.fired());
        const QString said = failure ? failure->message() : QStringLiteral("сохранена");
        // The server is done with whatever the cut-off session was still doing.
        QTRY_COMPARE_WITH_TIMEOUT(app.value(QString::fromLatin1(kOtherSessionsAtWork)).toLongLong(), 0, 30000);
        if (commitSeconds > 0)
            app.exec({QStringLiteral("DROP TRIGGER slow ON ") + table});

        if (!reachable) {
            QVERIFY2(said.contains(QStringLiteral("неизвестно")), qPrintable(said));
            QCOMPARE(db.zInquiry.state(), TQuery::State::Insert);
            return;
        }
        const qint64 stored = rows();
        QCOMPARE(stored, failure ? 0 : 1);
        if (failure) {
            QVERIFY2(said.contains(QStringLiteral("Запись не сохранена")), qPrintable(said));
            QCOMPARE(db.zInquiry.state(), TQuery::State::Insert);
            QCOMPARE(db.zInquiry.value(QStringLiteral("subject")).toString(), QStringLiteral("Иванов"));
            // Stored on the next try: nothing of the cut-off session holds the year's numbering.
            db.zInquiry.post();
        } else {
            QCOMPARE(db.zInquiry.state(), TQuery::State::Browse);
            QVERIFY(db.zInquiry.asInteger(QStringLiteral("id")) > 0);
        }
        QCOMPARE(rows(), 1);
        // The row the journal shows is the stored one: a change goes to it, none is added.
        db.zInquiry.edit();
        db.zInquiry.setValue(QStringLiteral("subject"), QStringLiteral("Петров"));
        db.zInquiry.post();
        QCOMPARE(rows(), 1);
        QCOMPARE(app.value(QStringLiteral("SELECT subject FROM ") + table).toString(), QStringLiteral("Петров"));
        QCOMPARE(app.value(QStringLiteral("SELECT reg_id FROM ") + table).toLongLong(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLostAnswer)
#include "tst_lostanswer.moc"
