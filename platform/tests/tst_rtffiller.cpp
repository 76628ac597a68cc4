// The RTF filler: markers found in the decoded text however a word processor cut them,
// values written as text, everything else copied byte for byte, failures leaving the
// output file as it was.

#include "rtffiller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString FixtureDir()
{
    // The environment variable, when set and non-empty, overrides the source folder built into the
    // test.
    QString root = qEnvironmentVariable("VELTIKA_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(VELTIKA_SOURCE_DIR_DEFAULT);
    return root + QStringLiteral("/platform/tests/rtf/");
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty array, which the fixture tests then reject with their
    // isEmpty checks.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The variables the fixtures' expected files were made with.
void DefineLetterVariables(TRtfFiller &f)
{
    f.defineText(QStringLiteral("Учреждение"), QStringLiteral("Государственный архив"));
    f.defineText(QStringLiteral("Исполнитель"), QStringLiteral("Сидорова А. В."));
    f.defineText(QStringLiteral("Адресат"), QStringLiteral("Петровой\u00A0М.\u00A0С. (Ивановой)\r\nг. Тверь"));
    f.defineText(QStringLiteral("Рег_номер"), QStringLiteral("С-12/2"));
    f.defineText(QStringLiteral("Дата_ответа"), QStringLiteral("15.12.2026"));
    f.defineText(QStringLiteral("ФИО_Р"), QStringLiteral("Петровой Марии Сергеевны"));
    f.defineText(QStringLiteral("Основание"), QStringLiteral("Ф.5. Оп.1. Д.12. Л.1-30"));
    f.defineText(QStringLiteral("ФИО_руководителя"), QStringLiteral("Кузнецов И. П."));
    f.setBlankNames({QStringLiteral("Номер_фонда")});
}

// Returns the error text as the result on failure, so a QCOMPARE against it prints the reason; a
// fresh filler reads the output back, so the variables defined on f play no part in the reading.
QString Filled(TRtfFiller &f, const QByteArray &rtf)
{
    QByteArray out;
    if (!f.fill(rtf, out))
        return QStringLiteral("<fill failed: %1>").arg(f.errorText());
    TRtfFiller reader;
    return reader.plainText(out);
}

} // namespace

class TstRtfFiller : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    // Runs over the same rows as fixtures, old letter and every lo_ file.
    void withoutMarkersBytesStay_data() { fixtures_data(); }
    void withoutMarkersBytesStay();
    void oldStyleLetter();
    void splitMarkerTakesFirstLetterFormat();
    void fallbacksDoNotLeak();
    void valuesAreText_data();
    void valuesAreText();
    void undefinedNames();
    void malformed_data();
    void malformed();
    void deepNestingWithoutRecursion();
    void runReplacesOnlyWhenComplete();
    void lockedOutputKeepsOldFile();
};

