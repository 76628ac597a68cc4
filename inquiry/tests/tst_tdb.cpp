/*
 * Tests of TDB, the data module the program starts with. TDB reads the optional Inquiry.ini and
 * the settings table, finds or refuses the file or server database, and may log a user in
 * automatically. It also creates and opens a year's three tables and makes a backup on closing.
 * Each test first prepares a TAppFolder fixture by writing its ini or running SQL against it, and
 * only then constructs TDB, because TDB reads all of this as it is constructed. Results are read
 * back through Session(), TDB's public fields and the small helpers below, which query the open
 * connection directly.
 */
#include "engine.h"
#include "fixture.h"
#include "password.h"
#include "tdb.h"
#include "yeartables.h"

#include <QSignalSpy>
#include <QSqlQuery>

namespace {
// Column names of a table or view, in position order.
QStringList columns(TConnection &c, const QString &table) { return c.engine()->tableColumns(table); }

// The rows of a query, each as its values' texts joined by "|" (NULL as "n").
QStringList rows(TConnection &c, const QString &sql)
{
    QStringList out;
    // Each row becomes one string, so a whole result can be compared with a single QStringList;
    // e.g. a row (1, NULL, 'a') gives "1|n|a".
    TStatement q(c, sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("n") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The catalogue is chosen by the engine in use, so the same index names are checked on the server
// and in the file; exactly one matching row means the index exists.
bool hasIndex(TConnection &c, const QString &name)
{
    const QString sql = TAppFolder::server() ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE indexname = '%1'")
                                             : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = '%1'");
    return rows(c, sql.arg(name)).size() == 1;
}
} // namespace

class TestTDB : public QObject {
    Q_OBJECT
private slots:
    // With a prepared folder and no ini, TDB falls back to its defaults: inquiry.sdb in the
    // folder, the answers and template-cache folders created, auto-login as the administrator, and
    // the work year of the fixture's date.
    void startsWithoutIniOnDefaults()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app;
        TDB db;
        const TSession &s = Session();
        QVERIFY(!s.NeedDbSetup);
        QCOMPARE(s.AppDir, app.path());
        QCOMPARE(db.databaseFile(), app.file("inquiry.sdb"));
        QVERIFY(s.AutoBackupOn);
        QVERIFY(!s.AnketaEnabled);
        QVERIFY(!s.AutoLoggedIn);
        QCOMPARE(db.AutoLoginUser, QString("Администратор"));
        QCOMPARE(s.AnswersDir, app.file("Ответы"));
        QVERIFY(QDir(app.file("Ответы")).exists());
        QVERIFY(QDir(app.file("tpl_cache")).exists());
        QCOMPARE(s.Establishment, QString("Муниципальный архив города Заречного"));
        QCOMPARE(db.WorkYear, uint16_t(2026));
        QCOMPARE(db.InqTable, QString("inquiries2026"));
        QVERIFY(db.zInquiry.isActive());
        QVERIFY(!QFile::exists(app.file("Inquiry.ini"))); // start-up only reads it
        // The last type (by id) gives the start values of the due days.
        QCOMPARE(s.DefaultDueDays, uint8_t(15));
        QCOMPARE(s.DueWarnDays, uint8_t(3));
        QCOMPARE(db.LastSourceId, uint8_t(1));
    }

    // The SQL and COMMON keys override the defaults. The named database must already exist, so the
    // fixture creates journal before TDB opens it. AutoBackup written as the text "0" reads as
    // off.
    void iniNamesTheDatabaseAndOptions()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app;
        app.createDatabase("journal");
        TIniFile ini = app.ini();
        ini.writeString("SQL", "database", "journal");
        ini.writeBool("COMMON", "Anketa", true);
        ini.writeString("COMMON", "AutoBackup", "0");
        ini.writeString("COMMON", "URL", "http://example.org/inquiry.php");
        TDB db;
        QVERIFY(!Session().NeedDbSetup);
        QCOMPARE(db.databaseFile(), app.file("journal.sdb"));
        QVERIFY(Session().AnketaEnabled);
        QVERIFY(!Session().AutoBackupOn);
        QCOMPARE(Session().StatusUrl, QString("http://example.org/inquiry.php"));
    }

