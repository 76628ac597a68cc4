// Tests of TQuery over a small database made fresh for every test (queryfixture.h).

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include "queryfixture.h"
#include "statement.h"

using namespace QueryFixture;

// Each test works on the fixture's journal table of five rows, ids 1 to 5; the expectations below
// show its values, for example reg_no 12, 3, NULL, 100 and 1 for ids 1 to 5, and names that sort
// as ids 4, 5, 1, 2, 3.
class TstQuery : public QObject, protected TQueryFixture {
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after every test function, once per data row, so each
    // case starts on its own fresh database and no change carries over to the next.
    void init() { makeDatabase(); }
    void cleanup() { m_conn.reset(); }

    void openReadsRowsAndFieldNames()
    {
        auto q = journal(QStringLiteral("SELECT id, reg_no AS RegNo, name, note FROM journal ORDER BY id"));
        QCOMPARE(q->state(), TQuery::State::Browse);
        // A name given with AS as the file keeps it; the server folds an unquoted one to lower
        // case. Either way a field is found without regard to case.
        QCOMPARE(q->fieldNames(), (QStringList{"id", TestEngine::server() ? "regno" : "RegNo", "name", "note"}));
        // fieldIndex ignores case in the name and gives -1 for an unknown one rather than
        // throwing.
        QCOMPARE(q->fieldIndex(QStringLiteral("REGNO")), 1);
        QCOMPARE(q->fieldIndex(QStringLiteral("missing")), -1);
        QCOMPARE(q->recordCount(), 5);
        // currentRow counts from 0 and recNo from 1, so the first row reads as 0 and 1.
        QCOMPARE(q->currentRow(), 0);
        QCOMPARE(q->recNo(), 1);
        QCOMPARE(q->asString(QStringLiteral("Name")), QStringLiteral("Иванов"));
        QCOMPARE(q->asInteger(QStringLiteral("regno")), 12);
        // NULL and the empty text stay apart.
        QVERIFY(q->isNull(QStringLiteral("note")));
        q->next();
        QVERIFY(!q->isNull(QStringLiteral("note")));
        QCOMPARE(q->asString(QStringLiteral("note")), QString());
        // valueAt takes a view row and a field index: row 2 is id 3 and field 1 is the aliased
        // reg_no, which is NULL there.
        QVERIFY(q->valueAt(2, 1).isNull());
        // value() on an unknown field must emit a warning containing "no field" and return a null
        // QVariant; ignoreMessage silences the warning and also fails the test if it never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no field"));
        QVERIFY(q->value(QStringLiteral("missing")).isNull());
    }

    void failedOpenThrowsAndStaysClosed()
    {
        TQuery q(*m_conn);
        // Lines given as a list are joined with a newline, as the statement check below shows.
        q.setSql(QStringList{"SELECT nothing", "FROM journal"});
        // Failure is expected to yield the TDbError the call threw, empty when nothing was thrown,
        // so its message, detail and statement can be checked apart.
        const auto error = Failure([&] { q.open(); });
        QVERIFY(error);
        // Russian for the user with the engine's text below; the statement is kept apart.
        QVERIFY(error->message().startsWith(QStringLiteral("Ошибка при обращении к базе данных.")));
        QVERIFY(error->message().contains(error->detail()));
        QVERIFY(error->detail().contains(QStringLiteral("nothing")));
        QVERIFY(!error->message().contains(QStringLiteral("SELECT")));
        QCOMPARE(error->statement(), QStringLiteral("SELECT nothing\nFROM journal"));
        // A failed open leaves the query inactive with no rows held.
        QVERIFY(!q.isActive());
        QCOMPARE(q.recordCount(), 0);

        // A refresh the engine refuses keeps the rows read before.
        auto journalQuery = journal();
        // Renaming the table makes the refresh's statement fail while rows 0 to 4 are held; the
        // query must stay active on row 3, which is id 4.
        journalQuery->moveTo(3);
        exec(QStringLiteral("ALTER TABLE journal RENAME TO journal_old"));
        QVERIFY_THROWS_EXCEPTION(TDbError, journalQuery->refresh());
        QVERIFY(journalQuery->isActive());
        QCOMPARE(journalQuery->recordCount(), 5);
        QCOMPARE(journalQuery->asInteger(QStringLiteral("id")), 4);
    }

    void cursorMovesWithEofAndBof()
    {
        auto q = journal();
        // currentChanged must fire only when the row really changes: prior on the first row and
        // first while already there emit nothing.
        QSignalSpy moved(q.get(), &TQuery::currentChanged);
        QVERIFY(q->bof());
        QVERIFY(!q->eof());
        q->prior();
        QVERIFY(q->bof());
        QCOMPARE(q->currentRow(), 0);
        QCOMPARE(moved.count(), 0);

        int visited = 0;
        for (q->first(); !q->eof(); q->next())
            ++visited;
        // From row 0, next moves four times to rows 1 to 4, giving four signals; the fifth next
        // only sets eof.
        QCOMPARE(visited, 5);
        QCOMPARE(q->currentRow(), 4); // next on the last row sets eof and stays
        QCOMPARE(moved.count(), 4);

        q->moveTo(2);
        QVERIFY(!q->eof() && !q->bof());
        QCOMPARE(q->recNo(), 3);
        // moveTo clamps: 99 lands on the last row with eof set, -5 on row 0 with bof set.
        q->moveTo(99);
        QCOMPARE(q->currentRow(), 4);
        QVERIFY(q->eof());
        q->moveTo(-5);
        QCOMPARE(q->currentRow(), 0);
        QVERIFY(q->bof());
        // last sets eof while the cursor rests on the last row, the same state a next past the end
        // leaves.
        q->last();
        QVERIFY(q->eof());
        QCOMPARE(moved.last().at(0).toInt(), 4);

        auto empty = journal(QStringLiteral("SELECT * FROM journal WHERE id < 0"));
        QVERIFY(empty->isEmpty());
        QVERIFY(empty->eof() && empty->bof());
        // On an empty result both flags are set and the current row is -1; next and last change
        // nothing, and value gives a null QVariant rather than failing.
        QCOMPARE(empty->currentRow(), -1);
        empty->next();
        empty->last();
        QVERIFY(empty->eof() && empty->bof());
        QVERIFY(empty->value(QStringLiteral("id")).isNull());
    }

