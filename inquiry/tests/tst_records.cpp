// The journal's records: filters, numbering, new, copied and deleted inquiries, storing
// with its retries, duplicate searches, answer paths and attachments.

#include "fixture.h"
#include "journalfilters.h"
#include "reportdialect.h"
#include "scripteddialogs.h"
#include "tdb.h"
#include "yeartables.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <thread>

namespace {
// One inquiry row; the values not given get harmless defaults.
QString insert(int year, int type, int regId, const QString &extra = {}, const QString &extraValues = {})
{
    return QString("INSERT INTO inquiries%1 (inquiry_type, reg_id, reg_date, subject, topic_id, declarant, "
                   "status_id, due_date%4) VALUES (%2, %3, '%1-02-10', 'Иванов Иван Иванович', 1, 'Иванов', 1, "
                   "'%1-03-10'%5)")
        .arg(year).arg(type).arg(regId).arg(extra.isEmpty() ? "" : ", " + extra,
                                             extraValues.isEmpty() ? "" : ", " + extraValues);
}

// Sixty inquiries of every type, state and executor, for the journal's conditions.
QStringList variedJournal(int year)
{
    QStringList sql{YearTablesSql(year)};
    const QStringList names{"Иванов", "Петров", "Сидорова", "Иваненко", "Ёлкин"};
    // More rows than the journal reads at once: the rest comes in steps.
    for (int i = 1; i <= 400; ++i)
        sql << QString("INSERT INTO inquiries%1 (inquiry_type, reg_id, reg_date, subject, topic_id, declarant, "
                       "status_id, due_date, control, result_id, prepaid, user_id) VALUES (%2, %3, '%1-02-%4', "
                       "'%5 и другие', 1, '%6', 1, '%1-03-10', %7, %8, %9, %10)")
                   .arg(year).arg(i % 5 + 1).arg(i).arg(i % 28 + 1, 2, 10, QChar('0'))
                   .arg(names.at(i % 5), names.at((i / 5) % 5))
                   .arg(i % 3 == 0 ? 1 : 0).arg(i % 4).arg(i % 7 == 0 ? "100" : "NULL")
                   .arg(i % 3 == 1 ? "NULL" : QString::number(i % 3 + 1));
    return sql;
}

// The journal's visible rows equal those of the same text read afresh on a connection of
// its own, with the same sort and search.
void compareWithAFreshRead(TQuery &journal, const TAppFolder &app, const QString &search, const QString &step,
                           bool onFirstRow)
{
    TConnection c;
    app.connect(c);
    TQuery fresh(c);
    fresh.setSql(journal.sql());
    fresh.open();
    if (!journal.sortField().isEmpty())
        fresh.setSort(journal.sortField(), journal.sortAscending());
    if (!search.isEmpty()) {
        fresh.setFilterPredicate(SearchPredicate(TSearchOption::AllFields, search));
        fresh.setFiltered(true);
    }
    QVERIFY2(journal.recordCount() == fresh.recordCount(),
             qPrintable(QString("%1: %2 rows, read afresh %3").arg(step).arg(journal.recordCount()).arg(fresh.recordCount())));
    for (int r = 0; r < fresh.recordCount(); ++r)
        QVERIFY2(journal.rowAt(r) == fresh.rowAt(r), qPrintable(QString("%1: row %2").arg(step).arg(r)));
    if (onFirstRow)
        QCOMPARE(journal.currentRow(), fresh.recordCount() ? 0 : -1);
}

void fill(TQuery &q)
{
    q.setValue("subject", "Петров Пётр Петрович");
    q.setValue("declarant", "Петров");
    q.setValue("topic_id", 1);
}
} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void numbering_data()
    {
        QTest::addColumn<QStringList>("rows"); // "type:reg_id"
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty year, own") << QStringList{} << 1 << 1;
        QTest::newRow("empty year, shared") << QStringList{} << 3 << 1;
        QTest::newRow("own ignores others") << QStringList{"1:5", "2:40", "3:7"} << 1 << 6;
        QTest::newRow("shared group") << QStringList{"1:50", "3:7", "4:9"} << 3 << 10;
        QTest::newRow("shared group, other member") << QStringList{"1:50", "3:7", "4:9"} << 4 << 10;
    }
    void numbering()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, type);
        QFETCH(int, expected);
        TAppFolder app;
        QStringList sql{YearTablesSql(2026)};
        for (const QString &r : rows)
            sql << insert(2026, r.section(':', 0, 0).toInt(), r.section(':', 1).toInt());
        sql << insert(2025, type, 900); // another year never counts
        sql.insert(0, YearTablesSql(2025).at(0));
        app.exec(sql);
        TDB db;
        QVERIFY(db.zITypes.locate("id", type));
        QCOMPARE(db.NextRegNumber(), qint64(expected));
    }

    void sharedWithoutGroupCountsTheWholeYear()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, 30), insert(2026, 2, 12)});
        TDB db;
        db.SharedNumberingTypes.clear();
        QVERIFY(db.zITypes.locate("id", 3));
        QCOMPARE(db.NextRegNumber(), qint64(31));
    }

    void filters()
    {
        TAppFolder app;
        TDB db;
        db.SetFilter("menu|control = 1");
        db.SetFilter("sel|result_id < 1");
        db.SetFilter("menu|control = 1");
        QCOMPARE(db.Filters.entries, QStringList({"menu|control = 1", "sel|result_id < 1"}));
        db.SetInquiryType(3);
        QCOMPARE(db.zInquiry.sqlLine(1), QString("WHERE control = 1 AND result_id < 1 AND inquiry_type = 3"));
        db.SetFilter("menu|prepaid > 0"); // replaced in place
        QCOMPARE(db.GetFilterText(), QString("prepaid > 0 AND result_id < 1"));
        db.SetFilter("menu");
        QCOMPARE(db.zInquiry.sqlLine(1), QString("WHERE result_id < 1 AND inquiry_type = 3"));
        db.SetFilter("");
        QCOMPARE(db.zInquiry.sqlLine(1), QString("WHERE inquiry_type = 3"));
        QVERIFY(db.Filters.entries.isEmpty());
        db.SetInquiryType(0);
        QCOMPARE(db.zInquiry.sqlLine(1), QString(" "));
        db.SetFilter("param|user_id IS NULL");
        QCOMPARE(db.zInquiry.sqlLine(1), QString("WHERE user_id IS NULL"));
        QVERIFY(db.zInquiry.isActive());
    }

    // Tabs, conditions, searches and sorts in the order a user may take them, with writes
    // between them: whether the rows came from memory or from a read, the journal shows what
    // a fresh read of its text shows. Steps: "type N", "filter name|condition" or "filter
    // name" (removed), "search text" or "search" (ended), "sort column" or "sort -column",
    // "other" (another connection changes rows), "own" (the journal's connection does),
    // "store", "cancel" (the second row edited and stored, or the edit cancelled), "delete"
    // (the current row), "append" (a new row begun and cancelled); "narrowed" and "read" check
    // that the rows shown were taken from a wider read held, or read for their own text.
    void journalEqualsAFreshRead_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("tab from all and back") << QStringList{"type 2", "type 0", "type 5", "type 0"};
        QTest::newRow("tab, conditions added and taken off")
            << QStringList{"type 1", "filter menu|control = 1", "filter sel|result_id < 1", "filter menu", "filter sel",
                           "type 0"};
        QTest::newRow("condition, then tabs")
            << QStringList{"filter menu|result_id < 1", "type 3", "type 4", "filter menu|prepaid > 0", "type 0"};
        QTest::newRow("condition replaced, then one added")
            << QStringList{"filter param|user_id IS NULL", "filter param|user_id = 2", "filter menu|control = 1"};
        QTest::newRow("search kept over tabs and conditions")
            << QStringList{"search иван", "type 2", "filter param|user_id IS NULL", "search ёлк", "search", "type 0"};
        QTest::newRow("sorted journal")
            << QStringList{"sort declarant", "type 5", "filter menu|control = 1", "sort -reg_id", "filter menu", "type 0"};
        QTest::newRow("nothing selected, then a tab") << QStringList{"filter menu|prepaid > 1000", "type 1", "type 0"};
        QTest::newRow("another connection's writes")
            << QStringList{"other", "type 2", "other", "filter menu|control = 1", "other", "filter sel|result_id < 1"};
        QTest::newRow("the journal's own writes")
            << QStringList{"own", "type 2", "own", "filter menu|control = 1", "own", "filter sel|result_id < 1"};
        QTest::newRow("tab to tab from the rows held")
            << QStringList{"type 2", "type 3", "narrowed", "filter menu|control = 1", "type 5", "narrowed", "filter menu",
                           "narrowed", "type 0", "read", "other", "type 1", "read", "type 4", "read", "search иван", "type 0",
                           "type 2", "narrowed"};
        QTest::newRow("rows written, stored, deleted and edited in a tab, then «Все»")
            << QStringList{"type 2", "other", "type 0", "type 2", "store", "type 0", "type 3", "delete", "type 0", "type 4", "cancel", "type 0",
                           "filter menu|control = 1", "append", "filter menu", "search иван", "type 5", "type 0"};
    }
    void journalEqualsAFreshRead()
    {
        QFETCH(QStringList, steps);
        TAppFolder app;
        app.exec(variedJournal(2026));
        TDB db;
        QString search;
        int writes = 0;
        for (const QString &step : steps) {
            const QString verb = step.section(' ', 0, 0);
            const QString arg = step.section(' ', 1);
            // A write moves rows into the next tab and condition and changes what they show,
            // so rows kept from before it would differ from a fresh read.
            if (verb == "other" || verb == "own")
                ++writes;
            const QString change = QString("UPDATE inquiries2026 SET inquiry_type = %1, control = 1, result_id = 0, "
                                           "declarant = 'Записано %2' WHERE id % 4 = %3")
                                       .arg(writes % 5 + 1).arg(writes).arg(writes % 4);
            // Another workstation commits once the journal's read is over (the window's event
            // loop reads the rest in steps; the journal's own statements read it first).
            if (verb == "other")
                QTRY_VERIFY(!db.zInquiry.readingInSteps());
            if (verb == "type") {
                db.SetInquiryType(arg.toInt());
            } else if (verb == "filter") {
                db.SetFilter(arg);
            } else if (verb == "search") {
                search = arg;
                db.zInquiry.setFilterPredicate(SearchPredicate(TSearchOption::AllFields, search));
                db.zInquiry.setFiltered(!search.isEmpty());
            } else if (verb == "sort") {
                db.zInquiry.setSort(arg.startsWith('-') ? arg.mid(1) : arg, !arg.startsWith('-'));
            } else if (verb == "other" || verb == "own") {
                if (verb == "other")
                    app.exec({change});
                else
                    QVERIFY(db.ExecSQL(change));
                // Seen at the next tab or condition: the rows held are no longer current.
                QVERIFY(!db.zInquiry.rowsCurrent());
                continue;
            } else if (verb == "store" || verb == "cancel") { // the second row, edited
                db.zInquiry.next();
                db.zInquiry.setValue("declarant", "Исправлено");
                if (verb == "store")
                    db.zInquiry.post();
                else
                    db.zInquiry.cancel();
                continue;
            } else if (verb == "delete") {
                db.zInquiry.deleteRecord();
                continue;
            } else if (verb == "append") {
                db.zInquiry.append();
                db.zInquiry.cancel();
                continue;
            } else if (verb == "narrowed" || verb == "read") {
                // (On a server a commit to any of its databases counts as a write: not checked.)
                if (!TAppFolder::server())
                    QVERIFY2((db.zInquiry.heldSql() != db.zInquiry.sql()) == (verb == "narrowed"),
                             qPrintable(db.zInquiry.sql().join(' ')));
                continue;
            }
            // Rows just read or narrowed are current: the next narrower condition may be
            // taken from memory. (On a server a commit to any of its databases counts, and
            // other tests run beside this one: there the narrowing is shown alone, by the
            // datasets' own tests.)
            if (!TAppFolder::server())
                QVERIFY(db.zInquiry.rowsCurrent());
            compareWithAFreshRead(db.zInquiry, app, search, step, verb == "type" || verb == "filter");
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A year of more rows than the journal reads at once: a store, a year switch and closing
    // the database while the rest is still to come work as on a year read whole.
    void workWhileTheRestIsToCome_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("store") << "store";
        QTest::newRow("year") << "year";
        QTest::newRow("close") << "close";
    }
    void workWhileTheRestIsToCome()
    {
        QFETCH(QString, work);
        TAppFolder app(QDate(2026, 3, 18));
        app.exec(variedJournal(2026));
        TDB db;
        TQuery &q = db.zInquiry;
        QCOMPARE(q.readingInSteps(), !TAppFolder::server()); // the server gives its rows whole
        QCOMPARE(q.recordCount(), 400);
        if (work == "store") {
            Session().CurrentUser = {4, "Исполнитель", 2};
            db.NewInquiry();
            fill(q);
            q.post();
            QCOMPARE(q.recordCount(), 401);
            QCOMPARE(q.asString("declarant"), QString("Петров"));
        } else if (work == "year") {
            db.OpenYear(2025);
            QCOMPARE(q.recordCount(), 0);
            db.OpenYear(2026);
            QCOMPARE(q.recordCount(), 400);
        } else {
            db.CloseDatabase();
            QVERIFY(!q.isActive());
            QVERIFY(!db.zServer.isOpen());
            return;
        }
        QVERIFY(!q.readingInSteps() || work == "year");
        compareWithAFreshRead(q, app, QString(), work, false);
    }

    void inquiryTypeFollowsTheTab()
    {
        TAppFolder app;
        TDB db;
        int resets = 0;
        connect(&db.zInquiry, &TQuery::reset, this, [&] { ++resets; });
        db.SetInquiryType(5);
        QCOMPARE(Session().DueWarnDays, uint8_t(3));
        QCOMPARE(Session().DefaultDueDays, uint8_t(15));
        const int after = resets;
        db.SetInquiryType(5); // the same type: the journal is not read again
        QCOMPARE(resets, after);
        db.SetInquiryType(2);
        QCOMPARE(db.DefaultTopicId, uint16_t(8));
        QCOMPARE(Session().DefaultDueDays, uint8_t(30));
        db.SetInquiryType(0);
        QCOMPARE(Session().DueWarnDays, uint8_t(5));
        QCOMPARE(db.DefaultTopicId, uint16_t(0));
        QCOMPARE(Session().DefaultDueDays, uint8_t(30)); // kept
        QStringList names, ids, prefixes;
        db.InquiryTypeList(names, ids, prefixes);
        QCOMPARE(ids, QStringList({"1", "2", "3", "4", "5"}));
        QCOMPARE(db.zITypes.asInteger("id"), 1);
    }

    void newInquiryDefaults()
    {
        TAppFolder app(QDate(2026, 3, 18));
        TDB db;
        Session().CurrentUser = {4, "Исполнитель", 2};
        db.SetInquiryType(2);
        db.NewInquiry();
        TQuery &q = db.zInquiry;
        QCOMPARE(q.state(), TQuery::State::Insert);
        QCOMPARE(q.asInteger("inquiry_type"), 2);
        QCOMPARE(q.asInteger("reg_id"), 1);
        QCOMPARE(q.asString("reg_date"), QString("2026-03-18"));
        QCOMPARE(q.asString("due_date"), QString("2026-04-17"));
        QCOMPARE(q.asInteger("topic_id"), 8);
        QCOMPARE(q.asInteger("user_id"), 4); // level 2 executes his own registrations
        QCOMPARE(q.asInteger("registar_id"), 4);
        QVERIFY(q.isNull("count"));
        q.cancel();

        db.OpenYear(2024); // a past year: 1 January
        Session().CurrentUser = {1, "Администратор", 4};
        db.NewInquiry();
        QCOMPARE(q.asString("reg_date"), QString("2024-01-01"));
        QCOMPARE(q.asString("due_date"), QString("2024-01-31"));
        QVERIFY(q.isNull("user_id"));
        q.cancel();
    }

    void storingTakesTheNumberNow()
    {
        TAppFolder app;
        TDB db;
        Session().CurrentUser = {1, "Администратор", 4};
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        db.zInquiry.setValue("user_id", 1);
        db.zInquiry.setValue("source_id", 4);
        // Another workstation stores number 1 meanwhile.
        app.exec({insert(2026, 1, 1)});
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.state(), TQuery::State::Browse);
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 2);
        QCOMPARE(db.zInquiry.asInteger("count"), 1);
        QCOMPARE(db.zInquiry.asInteger("notified"), 1);
        QCOMPARE(db.LastSourceId, uint8_t(4));
    }

    void takenNumberIsRenumbered()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), RegNumberIndexSql(2026), insert(2026, 1, 7), insert(2026, 1, 8),
                  insert(2026, 1, 3, "count", "2"), "UPDATE v_inqtype SET num_editable = 1 WHERE id = 1"});
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        db.zInquiry.setValue("reg_id", 7); // typed by hand, already taken
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 9);

        db.NewInquiry(); // a repeated inquiry whose copy number is taken
        fill(db.zInquiry);
        db.zInquiry.setValue("reg_id", 3);
        db.zInquiry.setValue("count", 2);
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 3);
        QCOMPARE(db.zInquiry.asInteger("count"), 3);
    }

    void copiesTakeTheirNumberWhenStored()
    {
        TAppFolder app;
        app.exec(QStringList(YearTablesSql(2026)) << insert(2026, 3, 3));
        TDB db;
        db.zInquiry.first();
        db.CopyInquiry(false); // shared numbering of types 3 and 4: shows number 4
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 4);
        app.exec({insert(2026, 4, 4)}); // another workstation takes 4 for type 4
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 5);
    }

    void emptyValueOfANewRowTakesTheDefault()
    {
        TAppFolder app;
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        db.zInquiry.setValue("count", QVariant()); // emptied, as a cleared field does
        db.zInquiry.post();
        QCOMPARE(db.zInquiry.asInteger("count"), 1);
    }

    void failedYearSwitchKeepsTheYear()
    {
        TAppFolder app;
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        db.zInquiry.setValue("declarant", "Петров"); // the subject is missing: it cannot be stored
        QVERIFY_THROWS_EXCEPTION(TDbError, db.OpenYear(2025));
        QCOMPARE(db.WorkYear, uint16_t(2026));
        QCOMPARE(db.InqTable, QString("inquiries2026"));
        QCOMPARE(db.zInquiry.sqlLine(0), QString("SELECT * FROM inquiries2026"));
        QCOMPARE(db.zInquiry.state(), TQuery::State::Insert);
        QVERIFY_THROWS_EXCEPTION(TDbError, db.SetFilter("menu|control = 1"));
        QVERIFY(db.Filters.entries.isEmpty()); // nothing changed either
        db.zInquiry.setValue("subject", "Петров Пётр");
        db.zInquiry.setValue("topic_id", 1);
        db.OpenYear(2025);
        QCOMPARE(db.WorkYear, uint16_t(2025));
        db.OpenYear(2026);
        QCOMPARE(db.zInquiry.recordCount(), 1);
    }

    void untouchedNewDetailRowsAreDropped()
    {
        TAppFolder app;
        app.exec(YearTablesSql(2026) << insert(2026, 1, 1) << insert(2026, 1, 2));
        TDB db;
        db.zInquiry.first();
        db.zDocs.open();
        db.zDocs.append(); // nothing typed
        db.zInquiry.next(); // moving on drops it instead of failing on its empty columns
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 2);
        db.zFiles.open();
        db.zFiles.append();
        db.CloseDatabase(); // and closing makes the backup
        QVERIFY(!db.zServer.isOpen());
        QCOMPARE(QFile::exists(app.file("Backup/inquiry.sdb")), !TAppFolder::server());
    }

    void locateKeepsAnOrderOfItsColumn()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, 120), insert(2026, 1, 12), insert(2026, 1, 3)});
        TDB db;
        db.zInquiry.setSort("reg_id", false);
        QVERIFY(db.LocateInquiry("reg_id", "12"));
        QVERIFY(!db.zInquiry.sortAscending());
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 120); // the first, in descending order, that begins with 12
    }

    void incurableConstraintIsReported()
    {
        TAppFolder app;
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        db.zInquiry.setValue("declarant", "Петров");
        db.zInquiry.setValue("topic_id", 1); // subject left empty: NOT NULL fails
        bool thrown = false;
        try {
            db.zInquiry.post();
        } catch (const TDbError &e) {
            thrown = true;
            QVERIFY(e.isConstraint());
            QVERIFY(e.message().contains("subject"));
        }
        QVERIFY(thrown);
        QCOMPARE(db.zInquiry.state(), TQuery::State::Insert);
        QCOMPARE(db.zInquiry.asString("declarant"), QString("Петров"));
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 1); // not moved on by retries
    }

    void busyDatabase_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("stored");
        QTest::newRow("released within the wait") << 300 << true;
        QTest::newRow("held too long") << 1200 << false;
    }
    void busyDatabase()
    {
        FILE_ENGINE_ONLY();
        QFETCH(int, holdMs);
        QFETCH(bool, stored);
        TAppFolder app;
        app.ini().writeString("SQL", "BusyTimeout", "600"); // one engine wait of 0.6 s
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        std::atomic<bool> locked = false;
        std::thread other([&] {
            TConnection c;
            c.database = app.file("inquiry.sdb");
            c.open();
            c.execDirect("BEGIN IMMEDIATE");
            locked = true;
            QThread::msleep(holdMs);
            c.execDirect("COMMIT");
        });
        while (!locked)
            QThread::msleep(1);
        bool failed = false;
        QElapsedTimer waited;
        waited.start();
        try {
            db.zInquiry.post();
        } catch (const TDbError &e) {
            failed = true;
            QVERIFY(e.isBusy());
            // Russian, with the engine's words only as the detail and no statement.
            QVERIFY(e.message().startsWith("База данных занята другим рабочим местом"));
            QVERIFY(!e.message().contains("INSERT"));
        }
        const qint64 ms = waited.elapsed();
        other.join();
        QCOMPARE(!failed, stored);
        QCOMPARE(db.zInquiry.state(), stored ? TQuery::State::Browse : TQuery::State::Insert);
        QVERIFY(!db.zServer.inTransaction());
        if (stored)
            return;
        QVERIFY2(ms < 1100, qPrintable(QString::number(ms))); // one wait, not a loop of them
        // The next store counts its retries anew: it waits out a short hold again.
        std::thread again([&] {
            TConnection c;
            c.database = app.file("inquiry.sdb");
            c.open();
            c.execDirect("BEGIN IMMEDIATE");
            locked = true;
            QThread::msleep(150);
            c.execDirect("COMMIT");
        });
        locked = false;
        while (!locked)
            QThread::msleep(1);
        bool storedAgain = true;
        try {
            db.zInquiry.post();
        } catch (const TDbError &) {
            storedAgain = false;
        }
        again.join();
        QVERIFY(storedAgain);
        QCOMPARE(db.zInquiry.state(), TQuery::State::Browse);
    }

    // On the server a workstation storing into the same numbering group holds the group's
    // lock: a store waits one busy timeout, tries once more, then fails as busy with the row
    // kept; a lock released within the waits lets it store.
    void busyNumberingGroup_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("stored");
        QTest::newRow("released within the wait") << 250 << true;
        QTest::newRow("held too long") << 3000 << false;
    }
    void busyNumberingGroup()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, stored);
        if (!TAppFolder::server())
            QSKIP("the server's numbering lock");
        TAppFolder app;
        app.ini().writeString("SQL", "BusyTimeout", "400");
        TDB db;
        db.SetInquiryType(1); // numbered on its own
        db.NewInquiry();
        fill(db.zInquiry);
        TConnection other;
        app.connect(other);
        TStatement(other, "BEGIN").exec();
        // The lock of the year 2026 and type 1, as another workstation's store takes it.
        TStatement(other, NumberingLockSql(2026, 1)).exec();
        std::thread release([&] {
            QThread::msleep(holdMs);
            other.execDirect("COMMIT");
        });
        QElapsedTimer waited;
        waited.start();
        bool failed = false;
        try {
            db.zInquiry.post();
        } catch (const TDbError &e) {
            failed = true;
            QVERIFY2(e.isBusy(), qPrintable(e.message()));
            QVERIFY(e.message().startsWith("База данных занята"));
        }
        const qint64 ms = waited.elapsed();
        release.join();
        QCOMPARE(!failed, stored);
        QCOMPARE(db.zInquiry.state(), stored ? TQuery::State::Browse : TQuery::State::Insert);
        QVERIFY(!db.zServer.inTransaction());
        if (!stored) {
            // Waited twice, and gave up before the other store ended.
            QVERIFY2(ms >= 750 && ms < 2900, qPrintable(QString::number(ms)));
            QCOMPARE(db.zInquiry.asString("subject"), QString("Петров Пётр Петрович"));
            db.zInquiry.post(); // the lock is gone: stored now
            QCOMPARE(db.zInquiry.state(), TQuery::State::Browse);
        }
        QCOMPARE(app.value("SELECT count(*) FROM inquiries2026").toInt(), 1);
    }

    void copies()
    {
        TAppFolder app(QDate(2026, 3, 18));
        app.exec({YearTablesSql(2025).at(0), YearTablesSql(2024).at(0),
                  insert(2025, 1, 44, "out_num, out_date, phone", "'12/3', '2025-01-30', '55-12'"),
                  YearTablesSql(2026).at(0), insert(2026, 1, 44), insert(2026, 1, 44, "count", "2"),
                  insert(2026, 1, 10)});
        TDB db;
        Session().CurrentUser = {1, "Администратор", 4};
        QCOMPARE(db.FindDoubles("Иванов Иван Иванович"), 4);
        db.SetJournalSource(&db.zDoubles);
        QVERIFY(db.zDoubles.locate("reg_date", "2025-02-10"));
        db.CopyInquiry(true); // a repeated inquiry of last year's row
        QCOMPARE(db.srcInquiry, &db.zInquiry);
        TQuery &q = db.zInquiry;
        QCOMPARE(q.asInteger("reg_id"), 45); // a new number in this year
        QCOMPARE(q.asInteger("count"), 3);   // after the copies of number 44 in this year
        QCOMPARE(q.asString("reg_date"), QString("2026-02-10"));
        QCOMPARE(q.asString("out_date"), QString("2025-01-30"));
        QCOMPARE(q.asString("phone"), QString("55-12"));
        QCOMPARE(q.asInteger("control"), 0);
        q.cancel();

        QVERIFY(q.locate("reg_id", 10));
        db.CopyInquiry(true); // same year: same number, next copy
        QCOMPARE(q.asInteger("reg_id"), 10);
        QCOMPARE(q.asInteger("count"), 2);
        QVERIFY(q.isNull("out_date"));
        q.cancel();
        QVERIFY(q.locate("reg_id", 10));
        db.CopyInquiry(false);
        QCOMPARE(q.asInteger("reg_id"), 45);
        QCOMPARE(q.asInteger("count"), 1);
        q.cancel();
    }

    void copyOfTheTwentyNinthOfFebruary()
    {
        TAppFolder app(QDate(2026, 3, 18));
        // The source row lies in a leap year (shown through the duplicates list).
        app.exec({YearTablesSql(2024).at(0), YearTablesSql(2025).at(0), insert(2024, 1, 1),
                  "UPDATE inquiries2024 SET reg_date = '2024-02-29'"});
        TDB db;
        QCOMPARE(db.FindDoubles("Иванов Иван Иванович"), 1);
        db.SetJournalSource(&db.zDoubles);
        db.CopyInquiry(false);
        QCOMPARE(db.zInquiry.asString("reg_date"), QString("2026-02-28"));
        QCOMPARE(db.zInquiry.asString("due_date"), QString("2026-03-15")); // + the start due days (15)
        db.zInquiry.cancel();
    }

    void locateSortsFirst()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, 120), insert(2026, 1, 12), insert(2026, 1, 3)});
        TDB db;
        QVERIFY(db.LocateInquiry("reg_id", "12"));
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 12);
        QCOMPARE(db.zInquiry.sortField(), QString("reg_id"));
        QVERIFY(!db.LocateInquiry("reg_id", "7"));
        QCOMPARE(db.zInquiry.asInteger("reg_id"), 12);
        QVERIFY(db.LocateInquiry("subject", "иванов"));
    }

    void duplicateSearches()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2025).at(0), YearTablesSql(2024).at(0), YearTablesSql(2026).at(0),
                  insert(2025, 1, 1, "out_num, out_date", "'7/\"1\"', '2025-01-05'"),
                  insert(2026, 1, 2, "out_num, out_date", "'7/\"1\"', '2026-01-05'"),
                  "UPDATE inquiries2026 SET declarant = 'Суд' WHERE reg_id = 2",
                  "UPDATE inquiries2024 SET subject = 'x'",
                  "INSERT INTO inquiries2024 (reg_id, reg_date, subject, topic_id, declarant, status_id, due_date) "
                  "VALUES (1, '2024-05-05', 'О''Нил \"Джон\"', 1, 'd', 1, '2024-06-01')"});
        TDB db;
        QCOMPARE(db.FindByOutNumber("7/\"1\"", QDate(2025, 1, 5)), QString("0")); // only last year has it
        QCOMPARE(db.FindByOutNumber("7/\"1\"", QDate(2026, 1, 5)), QString("2 от 10.02.2026 (Суд)"));
        QCOMPARE(db.FindDoubles("О'Нил \"Джон\""), 1);
        QCOMPARE(db.FindDoubles("Иванов Иван Иванович"), 2);
        QCOMPARE(db.FindDoubles("x' OR '1'='1"), 0);
        QVERIFY(db.zDoubles.sql().at(1).contains("subject"));
    }

    // Back from the duplicates list, the registration goes on with the date it had: the due
    // date counts from that date, not from today.
    void returnToRegistrationKeepsTheTerm()
    {
        TAppFolder app(QDate(2026, 3, 18));
        TDB db;
        Session().CurrentUser = {1, "Администратор", 4};
        db.SetInquiryType(2); // 30 days to execute
        db.NewInquiry();
        TQuery &q = db.zInquiry;
        q.setValue("reg_date", "2026-03-10");
        q.setValue("source_id", 3);
        db.SavePendingReg("Петров Пётр Петрович");
        q.cancel();
        QVERIFY(db.FindDoubles("Петров Пётр Петрович") >= 0);
        db.SetJournalSource(&db.zDoubles);

        db.ReturnToRegistration();
        QCOMPARE(db.srcInquiry, &db.zInquiry);
        QCOMPARE(q.state(), TQuery::State::Insert);
        QCOMPARE(q.asString("reg_date"), QString("2026-03-10"));
        QCOMPARE(q.asString("due_date"), QString("2026-04-09"));
        QCOMPARE(q.asString("subject"), QString("Петров Пётр Петрович"));
        QCOMPARE(q.asInteger("inquiry_type"), 2);
        QCOMPARE(q.asInteger("source_id"), 3);
        QCOMPARE(q.asInteger("count"), 1);
        q.cancel();
    }

    void deletingRemovesOnlyItsAnswer()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, 57, "result_id, count", "1, 2"),
                  insert(2026, 1, 57, "result_id", "1"), insert(2026, 1, 58)});
        TDB db;
        QVERIFY(db.zInquiry.locate("count", 2));
        const QString answer = db.AnswerFilePath(false);
        QVERIFY(answer.endsWith("Ответы/2026/Социально-правовой/57_2.rtf"));
        QVERIFY(db.AnswerFilePath(true).endsWith("/57_2_a.rtf"));
        QVERIFY(db.zInquiry.locate("id", 2)); // number 57 without a copy number
        const QString other = db.AnswerFilePath(false);
        for (const QString &f : {answer, other}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(db.zInquiry.locate("count", 2));
        const qint64 id = db.zInquiry.asInteger("id");
        db.zInquiry.first();
        db.DeleteInquiry(id);
        QVERIFY(!QFile::exists(answer));
        QVERIFY(QFile::exists(other));
        QCOMPARE(db.zInquiry.recordCount(), 2);
        db.DeleteInquiry(9999); // not in the journal: nothing happens
        QCOMPARE(db.zInquiry.recordCount(), 2);
    }

    void answerPathsStayInTheirFolder()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, 5),
                  "UPDATE v_inqtype SET name = '../../etc/Тип: \"A\"' WHERE id = 1"});
        TDB db;
        db.zInquiry.first();
        const QString path = db.AnswerFilePath(false);
        QVERIFY2(path.startsWith(app.file("Ответы/2026/")), qPrintable(path));
        QCOMPARE(path.count('/') - app.file("Ответы/2026/").count('/'), 1);
        QVERIFY(path.endsWith("/5.rtf"));
    }

    // Types whose names make one folder (an old database may hold such a pair): the older
    // type keeps the folder, the later one gets its id; each letter survives the other's
    // deletion.
    void typesSharingAFolderNameKeepTheirLettersApart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("trailing blank") << "Справки" << "Справки ";
        QTest::newRow("trailing dot") << "Справки" << "Справки.";
        QTest::newRow("slash and colon") << "А/Б" << "А:Б";
        QTest::newRow("letter case") << "справки" << "СПРАВКИ";
    }
    void typesSharingAFolderNameKeepTheirLettersApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), insert(2026, 1, 5), insert(2026, 2, 5),
                  QString("UPDATE v_inqtype SET name = '%1' WHERE id = 1").arg(first),
                  QString("UPDATE v_inqtype SET name = '%1' WHERE id = 2").arg(second)});
        QCOMPARE(TDB::TypeFolderKey(first), TDB::TypeFolderKey(second));
        TDB db;
        const QHash<qint64, QString> folders = db.TypeFolders();
        QVERIFY(!folders.value(1).endsWith("~1"));
        QCOMPARE(folders.value(2).toCaseFolded(), (folders.value(1) + "~2").toCaseFolded());

        QStringList paths;
        for (int type : {1, 2}) {
            QVERIFY(db.zInquiry.locate("inquiry_type", type));
            db.zInquiry.setValue("result_id", 1); // only an executed inquiry's letter goes with it
            db.zInquiry.post();
            paths << db.AnswerFilePath(false);
            QFile f(paths.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(type));
        }
        QVERIFY2(paths.at(0) != paths.at(1), qPrintable(paths.join(" | ")));
        QVERIFY(paths.at(1).contains("/2026/" + folders.value(2) + "/5.rtf"));

        QVERIFY(db.zInquiry.locate("inquiry_type", 1));
        db.DeleteInquiry(db.zInquiry.asInteger("id"));
        QVERIFY(!QFile::exists(paths.at(0)));
        QVERIFY(QFile::exists(paths.at(1)));
    }

    void attachments()
    {
        TAppFolder app;
        app.exec(YearTablesSql(2026) << insert(2026, 1, 1));
        QFile src(app.file("Заявление.docx"));
        QVERIFY(src.open(QIODevice::WriteOnly));
        src.write("scan");
        src.close();
        TDB db;
        db.zInquiry.first();
        QVERIFY(!QDir(app.file("Ответы/2026/Файлы")).exists());
        db.AttachFile(app.file("Заявление.docx"));
        db.AttachFile(app.file("Заявление.docx"));
        QCOMPARE(db.zFiles.recordCount(), 2);
        const qint64 second = db.zFiles.asInteger("id");
        QCOMPARE(db.zFiles.asString("description"), QString("Заявление"));
        QCOMPARE(db.zFiles.asString("filename"), QString("Заявление.docx"));
        QCOMPARE(db.zFiles.asInteger("inquiry_id"), db.zInquiry.asInteger("id"));
        const QString stored = db.AttachmentPath();
        QCOMPARE(stored, app.file(QString("Ответы/2026/Файлы/%1_Заявление.docx").arg(second)));
        QVERIFY(QFile::exists(stored));
        QVERIFY(QFile::exists(app.file(QString("Ответы/2026/Файлы/%1_Заявление.docx").arg(second - 1))));

        db.SaveAttachmentAs(app.file("copy.docx"));
        QVERIFY(QFile::exists(app.file("copy.docx")));
        db.DeleteAttachment(99999); // not among them: nothing happens
        QCOMPARE(db.zFiles.recordCount(), 2);
        db.DeleteAttachment(second);
        QVERIFY(!QFile::exists(stored));
        QCOMPARE(db.zFiles.recordCount(), 1);
    }

    void documentRowsRepeatTheLastOne()
    {
        TAppFolder app;
        app.exec(YearTablesSql(2026) << insert(2026, 1, 1));
        TDB db;
        db.zInquiry.first();
        db.zDocs.open();
        db.zDocs.append();
        QVERIFY(db.zDocs.isNull("fund_num")); // the first row starts empty
        db.zDocs.setValue("fund_num", "Р-12");
        db.zDocs.setValue("opis", "1");
        db.zDocs.post();
        QCOMPARE(db.LastDocument[0], QString("Р-12"));
        db.zDocs.append();
        QCOMPARE(db.zDocs.asString("fund_num"), QString("Р-12"));
        QCOMPARE(db.zDocs.asString("opis"), QString("1"));
        QCOMPARE(db.zDocs.asInteger("inquiry_id"), db.zInquiry.asInteger("id"));
        db.zDocs.cancel();
    }

    void userCountersCountTheOpenYear()
    {
        TAppFolder app;
        app.exec({YearTablesSql(2026).at(0), YearTablesSql(2025).at(0),
                  insert(2026, 1, 1, "user_id, notified", "3, 0"), insert(2026, 1, 2, "user_id, notified", "3, 1"),
                  insert(2026, 1, 3, "user_id, result_id", "3, 1"), insert(2025, 1, 1, "user_id", "3")});
        TDB db;
        Session().CurrentUser = {3, "Петров", 1};
        TDB::Counters c = db.UserCounters();
        QCOMPARE(c.newInquiries, 2);
        QCOMPARE(c.onExecution, 2);
        Session().CurrentUser = {9, "Никто", 1};
        c = db.UserCounters();
        QCOMPARE(c.newInquiries, 0);
        QCOMPARE(c.onExecution, 0);
    }

    void closingStoresAPendingRow()
    {
        TAppFolder app;
        TDB db;
        db.SetInquiryType(1);
        db.NewInquiry();
        fill(db.zInquiry);
        db.OpenYear(2025); // the journal closes: the new row is stored first
        db.OpenYear(2026);
        QCOMPARE(db.zInquiry.recordCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
