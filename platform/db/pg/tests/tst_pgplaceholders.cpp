// Our placeholders turned into the server's numbered ones, and what is left alone.

#include "dberror.h"
#include "pgplaceholders.h"

#include <QTest>

class TestPgPlaceholders : public QObject {
    Q_OBJECT
private slots:
    void convert_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        // Positional marks have no name, so each "?" adds one null entry to names: two marks, two
        // entries.
        const QStringList two{QString(), QString()};
        QTest::newRow("positional") << "SELECT * FROM t WHERE a = ? AND b = ?"
                                    << "SELECT * FROM t WHERE a = $1 AND b = $2" << two;
        // A repeated name reuses its first number, so ":a" is $1 both times and names lists it
        // once.
        QTest::newRow("named, one used twice") << "UPDATE t SET a = :a WHERE b = :b OR c = :a"
                                               << "UPDATE t SET a = $1 WHERE b = $2 OR c = $1"
                                               << QStringList{"a", "b"};
        // A doubled quote inside a literal does not end it, so the "?" after it stays.
        QTest::newRow("string literal") << "SELECT '?', ':x', 'it''s ?' , ?"
                                        << "SELECT '?', ':x', 'it''s ?' , $1" << QStringList{QString()};
        QTest::newRow("escape string") << R"(SELECT E'\' ?', ?)" << R"(SELECT E'\' ?', $1)"
                                       << QStringList{QString()};
        // Without the E prefix a backslash escapes nothing: the literal closes at the second quote
        // and the "?" after it becomes $1.
        QTest::newRow("plain string keeps backslash") << R"(SELECT 'a\', ?)" << R"(SELECT 'a\', $1)"
                                                      << QStringList{QString()};
        QTest::newRow("quoted identifier") << R"(SELECT "a?b", ":c" FROM t WHERE x = :x)"
                                           << R"(SELECT "a?b", ":c" FROM t WHERE x = $1)" << QStringList{"x"};
        QTest::newRow("line comment") << "SELECT ? -- what is ? and :x\n, ?"
                                      << "SELECT $1 -- what is ? and :x\n, $2" << two;
        QTest::newRow("nested block comment") << "SELECT /* ? /* :x */ ? */ ?"
                                              << "SELECT /* ? /* :x */ ? */ $1" << QStringList{QString()};
        QTest::newRow("dollar quoting") << "DO $$ BEGIN PERFORM ?; END $$; SELECT ?"
                                        << "DO $$ BEGIN PERFORM ?; END $$; SELECT $1" << QStringList{QString()};
        // Inside a tagged body only the same tag closes it; a bare "$$" does not.
        QTest::newRow("tagged dollar quoting") << "SELECT $f$ has $$ ? $f$, :v"
                                               << "SELECT $f$ has $$ ? $f$, $1" << QStringList{"v"};
        // A "::" cast is no name: ":d" ends at the next colon and becomes $1, while "::date"
        // stays.
        QTest::newRow("cast is no placeholder") << "SELECT :d::date, x::text FROM t"
                                                << "SELECT $1::date, x::text FROM t" << QStringList{"d"};
        QTest::newRow("dollar inside a name") << "SELECT a$b, ? FROM t" << "SELECT a$b, $1 FROM t"
                                              << QStringList{QString()};
        // An unclosed literal runs to the end, so nothing is converted and no names come back.
        QTest::newRow("unterminated string") << "SELECT 'abc ?" << "SELECT 'abc ?" << QStringList{};
        QTest::newRow("cyrillic name") << "SELECT :имя" << "SELECT $1" << QStringList{"имя"};
    }
    void convert()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const TPgPlaceholders converted = ConvertPlaceholders(sql);
        QCOMPARE(converted.sql, expected);
        QCOMPARE(converted.names, names);
    }

    void mixedKindsRefused()
    {
        // A statement that mixes "?" with ":name" is refused with TDbError rather than numbered.
        QVERIFY_THROWS_EXCEPTION(TDbError, ConvertPlaceholders(QStringLiteral("SELECT ?, :a")));
    }
};

QTEST_GUILESS_MAIN(TestPgPlaceholders)
#include "tst_pgplaceholders.moc"