    void changingTheTextCloses()
    {
        auto q = journal();
        int closes = 0;
        // beforeClose is a callable member; counting its calls shows which operations close the
        // query.
        q->beforeClose = [&](TQuery &) { ++closes; };
        q->setSql(q->sqlText()); // the same text still closes: the next open reads again
        QVERIFY(!q->isActive());
        QCOMPARE(closes, 1);
        q->open();
        exec(QStringLiteral("INSERT INTO journal(id, name) VALUES (9, 'new')"));
        q->setSqlLine(3, QStringLiteral("-- padded"));
        QCOMPARE(closes, 2);
        QCOMPARE(q->sql().size(), 4);
        QCOMPARE(q->sqlLine(2), QString());
        QCOMPARE(q->sqlLine(7), QString());
        q->open();
        // Reopening runs the statement again and so sees the row inserted meanwhile: six rows.
        QCOMPARE(q->recordCount(), 6);
        q->close();
        // A second close on an inactive query does not run beforeClose, so the count stays at
        // three.
        q->close();
        QCOMPARE(closes, 3);
    }

    void parametersAreBoundOnOpen()
    {
        TQuery q(*m_conn);
        // The test expects :not_a_param inside the comment and ':quoted' inside the literal to be
        // left alone, and :min and :MIN to name one parameter.
        q.setSql(QStringList{
            "SELECT * FROM journal -- :not_a_param",
            "WHERE (reg_no > :min OR reg_no = :MIN) AND name <> ':quoted' AND code <> :skip",
            "ORDER BY id"});
        // A parameter name is accepted with or without the leading colon.
        q.setParam(QStringLiteral(":min"), 3);
        q.setParam(QStringLiteral("skip"), QStringLiteral("D"));
        q.open();
        // With min 3: id 1 (reg_no 12) passes by the greater test, id 2 (reg_no 3) only by = :MIN,
        // which shows :MIN took min's value; id 4 (100) is kept out by the code condition and id 3
        // has no reg_no.
        QCOMPARE(Ids(q), (QList<qint64>{1, 2}));
        // The value is changed, then the query is closed and opened so the statement runs with min
        // 0, which adds id 5 (reg_no 1).
        q.setParam(QStringLiteral("min"), 0);
        q.close();
        q.open();
        QCOMPARE(Ids(q), (QList<qint64>{1, 2, 5}));
    }

    void storedTypesComeBackTyped()
    {
        // Each engine gets a table whose columns hold 64-bit integers, doubles, text and bytes,
        // plus a column left NULL.
        exec(TestEngine::server()
                 ? QStringLiteral("CREATE TABLE typed (id bigint PRIMARY KEY, i bigint, r double precision, t text, "
                                  "b bytea, n text)")
                 : QStringLiteral("CREATE TABLE typed (id integer PRIMARY KEY, i integer, r real, t text, b blob, n text)"));
        TStatement insert(*m_conn, QStringLiteral("INSERT INTO typed VALUES (1, ?, ?, ?, ?, NULL)"));
        // bind returns the statement so calls chain, filling the ? marks in order; 1 << 40 needs
        // more than 32 bits, and the byte array carries an embedded zero with its size given so it
        // is not cut there.
        insert.bind(qint64(1) << 40).bind(2.25).bind(QStringLiteral("Ёлка «ель» 🌲")).bind(QByteArray("a\0b", 3));
        insert.exec();
        TQuery q(*m_conn);
        // Every parameter must bind so the WHERE holds: the 64-bit integer, a double, bytes with a
        // zero, a bool used as a condition and a QDate compared with its year-month-day text.
        q.setSql(QStringLiteral("SELECT * FROM typed WHERE i = :i AND r > :r AND b = :b AND :flag AND :day = '2026-03-18'"));
        q.setParam(QStringLiteral("i"), qint64(1) << 40);
        q.setParam(QStringLiteral("r"), 2.0);
        q.setParam(QStringLiteral("b"), QByteArray("a\0b", 3));
        q.setParam(QStringLiteral("flag"), true);
        q.setParam(QStringLiteral("day"), QDate(2026, 3, 18));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Values come back as LongLong and Double rather than text, and the NULL column below as
        // an invalid QVariant.
        QCOMPARE(q.value(QStringLiteral("i")).typeId(), int(QMetaType::LongLong));
        QCOMPARE(q.value(QStringLiteral("i")).toLongLong(), qint64(1) << 40);
        QCOMPARE(q.value(QStringLiteral("r")).typeId(), int(QMetaType::Double));
        QCOMPARE(q.value(QStringLiteral("t")).toString(), QStringLiteral("Ёлка «ель» 🌲"));
        QCOMPARE(q.value(QStringLiteral("b")).toByteArray(), QByteArray("a\0b", 3));
        QVERIFY(q.isNull(QStringLiteral("n")));
        QVERIFY(!q.value(QStringLiteral("n")).isValid());
    }

    // Rows are kept compactly (texts in one arena per column, "dddd-dd-dd" as digits): every
    // text comes back exactly as stored, the search's folded shadow matches a fold of the
    // value, and a value set while editing keeps its type until cancel puts the row back.
    void compactRowsKeepEveryText()
    {
        // The strings probe the date packing and the text arenas: some nearly fit the dddd-dd-dd
        // shape, others have letters that fold, a byte order mark, a lone surrogate, a character
        // outside the basic plane, or 70000 characters, more than 65535.
        QStringList texts = {
            QStringLiteral(""), QStringLiteral("2026-03-18"), QStringLiteral("0000-00-00"),
            QStringLiteral("2026-3-18x"), QStringLiteral("2026-03-1a"), QStringLiteral("Ёлка ЁЖИК Abc"),
            QString(QChar(0xFEFF)) + QStringLiteral("bom"), QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
            QStringLiteral("🌲 Ж"), QString(70000, QChar(u'Щ'))};
        // The server refuses a lone surrogate (the file keeps what it is given).
        if (TestEngine::server())
            texts.removeAt(7);
        // The id column comes from the fixture, and ORDER BY id below must return the rows in the
        // order they were appended.
        exec(QStringLiteral("CREATE TABLE texts (%1, t text, d text)").arg(IdColumn()));
        TQuery writer(*m_conn);
        writer.setSql(QStringLiteral("SELECT * FROM texts"));
        writer.open();
        // Each text is appended and posted through a TQuery, so writing takes the same path as an
        // edit made by the program.
        for (const QString &t : texts) {
            writer.append();
            writer.setValue(QStringLiteral("t"), t);
            writer.setValue(QStringLiteral("d"), QStringLiteral("2025-12-31"));
            writer.post();
        }
        auto q = journal(QStringLiteral("SELECT * FROM texts ORDER BY id"));
        QCOMPARE(q->recordCount(), int(texts.size()));
        // For every view row: t comes back as a non-null QString equal to what was written, the
        // folded shadow of column 1 (t) for its source row equals QString::toCaseFolded of it, and
        // d reads back unchanged.
        for (int r = 0; r < texts.size(); ++r) {
            const QVariant v = q->valueAt(r, QStringLiteral("t"));
            QCOMPARE(v.typeId(), int(QMetaType::QString));
            QVERIFY(!v.isNull());
            QCOMPARE(v.toString(), texts.at(r));
            QCOMPARE(q->foldedText(q->sourceRow(r), 1).toString(), texts.at(r).toCaseFolded());
            QCOMPARE(q->valueAt(r, QStringLiteral("d")).toString(), QStringLiteral("2025-12-31"));
        }
        q->moveTo(1);
        // A QDate put into a text column and a bool into another keep those types while the row is
        // in edit; cancel must bring back the original texts from the compact row.
        q->setValue(QStringLiteral("t"), QDate(2026, 1, 2));
        q->setValue(QStringLiteral("d"), true);
        QCOMPARE(q->value(QStringLiteral("t")).typeId(), int(QMetaType::QDate));
        QCOMPARE(q->value(QStringLiteral("d")).typeId(), int(QMetaType::Bool));
        q->cancel();
        QCOMPARE(q->value(QStringLiteral("t")).toString(), texts.at(1));
        QCOMPARE(q->value(QStringLiteral("d")).toString(), QStringLiteral("2025-12-31"));
        // rowMemoryBytes reports the storage of the held rows; here it only has to be positive.
        QVERIFY(q->rowMemoryBytes() > 0);
    }

