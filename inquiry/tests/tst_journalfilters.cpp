// The journal's conditions and row tests, and the wildcard patterns they use.

#include "fixture.h"
#include "journalfilters.h"
#include "journalmodel.h"
#include "pattern.h"
#include "tdb.h"
#include "yeartables.h"

// Registers TFitColumn with Qt's meta-type system, so that QTest::addColumn<QVector<TFitColumn>>
// and QFETCH can carry column descriptions as test data in fittedWidths.
Q_DECLARE_METATYPE(TFitColumn)

class TestJournalFilters : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a pattern, a text and whether the pattern must match the whole text. Together
    // the rows fix the syntax. Case is ignored for Cyrillic too, and the pattern must cover the
    // entire text. "?" takes exactly one character. Brackets hold sets and ranges, negated by "!"
    // or "^". "%" and "_" are plain characters rather than SQL wildcards.
    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("prefix, Cyrillic case") << "ив*" << "Иванов" << true;
        // Folding works both ways: an upper-case pattern matches a lower-case text.
        QTest::newRow("suffix") << "*ОВ" << "иванов" << true;
        QTest::newRow("contains") << "*нов*" << "Ивановский" << true;
        // There is no implicit trailing "*": "ab" against "abc" fails because the "c" is left
        // over.
        QTest::newRow("whole text only") << "ab" << "abc" << false;
        QTest::newRow("one character") << "?x" << "ax" << true;
        // "?" never matches a missing character, so a one-character pattern fails on an empty
        // text.
        QTest::newRow("one character, not none") << "?" << "" << false;
        QTest::newRow("range") << "[а-в]*" << "Борис" << true;
        // "Б" lies in the range а–в once case is ignored. So the plain range keeps "Борис" and the
        // range negated with "!" rejects it.
        QTest::newRow("negated range !") << "[!а-в]*" << "Борис" << false;
        QTest::newRow("negated set ^") << "[^0-9]" << "x" << true;
        // A "]" right after the opening bracket is a member of the set, not its end. A "[" with no
        // closing bracket is matched literally, as the next row shows.
        QTest::newRow("bracket member") << "[]]" << "]" << true;
        QTest::newRow("unclosed bracket is a character") << "[abc" << "[abc" << true;
        // "%" stands only for itself: "100%" fails on "1000" but matches "100%". Likewise "_" must
        // meet a real underscore.
        QTest::newRow("percent is ordinary") << "100%" << "1000" << false;
        QTest::newRow("percent matches itself") << "100%" << "100%" << true;
        QTest::newRow("underscore is ordinary") << "a_b" << "axb" << false;
        // Quotes in a pattern are ordinary characters, so texts with apostrophes or double quotes
        // need no escaping.
        QTest::newRow("quote") << "*'*" << "О'Нил" << true;
        QTest::newRow("double quote") << "*\"*" << "ООО \"Рога\"" << true;
        // "Ё" and "ё" count as the same letter when case is ignored, so "Ё*" keeps "ёлка".
        QTest::newRow("yo") << "Ё*" << "ёлка" << true;
        // A null text behaves as empty: "*" matches it, and an empty pattern matches only the
        // empty text.
        QTest::newRow("star on null") << "*" << QString() << true;
        QTest::newRow("empty on empty") << "" << "" << true;
        QTest::newRow("empty pattern, text") << "" << "a" << false;
        // "*a*b*c" matches any text with an "a", a later "b" and a final "c". With the final "c"
        // removed in the next row, no placement of the letters works.
        QTest::newRow("backtracking") << "*a*b*c" << "xaxbxaxbxc" << true;
        QTest::newRow("backtracking fails") << "*a*b*c" << "xaxbxaxbx" << false;
        // A set may close the pattern after a run: "*" takes "дело " and "[0-9]" takes "7".
        QTest::newRow("set after a run") << "*[0-9]" << "дело 7" << true;
        // The run in "д*о" must stop one short of the end so "о" meets the last letter. "*ло"
        // fails on "дело 7" because "ло" is not at the end.
        QTest::newRow("run before the end") << "д*о" << "дело" << true;
        QTest::newRow("suffix needs the end") << "*ло" << "дело 7" << false;
        // Many runs over a long text that does not match: each "*" is settled once, so this
        // answers at once instead of trying every split of the text.
        QTest::newRow("many runs, no match") << "*а*а*а*а*а*а*а*а*а*а*а*а*ъ*" << QString(180, QChar(u'а')) << false;
        // The same pattern with "ъ" appended to the text: twelve "а" are found in order, "ъ" meets
        // the last character, and the final "*" takes the empty rest.
        QTest::newRow("many runs, match") << "*а*а*а*а*а*а*а*а*а*а*а*а*ъ*" << QString(180, QChar(u'а')) + "ъ" << true;
    }
    // Builds a TPattern from each row's pattern and compares matches() on the row's text with the
    // expected answer.
    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(TPattern(pattern).matches(text), matches);
    }

    // "*text*" looks at many places of a folded text at once; no place may be skipped or
    // read past. Texts of every length up to three blocks, made of the needle's own letters
    // (many near misses) and with the needle planted at every place, against a plain scan.
    void containsAtEveryPlace_data()
    {
        // Each needle becomes the pattern "*needle*". Every needle is lower case, so it can be
        // checked against the exact scan below.
        QTest::addColumn<QString>("needle");
        QTest::newRow("a word") << "иван";
        QTest::newRow("two letters") << "ов";
        QTest::newRow("one letter") << "ё";
        // "е" and "ё" must stay distinct: a run of "е" must not satisfy a needle holding "ё".
        QTest::newRow("yo and ye are different letters") << "еёе";
        QTest::newRow("same first and last") << "ааа";
        QTest::newRow("longer than a block") << "аааааааааааааааааб";
    }
    void containsAtEveryPlace()
    {
        QFETCH(QString, needle);
        // Random texts use the needle's own letters plus the Latin "x", which occurs in no needle,
        // so near misses and breaks are both frequent.
        const QString letters = needle + u'x';
        // Reference answer: slides a window of the needle's length over the text and compares
        // characters exactly. This agrees with folded matching here only because needles and
        // filler are already lower case.
        const auto plainScan = [&](const QString &text) {
            for (qsizetype i = 0; i + needle.size() <= text.size(); ++i)
                if (QStringView(text).mid(i, needle.size()) == needle)
                    return true;
            return false;
        };
        const TPattern pattern(u'*' + needle + u'*');
        // A fixed seed makes every run build the same texts, so a failing text printed by QVERIFY2
        // can be reproduced.
        quint32 seed = 1;
        for (int length = 0; length <= 50; ++length) {
            // Thirty random texts for each length from 0 to 50, the empty text included.
            for (int sample = 0; sample < 30; ++sample) {
                QString text(length, Qt::Uninitialized);
                for (QChar &c : text) {
                    // Linear congruential step; quint32 arithmetic wraps modulo 2^32. The low bits
                    // of such a generator repeat with short periods, so the letter is taken from
                    // bit 16 upward.
                    seed = seed * 1664525u + 1013904223u;
                    c = letters.at(int((seed >> 16) % quint32(letters.size())));
                }
                QVERIFY2(pattern.matchesFolded(text) == plainScan(text), qPrintable(text));
            }
            // Then every place the needle fits in a text of this length, with "x" elsewhere; each
            // of these must match.
            for (int place = 0; place + needle.size() <= length; ++place) {
                QString text(length, u'x');
                text.replace(place, needle.size(), needle);
                QVERIFY2(pattern.matchesFolded(text), qPrintable(text));
                // A view inside a longer text: the needle just past its end must not count.
                const QString longer = text.left(place) + needle.left(needle.size() - 1) + u'x' + needle;
                QVERIFY2(!pattern.matchesFolded(QStringView(longer).left(place + needle.size() - 1)),
                         qPrintable(longer));
            }
        }
    }

    // Expected SQL is derived from today plus offsets, with only unexecuted rows counted for the
    // due items.
    void menuConditions_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("condition");
        // Today is Wednesday 18 March 2026, the warning days 5; the item is chosen on 20 March.
        QTest::newRow("control") << int(TMenuFilter::Control) << "control = 1";
        QTest::newRow("unexecuted") << int(TMenuFilter::Unexecuted) << "result_id < 1";
        // Strictly after today and before today plus the warning days: 18 + 5 gives 23 March,
        // which is excluded.
        QTest::newRow("due soon") << int(TMenuFilter::DueSoon)
                                  << "(result_id = 0) AND (due_date > '2026-03-18') AND (due_date < '2026-03-23')";
        QTest::newRow("today") << int(TMenuFilter::DueToday) << "result_id = 0 AND due_date = '2026-03-18'";
        QTest::newRow("tomorrow") << int(TMenuFilter::DueTomorrow) << "result_id = 0 AND due_date = '2026-03-19'";
        // BETWEEN is inclusive. Today+2 to today+3 is 20 to 21 March, and the next row spans
        // today+3 to today+5, 21 to 23 March.
        QTest::newRow("2-3 days") << int(TMenuFilter::DueIn2to3)
                                  << "result_id = 0 AND due_date BETWEEN '2026-03-20' AND '2026-03-21'";
        QTest::newRow("3-5 days") << int(TMenuFilter::DueIn3to5)
                                  << "result_id = 0 AND due_date BETWEEN '2026-03-21' AND '2026-03-23'";
        QTest::newRow("this week, Wednesday") << int(TMenuFilter::DueThisWeek)
                                              << "result_id = 0 AND due_date BETWEEN '2026-03-18' AND '2026-03-23'";
        // Only the overdue item measures from the chosen day, 20 March, instead of today.
        QTest::newRow("overdue: the day of choosing") << int(TMenuFilter::Overdue)
                                                      << "result_id < 1 AND due_date < '2026-03-20'";
        // Execution time is the day difference between result_date and reg_date. The 30-day item
        // uses "< 31" so exactly 30 days counts, while the over-45 item excludes 45.
        QTest::newRow("in 5") << int(TMenuFilter::ExecutedIn5) << "(julianday(result_date) - julianday(reg_date)) < 5";
        QTest::newRow("in 30") << int(TMenuFilter::ExecutedIn30) << "(julianday(result_date) - julianday(reg_date)) < 31";
        QTest::newRow("over 45") << int(TMenuFilter::ExecutedOver45)
                                 << "(julianday(result_date) - julianday(reg_date)) > 45";
        QTest::newRow("prepaid") << int(TMenuFilter::Prepaid) << "prepaid > 0";
        QTest::newRow("paid") << int(TMenuFilter::Paid) << "price > 0";
        QTest::newRow("state part") << int(TMenuFilter::StatePart) << "state_part = 1";
        // "All" yields an empty condition.
        QTest::newRow("all") << int(TMenuFilter::All) << "";
    }
    // Passes today 18 March, 5 warning days and the chosen day 20 March, then compares the exact
    // SQL text.
    void menuConditions()
    {
        QFETCH(int, item);
        QFETCH(QString, condition);
        QCOMPARE(MenuFilterCondition(TMenuFilter(item), QDate(2026, 3, 18), 5, QDate(2026, 3, 20)), condition);
    }

    void thisWeekEndsOnTheMondayAfterSunday()
    {
        // Sunday 15 March ends eight days later; Monday 16 to Saturday 21 end on Monday 23.
        for (int day = 0; day < 7; ++day) {
            const QDate today = QDate(2026, 3, 15).addDays(day);
            // The chosen day equals today here. Only the end of the BETWEEN is checked, in the
            // quoted form SqlDate writes, which closes the condition.
            const QString c = MenuFilterCondition(TMenuFilter::DueThisWeek, today, 5, today);
            QVERIFY2(c.endsWith(SqlDate(QDate(2026, 3, 23))), qPrintable(c));
        }
    }

    // ParamCondition maps the parameter index to a column (0 user_id, 4 result_id, 6 registar_id)
    // and turns "NULL" into IS NULL, since "= NULL" never holds in SQL. SelectionCondition adds a
    // date range only when a date column is named, and an IN list only when values are given. The
    // fourth argument picks topic_id for 1 and user_id for 0. The parts are joined with AND.
    void paramAndSelection()
    {
        QCOMPARE(ParamCondition(0, "3"), QString("user_id = 3"));
        QCOMPARE(ParamCondition(0, "NULL"), QString("user_id IS NULL"));
        QCOMPARE(ParamCondition(4, "2"), QString("result_id = 2"));
        QCOMPARE(ParamCondition(6, "1"), QString("registar_id = 1"));
        const QDate a(2026, 1, 1), b(2026, 3, 18);
        QCOMPARE(SelectionCondition({}, a, b, -1, {}), QString());
        QCOMPARE(SelectionCondition({}, a, b, 1, {}), QString());
        QCOMPARE(SelectionCondition("reg_date", a, b, 1, {}),
                 QString("reg_date BETWEEN '2026-01-01' AND '2026-03-18'"));
        QCOMPARE(SelectionCondition({}, a, b, 1, {"2", "5"}), QString("topic_id IN (2, 5)"));
        QCOMPARE(SelectionCondition("result_date", a, b, 0, {"4"}),
                 QString("result_date BETWEEN '2026-01-01' AND '2026-03-18' AND user_id IN (4)"));
    }

    // Each case lists the subjects kept, in reg_id order, from the three rows written in
    // searchPredicates. "begins" and "contains" ignore case. The out number and division code must
    // equal the whole value, so "12" skips "123" and "a-1" skips "A-12".
    void searchPredicates_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept"); // subjects of the rows kept
        QTest::newRow("declarant begins") << int(TSearchOption::Declarant) << "суд" << QStringList{"Петров"};
        QTest::newRow("subject begins") << int(TSearchOption::Subject) << "ив" << QStringList{"Иванов", "Ивлев"};
        QTest::newRow("out number equals") << int(TSearchOption::OutNum) << "12" << QStringList{"Ивлев"};
        QTest::newRow("notes contain") << int(TSearchOption::Notes) << "срочно" << QStringList{"Иванов"};
        QTest::newRow("address contains") << int(TSearchOption::Address) << "ленина" << QStringList{"Петров"};
        QTest::newRow("code equals") << int(TSearchOption::DivisionCode) << "a-1" << QStringList{"Петров"};
        QTest::newRow("all fields") << int(TSearchOption::AllFields) << "\"рога\""
                                    << QStringList{"Ивлев"};
        // The apostrophe must reach the predicate as a plain character and find the declarant
        // "О'Нил".
        QTest::newRow("quote in text") << int(TSearchOption::Declarant) << "О'" << QStringList{"Иванов"};
    }
    void searchPredicates()
    {
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        TAppFolder app;
        // The template quotes %2 and %3 itself, while %4 to %8 are pasted raw, so each is passed
        // as a ready SQL literal or NULL. insert.arg(1) fills %1 and the seven strings then fill
        // %2 to %8.
        const QString insert = "INSERT INTO inquiries2026 (reg_id, reg_date, subject, topic_id, declarant, status_id, "
                               "due_date, out_num, notes, address, division_code, content) VALUES "
                               "(%1, '2026-03-01', '%2', 1, '%3', 1, '2026-04-01', %4, %5, %6, %7, %8)";
        // "О''Нил" is the SQL spelling of a single apostrophe, stored as "О'Нил".
        app.exec(YearTablesSql(2026) << insert.arg(1).arg("Иванов", "О''Нил", "'123'", "'Очень СРОЧНО'", "NULL", "NULL", "NULL")
                                     << insert.arg(2).arg("Петров", "Суд района", "NULL", "NULL",
                                                          "'ул. Ленина, 1'", "'A-1'", "NULL")
                                     << insert.arg(3).arg("Ивлев", "ООО", "'12'", "NULL", "NULL", "'A-12'",
                                                          "'для ООО \"Рога\"'"));
        // The TDB is opened after the rows are written. Once the predicate is set and filtering is
        // on, recordCount and valueAt see only the rows it keeps.
        TDB db;
        db.zInquiry.setFilterPredicate(SearchPredicate(TSearchOption(option), text));
        db.zInquiry.setFiltered(true);
        QStringList subjects;
        for (int r = 0; r < db.zInquiry.recordCount(); ++r)
            subjects << db.zInquiry.valueAt(r, "subject").toString();
        QCOMPARE(subjects, kept);
    }

    // Columns: design width, min, max, text?, user width. The grid's room decides who gives way.
    void fittedWidths_data()
    {
        QTest::addColumn<QVector<TFitColumn>>("columns");
        QTest::addColumn<int>("available");
        QTest::addColumn<QVector<int>>("expected");
        const TFitColumn date{90, 75, 100, false, 0, -1};
        const TFitColumn subject{249, 200, 0, true, 60, -1};
        const TFitColumn declarant{217, 100, 0, true, 60, -1};
        // The design widths sum to 90 + 249 + 217 = 556, so an exact fit keeps them all.
        QTest::newRow("exact") << QVector<TFitColumn>{date, subject, declarant} << 556
                               << QVector<int>{90, 249, 217};
        // The 466 extra pixels go only to the text columns, in proportion to their design widths:
        // 249 + 249 and 217 + 217. The date keeps 90.
        QTest::newRow("room left: text columns take it") << QVector<TFitColumn>{date, subject, declarant} << 1022
                                                         << QVector<int>{90, 498, 434};
        // Text columns shrink first, down to their minimums: 90 + 200 + 100 = 390.
        QTest::newRow("short: text to its minimum first") << QVector<TFitColumn>{date, subject, declarant} << 390
                                                          << QVector<int>{90, 200, 100};
        // Below that, the date drops to its minimum 75, and the text columns share the remaining
        // 225 as 141 and 84, under their minimums.
        QTest::newRow("shorter: the date next, then text squeezes")
            << QVector<TFitColumn>{date, subject, declarant} << 300 << QVector<int>{75, 141, 84};
        // The floors hold even though their sum, 75 + 60 + 60 = 195, exceeds the 100 available.
        QTest::newRow("too short: nothing below its floor") << QVector<TFitColumn>{date, subject, declarant} << 100
                                                            << QVector<int>{75, 60, 60};
        TFitColumn widened = declarant;
        widened.userWidth = 400;
        // The widened column keeps 400, the date 90, and the subject takes the remaining 210.
        QTest::newRow("user width kept, the others give way")
            << QVector<TFitColumn>{date, subject, widened} << 700 << QVector<int>{90, 210, 400};
        // A non-text column with its seventh field set holds 122 while the subject squeezes to
        // 103: 75 + 122 + 103 = 300.
        const TFitColumn result{122, 100, 125, false, 0, -1, true};
        QTest::newRow("short: a late column gives way after the text squeezed")
            << QVector<TFitColumn>{date, result, subject} << 300 << QVector<int>{75, 122, 103};
        // At 200 it gives way to its minimum 100 and the subject reaches 60. The sum, 235, exceeds
        // 200 because the floors hold.
        QTest::newRow("shorter: then the late column too")
            << QVector<TFitColumn>{date, result, subject} << 200 << QVector<int>{75, 100, 60};
        // With 400 available, date and subject sit at 75 and 60. The user width is cut from 400 to
        // 265, so the total is exactly 400.
        QTest::newRow("user width capped so the others stay on the grid")
            << QVector<TFitColumn>{date, subject, widened} << 400 << QVector<int>{75, 60, 265};
    }
    void fittedWidths()
    {
        QFETCH(QVector<TFitColumn>, columns);
        QFETCH(int, available);
        QFETCH(QVector<int>, expected);
        QCOMPARE(FitJournalColumns(columns, available), expected);
    }

    // Each row inserts one journal entry with these values. Background names map to JournalColors
    // in rowLooks, and an empty name means no background.
    void rowLooks_data()
    {
        QTest::addColumn<QString>("values"); // control, result_date, notified, user_id, due_date, due_days
        QTest::addColumn<int>("warnDays");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("background"); // "", overdue, urgent, soon
        QTest::addColumn<bool>("notSeen");
        // Today is 18 March 2026.
        QTest::newRow("executed under control, overdue")
            << "1, '2026-03-17', 1, 2, '2026-03-01', 0" << 5 << true << "" << false;
        // With due_days 1 the row is urgent. Due yesterday it is overdue and due today it gets the
        // urgent colour, while a non-urgent row due today is only "soon".
        QTest::newRow("urgent, due yesterday") << "0, NULL, 1, 2, '2026-03-17', 1" << 5 << false << "overdue" << false;
        QTest::newRow("urgent, due today") << "0, NULL, 1, 2, '2026-03-18', 1" << 5 << false << "urgent" << false;
        QTest::newRow("due today") << "0, NULL, 1, 2, '2026-03-18', 0" << 5 << false << "soon" << false;
        // 23 March is exactly today plus the 5 warning days and gets no colour; 22 March falls
        // inside the window.
        QTest::newRow("due in 5, warn 5") << "0, NULL, 1, 2, '2026-03-23', 0" << 5 << false << "" << false;
        QTest::newRow("due in 4, warn 5") << "0, NULL, 1, 2, '2026-03-22', 0" << 5 << false << "soon" << false;
        // notified = 0 with an executor gives the not-seen text colour. With user_id NULL no text
        // colour is set.
        QTest::newRow("not seen") << "0, NULL, 0, 2, '2026-04-30', 0" << 5 << false << "" << true;
        QTest::newRow("no executor: nobody to see it") << "1, NULL, 0, NULL, '2026-04-30', 0" << 5 << true << ""
                                                         << false;
    }
    void rowLooks()
    {
        QFETCH(QString, values);
        QFETCH(int, warnDays);
        QFETCH(bool, bold);
        QFETCH(QString, background);
        QFETCH(bool, notSeen);
        TAppFolder app(QDate(2026, 3, 18));
        app.exec(YearTablesSql(2026) << "INSERT INTO inquiries2026 (reg_id, reg_date, subject, topic_id, declarant, "
                                        "status_id, control, result_date, notified, user_id, due_date, due_days) "
                                        "VALUES (1, '2026-03-01', 's', 1, 'd', 1, " + values + ")");
        TDB db;
        // Row 0 is the single inserted row, judged with the session's today and the row's warning
        // days.
        const TJournalRowLook look = JournalRowLook(db.zInquiry, 0, Session().Today, warnDays);
        QCOMPARE(look.bold, bold);
        const QHash<QString, QColor> colors{{"overdue", JournalColors::Overdue},
                                            {"urgent", JournalColors::Urgent},
                                            {"soon", JournalColors::DueSoon}};
        // A background is present exactly when the row names a colour, and it must then be that
        // colour. A text colour is present only for not-seen rows.
        QCOMPARE(look.background.has_value(), !background.isEmpty());
        if (look.background)
            QCOMPARE(*look.background, colors.value(background));
        QCOMPARE(look.text.has_value(), notSeen);
    }
};

// Runs the tests under a core application; no window is created here.
QTEST_GUILESS_MAIN(TestJournalFilters)
#include "tst_journalfilters.moc"