void TstRtfFiller::fixtures_data()
{
    QTest::addColumn<QString>("name");
    // Row names are file names; chopped(4) strips ".rtf", giving the stem that fixtures() looks up
    // both in the folder and in expected/.
    QTest::newRow("hand-written, old style") << QStringLiteral("old_letter");
    const QDir dir(FixtureDir());
    for (const QString &rtf : dir.entryList({QStringLiteral("lo_*.rtf")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(rtf)) << rtf.chopped(4);
}

// Every fixture filled with the letter's variables gives its expected file.
void TstRtfFiller::fixtures()
{
    QFETCH(QString, name);
    const QByteArray in = ReadFile(FixtureDir() + name + QStringLiteral(".rtf"));
    const QByteArray expected = ReadFile(FixtureDir() + QStringLiteral("expected/") + name + QStringLiteral(".rtf"));
    QVERIFY(!in.isEmpty());
    QVERIFY2(!expected.isEmpty(), "expected file missing");
    TRtfFiller f;
    DefineLetterVariables(f);
    QByteArray out;
    QVERIFY2(f.fill(in, out), qPrintable(f.errorText()));
    // Compared byte for byte, so any change to what the filler copies or writes breaks this until
    // the expected files are remade.
    QCOMPARE(out, expected);
}

void TstRtfFiller::withoutMarkersBytesStay()
{
    QFETCH(QString, name);
    const QByteArray in = ReadFile(FixtureDir() + name + QStringLiteral(".rtf"));
    TRtfFiller f; // nothing defined, no blank names: every marker stays
    QByteArray out;
    QVERIFY2(f.fill(in, out), qPrintable(f.errorText()));
    QVERIFY(out == in);
}

void TstRtfFiller::oldStyleLetter()
{
    const QByteArray in = ReadFile(FixtureDir() + QStringLiteral("old_letter.rtf"));
    TRtfFiller f;
    // Every marker name in the letter, the blank name and the unknown one included.
    QCOMPARE(f.markerNames(in),
             (QStringList{QStringLiteral("Учреждение"), QStringLiteral("Исполнитель"), QStringLiteral("Адресат"),
                          QStringLiteral("Рег_номер"), QStringLiteral("Дата_ответа"), QStringLiteral("ФИО_Р"),
                          QStringLiteral("Основание"), QStringLiteral("Номер_фонда"), QStringLiteral("Фио"),
                          QStringLiteral("ФИО_руководителя")}));
    DefineLetterVariables(f);
    QByteArray out;
    QVERIFY(f.fill(in, out));
    const QString text = TRtfFiller().plainText(out);
    // Each check ends at "\n" to show the value sits exactly up to the paragraph end, with nothing
    // of the marker left over.
    QVERIFY(text.contains(QStringLiteral("Архив Государственный архив\n")));             // header
    QVERIFY(text.contains(QStringLiteral("Исполнитель: Сидорова А. В.\n")));             // footer, two groups
    QVERIFY(text.contains(QStringLiteral("Кому: Петровой\u00A0М.\u00A0С. (Ивановой)\nг. Тверь\n")));
    QVERIFY(text.contains(QStringLiteral("Рег. № С-12/2 от 15.12.2026\n")));
    QVERIFY(text.contains(QStringLiteral("О Петровой Марии Сергеевны\n")));              // \uc2
    QVERIFY(text.contains(QStringLiteral("Дело: Ф.5. Оп.1. Д.12. Л.1-30\n")));           // \uc0
    QVERIFY(text.contains(QStringLiteral("Фонд\t\t")));                                   // blank name in a table
    QVERIFY(text.contains(QStringLiteral("Опечатка: {Фио}\n")));                          // unknown name kept
    QVERIFY(text.contains(QStringLiteral("Подпись Кузнецов И. П.\n")));                  // after the \bin picture
    // The document information, the style sheet and field instructions are not text.
    QVERIFY(out.contains("{\\info{\\title \\'cf\\'e8\\'f1\\'fc\\'ec\\'ee \\{\\'d4\\'c8\\'ce_\\'d0\\}}"));
    QVERIFY(out.contains("HYPERLINK \"\\{\\'d4\\'c8\\'ce\\}\""));
    // The picture's raw bytes, braces and all, are copied as they were.
    QVERIFY(out.contains(QByteArray("\\bin8 \x01{\x02}}{{}", 14)));
    // The bookmark and rsid groups that cut the addressee's marker are all still there.
    QVERIFY(out.contains("{\\*\\bkmkstart addr}{\\insrsid200 }{\\*\\bkmkend addr}{\\i\\insrsid300 }"));
}

void TstRtfFiller::splitMarkerTakesFirstLetterFormat()
{
    // The marker is cut over three groups with different formatting.
    const QByteArray in = "{\\rtf1\\ansi{\\b \\{F}{\\i IO}{\\ul _R\\}} end}";
    TRtfFiller f;
    f.defineText(QStringLiteral("FIO_R"), QStringLiteral("Ivanova"));
    QByteArray out;
    QVERIFY(f.fill(in, out));
    // The value lands in the group that held the opening brace and first letter, keeping its bold;
    // the later groups stay with their control words but lose their text.
    QCOMPARE(out, QByteArray("{\\rtf1\\ansi{\\b Ivanova}{\\i }{\\ul } end}"));

    // A marker right after a control word without a blank keeps that word whole.
    const QByteArray bare = "{\\rtf1\\ansi\\b\\{X\\}\\b0\\{Y\\}z}";
    f.defineText(QStringLiteral("X"), QStringLiteral("abc"));
    f.defineText(QStringLiteral("Y"), QString());
    QVERIFY(f.fill(bare, out));
    QCOMPARE(TRtfFiller().plainText(out), QStringLiteral("abcz"));
    // A blank is added after the control word so the value's first letters do not join it into a
    // longer, different control word.
    QVERIFY(out.startsWith("{\\rtf1\\ansi\\b abc\\b0 "));
}

void TstRtfFiller::fallbacksDoNotLeak()
{
    // \uc2: two fallback characters after each \u; the marker's own fallbacks must go too.
    const QByteArray in = "{\\rtf1\\ansi\\uc2 \\{\\u1060??\\u1048\\'3f\\'3f\\u1054??\\} \\{\\u1060\\'d4\\'d4\\}}";
    TRtfFiller f;
    f.defineText(QStringLiteral("ФИО"), QStringLiteral("Жуков"));
    f.defineText(QStringLiteral("Ф"), QStringLiteral("x"));
    QByteArray out;
    QVERIFY(f.fill(in, out));
    QCOMPARE(TRtfFiller().plainText(out), QStringLiteral("Жуков x"));
    // No "?" left shows the marker's own fallback characters were removed with it.
    QVERIFY(!out.contains('?'));
    // The value switches to one fallback character and back.
    QVERIFY(out.contains("\\uc1 \\u1046\\'c6"));
    QVERIFY(out.contains("\\uc2 "));
}

void TstRtfFiller::valuesAreText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("markup") << QStringLiteral("}{\\b x") << QStringLiteral("}{\\b x");
    QTest::newRow("marker-like") << QStringLiteral("{ФИО}") << QStringLiteral("{ФИО}");
    // Both CR LF and a lone LF in a value come back as a single line break.
    QTest::newRow("lines") << QStringLiteral("ООО «Рога»\r\nИванову И. И.\nг. Тверь") << QStringLiteral("ООО «Рога»\nИванову И. И.\nг. Тверь");
    QTest::newRow("no-break space") << QStringLiteral("Иванов\u00A0И.\u00A0И.") << QStringLiteral("Иванов\u00A0И.\u00A0И.");
    // Characters the document's code page cannot hold still read back exactly.
    QTest::newRow("outside cp1251") << QStringLiteral("Łódź €") << QStringLiteral("Łódź €");
    QTest::newRow("empty") << QString() << QString();
}

void TstRtfFiller::valuesAreText()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    TRtfFiller f;
    f.defineText(QStringLiteral("V"), value);
    // The brackets around the marker show that the value replaces the marker exactly, with nothing
    // added on either side.
    QCOMPARE(Filled(f, "{\\rtf1\\ansi\\ansicpg1251 [\\{V\\}]}"), QStringLiteral("[") + readBack + QStringLiteral("]"));
}