    // Bytes stored by other programs, whatever they are, read as the careful decoder reads
    // them: common letters and signs, four-byte sequences, encoded surrogates, a byte order
    // mark, overlong forms, cut and stray sequences.
    void storedBytesReadAsTheCarefulDecoderReadsThem()
    {
        // The server keeps only well-formed UTF-8 texts: such bytes come only from a file.
        FILE_ENGINE_ONLY();
        // Each entry is a byte sequence written as it stands; its expected text comes from
        // DecodeDbText, not from this list.
        const QList<QByteArray> stored = {
            QByteArray("\xE2\x84\x96 5 \xE2\x80\x94 \xC2\xAB\xD0\xB4\xD0\xB0\xC2\xBB"), // "№ 5 — «да»"
            QByteArray("\xF0\x9F\x8C\xB2"), QByteArray("a\xED\xA0\x80" "b"), QByteArray("\xEF\xBB\xBF" "A"),
            QByteArray("\xC0\xAF"), QByteArray("\xE0\x80\xAF"), QByteArray("x\xE2\x82"), QByteArray("x\xD0"),
            QByteArray("\x80x"), QByteArray("\xD0x"), QByteArray("\xEF\xBF\xBD"), QByteArray("\xFFz")};
        // CAST of a hex literal to TEXT stores each sequence without re-encoding, so the column
        // holds exactly these bytes whether or not they form valid UTF-8.
        exec(QStringLiteral("CREATE TABLE raw (id integer PRIMARY KEY, t text)"));
        for (const QByteArray &bytes : stored)
            exec(QStringLiteral("INSERT INTO raw (t) VALUES (CAST(x'%1' AS TEXT))").arg(QString::fromLatin1(bytes.toHex())));
        auto q = journal(QStringLiteral("SELECT t FROM raw ORDER BY id"));
        QCOMPARE(q->recordCount(), int(stored.size()));
        // Each value read must equal what DecodeDbText makes of the same bytes, so the query's
        // reader and that decoder agree on every entry.
        for (int r = 0; r < stored.size(); ++r)
            QCOMPARE(q->valueAt(r, 0).toString(), DecodeDbText(stored.at(r).constData(), stored.at(r).size()));
        QCOMPARE(q->valueAt(0, 0).toString(), QStringLiteral("№ 5 — «да»"));
    }

