// The regional list files and the address assembly.

#include "inifile.h"
#include "regionlists.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test case for the list files and the address joiner; each slot named with _data supplies rows
// that its twin runs once per row.
class TestRegionLists : public QObject {
    Q_OBJECT
private slots:
    void regions();
    void read_data();
    void read();
    void readMissing();
    void writeRoundTrip();
    void writeRefusesBadLine();
    void assemble_data();
    void assemble();

private:
    // One temporary directory shared by every slot and removed with the test object; read()
    // rewrites the same cities.dat in it for each row.
    QTemporaryDir m_dir;
};

void TestRegionLists::regions()
{
    // The built-in list is checked by size and by three fixed positions (first, index 21, last),
    // so any entry added, removed or moved shifts these checks.
    const QStringList &r = BuiltInRegions();
    QCOMPARE(r.size(), 82);
    QCOMPARE(r.first(), QStringLiteral("Респ. Адыгея"));
    QCOMPARE(r.at(21), QStringLiteral("Алтайский край"));
    QCOMPARE(r.last(), QStringLiteral("Ярославская область"));
}

void TestRegionLists::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QByteArray yar = EncodeCp1251(QStringLiteral("Ярославль"));
    // CR LF, a lone CR and a lone LF all end a line, and an end after the last line does not add
    // an empty entry.
    QTest::newRow("crlf, final end adds none") << (yar + "\r\n" + EncodeCp1251(QStringLiteral("Рыбинск")) + "\r\n")
                                               << QStringList{QStringLiteral("Ярославль"), QStringLiteral("Рыбинск")};
    QTest::newRow("cr") << (yar + "\ra, b\r") << QStringList{QStringLiteral("Ярославль"), QStringLiteral("a, b")};
    // Spaces at either end of a line are kept, not trimmed.
    QTest::newRow("lf, no final end") << (yar + "\n x ") << QStringList{QStringLiteral("Ярославль"), QStringLiteral(" x ")};
    // An empty line between two others is kept as an empty entry; compare the empty file, which
    // gives no entries, with a single CR LF, which gives one.
    QTest::newRow("empty line is an entry") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("utf-8") << QStringLiteral("Углич\nМышкин\n").toUtf8() << QStringList{QStringLiteral("Углич"), QStringLiteral("Мышкин")};
    // The UTF-8 byte order mark is dropped rather than read as part of the first line.
    QTest::newRow("utf-8 bom") << (QByteArray("\xEF\xBB\xBF") + QStringLiteral("Углич").toUtf8()) << QStringList{QStringLiteral("Углич")};
    // The length 4 keeps the NUL byte; bytes that are not UTF-8 are decoded with DecodeCp1251, and
    // the final CR only ends the line.
    QTest::newRow("any bytes") << QByteArray("\x98\x00\xff\r", 4) << QStringList{DecodeCp1251(QByteArray("\x98\x00\xff", 3))};
}

void TestRegionLists::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = m_dir.filePath(QStringLiteral("cities.dat"));
    QFile f(path);
    // Truncate matters because rows share the file: a shorter row must not leave the tail of a
    // longer earlier one.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QStringList got;
    QVERIFY(ReadListFile(path, &got));
    QCOMPARE(got, lines);
}

void TestRegionLists::readMissing()
{
    QStringList got{QStringLiteral("old")};
    // A missing file returns false and also empties the list passed in, so stale content ("old")
    // never survives.
    QVERIFY(!ReadListFile(m_dir.filePath(QStringLiteral("нет.dat")), &got));
    QVERIFY(got.isEmpty());
}

void TestRegionLists::writeRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("regions.dat"));
    const QStringList lines = {QStringLiteral("Ярославский р-н"), QString(), QStringLiteral("a, b ")};
    QCOMPARE(WriteListFile(path, lines), TListWriteError::None);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Every line, the empty one and the last included, is followed by CR LF, and the text is
    // encoded with EncodeCp1251.
    QCOMPARE(f.readAll(), EncodeCp1251(QStringLiteral("Ярославский р-н\r\n\r\na, b \r\n")));
    f.close();
    QStringList back;
    QVERIFY(ReadListFile(path, &back));
    QCOMPARE(back, lines);
}

void TestRegionLists::writeRefusesBadLine()
{
    const QString path = m_dir.filePath(QStringLiteral("keep.dat"));
    QCOMPARE(WriteListFile(path, {QStringLiteral("старое")}), TListWriteError::None);
    // Snapshot of the good file, so the refused writes below can be shown to leave it unchanged.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    int bad = -1;
    // A line holding a line break is refused; bad receives the index of the first such line, here
    // 1.
    QCOMPARE(WriteListFile(path, {QStringLiteral("a"), QStringLiteral("b\nc")}, &bad), TListWriteError::BadLine);
    QCOMPARE(bad, 1);
    // A character the encoding cannot hold is also refused, with bad reset to 0 for this single
    // line.
    QCOMPARE(WriteListFile(path, {QStringLiteral("日本")}, &bad), TListWriteError::BadLine);
    QCOMPARE(bad, 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // The bad-line index argument is optional; a folder that does not exist gives CannotWrite, not
    // BadLine.
    QCOMPARE(WriteListFile(m_dir.filePath(QStringLiteral("no/such/dir/x.dat")), {QStringLiteral("a")}),
             TListWriteError::CannotWrite);
}

void TestRegionLists::assemble_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("address");
    // Parts are street, settlement, district, region and index, joined with ", ".
    QTest::newRow("all") << QStringList{"ул. Ленина, д. 5", "Рыбинск", "Рыбинский р-н", "Ярославская область", "152900"}
                         << "ул. Ленина, д. 5, Рыбинск, Рыбинский р-н, Ярославская область, 152900";
    // An empty district is skipped together with its separator.
    QTest::newRow("no district") << QStringList{"ул. Ленина, д. 5", "Ярославль", "", "Ярославская область", "150000"}
                                 << "ул. Ленина, д. 5, Ярославль, Ярославская область, 150000";
    QTest::newRow("no region") << QStringList{"ул. Ленина, д. 5", "Ярославль", "Р-н", "", "150000"}
                               << "ул. Ленина, д. 5, Ярославль, Р-н, 150000";
    // Settlement and index are kept even when empty: "ул. , д. " + ", " + "" + ", " + "1".
    QTest::newRow("empty settlement") << QStringList{"ул. , д. ", "", "", "", "1"} << "ул. , д. , , 1";
    // An empty index still leaves its separator, so the address ends in ", ".
    QTest::newRow("empty index") << QStringList{"ул. А", "Б", "", "", ""} << "ул. А, Б, ";
}

void TestRegionLists::assemble()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, address);
    QCOMPARE(AssembleAddress(parts[0], parts[1], parts[2], parts[3], parts[4]), address);
}

QTEST_GUILESS_MAIN(TestRegionLists)
#include "tst_regionlists.moc"
