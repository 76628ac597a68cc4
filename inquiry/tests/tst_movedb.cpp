// The move of a file database to the throwaway server of scripts/test.
#include "fixture.h"

#include "movedatabase.h"
#include "pgplaceholders.h"
#include "pgtestserver.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

QString schemaText()
{
    QFile f(QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT "/schema/postgresql.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A journal of 2026 with three inquiries (one a second copy), documents, and attachments
// of which the last was deleted, so that the file handed out an id no row keeps.
void fillJournal(TAppFolder &app)
{
    {
        TDB db; // makes the current year's tables
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::None);
    }
    const QString insert = "INSERT INTO inquiries2026 (reg_id, reg_date, inquiry_type, subject, topic_id, declarant, "
                           "status_id, due_date, price, count) VALUES (%1, '2026-03-0%1', %2, 'Иванов «Ё» 😀', 1, "
                           "'Петров П. П.', 1, '2026-04-01', %3, %4)";
    app.exec({insert.arg(1).arg(1).arg("12.5").arg(1), insert.arg(2).arg(2).arg("NULL").arg(1),
              insert.arg(1).arg(1).arg("7").arg(2),
              "INSERT INTO documents2026 (fund_num, opis, inquiry_id) VALUES ('Р-12', '1', 40000)",
              "INSERT INTO attachments2026 (inquiry_id, filename) VALUES (1, 'a.pdf'), (1, 'b.pdf'), (2, 'c.pdf')",
              "DELETE FROM attachments2026 WHERE id = 3",
              "UPDATE settings SET value = 'Архив' WHERE name = 'establishment'"});
}

TMoveRequest requestFor(TAppFolder &app, const QString &database)
{
    TMoveRequest r;
    r.file = app.file("inquiry.sdb");
    r.target = PgTestServer::params(database);
    r.schemaScript = schemaText();
    return r;
}

} // namespace

class TestMoveDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Everything moves with its ids and numbers; new ids continue past every id the file
    // handed out; the file then says where the journal went instead of opening.
    void movesAndMarksTheFile()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app;
        fillJournal(app);
        const QString name = PgTestServer::uniqueName("move");
        PgTestServer::TDropAtEnd drop{name};
        QStringList said;
        QMap<QString, QStringList> finished; // each pass's tables as they were done
        QMap<QString, qint64> done;
        const TMoveResult r = MoveDatabase(
            requestFor(app, name), [&](const QString &l) { said << l; },
            [&](const TMoveProgress &p) {
                QVERIFY(p.tableDone <= p.tableRows && p.done <= p.total);
                done[p.step] = p.done;
                if (p.tableFinished) {
                    QCOMPARE(p.tableDone, p.tableRows);
                    finished[p.step] << p.table;
                }
            });
        QVERIFY2(r.ok, qPrintable(r.error + "\n" + r.refused.join("\n")));
        QVERIFY(r.refused.isEmpty());
        // Every pass goes through every table once, to the last row.
        QCOMPARE(finished.keys(), (QStringList{"запись", "проверка значений", "сверка"}));
        for (const QString &step : finished.keys()) {
            QCOMPARE(finished[step], finished.first());
            QCOMPARE(done[step], r.rows);
        }
        QVERIFY(finished.first().contains("inquiries2026"));

        TPgConnection server(PgTestServer::params(name));
        server.open();
        const auto rows = [&](const QString &sql) { return server.exec(sql).rows; };
        QCOMPARE(rows("SELECT inquiry_type, reg_id, count, subject, reg_date, price FROM inquiries2026 ORDER BY id"),
                 (QList<QVariantList>{{1LL, 1LL, 1LL, "Иванов «Ё» 😀", "2026-03-01", 12.5},
                                      {2LL, 2LL, 1LL, "Иванов «Ё» 😀", "2026-03-02", QVariant()},
                                      {1LL, 1LL, 2LL, "Иванов «Ё» 😀", "2026-03-01", 7LL}}));
        QCOMPARE(rows("SELECT inquiry_id FROM documents2026"), (QList<QVariantList>{{40000LL}}));
        QCOMPARE(rows("SELECT value FROM settings WHERE name = 'establishment'"), (QList<QVariantList>{{"Архив"}}));
        QCOMPARE(rows("SELECT count(*) FROM inquiries_all"), (QList<QVariantList>{{3LL}}));
        QCOMPARE(rows("INSERT INTO attachments2026 (inquiry_id, filename) VALUES (1, 'd.pdf') RETURNING id"),
                 (QList<QVariantList>{{4LL}}));
        QCOMPARE(rows("SELECT count(*) FROM pg_indexes WHERE indexname = 'inquiries2026_reg'"),
                 (QList<QVariantList>{{1LL}}));
        QVERIFY(said.last().startsWith("Проверка"));

        TScriptedDialogs dialogs;
        TDB db;
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::Moved);
        QVERIFY(db.SetupError.endsWith("/" + name));

        // A second move of the same file is refused.
        const TMoveResult again = MoveDatabase(requestFor(app, PgTestServer::uniqueName("again")), [](const QString &) {});
        QVERIFY(!again.ok);
        QVERIFY(again.error.startsWith("База данных уже перенесена на сервер"));
    }

    // What updates added to the file moves too: a column of a table the server schema makes,
    // and a table of its own whose rows go in several batches.
    void columnsAndTablesAnUpdateAddedMove()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app;
        fillJournal(app);
        app.exec({"ALTER TABLE v_topic ADD COLUMN note text",
                  "UPDATE v_topic SET note = 'тема ' || id",
                  "CREATE TABLE extra_log (id integer PRIMARY KEY AUTOINCREMENT, what text, at date)",
                  "INSERT INTO extra_log (what, at) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < 1203) SELECT 'запись ' || i, '2026-01-02' FROM n"});
        const QString name = PgTestServer::uniqueName("extra");
        PgTestServer::TDropAtEnd drop{name};
        const TMoveResult r = MoveDatabase(requestFor(app, name), [](const QString &) {});
        QVERIFY2(r.ok, qPrintable(r.error + "\n" + r.refused.join("\n")));
        TPgConnection server(PgTestServer::params(name));
        server.open();
        const auto rows = [&](const QString &sql) { return server.exec(sql).rows; };
        QCOMPARE(rows("SELECT count(*) FROM v_topic WHERE note = 'тема ' || id"), rows("SELECT count(*) FROM v_topic"));
        QVERIFY(rows("SELECT count(*) FROM v_topic").value(0).value(0).toLongLong() > 0);
        QCOMPARE(rows("SELECT count(*), sum(id), min(what), max(at) FROM extra_log"),
                 (QList<QVariantList>{{1203LL, 1203LL * 1204 / 2, "запись 1", "2026-01-02"}}));
    }

    // Values the server cannot hold are listed by table, id and column before anything is
    // written: no database on the server, no mark in the file.
    void refusedValuesStopTheMove()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app;
        fillJournal(app);
        app.exec({"UPDATE inquiries2026 SET topic_id = 'нет' WHERE id = 2",
                  "UPDATE inquiries2026 SET out_date = '2026-02-30' WHERE id = 3",
                  "UPDATE inquiries2026 SET notes = CAST(X'410042' AS TEXT) WHERE id = 1"});
        const QString name = PgTestServer::uniqueName("refused");
        PgTestServer::TDropAtEnd drop{name};
        const TMoveResult r = MoveDatabase(requestFor(app, name), [](const QString &) {});
        QVERIFY(!r.ok);
        QCOMPARE(r.refused.size(), 3);
        QVERIFY2(r.refused.contains("inquiries2026, id 1, notes: текст с символом NUL"), qPrintable(r.refused.join("\n")));
        QVERIFY(r.refused.contains("inquiries2026, id 2, topic_id: текст «нет» в числовом поле"));
        QVERIFY(r.refused.contains("inquiries2026, id 3, out_date: «2026-02-30» не является датой"));
        QVERIFY(!PgTestServer::databases().contains(name));
        TDB db;
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::None);
    }

    // Rows the server keeps otherwise than the file gave them (a trigger of the target changes
    // or drops one) stop the move after the read-back, naming what differs: the new database
    // is dropped and the file is not marked. The tables are read back a batch at a time, so
    // the changed rows lie past the first batches.
    void readBackDifferencesStopTheMove_data()
    {
        QTest::addColumn<QStringList>("fileSql");
        QTest::addColumn<QString>("serverTables"); // made by the target's schema, for the trigger
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("change"); // the trigger's body
        QTest::addColumn<QString>("said");
        const QStringList log{"CREATE TABLE extra_log (id integer PRIMARY KEY AUTOINCREMENT, what text, at date)",
                              "INSERT INTO extra_log (what, at) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                              "FROM n WHERE i < 4321) SELECT 'запись ' || i, '2026-01-02' FROM n"};
        const QString logTable = "CREATE TABLE extra_log (id bigint PRIMARY KEY, what text, at date);";
        QTest::newRow("value") << log << logTable << "extra_log"
                               << "IF NEW.id = 4001 THEN NEW.what := NEW.what || '!'; END IF;"
                               << "extra_log, id 4001, what: в файле «запись 4001», на сервере «запись 4001!»";
        QTest::newRow("row dropped") << log << logTable << "extra_log" << "IF NEW.id = 2500 THEN RETURN NULL; END IF;"
                                     << "extra_log: строк в файле 4321, на сервере 4320";
        QTest::newRow("registration number")
            << QStringList{} << ServerYearTablesSql(2026).join(";\n") + ";" << "inquiries2026"
            << "IF NEW.id = 2 THEN NEW.reg_id := 99; END IF;"
            << "inquiries2026: номера запросов (тип/номер/экземпляр) на сервере отличаются: только в файле 2/2/1, "
               "только на сервере 2/99/1";
        QTest::newRow("row of a table without ids")
            << QStringList{"CREATE TABLE notes (what text)", "INSERT INTO notes VALUES ('a'), ('b'), ('c')"}
            << "CREATE TABLE notes (what text);" << "notes" << "IF NEW.what = 'b' THEN NEW.what := 'B'; END IF;"
            << "notes, строка 2 файла: на сервере такой строки нет";
    }
    void readBackDifferencesStopTheMove()
    {
        REQUIRE_PG_SERVER();
        QFETCH(QStringList, fileSql);
        QFETCH(QString, serverTables);
        QFETCH(QString, table);
        QFETCH(QString, change);
        QFETCH(QString, said);
        TAppFolder app;
        fillJournal(app);
        if (!fileSql.isEmpty())
            app.exec(fileSql);
        const QString name = PgTestServer::uniqueName("differs");
        PgTestServer::TDropAtEnd drop{name};
        TMoveRequest request = requestFor(app, name);
        request.schemaScript += "\n" + serverTables
                                + QString("\nCREATE FUNCTION change_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %1 "
                                          "RETURN NEW; END $$;\nCREATE TRIGGER change_row BEFORE INSERT ON %2 FOR EACH ROW "
                                          "EXECUTE FUNCTION change_row();")
                                      .arg(change, table);
        const TMoveResult r = MoveDatabase(request, [](const QString &) {});
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith("Проверка перенесённых данных не прошла:\n"), qPrintable(r.error));
        QVERIFY2(r.error.contains(said), qPrintable(r.error));
        QVERIFY(!PgTestServer::databases().contains(name));
        TDB db;
        QCOMPARE(db.StartupProblem, TDB::OpenProblem::None);
    }

    // The program as an administrator runs it: the password on standard input, exit code 0,
    // and into an existing empty database.
    void commandLine()
    {
        REQUIRE_PG_SERVER();
        TAppFolder app;
        fillJournal(app);
        const QString name = PgTestServer::uniqueName("cli");
        PgTestServer::TDropAtEnd drop{name};
        PgTestServer::admin(QStringLiteral("CREATE DATABASE %1").arg(name));
        const TPgParams p = PgTestServer::params(name);
        QProcess movedb;
        movedb.start(MOVEDB_PATH, {app.file("inquiry.sdb"), "--host", p.host, "--port", QString::number(p.port),
                                   "--user", p.user, "--database", name, "--schema",
                                   VELTIKA_SOURCE_DIR_DEFAULT "/schema/postgresql.sql"});
        QVERIFY(movedb.waitForStarted());
        movedb.write(p.password.toUtf8() + "\n");
        movedb.closeWriteChannel();
        QVERIFY(movedb.waitForFinished(120000));
        const QString output = QString::fromUtf8(movedb.readAllStandardOutput() + movedb.readAllStandardError());
        QVERIFY2(movedb.exitCode() == 0, qPrintable(output));
        QVERIFY(!output.contains(p.password));
        QVERIFY(output.contains("Перенесено строк"));
    }
};

QTEST_MAIN(TestMoveDb)
#include "tst_movedb.moc"
