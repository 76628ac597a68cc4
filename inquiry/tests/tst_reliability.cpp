// The data module when other workstations hold the database, crash or write at the same
// time: transactions always end, years are made whole, backups are whole, numbering
// follows the row's own type, and texts come back as they were stored.

#include "fixture.h"
#include "statement.h"
#include "tdb.h"
#include "transaction.h"
#include "yeartables.h"

#include <QElapsedTimer>
#include <QProcess>
#include <sqlite3.h>
#include <atomic>
#include <thread>

namespace {

// A connection of another workstation, through the engine directly.
class TOther {
public:
    // Opens read-write without the create flag, so the file must already exist; the five-second
    // busy timeout makes this connection wait on locks instead of failing at once.
    explicit TOther(const QString &file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    // The long read is finalized before closing, because sqlite3_close refuses to close a
    // connection that still has unfinalized statements; finalizing a null statement does nothing.
    ~TOther()
    {
        sqlite3_finalize(m_read);
        sqlite3_close(m_db);
    }
    // Starts a long read: the statement keeps its shared lock until release().
    void beginLongRead(const char *sql = "SELECT * FROM sqlite_master")
    {
        // Only one step is taken: the statement stays mid-result and keeps its shared lock on the
        // file, which blocks any writer on the data module's side until release().
        sqlite3_prepare_v2(m_db, sql, -1, &m_read, nullptr);
        QCOMPARE(sqlite3_step(m_read), SQLITE_ROW);
    }
    void release()
    {
        // The pointer is cleared so the destructor does not finalize the same statement a second
        // time.
        sqlite3_finalize(m_read);
        m_read = nullptr;
    }
    // Returns true only on SQLITE_OK; the error text is dropped.
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Returns the first column of the first row, decoded by DecodeDbText with the byte count the
    // engine reports; it is an empty string when the query yields no row.
    QString one(const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s, nullptr);
        QString v;
        if (sqlite3_step(s) == SQLITE_ROW)
            v = DecodeDbText(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
        sqlite3_finalize(s);
        return v;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_read = nullptr;
};

// Sets subject, declarant and topic 1 on the current record so that a new inquiry can be posted;
// the subject is what most tests compare.
void fill(TQuery &q, const QString &subject = QStringLiteral("Петров Пётр Петрович"))
{
    q.setValue("subject", subject);
    q.setValue("declarant", "Петров");
    q.setValue("topic_id", 1);
}

// Builds a raw insert into the year table; the year names the table and both dates, and regId goes
// in unquoted, so a caller may pass a number or a quoted text literal. Example: insert(2026, 3,
// "7") gives INSERT INTO inquiries2026 … VALUES (3, 7, '2026-02-10', 'Иванов Иван', …).
QString insert(int year, int type, const QString &regId, const QString &subject = "Иванов Иван")
{
    return QString("INSERT INTO inquiries%1 (inquiry_type, reg_id, reg_date, subject, topic_id, declarant, "
                   "status_id, due_date) VALUES (%2, %3, '%1-02-10', '%4', 1, 'Иванов', 1, '%1-03-10')")
        .arg(year).arg(type).arg(regId, subject);
}

// Opens a separate connection on the file and returns the first row of integrity_check, which is
// "ok" for a sound database.
QString integrityOf(const QString &file)
{
    TOther c(file);
    return c.one("PRAGMA integrity_check");
}

} // namespace

// Each slot builds its own TAppFolder, so every case starts from its own database file and
// settings.
class TestReliability : public QObject {
    Q_OBJECT
private slots:
    // While another connection holds a shared lock, a switch to a year whose tables must first be
    // created cannot get the write lock within the 300 set as BusyTimeout, and it must fail with a
    // busy error.
    void yearSwitchDuringALongRead()
    {
        TAppFolder app;
        app.ini().writeString("SQL", "BusyTimeout", "300");
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry, "первый");
        db.zInquiry.post();
        const int rows = db.zInquiry.recordCount();