    void numbersFromValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("real");
        QTest::newRow("null") << QVariant() << qint64(0) << 0.0;
        QTest::newRow("integer") << QVariant(qint64(42)) << qint64(42) << 42.0;
        // asInteger turns 2.5 into 3, while asFloat keeps 2.5.
        QTest::newRow("real") << QVariant(2.5) << qint64(3) << 2.5;
        // Blanks around the digits are ignored by both conversions.
        QTest::newRow("numeric text") << QVariant(QStringLiteral(" 17 ")) << qint64(17) << 17.0;
        // A decimal comma is read by asFloat as 1.5 but gives 0 from asInteger, the same 0 as a
        // word or an empty text.
        QTest::newRow("decimal comma") << QVariant(QStringLiteral("1,5")) << qint64(0) << 1.5;
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << qint64(0) << 0.0;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << qint64(0) << 0.0;
    }
    void numbersFromValues()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, integer);
        QFETCH(double, real);
        auto q = journal();
        // setValue on the first row's note puts the query into edit; the row is never posted, and
        // the next case starts from a fresh database anyway.
        q->setValue(QStringLiteral("note"), value);
        QCOMPARE(q->asInteger(QStringLiteral("note")), integer);
        QCOMPARE(q->asFloat(QStringLiteral("note")), real);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<qint64>("id"); // -1: not found

        QTest::newRow("cyrillic exact") << "name" << QVariant("Иванов") << false << false << qint64(1);
        QTest::newRow("cyrillic wrong case") << "name" << QVariant("ИВАНОВ") << false << false << qint64(-1);
        QTest::newRow("cyrillic any case") << "name" << QVariant("ИВАНОВ") << true << false << qint64(1);
        // Case folding covers Ё, so the mixed-case key ёЛКИН finds id 5.
        QTest::newRow("yo any case") << "name" << QVariant("ёЛКИН") << true << false << qint64(5);
        QTest::newRow("partial any case") << "name" << QVariant("ПЕТ") << true << true << qint64(2);
        QTest::newRow("partial needs start") << "name" << QVariant("етров") << true << true << qint64(-1);
        QTest::newRow("number by text") << "reg_no" << QVariant("12") << false << false << qint64(1);
        QTest::newRow("number by number") << "reg_no" << QVariant(100) << false << false << qint64(4);
        // A partial search matches the start of the value's text in view order: id 1's 12 starts
        // with 1 and is met before id 5's 1; the exact search further down finds only id 5.
        QTest::newRow("number partial") << "reg_no" << QVariant("1") << false << true << qint64(1);
        QTest::newRow("number exact") << "reg_no" << QVariant("1") << false << false << qint64(5);
        QTest::newRow("real") << "amount" << QVariant("2.25") << false << false << qint64(3);
        // A null key matches only a NULL value: id 3 has no reg_no.
        QTest::newRow("null key finds null") << "reg_no" << QVariant() << false << false << qint64(3);
        QTest::newRow("empty key finds empty text") << "note" << QVariant("") << false << false << qint64(2);
        QTest::newRow("field any case") << "NAME" << QVariant("абрамов") << false << false << qint64(4);
    }
    void locate()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, key);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(qint64, id);
        auto q = journal();
        // Starting on row 2 shows that a locate that finds nothing leaves the cursor in place.
        q->moveTo(2);
        // The braces fill the options in order: case-insensitive first, partial second.
        const bool found = q->locate(field, key, {caseInsensitive, partial});
        QCOMPARE(found, id >= 0);
        if (found)
            QCOMPARE(q->asInteger(QStringLiteral("id")), id);
        else
            QCOMPARE(q->currentRow(), 2);
    }

    void locateFollowsTheViewOrder()
    {
        auto q = journal();
        // Sorted descending the view holds ids 4, 1, 2, 5, 3, so a partial search for 1 meets 100
        // (id 4) first, and id 5 sits at view row 3.
        q->setSort(QStringLiteral("reg_no"), false); // 100, 12, 3, 1, null
        QVERIFY(q->locate(QStringLiteral("reg_no"), QStringLiteral("1"), {false, true}));
        QCOMPARE(q->asInteger(QStringLiteral("id")), 4);
        QVERIFY(q->locateId(5));
        QCOMPARE(q->currentRow(), 3);
        // An unknown field is an error here, unlike fieldIndex, which answers -1.
        QVERIFY_THROWS_EXCEPTION(TDbError, q->locate(QStringLiteral("nope"), 1));
    }

    void sort_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QList<qint64>>("ids");
        // Numbers numerically (as text 100 would come before 12), nulls first.
        QTest::newRow("numbers") << "reg_no" << true << QList<qint64>{3, 5, 2, 1, 4};
        QTest::newRow("numbers descending") << "reg_no" << false << QList<qint64>{4, 1, 2, 5, 3};
        // id 2 has no amount, so it sorts first.
        QTest::newRow("reals") << "amount" << true << QList<qint64>{2, 5, 3, 4, 1};
        // Text without regard to case; Ё sorts as Е.
        QTest::newRow("text") << "name" << true << QList<qint64>{4, 5, 1, 2, 3};
        QTest::newRow("text descending") << "NAME" << false << QList<qint64>{3, 2, 1, 5, 4};
        // Dates kept as year-month-day text sort correctly as plain text.
        QTest::newRow("iso dates") << "created" << true << QList<qint64>{3, 5, 2, 4, 1};
        // Equal keys keep the query's order in both directions.
        QTest::newRow("stable") << "cnt" << true << QList<qint64>{1, 3, 5, 2, 4};
        // Descending reverses the keys but not the ties: ids 1, 3 and 5 share a count and stay in
        // query order after 4 and 2.
        QTest::newRow("stable descending") << "cnt" << false << QList<qint64>{4, 2, 1, 3, 5};
        // An empty field means no sort: the rows keep the query's own order.
        QTest::newRow("none") << "" << true << QList<qint64>{1, 2, 3, 4, 5};
    }
    void sort()
    {
        QFETCH(QString, field);
        QFETCH(bool, ascending);
        QFETCH(QList<qint64>, ids);
        auto q = journal();
        // Row 1 of the unsorted view holds id 2; after each sort the cursor must still be on id 2,
        // at the index that id has in the expected list, for example 2 in the numbers row.
        q->moveTo(1); // id 2
        QSignalSpy resets(q.get(), &TQuery::reset);
        q->setSort(field, ascending);
        QCOMPARE(Ids(*q), ids);
        // Exactly one reset per sort, moving the cursor to id 2's new place included.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(q->asInteger(QStringLiteral("id")), 2); // the same row stays current
        QCOMPARE(q->currentRow(), int(ids.indexOf(2)));
        q->setSort(QString());
        QCOMPARE(Ids(*q), (QList<qint64>{1, 2, 3, 4, 5}));
    }

    void sortMixedStoredTypes()
    {
        // A column holding numbers and texts side by side: only a file's columns can.
        FILE_ENGINE_ONLY();
        // SQLite keeps what was stored: numbers before text, text by text.
        exec(QStringLiteral("CREATE TABLE mixed(id INTEGER PRIMARY KEY, v)"));
        // Stored as numbers 10 and 9 and texts '9' and '10': NULL first (id 5), then the numbers 9
        // and 10 (ids 3, 1), then the texts compared character by character, '10' before '9' (ids
        // 4, 2).
        exec(QStringLiteral("INSERT INTO mixed VALUES (1, 10), (2, '9'), (3, 9), (4, '10'), (5, NULL)"));
        auto q = journal(QStringLiteral("SELECT * FROM mixed"));
        q->setSort(QStringLiteral("v"));
        QCOMPARE(Ids(*q), (QList<qint64>{5, 3, 1, 4, 2}));
    }

    void clientFilter()
    {
        auto q = journal();
        q->setSort(QStringLiteral("name"));
        q->locateId(3);
        // The predicate gets source row numbers, not view rows, and reads through sourceValue;
        // this one keeps rows whose amount is not NULL, which drops id 2.
        q->setFilterPredicate([](const TQuery &query, int source) {
            return !query.sourceValue(source, query.fieldIndex(QStringLiteral("amount"))).isNull();
        });
        QCOMPARE(q->recordCount(), 5); // a predicate alone does not filter
        QSignalSpy resets(q.get(), &TQuery::reset);
        q->setFiltered(true);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(Ids(*q), (QList<qint64>{4, 5, 1, 3})); // still sorted
        QCOMPARE(q->asInteger(QStringLiteral("id")), 3); // still visible: stays current

        // Replacing the predicate while filtering is on applies it at once: a count above 1 leaves
        // ids 4 and 2, in name order.
        q->setFilterPredicate([](const TQuery &query, int source) {
            return query.sourceValue(source, query.fieldIndex(QStringLiteral("cnt"))).toInt() > 1;
        });
        QCOMPARE(Ids(*q), (QList<qint64>{4, 2}));
        QCOMPARE(q->currentRow(), 0); // id 3 went away: the first row
        // Turning filtering off shows all five rows again and keeps the current row, id 4.
        q->setFiltered(false);
        QCOMPARE(q->recordCount(), 5);
        QCOMPARE(q->asInteger(QStringLiteral("id")), 4);

        // A predicate that keeps nothing leaves an empty view with eof and bof both set, as for an
        // empty result.
        q->setFilterPredicate([](const TQuery &, int) { return false; });
        q->setFiltered(true);
        QVERIFY(q->isEmpty());
        QVERIFY(q->eof() && q->bof());
    }

    void editPostWritesOnlyChangedColumnsAndRereads()
    {
        auto q = journal();
        q->moveTo(1);
        QSignalSpy states(q.get(), &TQuery::stateChanged);
        QSignalSpy changed(q.get(), &TQuery::rowChanged);
        QSignalSpy fields(q.get(), &TQuery::fieldChanged);
        q->setValue(QStringLiteral("name"), QStringLiteral("Петров-Водкин")); // browse -> edit
        QCOMPARE(q->state(), TQuery::State::Edit);
        // isModified is kept per field and ignores case in the name.
        QVERIFY(q->isModified(QStringLiteral("NAME")));
        QVERIFY(!q->isModified(QStringLiteral("note")));
        QCOMPARE(fields.count(), 1);
        QCOMPARE(fields.at(0).at(0).toString(), QStringLiteral("name"));
        // rowChanged carries the view row of the edited record, 1 here.
        QCOMPARE(changed.last().at(0).toInt(), 1);
        QCOMPARE(q->asString(QStringLiteral("name")), QStringLiteral("Петров-Водкин"));
        // valueAt already shows the unposted value for the row being edited.
        QCOMPARE(q->valueAt(1, QStringLiteral("name")).toString(), QStringLiteral("Петров-Водкин"));

        // Someone else changes other columns meanwhile: they are not overwritten, and the
        // re-read after the post shows them.
        exec(QStringLiteral("UPDATE journal SET note = 'other', cnt = 7 WHERE id = 2"));
        q->post();
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT name || '/' || note || '/' || cnt FROM journal WHERE id = 2")).toString(),
                 QStringLiteral("Петров-Водкин/other/7"));
        QCOMPARE(q->asString(QStringLiteral("note")), QStringLiteral("other"));
        QCOMPARE(q->asInteger(QStringLiteral("cnt")), 7);
        // Two state changes in all: to Edit on the first setValue and back to Browse after the
        // post.
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.last().at(0).value<TQuery::State>(), TQuery::State::Browse);

        // Nothing changed: no statement, back to browse.
        q->edit();
        exec(QStringLiteral("UPDATE journal SET note = 'again' WHERE id = 2"));
        q->post();
        QCOMPARE(q->state(), TQuery::State::Browse);
        // The note still holds the outside value 'again', so the post wrote nothing over it.
        QCOMPARE(scalar(QStringLiteral("SELECT note FROM journal WHERE id = 2")).toString(), QStringLiteral("again"));
    }

    void nullAndEmptyTextAreStoredApart()
    {
        auto q = journal();
        q->setValue(QStringLiteral("note"), QString()); // a text, though empty
        q->setValue(QStringLiteral("code"), QVariant());
        q->post();
        // The current row is id 1: its note is stored as a zero-length text, not NULL, while code,
        // set to an invalid QVariant, is stored as NULL.
        QCOMPARE(scalar(QStringLiteral("SELECT note IS NULL FROM journal WHERE id = 1")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT length(note) FROM journal WHERE id = 1")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT code IS NULL FROM journal WHERE id = 1")).toInt(), 1);
        QVERIFY(!q->isNull(QStringLiteral("note")));
        QVERIFY(q->isNull(QStringLiteral("code")));
        // clearValue makes the field NULL, and the next post stores that NULL.
        q->clearValue(QStringLiteral("note"));
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT note IS NULL FROM journal WHERE id = 1")).toInt(), 1);
    }

    void insertRereadsDefaultsAndId()
    {
        // Four rows match id > 1; append adds a fifth at the end of the view even though the query
        // orders by name.
        auto q = journal(QStringLiteral("SELECT * FROM journal WHERE id > 1 ORDER BY name"));
        q->moveTo(1);
        QSignalSpy inserted(q.get(), &TQuery::rowInserted);
        q->append();
        QCOMPARE(q->state(), TQuery::State::Insert);
        QCOMPARE(q->recordCount(), 5);
        QCOMPARE(q->currentRow(), 4); // at the end of the view, whatever the order
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(0).toInt(), 4);
        // Every field of the new row starts NULL until it is set.
        for (int i = 0; i < q->fieldCount(); ++i)
            QVERIFY(q->value(i).isNull());
        q->setValue(QStringLiteral("name"), QStringLiteral("Новиков"));
        q->setValue(QStringLiteral("code"), QStringLiteral("N"));
        q->post();
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(q->currentRow(), 4);
        // The stored row gets id 6, after the five fixture rows, and the re-read brings that id
        // into the view.
        QCOMPARE(q->asInteger(QStringLiteral("id")), 6);
        // Column defaults apply to columns left unset, and the re-read shows them.
        QCOMPARE(q->asInteger(QStringLiteral("cnt")), 1);
        QCOMPARE(q->asString(QStringLiteral("created")), QStringLiteral("2026-01-01"));
        QVERIFY(q->isNull(QStringLiteral("reg_no")));
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM journal WHERE id = 6")).toString(), QStringLiteral("Новиков"));

        // An id set by the program is written and used.
        q->append();
        // An id given by the program is written as it is, and defaults still fill the other
        // columns, as cnt 1 below shows.
        q->setValue(QStringLiteral("id"), 50);
        q->post();
        QCOMPARE(q->asInteger(QStringLiteral("id")), 50);
        QCOMPARE(scalar(QStringLiteral("SELECT cnt FROM journal WHERE id = 50")).toInt(), 1);
    }

    void columnsTheTableLacksAreNotWritten()
    {
        // shown comes from an expression, not from the table; the update table is still journal,
        // with the alias j dropped.
        auto q = journal(QStringLiteral("SELECT j.*, upper(j.name) AS shown FROM journal j ORDER BY j.id"));
        QCOMPARE(q->updateTable(), QStringLiteral("journal"));
        q->append();
        q->setValue(QStringLiteral("shown"), QStringLiteral("display only"));
        q->setValue(QStringLiteral("name"), QStringLiteral("x"));
        // The insert must succeed with shown left out of the statement, and shown keeps the value
        // set in the row.
        q->post();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE name = 'x'")).toInt(), 1);
        QCOMPARE(q->asString(QStringLiteral("shown")), QStringLiteral("display only"));
    }

    void cancel()
    {
        auto q = journal();
        // append from row 2 puts the new row at view row 5; cancel removes it and returns the
        // cursor to row 2 with a single currentChanged.
        q->moveTo(2);
        q->append();
        q->setValue(QStringLiteral("name"), QStringLiteral("dropped"));
        QSignalSpy removed(q.get(), &TQuery::rowRemoved);
        QSignalSpy moved(q.get(), &TQuery::currentChanged);
        q->cancel();
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 5);
        QCOMPARE(q->recordCount(), 5);
        QCOMPARE(q->currentRow(), 2); // back where the cursor was
        QCOMPARE(moved.count(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal")).toInt(), 5);

        QSignalSpy changed(q.get(), &TQuery::rowChanged);
        // setValue on row 2 (id 3) starts an edit; cancel puts its name and note back from the
        // held row without writing anything.
        q->setValue(QStringLiteral("name"), QStringLiteral("changed"));
        q->setValue(QStringLiteral("note"), QVariant());
        q->cancel();
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(q->asString(QStringLiteral("name")), QStringLiteral("Сидоров"));
        QCOMPARE(q->asString(QStringLiteral("note")), QStringLiteral("x"));
        QCOMPARE(changed.last().at(0).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM journal WHERE id = 3")).toString(), QStringLiteral("Сидоров"));

        // On an empty result, cancelling an append returns to no current row.
        auto empty = journal(QStringLiteral("SELECT * FROM journal WHERE id < 0"));
        empty->append();
        empty->cancel();
        QCOMPARE(empty->currentRow(), -1);
        QVERIFY(empty->eof() && empty->bof());
    }

    void eventsRunInOrder()
    {
        auto q = journal();
        QStringList log;
        // The log records the exact order of signals and event callbacks for one append and one
        // post.
        connect(q.get(), &TQuery::rowInserted, this, [&] { log << "rowInserted"; });
        connect(q.get(), &TQuery::rowChanged, this, [&] { log << "rowChanged"; });
        connect(q.get(), &TQuery::stateChanged, this, [&](TQuery::State s) {
            log << (s == TQuery::State::Browse ? "browse" : s == TQuery::State::Insert ? "insert" : "edit");
        });
        connect(q.get(), &TQuery::currentChanged, this, [&] { log << "currentChanged"; });
        q->onNewRecord = [&](TQuery &d) {
            log << "onNewRecord";
            d.setValue(QStringLiteral("reg_no"), 77); // part of the new row
        };
        q->beforePost = [&](TQuery &d) {
            log << "beforePost:" + d.asString(QStringLiteral("reg_no"));
            d.setValue(QStringLiteral("code"), QStringLiteral("BP"));
        };
        q->afterPost = [&](TQuery &d) { log << "afterPost:" + d.asString(QStringLiteral("id")); };
        q->append();
        q->post();
        // For append: the row is inserted, the state becomes Insert, the cursor moves, then
        // onNewRecord runs and its setValue emits rowChanged; post runs beforePost, which sees
        // reg_no 77, then two rowChanged, the return to Browse and afterPost with the new id 6.
        QCOMPARE(log, (QStringList{"rowInserted", "insert", "currentChanged", "onNewRecord", "rowChanged",
                                   "beforePost:77", "rowChanged", "rowChanged", "browse", "afterPost:6"}));
        // Both values set inside the events reach the table: reg_no 77 and code BP.
        QCOMPARE(scalar(QStringLiteral("SELECT reg_no || code FROM journal WHERE id = 6")).toString(), QStringLiteral("77BP"));

        // A before-post event that throws stops the post; the row stays in edit.
        log.clear();
        q->beforePost = [&](TQuery &) { throw TDbError(QStringLiteral("not now")); };
        // setValue on the stored row, id 6, starts an edit that the throwing beforePost must keep
        // out of the table.
        q->setValue(QStringLiteral("name"), QStringLiteral("kept"));
        QVERIFY_THROWS_EXCEPTION(TDbError, q->post());
        QCOMPARE(q->state(), TQuery::State::Edit);
        QVERIFY(scalar(QStringLiteral("SELECT name IS NULL FROM journal WHERE id = 6")).toBool());

        // An exception from the new-record event takes the new row back.
        q->cancel();
        q->onNewRecord = [](TQuery &) { throw TDbError(QStringLiteral("no")); };
        // The exception passes out of append, and the state returns to Browse with six rows.
        QVERIFY_THROWS_EXCEPTION(TDbError, q->append());
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(q->recordCount(), 6);
    }

    void movingTheCursorStoresTheEdit()
    {
        auto q = journal();
        // The first row goes into edit; next stores it before moving on.
        q->setValue(QStringLiteral("note"), QStringLiteral("moved"));
        q->next();
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(q->currentRow(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT note FROM journal WHERE id = 1")).toString(), QStringLiteral("moved"));

        q->append();
        q->setValue(QStringLiteral("name"), QStringLiteral("appended"));
        // first with a pending insert stores it as well, so the row count grows to six.
        q->first();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE name = 'appended'")).toInt(), 1);
        QCOMPARE(q->recordCount(), 6);

        // A new row nobody filled in is dropped.
        q->append();
        q->last();
        // The empty new row was dropped, not stored: six rows in both the view and the table.
        QCOMPARE(q->recordCount(), 6);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal")).toInt(), 6);

        // A failing store keeps the cursor where it was.
        q->moveTo(1);
        // Code A already belongs to another row, so storing before the move fails on the unique
        // index and next throws.
        q->setValue(QStringLiteral("code"), QStringLiteral("A"));
        QVERIFY_THROWS_EXCEPTION(TDbError, q->next());
        QCOMPARE(q->currentRow(), 1);
        QCOMPARE(q->state(), TQuery::State::Edit);
    }

    void postErrorAnswers_data()
    {
        QTest::addColumn<int>("answer"); // -1: no handler
        QTest::addColumn<bool>("throws");
        QTest::newRow("no handler") << -1 << true;
        QTest::newRow("fail") << int(TQuery::ErrorAction::Fail) << true;
        // Abort ends the post without an exception, yet the row is not stored.
        QTest::newRow("abort") << int(TQuery::ErrorAction::Abort) << false;
    }
    void postErrorAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, throws);
        auto q = journal();
        int calls = 0;
        int code = 0;
        if (answer >= 0)
            q->onPostError = [&](TQuery &, const TDbError &e) {
                ++calls;
                code = e.extendedCode();
                return TQuery::ErrorAction(answer);
            };
        q->append();
        q->setValue(QStringLiteral("name"), QStringLiteral("duplicate"));
        q->setValue(QStringLiteral("code"), QStringLiteral("A")); // unique index
        const auto error = Failure([&] { q->post(); });
        QCOMPARE(bool(error), throws);
        if (error) {
            QVERIFY(error->isConstraint());
            // The thrown error carries the same extended code the handler was given.
            QCOMPARE(error->extendedCode(), 2067);
        }
        if (answer >= 0) {
            QCOMPARE(calls, 1);
            QCOMPARE(code, 2067);
        }
        // The row stays in insert state with its values.
        QCOMPARE(q->state(), TQuery::State::Insert);
        QCOMPARE(q->asString(QStringLiteral("name")), QStringLiteral("duplicate"));
        // The view still holds six rows: the five stored ones plus the unposted row.
        QCOMPARE(q->recordCount(), 6);

        // A free code lets the same row post, and exactly one copy is stored whatever the earlier
        // answer was.
        q->setValue(QStringLiteral("code"), QStringLiteral("Z"));
        q->post();
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE name = 'duplicate'")).toInt(), 1);
    }

    void busyPostIsRetriedWhenAsked()
    {
        // Another connection holds the write lock of the journal.
        TConnection blocker;
        // aim points the second connection at the same database as the fixture's own.
        m_database.aim(blocker);
        QVERIFY(blocker.open());
        // The server needs an explicit table lock inside a transaction; on the file engine BEGIN
        // IMMEDIATE takes the write lock at once.
        const QStringList lock = TestEngine::server()
                                     ? QStringList{"BEGIN", "LOCK TABLE journal IN EXCLUSIVE MODE"}
                                     : QStringList{"BEGIN IMMEDIATE"};
        for (const QString &sql : lock)
            QVERIFY(blocker.execDirect(sql));

        auto q = journal();
        q->append();
        q->setValue(QStringLiteral("name"), QStringLiteral("waiting"));

        // Failing while the other writer holds the lock keeps the row with its values.
        const auto error = Failure([&] { q->post(); });
        QVERIFY(error);
        QVERIFY(error->isBusy());
        QCOMPARE(q->state(), TQuery::State::Insert);
        QCOMPARE(q->asString(QStringLiteral("name")), QStringLiteral("waiting"));

        QList<int> codes;
        // The handler always answers Retry and frees the lock on its second call, so the post
        // fails twice and the third try succeeds; both failures report the same primary code.
        q->onPostError = [&](TQuery &, const TDbError &e) {
            codes << e.primaryCode();
            if (codes.size() == 2)
                blocker.execDirect(QStringLiteral("COMMIT"));
            return TQuery::ErrorAction::Retry;
        };
        q->post();
        QCOMPARE(codes, (QList<int>{5, 5}));
        QCOMPARE(q->state(), TQuery::State::Browse);
        // The re-read after the retried insert shows the cnt default.
        QCOMPARE(q->asInteger(QStringLiteral("cnt")), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE name = 'waiting'")).toInt(), 1);
    }

    void readOnlyRefusesChanges()
    {
        auto q = journal();
        // With read-only set, each change is refused with a TDbError before the state leaves
        // Browse.
        q->setReadOnly(true);
        const auto error = Failure([&] { q->edit(); });
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Набор данных только для чтения"));
        QVERIFY_THROWS_EXCEPTION(TDbError, q->setValue(QStringLiteral("name"), 1));
        QVERIFY_THROWS_EXCEPTION(TDbError, q->append());
        QVERIFY_THROWS_EXCEPTION(TDbError, q->deleteRecord());
        QCOMPARE(q->state(), TQuery::State::Browse);
        QCOMPARE(q->recordCount(), 5);

        q->setReadOnly(false);
        // An unknown field fails before any edit starts, so the state stays Browse.
        QVERIFY_THROWS_EXCEPTION(TDbError, q->setValue(QStringLiteral("no_field"), 1));
        QCOMPARE(q->state(), TQuery::State::Browse);
        // A closed query refuses setValue as well.
        q->close();
        QVERIFY_THROWS_EXCEPTION(TDbError, q->setValue(QStringLiteral("name"), 1));
    }

    void deleteRecord()
    {
        auto q = journal();
        // Row 1 is id 2; beforeDelete sees that row before it goes.
        q->moveTo(1);
        QStringList log;
        q->beforeDelete = [&](TQuery &d) { log << d.asString(QStringLiteral("id")); };
        QSignalSpy removed(q.get(), &TQuery::rowRemoved);
        q->deleteRecord();
        QCOMPARE(log, QStringList{"2"});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 1);
        QCOMPARE(Ids(*q), (QList<qint64>{1, 3, 4, 5}));
        QCOMPARE(q->currentRow(), 1); // the same position: now id 3
        QCOMPARE(q->asInteger(QStringLiteral("id")), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal WHERE id = 2")).toInt(), 0);

        // Deleting the last row, id 5 at view row 3, moves the cursor to the new last row, 2.
        q->last();
        q->deleteRecord();
        QCOMPARE(q->currentRow(), 2); // the last row
        QCOMPARE(q->asInteger(QStringLiteral("id")), 4);

        // A before-delete event that throws keeps the row.
        q->beforeDelete = [](TQuery &) { throw TDbError(QStringLiteral("keep")); };
        QVERIFY_THROWS_EXCEPTION(TDbError, q->deleteRecord());
        QCOMPARE(q->recordCount(), 3);
        q->beforeDelete = nullptr;

        // The engine refusing keeps it too.
        exec(QStringLiteral("UPDATE journal SET note = 'locked' WHERE id = 4"));
        // The test expects the engine to refuse deleting id 4 once its note is 'locked', with a
        // message containing row is locked; refresh reads the new note into the held row first.
        q->refresh();
        const auto error = Failure([&] { q->deleteRecord(); });
        QVERIFY(error);
        QVERIFY(error->message().contains(QStringLiteral("row is locked")));
        QCOMPARE(q->recordCount(), 3);

        // Deleting a row being inserted takes it back without touching the table.
        q->append();
        q->deleteRecord();
        QCOMPARE(q->recordCount(), 3);
        QCOMPARE(q->state(), TQuery::State::Browse);
    }

    void refreshKeepsTheCurrentRow()
    {
        auto q = journal();
        // Sorted by name with id 2 current; a new row named Аа sorts before every other name, so
        // after refresh id 2 is one row lower.
        q->setSort(QStringLiteral("name"));
        q->locateId(2);
        const int before = q->currentRow();
        exec(QStringLiteral("INSERT INTO journal(id, name) VALUES (9, 'Аа')")); // sorts first
        QSignalSpy resets(q.get(), &TQuery::reset);
        q->refresh();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(q->recordCount(), 6);
        QCOMPARE(q->asInteger(QStringLiteral("id")), 2);
        QCOMPARE(q->currentRow(), before + 1);
        // refresh keeps the sort field as well as the current record.
        QCOMPARE(q->sortField(), QStringLiteral("name"));

        // Without an id column the position is kept.
        auto names = journal(QStringLiteral("SELECT name FROM journal ORDER BY name DESC"));
        // names has no id column, so after the delete the cursor stays at index 3 whichever name
        // now sits there.
        names->moveTo(3);
        exec(QStringLiteral("DELETE FROM journal WHERE id = 9"));
        names->refresh();
        QCOMPARE(names->currentRow(), 3);
    }

    void updateTableFromText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        // The table is the name after the first FROM outside literals and comments: digits belong
        // to it, an alias is dropped, quotes are removed and case is kept.
        QTest::newRow("plain") << "SELECT * FROM inquiries2026 WHERE id > 0" << "inquiries2026";
        QTest::newRow("lower case") << "select * from\n  journal j" << "journal";
        QTest::newRow("quoted") << "SELECT * FROM \"Journal_2\"" << "Journal_2";
        QTest::newRow("literal skipped") << "SELECT 'from x' AS s FROM real_t" << "real_t";
        QTest::newRow("comment skipped") << "-- from notes\nSELECT * FROM t2 /* from t3 */" << "t2";
        // Without a FROM the update table is empty.
        QTest::newRow("none") << "SELECT 1" << "";
    }
    void updateTableFromText()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        TQuery q(*m_conn);
        q.setSql(sql);
        QCOMPARE(q.updateTable(), table);
        // setUpdateTable overrides the name taken from the text.
        q.setUpdateTable(QStringLiteral("other"));
        QCOMPARE(q.updateTable(), QStringLiteral("other"));
    }

    void closeRunsBeforeCloseAndDropsTheEdit()
    {
        auto q = journal();
        QStringList log;
        // The callback sees the pending insert; close then drops it without storing, so the table
        // keeps five rows.
        q->beforeClose = [&](TQuery &d) { log << (d.isEditing() ? "editing" : "browse"); };
        q->append();
        q->setValue(QStringLiteral("name"), QStringLiteral("unsaved"));
        QSignalSpy resets(q.get(), &TQuery::reset);
        q->close();
        QCOMPARE(log, QStringList{"editing"});
        QCOMPARE(q->state(), TQuery::State::Inactive);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(q->recordCount(), 0);
        QCOMPARE(q->currentRow(), -1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM journal")).toInt(), 5);

        // The data module stores pending edits there.
        q->beforeClose = [](TQuery &d) { d.post(); };
        q->open();
        q->setValue(QStringLiteral("note"), QStringLiteral("stored on close"));
        // close runs beforeClose first, and its post stores the note before the rows are dropped.
        q->close();
        QCOMPARE(scalar(QStringLiteral("SELECT note FROM journal WHERE id = 1")).toString(), QStringLiteral("stored on close"));
    }

    void masterDetail()
    {
        auto master = journal();
        TQuery detail(*m_conn);
        // The detail's text ends in an ORDER BY and a semicolon; the update table is still found
        // and the detail keeps its own order.
        detail.setSql(QStringLiteral("SELECT * FROM items ORDER BY pos DESC;"));
        // Links the detail's journal_id to the master's current id.
        detail.setMaster(master.get(), QStringLiteral("id"), QStringLiteral("journal_id"));
        QCOMPARE(detail.updateTable(), QStringLiteral("items"));
        detail.open();
        QCOMPARE(Ids(detail), (QList<qint64>{2, 1})); // the detail's own order

        QSignalSpy resets(&detail, &TQuery::reset);
        // Each master move reads the detail again: id 2 has item 3, id 3 has none, two resets in
        // all.
        master->next();
        QCOMPARE(Ids(detail), QList<qint64>{3});
        master->next(); // a master row without details
        QVERIFY(detail.isEmpty());
        QVERIFY(detail.isActive());
        QCOMPARE(resets.count(), 2);

        // Sorting the master keeps its row: nothing to read again.
        master->setSort(QStringLiteral("name"));
        QCOMPARE(resets.count(), 2);
        master->setSort(QString());

        // A new detail row takes the master's value.
        master->locateId(4);
        // The new detail row takes the master's id, 4, in journal_id.
        detail.append();
        QCOMPARE(detail.asInteger(QStringLiteral("journal_id")), 4);
        detail.setValue(QStringLiteral("title"), QStringLiteral("e"));
        // Moving the master stores the detail's pending row first.
        master->locateId(1);
        QCOMPARE(detail.state(), TQuery::State::Browse);
        QCOMPARE(scalar(QStringLiteral("SELECT journal_id FROM items WHERE title = 'e'")).toInt(), 4);
        QCOMPARE(Ids(detail), (QList<qint64>{2, 1}));

        // A new master row has no details until it is stored.
        master->append();
        QVERIFY(detail.isEmpty());
        master->setValue(QStringLiteral("name"), QStringLiteral("m"));
        master->post();
        const qint64 newId = master->asInteger(QStringLiteral("id"));
        exec(QStringLiteral("INSERT INTO items(journal_id, title) VALUES (%1, 'n')").arg(newId));
        master->refresh(); // re-read master: the detail reads again too
        QCOMPARE(detail.recordCount(), 1);
        QCOMPARE(detail.asString(QStringLiteral("title")), QStringLiteral("n"));

        // Closed master: no detail rows; reopened: they come back.
        master->close();
        QVERIFY(detail.isActive());
        QVERIFY(detail.isEmpty());
        master->open();
        QCOMPARE(Ids(detail), (QList<qint64>{2, 1}));

        // Without a master the detail shows everything again.
        detail.setMaster(nullptr, QString(), QString());
        // All six items show, the two inserted above among them.
        QCOMPARE(detail.recordCount(), 6);
    }

    void detailCanBeDestroyedBeforeMaster()
    {
        auto master = journal();
        {
            // This detail is destroyed at the end of the block while still linked, and the
            // master's later next must not reach it.
            TQuery detail(*m_conn);
            detail.setSql(QStringLiteral("SELECT * FROM items"));
            detail.setMaster(master.get(), QStringLiteral("id"), QStringLiteral("journal_id"));
            detail.open();
        }
        master->next();
        auto detail = std::make_unique<TQuery>(*m_conn);
        detail->setMaster(master.get(), QStringLiteral("id"), QStringLiteral("journal_id"));
        // Destroying the master first must clear the detail's link, so master() reads nullptr.
        master.reset();
        QCOMPARE(detail->master(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TstQuery)
#include "tst_query.moc"
