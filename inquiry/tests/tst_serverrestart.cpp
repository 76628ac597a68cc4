// The database server restarted under an open journal (every session ends at once): the
// journal's next action opens its sessions again, once, and goes on, nothing is lost or stored twice,
// and a write made by another workstation after the restart is seen at the next tab.

#include "fixture.h"
#include "pgrestart.h"
#include "tdb.h"

#include <optional>

namespace {

const char *const kJournalSessions = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                     "AND application_name = 'Veltika'";

void Restart()
{
    QString why;
    QVERIFY2(PgTestServer::restart(&why), qPrintable(why));
}

void Fill(TDB &db, int type, const QString &subject)
{
    db.SetInquiryType(type);
    db.NewInquiry();
    db.zInquiry.setValue(QStringLiteral("subject"), subject);
    db.zInquiry.setValue(QStringLiteral("declarant"), subject);
    db.zInquiry.setValue(QStringLiteral("topic_id"), 1);
}

} // namespace

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TAppFolder::server())
            QSKIP("restarts the database server: run on the server only");
    }

    // A card filled in before the restart and stored after it: the store either goes
    // through on a new session or is refused once with the Russian message, the card
    // keeping the row, and the next store goes through. One row; as many sessions as before.
    void storeAfterRestart()
    {
        TAppFolder app;
        TDB db;
        QVERIFY(db.CheckLogin(AdminUserName(), QString()));
        Fill(db, 1, QStringLiteral("Иванов"));
        const QString sessions = QString::fromLatin1(kJournalSessions);
        const qint64 before = app.value(sessions).toLongLong();
        QVERIFY(before >= 1);
        Restart();
        std::optional<TDbError> refused;
        try {
            db.zInquiry.post();
        } catch (const TDbError &e) {
            refused = e;
        }
        if (refused) {
            QVERIFY2(refused->message().startsWith(QStringLiteral("Нет связи с сервером базы данных.")),
                     qPrintable(refused->message()));
            QCOMPARE(db.zInquiry.state(), TQuery::State::Insert);
            QCOMPARE(db.zInquiry.value(QStringLiteral("subject")).toString(), QStringLiteral("Иванов"));
            db.zInquiry.post();
        }
        QCOMPARE(db.zInquiry.state(), TQuery::State::Browse);
        const QString rows = QStringLiteral("SELECT count(*) FROM %1 WHERE subject = 'Иванов'").arg(db.InqTable);
        QCOMPARE(app.value(rows).toLongLong(), 1);
        QCOMPARE(app.value(sessions).toLongLong(), before);
        // The journal goes on: the next registration gets the next number.
        Fill(db, 1, QStringLiteral("Петров"));
        db.zInquiry.post();
        QCOMPARE(app.value(QStringLiteral("SELECT string_agg(reg_id::text, ',' ORDER BY reg_id) FROM %1 WHERE inquiry_type = 1")
                               .arg(db.InqTable))
                     .toString(),
                 QStringLiteral("1,2"));
        QCOMPARE(app.value(sessions).toLongLong(), before);
    }

    // The journal's tab read before the restart; another workstation registers after it.
    // The next tab must read again (the rows held cannot be known to be current) and show
    // that row: narrowed from memory it would be missing.
    void nextTabAfterRestartReadsAgain()
    {
        TAppFolder app;
        TDB db;
        QVERIFY(db.CheckLogin(AdminUserName(), QString()));
        for (const QString &subject : {QStringLiteral("Иванов"), QStringLiteral("Петров")}) {
            Fill(db, 1, subject);
            db.zInquiry.post();
        }
        db.SetInquiryType(0);
        QCOMPARE(db.zInquiry.recordCount(), 2);
        QVERIFY(db.zInquiry.rowsCurrent());
        const QString sessions = QString::fromLatin1(kJournalSessions);
        const qint64 before = app.value(sessions).toLongLong();
        Restart();
        app.exec({QStringLiteral("INSERT INTO %1 (inquiry_type, reg_id, reg_date, subject, topic_id, declarant, status_id, "
                                 "due_date) VALUES (1, 3, '2026-03-18', 'Сидорова', 1, 'Сидорова', 1, '2026-04-17')")
                      .arg(db.InqTable)});
        db.SetInquiryType(1); // the first action after the restart
        QCOMPARE(db.zInquiry.recordCount(), 3);
        QStringList subjects;
        for (int row = 0; row < db.zInquiry.recordCount(); ++row)
            subjects << db.zInquiry.valueAt(row, db.zInquiry.fieldIndex(QStringLiteral("subject"))).toString();
        subjects.sort();
        QCOMPARE(subjects, (QStringList{QStringLiteral("Иванов"), QStringLiteral("Петров"), QStringLiteral("Сидорова")}));
        QCOMPARE(app.value(sessions).toLongLong(), before);
    }
};

QTEST_GUILESS_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