    // Port 1 makes the connection fail. The test checks that the server settings were still
    // parsed, that the failure is reported as CannotOpen with a message, and that no file database
    // is made in its place.
    void serverDatabaseIsReachedByItsPort()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app(QDate(2026, 3, 18), false);
        TIniFile ini = app.ini();
        ini.writeString("SQL", "protocol", "postgresql");
        ini.writeString("SQL", "hostname", "127.0.0.1");
        ini.writeString("SQL", "port", "1"); // nothing listens there
        ini.writeString("SQL", "database", "journal");
        TDB db;
        QCOMPARE(db.zServer.protocol, TDbProtocol::Server);
        QCOMPARE(db.zServer.port, 1);
        QCOMPARE(db.zServer.database, QString("journal"));
        // Not a missing file: the setup that makes a new file database is not offered.
        QVERIFY(!Session().NeedDbSetup);
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::CannotOpen);
        QVERIFY2(db.SetupError.startsWith("Нет связи с сервером"), qPrintable(db.SetupError));
        QVERIFY(!QFile::exists(app.file("journal.sdb")));
    }

    // Without a database file TDB reports Missing and asks for setup but leaves creating the file
    // to that setup; SetupError stays empty because nothing failed.
    void missingDatabaseIsNotCreated()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app(QDate(2026, 3, 18), false);
        TDB db;
        QVERIFY(Session().NeedDbSetup);
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::Missing);
        QVERIFY(db.SetupError.isEmpty());
        QVERIFY(!QFile::exists(app.file("inquiry.sdb")));
    }

    void databaseOfAnotherKindIsNotReplaced()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app(QDate(2026, 3, 18), false);
        {
            // Scoped so that this connection is closed before TDB opens the same file.
            TConnection c;
            c.database = app.file("inquiry.sdb");
            QVERIFY(c.create());
            QVERIFY(c.execDirect("CREATE TABLE other (id integer)"));
        }
        TDB db;
        // Not an empty file: the setup, which makes a new database, is not offered.
        QVERIFY(!Session().NeedDbSetup);
        // A valid SQLite file holding only a foreign table is refused: the message names the
        // settings table it lacks, and the connection is closed again.
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::NotOurs);
        QVERIFY(db.SetupError.contains("settings"));
        QVERIFY(!db.zServer.isOpen());
    }

    // A database of the program with a table of its own missing (dropped by hand, or a
    // database of another program that shares a table name) is said to be not the program's.
    void databaseWithoutTheProgramsTablesIsNotOurs()
    {
        // The fixture's own full database minus one table gets the same NotOurs answer as a
        // foreign file.
        TAppFolder app;
        app.exec({"DROP TABLE settings"});
        TDB db;
        QVERIFY(!Session().NeedDbSetup);
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::NotOurs);
        QVERIFY2(db.SetupError.contains("settings"), qPrintable(db.SetupError));
        QVERIFY(!db.zServer.isOpen());
    }

    void fileThatIsNoDatabaseIsLeftAlone()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app(QDate(2026, 3, 18), false);
        QFile f(app.file("inquiry.sdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not an SQLite file, so TDB must report Damaged with a message and
        // must not touch the file.
        f.write(QByteArray(4096, 'x'));
        f.close();
        {
            TDB db;
            QVERIFY(!Session().NeedDbSetup);
            QCOMPARE(db.StartupProblem, TDB::OpenProblem::Damaged);
            QVERIFY(!db.SetupError.isEmpty());
        }
        // Read back only after the scope has ended, so TDB's destructor has run as well and the
        // bytes must still be exactly as written.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(4096, 'x'));
    }

    void automaticLogin_data()
    {
        // Each row sets auto_login, optionally the ini's username and password keys, the
        // administrator's stored password, and whether user 7 is hidden. E.g. "wrong password":
        // the ini gives x, the stored value is y, so no login; "not an integer": "yes" does not
        // count as on.
        QTest::addColumn<QString>("autoLogin");
        QTest::addColumn<QString>("iniUser");     // empty: no key
        QTest::addColumn<QString>("iniPassword"); // "-": no key
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("empty password, no key") << "1" << "" << "-" << "" << 0 << true;
        QTest::newRow("switched off") << "0" << "" << "-" << "" << 0 << false;
        QTest::newRow("hidden user") << "1" << "Петров" << "-" << "" << 1 << false;
        QTest::newRow("visible user") << "1" << "Петров" << "-" << "" << 0 << true;
        QTest::newRow("wrong password") << "1" << "" << "x" << "y" << 0 << false;
        QTest::newRow("plain password") << "1" << "" << "секрет" << "секрет" << 0 << true;
        QTest::newRow("hashed password") << "1" << "" << "секрет" << PasswordHash("секрет") << 0 << true;
        QTest::newRow("unknown user") << "1" << "Никто" << "-" << "" << 0 << false;
        QTest::newRow("not an integer") << "yes" << "" << "-" << "" << 0 << false;
    }
    // Auto-login takes the ini's username, or the administrator when that key is absent. It
    // succeeds only for an existing user that is not hidden and whose ini password, taken as empty
    // when the key is absent, matches the stored one either as plain text or through its hash.
    void automaticLogin()
    {
        QFETCH(QString, autoLogin);
        QFETCH(QString, iniUser);
        QFETCH(QString, iniPassword);
        QFETCH(QString, stored);
        QFETCH(int, hidden);
        QFETCH(bool, loggedIn);
        TAppFolder app;
        // User 1 is the administrator whose stored password is replaced. User 7 is added in every
        // row, so the hidden and visible rows differ only in that flag.
        app.exec({QString("UPDATE settings SET value = '%1' WHERE name = 'auto_login'").arg(autoLogin),
                  QString("UPDATE v_user SET password = '%1' WHERE id = 1").arg(stored),
                  QString("INSERT INTO v_user (id, user_name, password, access, hidden) "
                          "VALUES (7, 'Петров', '', 2, %1)").arg(hidden)});
        if (!iniUser.isEmpty())
            app.ini().writeString("COMMON", "username", iniUser);
        if (iniPassword != "-")
            app.ini().writeString("COMMON", "password", iniPassword);
        TDB db;
        QCOMPARE(Session().AutoLoggedIn, loggedIn);
        if (loggedIn) {
            const QString expected = iniUser.isEmpty() ? QString("Администратор") : iniUser;
            QCOMPARE(Session().CurrentUser.name, expected);
            // Access 2 is what the row inserted above gives; the administrator is expected at 4.
            QCOMPARE(Session().CurrentUser.access, uint16_t(expected == "Петров" ? 2 : 4));
        }
    }

    // SharedNumberingTypes is the comma-separated list of type ids without own numbering: "3, 4"
    // with the fixture's types. Once every type numbers on its own, the list is empty. The inner
    // scope ends the first folder and TDB before the second pair is made.
    void sharedNumberingTypes()
    {
        {
            TAppFolder app;
            TDB db;
            QCOMPARE(db.SharedNumberingTypes, QString("3, 4"));
        }
        TAppFolder app;
        app.exec({"UPDATE v_inqtype SET own_numeration = 1"});
        TDB db;
        QCOMPARE(db.SharedNumberingTypes, QString());
    }

    // The doubles query unions the work year's table with the two years before it, each SELECT
    // followed by an empty line and the ordering last. OpenYear does not rebuild it: after
    // switching to 2019 its first line still names 2026.
    void doublesQueryNamesThreeYears()
    {
        TAppFolder app(QDate(2026, 5, 2));
        TDB db;
        QCOMPARE(db.zDoubles.sql(), QStringList({"SELECT * FROM inquiries2026", "", "UNION SELECT * FROM inquiries2025",
                                                 "", "UNION SELECT * FROM inquiries2024", "", "ORDER BY id"}));
        db.OpenYear(2019);
        QVERIFY(db.zDoubles.sqlLine(0).endsWith("2026"));
    }

    // On the first day of a year that has no tables yet, start-up creates that year's three tables
    // and opens the empty inquiries query on them. That query's middle line is a single space, not
    // an empty string.
    void firstOfJanuaryCreatesTheYear()
    {
        TAppFolder app(QDate(2031, 1, 1));
        TDB db;
        for (const char *t : {"inquiries2031", "documents2031", "attachments2031"})
            QVERIFY2(db.zServer.hasTable(t), qPrintable(t));
        QVERIFY(db.zInquiry.isActive());
        QVERIFY(db.zInquiry.isEmpty());
        QCOMPARE(db.zInquiry.sql(), QStringList({"SELECT * FROM inquiries2031", " ", "ORDER BY id"}));
        QCOMPARE(db.zDocs.sqlLine(0), QString("SELECT * FROM documents2031"));
        QCOMPARE(db.zFiles.sqlLine(0), QString("SELECT * FROM attachments2031"));
    }

    // columns() returns names in position order, so these lists also fix where each column sits.
    void yearlyTablesHaveTheirFixedColumns()
    {
        TAppFolder app;
        TDB db;
        QCOMPARE(columns(db.zServer, "inquiries2026"), InquiryColumns());
        QCOMPARE(columns(db.zServer, "documents2026"),
                 QStringList({"id", "fund_num", "fund_name", "opis", "unit", "lists", "inquiry_id"}));
        QCOMPARE(columns(db.zServer, "attachments2026"), QStringList({"id", "inquiry_id", "filename", "description"}));
        // Declared types, NOT NULL and defaults, column by column (the file's own; the
        // server's are in its schema).
        if (!TAppFolder::server()) {
            QSqlQuery q(db.zServer.db());
            QVERIFY(q.exec("PRAGMA table_info(inquiries2026)"));
            QStringList decl;
            while (q.next())
                decl << QString("%1 %2%3%4").arg(q.value(1).toString(), q.value(2).toString().toLower(),
                                                 q.value(3).toInt() ? " NOT NULL" : "",
                                                 q.value(4).isNull() ? "" : " DEFAULT " + q.value(4).toString());
            // The indexes are column positions, so adding or moving a column shifts these checks.
            QCOMPARE(decl.at(0), QString("id integer NOT NULL"));
            QCOMPARE(decl.at(3), QString("inquiry_type integer NOT NULL DEFAULT 1"));
            QCOMPARE(decl.at(18), QString("due_days integer DEFAULT NULL"));
            QCOMPARE(decl.at(19), QString("result_id integer NOT NULL DEFAULT 0"));
            QCOMPARE(decl.at(23), QString("price numeric(10,2)"));
            QCOMPARE(decl.at(29), QString("count smallint NOT NULL DEFAULT 1"));
            QCOMPARE(decl.at(33), QString("due_date date NOT NULL"));
            QCOMPARE(decl.at(37), QString("ex_note varchar(250)"));
        } else {
            // 64-bit numbers wherever the file may hold them (a year's 32 768th inquiry's
            // documents included), texts without a length, the ids an identity.
            QCOMPARE(rows(db.zServer, "SELECT table_name, column_name, data_type, is_identity FROM information_schema.columns "
                                      "WHERE (table_name, column_name) IN (('inquiries2026', 'id'), ('inquiries2026', 'count'), "
                                      "('inquiries2026', 'price'), ('inquiries2026', 'due_date'), ('inquiries2026', 'ex_note'), "
                                      "('documents2026', 'inquiry_id'), ('attachments2026', 'inquiry_id')) "
                                      "ORDER BY table_name, column_name"),
                     QStringList({"attachments2026|inquiry_id|bigint|NO", "documents2026|inquiry_id|bigint|NO",
                                  "inquiries2026|count|bigint|NO", "inquiries2026|due_date|date|NO",
                                  "inquiries2026|ex_note|text|NO", "inquiries2026|id|bigint|YES",
                                  "inquiries2026|price|numeric|NO"}));
        }
        // A new row gets its defaults and the next id.
        QVERIFY(db.ExecSQL("INSERT INTO inquiries2026 (reg_id, reg_date, subject, topic_id, declarant, "
                           "status_id, due_date) VALUES (1, '2026-03-18', 's', 1, 'd', 1, '2026-04-17')"));
        QVERIFY(db.ExecSQL("INSERT INTO inquiries2026 (reg_id, reg_date, subject, topic_id, declarant, "
                           "status_id, due_date) VALUES (2, '2026-03-18', 's', 1, 'd', 1, '2026-04-17')"));
        // Columns left out of the inserts must come back with their defaults: inquiry_type and
        // source_id 1, the flags and counters 0, count 1, due_days NULL (shown as n). Ids are 1
        // and 2 in insert order.
        QCOMPARE(rows(db.zServer, "SELECT id, inquiry_type, source_id, control, result_id, count, notified, web_id, "
                                  "state_part, due_days FROM inquiries2026 ORDER BY id"),
                 QStringList({"1|1|1|0|0|1|0|0|0|n", "2|1|1|0|0|1|0|0|0|n"}));
    }

    // Repeating reg_id 5 with the same type and count fails. Changing either the count or the type
    // succeeds. The four named indexes must exist as well.
    void registrationNumbersAreUniquePerType()
    {
        TAppFolder app;
        TDB db;
        const QString insert = "INSERT INTO inquiries2026 (reg_id, reg_date, inquiry_type, subject, topic_id, "
                               "declarant, status_id, due_date, count) VALUES (5, '2026-03-18', %1, 's', 1, 'd', 1, "
                               "'2026-04-17', %2)";
        QVERIFY(db.ExecSQL(insert.arg(1).arg(1)));
        QVERIFY(!db.ExecSQL(insert.arg(1).arg(1)));
        QVERIFY(db.ExecSQL(insert.arg(1).arg(2))); // a repeated inquiry of the same number
        QVERIFY(db.ExecSQL(insert.arg(2).arg(1))); // another type
        for (const char *index : {"inquiries2026_subject", "inquiries2026_user", "documents2026_inquiry",
                                     "attachments2026_inquiry"})
            QVERIFY2(hasIndex(db.zServer, index), index);
    }

    // inquiries_all combines every yearly inquiries table, including one made before TDB started.
    // It must still be there after OpenYear switches years, have a yearly table's columns, and
    // show up among the names matching inquiries%.
    void inquiriesAllCoversEveryYear()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2024).at(0),
                  "INSERT INTO inquiries2024 (reg_id, reg_date, subject, topic_id, declarant, status_id, due_date) "
                  "VALUES (1, '2024-02-01', 'old', 1, 'd', 1, '2024-03-01')"});
        TDB db;
        QVERIFY(db.ExecSQL("INSERT INTO inquiries2026 (reg_id, reg_date, subject, topic_id, declarant, status_id, "
                           "due_date) VALUES (1, '2026-02-01', 'new', 1, 'd', 1, '2026-03-01')"));
        db.OpenYear(2020);
        QCOMPARE(columns(db.zServer, "inquiries_all"), InquiryColumns());
        QCOMPARE(rows(db.zServer, "SELECT subject FROM inquiries_all ORDER BY reg_date"), QStringList({"old", "new"}));
        QVERIFY(db.zServer.tableNames("inquiries%").contains("inquiries_all"));
    }

    void openYearRules()
    {
        TAppFolder app;
        app.exec({"CREATE TABLE INQUIRIES2024 AS SELECT * FROM inquiries_all WHERE 1 = 0"});
        TDB db;
        // reset is emitted each time the inquiries query is reopened, so a count of 0 shows that
        // reopening was skipped.
        QSignalSpy reopened(&db.zInquiry, &TQuery::reset);
        db.OpenYear(2026); // the open year: nothing happens
        QCOMPARE(reopened.count(), 0);

        // Present in another letter case, its other tables missing: the half-made year was
        // completed when the database opened.
        QVERIFY(db.YearComplete(2024));
        db.OpenYear(2024);
        QVERIFY(db.zServer.hasTable("documents2024"));
        QVERIFY(db.zServer.hasTable("attachments2024"));
        QCOMPARE(db.InqTable, QString("inquiries2024"));
        QVERIFY(db.zInquiry.isActive());

        // Switching to a year that has no tables creates all three and makes it the work year.
        db.OpenYear(2005); // missing: all three are created
        for (const char *t : {"inquiries2005", "documents2005", "attachments2005"})
            QVERIFY(db.zServer.hasTable(t));
        QCOMPARE(db.WorkYear, uint16_t(2005));
    }

    // Switching years replaces only the first line, which names the table; a filter set in the
    // second line survives.
    void openYearKeepsTheWhereLine()
    {
        TAppFolder app;
        TDB db;
        db.zInquiry.setSqlLine(1, "WHERE inquiry_type = 2");
        db.OpenYear(2025);
        QCOMPARE(db.zInquiry.sql(), QStringList({"SELECT * FROM inquiries2025", "WHERE inquiry_type = 2", "ORDER BY id"}));
    }

    // Closing copies the database into Backup under its own name, replacing the older copy, and no
    // inquiry.sdb.part is left beside it.
    void closingMakesTheBackup()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app;
        QDir(app.path()).mkpath("Backup");
        // This stale copy must be overwritten, so afterwards the file has to start with the SQLite
        // header instead of this text.
        QFile old(app.file("Backup/inquiry.sdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old copy");
        old.close();
        {
            TDB db;
            db.CloseDatabase();
            QVERIFY(!db.zServer.isOpen());
        }
        QFile copy(app.file("Backup/inquiry.sdb"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll().startsWith("SQLite format 3"));
        QVERIFY(!QFile::exists(app.file("Backup/inquiry.sdb.part")));
    }

    // AutoBackup 0 makes no backup and not even the Backup folder. With 1 and a BackupPath the
    // copy goes to that path, whose missing folders get created, and the default folder stays
    // unused.
    void backupFollowsTheSettings()
    {
        FILE_ENGINE_ONLY();
        TAppFolder app;
        app.ini().writeString("COMMON", "AutoBackup", "0");
        {
            TDB db;
            db.CloseDatabase();
        }
        QVERIFY(!QDir(app.file("Backup")).exists());

        app.ini().writeString("COMMON", "AutoBackup", "1");
        app.ini().writeString("COMMON", "BackupPath", app.file("copies/db"));
        {
            TDB db;
            db.CloseDatabase();
        }
        QVERIFY(QFile::exists(app.file("copies/db/inquiry.sdb")));
        QVERIFY(!QDir(app.file("Backup")).exists());
    }

    void checkLogin_data()
    {
        // Names match only in the same letter case; passwords match as typed or through their
        // hash. A hidden user may log in, a name held by two users is refused, and a name
        // containing quotes and OR matches nobody.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("admin, empty") << "Администратор" << "" << true;
        QTest::newRow("admin, other case") << "администратор" << "" << false;
        QTest::newRow("plain") << "Петров" << "Пётр" << true;
        QTest::newRow("plain, wrong") << "Петров" << "пётр" << false;
        QTest::newRow("hashed") << "Сидорова" << "ключ" << true;
        QTest::newRow("hidden logs in") << "Уволенный" << "" << true;
        QTest::newRow("shared name") << "Двойник" << "" << false;
        QTest::newRow("quote in name") << "x' OR '1'='1" << "" << false;
    }
    void checkLogin()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        TAppFolder app;
        // The two rows with the same name omit access and hidden, so they take the table's
        // defaults.
        app.exec({"INSERT INTO v_user (user_name, password, access) VALUES ('Петров', 'Пётр', 1)",
                  QString("INSERT INTO v_user (user_name, password, access) VALUES ('Сидорова', '%1', 2)")
                      .arg(PasswordHash("ключ")),
                  "INSERT INTO v_user (user_name, password, access, hidden) VALUES ('Уволенный', '', 1, 1)",
                  "INSERT INTO v_user (user_name, password) VALUES ('Двойник', '')",
                  "INSERT INTO v_user (user_name, password) VALUES ('Двойник', '')"});
        TDB db;
        QCOMPARE(db.CheckLogin(name, password), ok);
        // A refused check leaves the session user's name empty; a good one sets it to the name
        // given.
        QCOMPARE(Session().CurrentUser.name, ok ? name : QString());
    }

    // LookupList appends rather than clearing: the pre-filled first entry stays, and what follows
    // equals what kind 6 gives on empty lists. Kind 5 gives SentByNames with the ids 1 to 8.
    void lookupListsAppend()
    {
        TAppFolder app;
        TDB db;
        QStringList names{"прежнее"}, ids{"99"};
        db.LookupList(0, names, ids);
        QStringList names6, ids6;
        db.LookupList(6, names6, ids6);
        QCOMPARE(names.mid(1), names6);
        QCOMPARE(ids.mid(1), ids6);
        QCOMPARE(names.first(), QString("прежнее"));
        QStringList rn, ri;
        db.LookupList(5, rn, ri);
        QCOMPARE(rn, TDB::SentByNames());
        QCOMPARE(ri, QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    }
};

// The tests use no widgets, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(TestTDB)
#include "tst_tdb.moc"
