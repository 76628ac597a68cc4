/*
 * Checks TIniFile against files in a temporary folder. It covers defaults for a missing file or
 * key, integer and boolean parsing, and writes that change only the one line while keeping
 * comments, order, stray lines and the file's own encoding. It also covers values that cannot stay
 * on one line, which must be refused. Each test first lays down raw bytes with put and then opens
 * TIniFile on that path. After calling read or write methods, it compares the bytes fetched back
 * with get, so the expected byte strings fix both line endings and encoding.
 */
#include "inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A failing QVERIFY here returns only from put, not from the calling test, which then goes on
    // with a missing or partial file.
    static void put(const QString &p, const QByteArray &bytes)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array when the file cannot be opened, so a file that was never created
    // compares as empty.
    static QByteArray get(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void missingFileGivesDefaults()
    {
        TIniFile ini(path("none.ini"));
        QCOMPARE(ini.readString("COMMON", "username", "Администратор"), QString("Администратор"));
        QCOMPARE(ini.readInteger("COMMON", "FontSize", 9), 9);
        QCOMPARE(ini.readBool("COMMON", "AutoBackup", true), true);
        // Reading alone must not create the file.
        QVERIFY(!QFile::exists(path("none.ini")));
    }

    // Where the text is not a whole number, the integer read expects the default 7. Since the
    // boolean default is also true, only the "0" row can show that a stored value gives false.
    void typedReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("number") << QByteArray("12") << 12 << true;
        QTest::newRow("zero") << QByteArray("0") << 0 << false;
        QTest::newRow("negative") << QByteArray("-3") << -3 << true;
        QTest::newRow("not a number") << QByteArray("12pt") << 7 << true;
        QTest::newRow("empty") << QByteArray("") << 7 << true;
        // A leading $ is read as hexadecimal, so "$10" gives 16.
        QTest::newRow("hex") << QByteArray("$10") << 16 << true;
        QTest::newRow("spaces") << QByteArray("  5 ") << 5 << true;
    }
    void typedReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        // Each row writes one section holding one key, with CRLF line ends, and reads it back both
        // as an integer and as a boolean.
        put(path("typed.ini"), "[COMMON]\r\nValue=" + text + "\r\n");
        TIniFile ini(path("typed.ini"));
        QCOMPARE(ini.readInteger("COMMON", "Value", 7), integer);
        QCOMPARE(ini.readBool("COMMON", "Value", true), boolean);
    }

    void cyrillicIsStoredInCp1251()
    {
        TIniFile ini(path("cp.ini"));
        QVERIFY(ini.writeString("COMMON", "LastUser", "Администратор"));
        const QByteArray bytes = get(path("cp.ini"));
        // "А" is 0xC0 and "я" 0xFF in the Windows Cyrillic code page.
        QVERIFY(bytes.contains("LastUser=\xC0\xE4\xEC\xE8\xED\xE8\xF1\xF2\xF0\xE0\xF2\xEE\xF0"));
        QCOMPARE(ini.readString("COMMON", "LastUser"), QString("Администратор"));
        // Round trip through both helpers must give back the same text for these Cyrillic letters
        // and symbols.
        QCOMPARE(DecodeCp1251(EncodeCp1251("Ёё№ яЯ «»")), QString("Ёё№ яЯ «»"));
    }

    void writesKeepEverythingElse()
    {
        put(path("keep.ini"), "; settings of the journal\r\n[SQL]\r\ndatabase=inquiry\r\nhostname=srv\r\n\r\n"
                              "[COMMON]\r\nFont=Tahoma\r\nbroken line\r\n");
        TIniFile ini(path("keep.ini"));
        QVERIFY(ini.writeString("sql", "DATABASE", "journal")); // names ignore letter case
        QVERIFY(ini.writeInteger("COMMON", "Width", 800));
        QVERIFY(ini.writeBool("NEW", "Flag", true));
        const QByteArray bytes = get(path("keep.ini"));
        // The written key takes the letter case given to writeString. Width goes after the stray
        // "broken line" at the end of COMMON, and the new section follows a blank line.
        QCOMPARE(bytes, QByteArray("; settings of the journal\r\n[SQL]\r\nDATABASE=journal\r\nhostname=srv\r\n\r\n"
                                   "[COMMON]\r\nFont=Tahoma\r\nbroken line\r\nWidth=800\r\n\r\n[NEW]\r\nFlag=1\r\n"));
        QCOMPARE(ini.readString("SQL", "database"), QString("journal"));
        // The stray line has no '=', so it is not listed as a key.
        QCOMPARE(ini.keys("COMMON"), QStringList({"Font", "Width"}));
        // Sections come back in file order, with the new one last.
        QCOMPARE(ini.sections(), QStringList({"SQL", "COMMON", "NEW"}));
    }

    void malformedFileReadsWhatItCan()
    {
        // The file has lines without '=', a key with an empty name, an unclosed bracket and raw
        // control and high bytes; only the well-formed COMMON line must be found. Key and value
        // are trimmed, and only the first '=' splits, so "key = value with = sign " reads as
        // "value with = sign".
        put(path("bad.ini"), QByteArray("garbage\n=novalue\n[COMMON\n[COMMON]\nkey = value with = sign \n\x01\x02\xFF\n"));
        TIniFile ini(path("bad.ini"));
        QCOMPARE(ini.readString("COMMON", "key"), QString("value with = sign"));
        QCOMPARE(ini.readString("COMMON", "missing", "def"), QString("def"));
    }

    void valuesThatCannotStayOneLineAreRefused()
    {
        put(path("one.ini"), EncodeCp1251("[COMMON]\r\nLastUser=Иванов\r\n"));
        const QByteArray before = get(path("one.ini"));
        TIniFile ini(path("one.ini"));
        // Line breaks in every form, NUL, tab, escape, U+0085 and characters this file's encoding
        // cannot hold must all be refused, both by CanStoreLine and by writeString.
        for (const QString &bad : {QStringLiteral("a\r\n[SQL]\r\ndatabase=/tmp/x"), QStringLiteral("a\nb"),
                                   QStringLiteral("a\rb"), QStringLiteral("日本"), QString(QChar(0)),
                                   QStringLiteral("a\tb"), QStringLiteral("Backup\x1b[0m"),
                                   QStringLiteral("a") + QChar(0x85) + QStringLiteral("b")}) {
            QVERIFY2(!CanStoreLine(bad), qPrintable(bad));
            QVERIFY(!ini.writeString("COMMON", "LastUser", bad));
        }
        // After all the refused writes, the file bytes are unchanged.
        QCOMPARE(get(path("one.ini")), before);
        QVERIFY(CanStoreLine(QStringLiteral("Ёё№ «» \"x\"")));
        QVERIFY(!CanEncodeCp1251(QString(QChar(0x0098))));
    }

    // A file is written back in the encoding it was read in, byte for byte apart from the
    // changed line.
    void encodingIsKept_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");  // written to COMMON/LastUser
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("font");   // read from COMMON/Font
        const QByteArray utf8 = "[SQL]\r\ndatabase=архив\r\n[COMMON]\r\nFont=Tahoma\r\nLastUser=Петров\r\n";
        QTest::newRow("UTF-8 from a Linux editor")
            << utf8 << "Сидорова Ёлка" << QByteArray(utf8).replace("Петров", "Сидорова Ёлка") << "Tahoma";
        QTest::newRow("UTF-8 keeps characters Windows-1251 lacks")
            << utf8 << "Zoë 日本" << QByteArray(utf8).replace("Петров", "Zoë 日本") << "Tahoma";
        // The byte order mark is kept, and the LF-only lines come back as CRLF once the file is
        // rewritten.
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF[COMMON]\nFont=Шрифт\nLastUser=x\n") << "Иванов"
            << QByteArray("\xEF\xBB\xBF[COMMON]\r\nFont=Шрифт\r\nLastUser=Иванов\r\n") << "Шрифт";
        const QByteArray cp = EncodeCp1251("[COMMON]\r\nFont=Курсив\r\nLastUser=Петров\r\n");
        QTest::newRow("Windows-1251 stays Windows-1251")
            << cp << "Сидорова" << EncodeCp1251("[COMMON]\r\nFont=Курсив\r\nLastUser=Сидорова\r\n") << "Курсив";
        // A file with only ASCII bytes is taken as Windows-1251 when Cyrillic text is first
        // written to it.
        QTest::newRow("ASCII file takes Cyrillic as Windows-1251")
            << QByteArray("[COMMON]\r\nFont=Tahoma\r\n") << "Иванов"
            << EncodeCp1251("[COMMON]\r\nFont=Tahoma\r\nLastUser=Иванов\r\n") << "Tahoma";
    }
    void encodingIsKept()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QFETCH(QString, font);
        put(path("enc.ini"), before);
        TIniFile ini(path("enc.ini"));
        QCOMPARE(ini.readString("COMMON", "Font"), font);
        QVERIFY(ini.writeString("COMMON", "LastUser", value));
        QCOMPARE(get(path("enc.ini")), after);
        QCOMPARE(ini.readString("COMMON", "LastUser"), value);
    }

    void utf8FileStillRefusesLineBreaks()
    {
        put(path("u.ini"), "[COMMON]\r\nLastUser=Петров\r\n");
        const QByteArray before = get(path("u.ini"));
        TIniFile ini(path("u.ini"));
        // Here the file is detected as UTF-8, where any character can be encoded, yet line breaks
        // and NUL are still refused and the file stays byte for byte the same.
        QVERIFY(ini.isUtf8());
        QVERIFY(!ini.writeString("COMMON", "LastUser", "a\r\n[SQL]\r\ndatabase=x"));
        QVERIFY(!ini.writeString("COMMON", "LastUser", QString(QChar(0))));
        QCOMPARE(get(path("u.ini")), before);
    }

    void unwritableFileReportsFalse()
    {
        // The folder does not exist, so the write must report false rather than create it.
        TIniFile ini(m_dir.filePath("no/such/folder/x.ini"));
        QVERIFY(!ini.writeString("A", "b", "c"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