        // The reader is opened after the first post, so that row is already committed when the
        // long read starts.
        TOther reader(app.file("inquiry.sdb"));
        reader.beginLongRead();
        bool failed = false;
        try {
            db.OpenYear(2030);
        } catch (const TDbError &e) {
            failed = true;
            QVERIFY(e.isBusy());
        }
        QVERIFY(failed);
        // Nothing of 2030 exists, no transaction stays open, the journal is as it was.
        QVERIFY(!db.zServer.inTransaction());
        // The failed switch must leave the work year, the open journal and its row count exactly
        // as they were before the attempt.
        QCOMPARE(db.WorkYear, uint16_t(2026));
        QVERIFY(db.zInquiry.isActive());
        QCOMPARE(db.zInquiry.recordCount(), rows);
        // Releasing the read lets the data module write again; the query below shows that no 2030
        // table was left behind.
        reader.release();
        QCOMPARE(reader.one("SELECT count(*) FROM sqlite_master WHERE name LIKE '%2030%'"), QString("0"));

        // The next store is stored for real: another workstation sees it.
        db.NewInquiry();
        fill(db.zInquiry, "после сбоя");
        db.zInquiry.post();
        // The count is read through the other connection, so it proves the row was committed and
        // is not held in a transaction still open after the failure.
        QCOMPARE(reader.one("SELECT count(*) FROM inquiries2026 WHERE subject = 'после сбоя'"), QString("1"));
        // With the reader gone the same switch succeeds, and YearComplete confirms every table of
        // 2030 exists.
        db.OpenYear(2030); // and the switch works once the reader is gone
        QVERIFY(db.YearComplete(2030));
    }

    // A commit that cannot get the file must be rolled back: the module holds no transaction
    // afterwards and the record stays in Insert state, so the user can post it again.
    void failedCommitRollsBack()
    {
        TAppFolder app;
        app.ini().writeString("SQL", "BusyTimeout", "200");
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry, "не дошло");
        TOther reader(app.file("inquiry.sdb"));
        reader.beginLongRead(); // the COMMIT cannot take the file while this reads
        QVERIFY_THROWS_EXCEPTION(TDbError, db.zInquiry.post());
        QVERIFY(!db.zServer.inTransaction());
        QCOMPARE(db.zInquiry.state(), TQuery::State::Insert);
        reader.release();
        // Zero rows seen from outside show that the failed insert left nothing behind.
        QCOMPARE(reader.one("SELECT count(*) FROM inquiries2026"), QString("0"));

        // A transaction left open by someone else's statement is not joined.
        QVERIFY(db.ExecSQL("BEGIN"));
        QVERIFY(db.ExecSQL("INSERT INTO settings (name, value) VALUES ('leak', '1')"));
        // The post refuses to run inside that foreign transaction; the transaction is ended, and
        // the settings row is rolled back with it (count 0 below).
        QVERIFY_THROWS_EXCEPTION(TDbError, db.zInquiry.post());
        QVERIFY(!db.zServer.inTransaction());
        QCOMPARE(reader.one("SELECT count(*) FROM settings WHERE name = 'leak'"), QString("0"));
        // The record is still in Insert state, so this post stores it; the count of 1 shows that
        // neither failed attempt added a row.
        db.zInquiry.post(); // and the next store is stored
        QCOMPARE(reader.one("SELECT count(*) FROM inquiries2026"), QString("1"));
    }