void TstRtfFiller::undefinedNames()
{
    TRtfFiller f;
    f.setBlankNames({QStringLiteral("Номер_фонда")});
    f.defineText(QStringLiteral("ФИО"), QStringLiteral("Иванов"));
    // Three markers written as escaped bytes under the declared code page, separated by "|": one
    // name not defined, the blank name, and the defined one; the last group holds only a space.
    const QByteArray in = "{\\rtf1\\ansi\\ansicpg1251 \\{\\'d4\\'e8\\'ee\\}|\\{\\'cd\\'ee\\'ec\\'e5\\'f0_\\'f4\\'ee\\'ed\\'e4\\'e0\\}|\\{\\'d4\\'c8\\'ce\\}|{ }}";
    // The undefined marker keeps its braces and text, the blank one vanishes and the defined one
    // becomes its value.
    QCOMPARE(Filled(f, in), QStringLiteral("{Фио}||Иванов| "));
    // Text set off by a paragraph is no marker.
    QCOMPARE(Filled(f, "{\\rtf1\\ansi \\{FIO\\par\\}}"), QStringLiteral("{FIO\n}"));
}

void TstRtfFiller::malformed_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("says");
    QTest::newRow("not rtf") << QByteArray("Hello {ФИО}") << QStringLiteral("не является документом RTF");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("не является документом RTF");
    QTest::newRow("unclosed") << QByteArray("{\\rtf1 {\\b x}") << QStringLiteral("не закрыты группы");
    // The extra closing brace comes after the group that opened the document.
    QTest::newRow("closed twice") << QByteArray("{\\rtf1 x}}") << QStringLiteral("после конца документа");
    // \bin50 asks for fifty raw bytes, but far fewer remain before the end.
    QTest::newRow("bin past end") << QByteArray("{\\rtf1 {\\pict\\bin50 ab}}") << QStringLiteral("\\bin");
    // With the brace opened by \rtf1 there are MaxDepth + 2 opening braces and as many closing
    // ones, so the groups balance and only the depth can fail.
    QTest::newRow("too deep") << (QByteArray("{\\rtf1 ") + QByteArray(TRtfFiller::MaxDepth + 1, '{') +
                                  QByteArray(TRtfFiller::MaxDepth + 2, '}'))
                              << QStringLiteral("вложенность");
}