    // Only the first statement of YearTablesSql(2024) and one row are run, leaving the year half
    // made; opening the data module must create the rest.
    void halfMadeYearIsCompletedAtOpen()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2024).at(0), insert(2024, 1, "3")});
        {
            // The module lives in its own block, so it is closed before the checks are made
            // through a separate connection.
            TDB db;
            QVERIFY(db.YearComplete(2024));
        }
        TOther c(app.file("inquiry.sdb"));
        QCOMPARE(c.one("SELECT count(*) FROM sqlite_master WHERE name IN ('documents2024', 'attachments2024', "
                       "'inquiries2024_reg')"),
                 QString("3"));
        // The row in the half-made table must show up through inquiries_all once the year is
        // complete.
        QCOMPARE(c.one("SELECT count(*) FROM inquiries_all WHERE reg_date LIKE '2024%'"), QString("1"));
    }

    void backupWhileOthersWrite()
    {
        TAppFolder app(QDate::currentDate());
        { TDB db; }
        QList<QProcess *> writers;
        for (const QString &plan : {QString("1,3"), QString("2,4")}) {
            auto *p = new QProcess(this);
            // Two writer processes run side by side with the plans "1,3" and "2,4"; each gets the
            // folder path and "60" as its other arguments.
            p->start(QStringLiteral(REGISTRAR_PATH), {app.path(), "60", plan});
            writers << p;
        }
        TDB db;
        const QString folder = app.file("Backup");
        int taken = 0;
        // Six backups are taken while the writers run; each must succeed, with LastBackupError as
        // the failure message, and each copy must pass integrity_check.
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(db.MakeBackup(folder), qPrintable(db.LastBackupError));
            QCOMPARE(integrityOf(folder + "/inquiry.sdb"), QString("ok"));
            ++taken;
            QThread::msleep(30);
        }
        for (QProcess *p : writers) {
            // Each writer may run up to 60 s and must exit with code 0.
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        QCOMPARE(taken, 6);
    }

    void failedBackupKeepsTheOldOne()
    {
        TAppFolder app;
        const QString folder = app.file("Backup");
        TDB db;
        QVERIFY(db.MakeBackup(folder));
        const QString backup = folder + "/inquiry.sdb";
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        f.close();

        // A leftover part file and a folder in the way of the part name are stepped over.
        QVERIFY(QDir().mkpath(backup + ".part/inside"));
        QVERIFY(db.MakeBackup(folder));
        QCOMPARE(integrityOf(backup), QString("ok"));

        // When no copy can be made the old backup stays as it was.
        QVERIFY(QDir().mkpath(backup + QString(".%1.part/inside").arg(QCoreApplication::applicationPid())));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // The failure must be reported through the return value and LastBackupError, and the
        // existing backup must keep the bytes read just before.
        QVERIFY(!db.MakeBackup(folder));
        QVERIFY(!db.LastBackupError.isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(integrityOf(backup), QString("ok"));
        QVERIFY(!good.isEmpty());

        // An empty BackupPath means the default folder.
        app.ini().writeString("COMMON", "BackupPath", "");
        QCOMPARE(db.BackupFolder(), app.file("Backup"));
    }

    // The lock is met either while the data module opens or while a record is stored.
    void lockedDatabaseIsWaitedOut_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::newRow("start-up") << true;
        QTest::newRow("store") << false;
    }
    void lockedDatabaseIsWaitedOut()
    {
        QFETCH(bool, atStartUp);
        TAppFolder app;
        std::unique_ptr<TDB> db;
        // In the store case the module is opened and the record filled before the lock is taken,
        // so only the post meets the lock.
        if (!atStartUp) {
            db = std::make_unique<TDB>();
            db->SetInquiryType(1);
            db->NewInquiry();
            fill(db->zInquiry);
        }
        std::atomic<bool> locked = false;
        // The other connection holds an exclusive lock for 3000 ms and then commits, which frees
        // the file.
        std::thread other([&] {
            TOther c(app.file("inquiry.sdb"));
            c.exec("BEGIN EXCLUSIVE");
            locked = true;
            QThread::msleep(3000);
            c.exec("COMMIT");
        });
        // The timer starts only after the lock is held, so the time measured is the time spent
        // waiting on it.
        while (!locked)
            QThread::msleep(1);
        QElapsedTimer t;
        t.start();
        if (atStartUp) {
            db = std::make_unique<TDB>();
            QCOMPARE(db->StartupProblem, TDB::OpenProblem::None);
        } else {
            db->zInquiry.post();
            QCOMPARE(db->zInquiry.state(), TQuery::State::Browse);
        }
        other.join();
        // At least 2500 ms must pass, which shows that the call waited for the lock instead of
        // failing; the margin below 3000 allows for the time between taking the lock and starting
        // the timer.
        QVERIFY(t.elapsed() >= 2500);
    }

    // Rows: type 1 with number 1, type 3 with 6, type 4 with 7; the expected numbers show that
    // types 3 and 4 share one sequence and type 1 has its own.
    void numberingFollowsTheRowsOwnType()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, "1"), insert(2026, 3, "6"), insert(2026, 4, "7")});
        TDB db;
        Session().CurrentUser = {1, "Администратор", 4};
        // A copy of a type-3 row (shown among the duplicates) made on the tab of type 1 ...
        db.SetInquiryType(1);
        app.exec({"UPDATE inquiries2026 SET subject = 'Сидоров' WHERE reg_id = 6"});
        QCOMPARE(db.FindDoubles("Сидоров"), 1);
        // With zDoubles as the journal source, CopyInquiry copies the type-3 row found by
        // FindDoubles, not a row of the type-1 tab.
        db.SetJournalSource(&db.zDoubles);
        db.CopyInquiry(false);
        fill(db.zInquiry, "копия");
        db.zInquiry.post();
        // The copy keeps type 3, so it is numbered in the 3/4 group: the highest there is 7, and 7
        // + 1 = 8.
        QCOMPARE(db.zInquiry.asInteger("reg_id"), qint64(8)); // the group of 3 and 4
        // ... leaves the numbering of type 1 alone.
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        db.zInquiry.post();
        // Type 1 continues from its own highest number: 1 + 1 = 2.
        QCOMPARE(db.zInquiry.asInteger("reg_id"), qint64(2));

        // After InquiryTypeList zITypes is on type 1; a type-3 row still numbers in its group.
        QStringList names, ids, prefixes;
        db.InquiryTypeList(names, ids, prefixes);
        db.SetInquiryType(3);
        db.NewInquiry();
        // Calling InquiryTypeList again after NewInquiry moves zITypes while the new type-3 record
        // is pending; the number must still come from the record's type: 8 + 1 = 9.
        db.InquiryTypeList(names, ids, prefixes);
        fill(db.zInquiry);
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asInteger("reg_id"), qint64(9));
    }

    // A text reg_id is not counted, so the next number comes from the 7 (7 + 1 = 8); numbers past
    // 32 bits and the 32-bit maximum must step up by one without wrapping.
    void numberingCountsIntegersOnly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("next");
        QTest::newRow("a text number") << "'сорок'" << qint64(8);
        QTest::newRow("past 32 bits") << "5000000000" << qint64(5000000001);
        QTest::newRow("the 32-bit maximum") << "2147483647" << qint64(2147483648);
    }
    void numberingCountsIntegersOnly()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, next);
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 3, "7"), insert(2026, 4, stored)});
        TDB db;
        db.SetInquiryType(3);
        // The number NextRegNumber predicts must be the one the post then stores.
        QCOMPARE(db.NextRegNumber(), next);
        db.NewInquiry();
        fill(db.zInquiry);
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asInteger("reg_id"), next);
    }

    // Only the 2026 tables exist; FindDoubles must count over them without error, giving 1 for the
    // stored subject and 0 for an unknown one.
    void findDoublesReadsTheYearsThatExist()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, "1", "Сидоров")});
        TDB db;
        QCOMPARE(db.FindDoubles("Сидоров"), 1);
        QCOMPARE(db.FindDoubles("Нет такого"), 0);
    }

    void textsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // Builds the string from raw UTF-16 code units, so unpaired surrogates and a leading BOM
        // reach the database as they are.
        const auto units = [](std::initializer_list<char16_t> u) {
            return QString(reinterpret_cast<const QChar *>(u.begin()), qsizetype(u.size()));
        };
        QTest::newRow("lone high surrogate") << units({u'A', 0xD800, u'B', u'C'});
        QTest::newRow("lone low surrogate") << units({0xDC00, u'x'});
        QTest::newRow("leading BOM") << units({0xFEFF, u'И', u'в'});
        QTest::newRow("pair and Cyrillic") << QString::fromUtf8("Ёж 😀 ёж");
        QTest::newRow("quotes and NUL-free controls") << QString("a'b\"c\t\r\nd");
    }
    // Each text is checked after the post, after refresh and locate, through FindDoubles, and
    // through another connection decoded by DecodeDbText.
    void textsRoundTrip()
    {
        QFETCH(QString, text);
        TAppFolder app;
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry, text);
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asString("subject"), text);
        db.zInquiry.refresh();
        QVERIFY(db.zInquiry.locate("subject", text));
        QCOMPARE(db.zInquiry.asString("subject"), text);
        QCOMPARE(db.FindDoubles(text), 1);
        QCOMPARE(db.zDoubles.asString("subject"), text);
        TOther other(app.file("inquiry.sdb"));
        QCOMPARE(other.one("SELECT subject FROM inquiries2026"), text);
    }

    // A plain-text password must stay untouched after a failed login and be replaced by an argon2
    // hash after the first correct one; the third login checks that the hash accepts the same
    // password.
    void legacyPasswordIsHashedAfterLogin()
    {
        TAppFolder app;
        app.exec({"UPDATE v_user SET password = 'секрет' WHERE id = 1"});
        TDB db;
        QVERIFY(!db.CheckLogin("Администратор", "не то"));
        TOther c(app.file("inquiry.sdb"));
        QCOMPARE(c.one("SELECT password FROM v_user WHERE id = 1"), QString("секрет"));
        QVERIFY(db.CheckLogin("Администратор", "секрет"));
        QVERIFY(c.one("SELECT password FROM v_user WHERE id = 1").startsWith("$argon2"));
        QVERIFY(db.CheckLogin("Администратор", "секрет"));
    }

    void longAttachmentNames()
    {
        TAppFolder app;
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        db.zInquiry.post();
        // 255 bytes, the longest name the file system takes: with its id prefix the stored
        // name would be longer.
        const QString source = app.file(QString(125, QChar(u'ж')) + ".docx");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("scan");
        f.close();
        // The same file is attached twice: the two stored names must differ, keep the extension
        // and fit in 255 bytes.
        for (int i = 0; i < 2; ++i)
            QVERIFY(db.AttachFile(source));
        QCOMPARE(db.zFiles.recordCount(), 2);
        QStringList stored;
        for (db.zFiles.first(); !db.zFiles.eof(); db.zFiles.next()) {
            const QFileInfo info(db.AttachmentPath());
            QVERIFY(info.isFile());
            QVERIFY(QFile::encodeName(info.fileName()).size() <= 255);
            QVERIFY(info.fileName().endsWith(".docx"));
            stored << info.fileName();
        }
        QVERIFY(stored.at(0) != stored.at(1));

        // A copy that fails is reported and leaves no row.
        QVERIFY(!db.AttachFile(app.file("нет такого файла.pdf")));
        QCOMPARE(db.zFiles.recordCount(), 2);
    }

    // Type 1 has two rows and type 2 has one, so the row count shows which tab is loaded.
    void failedTabOrFilterKeepsTheJournal()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, "1", "а"), insert(2026, 1, "2", "б"),
                  insert(2026, 2, "1", "в")});
        app.ini().writeString("SQL", "BusyTimeout", "200");
        TDB db;
        db.SetInquiryType(1);
        // Moving to the last row makes any reset of the cursor visible.
        db.zInquiry.last();
        const int row = db.zInquiry.currentRow();
        // A filter with an unknown column throws; the filter text must stay empty and the journal
        // must keep its rows and position.
        QVERIFY_THROWS_EXCEPTION(TDbError, db.SetFilter("param|no_such_column = 1"));
        QVERIFY(db.GetFilterText().isEmpty());
        QVERIFY(db.zInquiry.isActive());
        QCOMPARE(db.zInquiry.recordCount(), 2);
        QCOMPARE(db.zInquiry.currentRow(), row);

        TOther other(app.file("inquiry.sdb"));
        // The exclusive lock makes the type switch fail after the busy timeout of 200; TypeFilter
        // must stay 1 and the journal must stay on its row.
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        QVERIFY_THROWS_EXCEPTION(TDbError, db.SetInquiryType(2));
        QVERIFY(other.exec("COMMIT"));
        QCOMPARE(db.TypeFilter, 1);
        QVERIFY(db.zInquiry.isActive());
        QCOMPARE(db.zInquiry.recordCount(), 2);
        QCOMPARE(db.zInquiry.currentRow(), row);
        // Once the lock is released the switch works and shows the single type-2 row.
        db.SetInquiryType(2);
        QCOMPARE(db.zInquiry.recordCount(), 1);
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestReliability)
#include "tst_reliability.moc"