void TstRtfFiller::malformed()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, says);
    TRtfFiller f;
    QByteArray out = "untouched";
    // The third argument is the name the message quotes in «».
    QVERIFY(!f.fill(rtf, out, QStringLiteral("Шаблон.rtf")));
    QVERIFY2(f.errorText().contains(says), qPrintable(f.errorText()));
    QVERIFY(f.errorText().contains(QStringLiteral("«Шаблон.rtf»")));
}

void TstRtfFiller::deepNestingWithoutRecursion()
{
    // As deep as allowed, with a marker at the bottom: no recursion, so no stack to run out of.
    const int depth = TRtfFiller::MaxDepth - 1;
    // The outer group plus depth inner ones makes MaxDepth levels in all, one fewer than the
    // malformed "too deep" row.
    const QByteArray in = "{\\rtf1 " + QByteArray(depth, '{') + "\\{V\\}" + QByteArray(depth, '}') + "}";
    TRtfFiller f;
    f.defineText(QStringLiteral("V"), QStringLiteral("ok"));
    QCOMPARE(Filled(f, in), QStringLiteral("ok"));
}

void TstRtfFiller::runReplacesOnlyWhenComplete()
{
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("шаблон.rtf"));
    const QString out = dir.filePath(QStringLiteral("ответ.rtf"));
    WriteFile(tpl, "{\\rtf1\\ansi \\{V\\}}");
    WriteFile(out, "old answer");
    TRtfFiller f;
    f.defineText(QStringLiteral("V"), QStringLiteral("new"));
    // run() reads inFile and writes outFile, the fields it works on.
    f.inFile = tpl;
    f.outFile = out;
    QVERIFY2(f.run(), qPrintable(f.errorText()));
    QCOMPARE(ReadFile(out), QByteArray("{\\rtf1\\ansi new}"));

    // A broken template: the message names it, the old answer stays.
    WriteFile(tpl, "{\\rtf1\\ansi {\\b \\{V\\}}");
    QVERIFY(!f.run());
    QVERIFY(f.errorText().contains(QDir::toNativeSeparators(tpl)));
    QCOMPARE(ReadFile(out), QByteArray("{\\rtf1\\ansi new}"));
    // A missing template likewise.
    f.inFile = dir.filePath(QStringLiteral("нет.rtf"));
    QVERIFY(!f.run());
    QVERIFY(f.errorText().contains(QStringLiteral("нет.rtf")));
    // Hidden files are counted too, so only the template and the answer may remain, and no
    // temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left
}

void TstRtfFiller::lockedOutputKeepsOldFile()
{
    QTemporaryDir dir;
    const QString tpl = dir.filePath(QStringLiteral("t.rtf"));
    const QString out = dir.filePath(QStringLiteral("12.rtf"));
    WriteFile(tpl, "{\\rtf1\\ansi \\{V\\}}");
    WriteFile(out, "old answer");
    // A lock file next to the output, in the form the office suite leaves, is what IsHeldByOffice
    // detects.
    WriteFile(dir.filePath(QStringLiteral(".~lock.12.rtf#")), "user,host");
    TRtfFiller f;
    f.inFile = tpl;
    f.outFile = out;
    QVERIFY(TRtfFiller::IsHeldByOffice(out));
    // run() refuses before writing, so the old answer survives and the message names the file.
    QVERIFY(!f.run());
    QVERIFY(f.errorText().contains(QStringLiteral("открыт в другой программе")));
    QVERIFY(f.errorText().contains(QStringLiteral("12.rtf")));
    QCOMPARE(ReadFile(out), QByteArray("old answer"));
}

QTEST_GUILESS_MAIN(TstRtfFiller)
#include "tst_rtffiller.moc"
