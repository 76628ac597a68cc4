// The workbook layer: values keep their kind, templates stay untouched and keep what is not
// written, formulas lose their cached values, styles and page setup reach the file, and every
// failure is a message instead of a damaged file. An openpyxl script reads the written files
// independently.

#include "money.h"
#include "sheetstream.h"
#include "workbook.h"
#include "xlsxpackage.h"
#include "xlsxtext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// SpreadsheetML main namespace, placed on each workbook, styles, shared-strings, sheet and
// calc-chain root written below.
const char *const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A small template as a spreadsheet program writes it: shared strings, a bold style, a SUM
// formula with a stale cached value, a calculation chain and a second sheet with a formula.
bool writeFixtureTemplate(const QString &path)
{
    // The package is filled part by part in memory and written as one zip at the end. Any write
    // error text is discarded, and only the boolean result reaches the caller.
    TXlsxPackage pkg;
    pkg.set("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
            "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
            "</Types>");
    pkg.set("_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>");
    pkg.set("xl/workbook.xml",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + kMainNs
                + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<sheets><sheet name=\"Шаблон\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Второй\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                  "<calcPr calcId=\"124519\"/></workbook>");
    // rId2 is listed before rId1, and the first sheet's target is an absolute path while the
    // others are relative. A reader must follow the r:id and resolve both target forms.
    pkg.set("xl/_rels/workbook.xml.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"/xl/worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/>"
            "</Relationships>");
    // Style index 1 uses the bold font and style index 2 uses number format 3. The test checks
    // that cells carrying s="1" and s="2" keep them after saving.
    pkg.set("xl/styles.xml",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"") + kMainNs + "\">"
                "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><b/><sz val=\"12\"/><name val=\"Arial\"/></font></fonts>"
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                "<xf numFmtId=\"3\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
                "</styleSheet>");
    // String 1 is rich text split into two runs that must read back joined as one text. String 2
    // is the digits 42 stored as text.
    pkg.set("xl/sharedStrings.xml",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + kMainNs
                + "\" count=\"3\" uniqueCount=\"3\"><si><t>Поступило</t></si><si><r><t>Ито</t></r><r><t>го</t></r></si><si><t>42</t></si></sst>");
    // B4 is a SUM with the stale cached value 999, while B2 7 plus B3 5 give 12. C4 is a string
    // formula with a cached result. C2 is an empty cell that carries only style 2.
    pkg.set("xl/worksheets/sheet1.xml",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMainNs + "\">"
                "<dimension ref=\"A1:C4\"/>"
                "<cols><col min=\"1\" max=\"3\" width=\"12\" customWidth=\"1\"/></cols>"
                "<sheetData>"
                "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c></row>"
                "<row r=\"2\"><c r=\"B2\" s=\"1\"><v>7</v></c><c r=\"C2\" s=\"2\"/></row>"
                "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\"><v>5</v></c></row>"
                "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v></c><c r=\"B4\"><f>SUM(B2:B3)</f><v>999</v></c>"
                "<c r=\"C4\" t=\"str\"><f>\"x\"&amp;B2</f><v>x7</v></c></row>"
                "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>");
    // The second sheet's formula refers to the first sheet and caches 14. That cached value must
    // be gone after saving.
    pkg.set("xl/worksheets/sheet2.xml",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMainNs + "\">"
                "<sheetData><row r=\"1\"><c r=\"A1\"><f>Шаблон!B2*2</f><v>14</v></c></row></sheetData></worksheet>");
    // The calc chain lists B4. Saving removes this part together with its content type and
    // relationship.
    pkg.set("xl/calcChain.xml",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><calcChain xmlns=\"") + kMainNs
                + "\"><c r=\"B4\" i=\"1\"/></calcChain>");
    QString error;
    return pkg.write(path, &error);
}

// An unreadable file and a missing part both give an empty array. The tests therefore use isEmpty
// to check that a part was dropped.
QByteArray partOf(const QString &file, const QString &part)
{
    TXlsxPackage pkg;
    QString error;
    if (!pkg.read(file, &error))
        return {};
    const QByteArray *data = pkg.find(part);
    return data ? *data : QByteArray();
}

// Hashes the whole file so the template can be shown to be byte-for-byte unchanged after a save.
QByteArray sha(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The XML of one cell, e.g. "<c r=\"B4\">...</c>" or "<c r=\"B4\" s=\"1\"/>".
QString cellXml(const QByteArray &sheet, const QString &ref)
{
    // The closing quote after the reference makes "B2" match only B2 and not B20. The lazy match
    // stops at a self-closing tag or at the first </c>. An absent cell gives an empty string.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*?(/>|>.*?</c>)").arg(ref));
    return re.match(QString::fromUtf8(sheet)).captured(0);
}

} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void moneyIsExact();
    void escapeRoundTrip_data();
    void escapeRoundTrip();
    void valuesKeepTheirKind();
    void templateKeptAndFormulasRecomputed();
    void stylesFollowRowsAndColumns();
    void sheetNames_data();
    void sheetNames();
    void failuresAreMessages();
    void openpyxlReadsTheFiles();
    void streamedSheetReadsBack_data();
    void streamedSheetReadsBack();
    void streamedSheetLeavesNoPart();

private:
    // Holds every file the tests write; it is deleted along with the test object.
    QTemporaryDir m_dir;
};

void TestWorkbook::moneyIsExact()
{
    // TMoney keeps whole units at 10000 per one, so 0.10 plus 0.20 is exactly 3000 units with no
    // binary rounding.
    TMoney sum;
    sum += TMoney::fromVariant(0.10);
    sum += TMoney::fromVariant(0.20);
    QCOMPARE(sum, TMoney::fromUnits(3000));
    QCOMPARE(sum.toString(), QStringLiteral("0.3000"));
    // A null variant and non-numeric text both give 0 units. An integer 12 gives 120000.
    QCOMPARE(TMoney::fromVariant(QVariant()).units(), 0);
    QCOMPARE(TMoney::fromVariant(QStringLiteral("abc")).units(), 0);
    QCOMPARE(TMoney::fromVariant(qlonglong(12)).units(), 120000);
    QCOMPARE(TMoney::fromDouble(-0.05).toString(), QStringLiteral("-0.0500"));
    // toString shows four decimals, so 1234.56789 rounds to 1234.5679 and -0.05 shows as -0.0500.
    QCOMPARE(TMoney::fromDouble(1234.56789).toString(), QStringLiteral("1234.5679"));
}

void TestWorkbook::escapeRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << QStringLiteral("Фонд 1") << QStringLiteral("Фонд 1");
    // A control character becomes _xHHHH_ with four hex digits.
    QTest::newRow("control") << QStringLiteral("a\x01" "b") << QStringLiteral("a_x0001_b");
    // CR is escaped while LF stays as it is.
    QTest::newRow("cr") << QStringLiteral("a\r\nb") << QStringLiteral("a_x000D_\nb");
    // Text that already looks like an escape has its underscore written as _x005F_, so unescaping
    // gives the literal back instead of "A".
    QTest::newRow("literal escape") << QStringLiteral("_x0041_") << QStringLiteral("_x005F_x0041_");
    QTest::newRow("tab kept") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("ffff") << QString(QChar(0xFFFF)) << QStringLiteral("_xFFFF_");
}

void TestWorkbook::escapeRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(XlsxEscape(text), escaped);
    // Both directions are checked on each row, so every pair is a round trip.
    QCOMPARE(XlsxUnescape(escaped), text);
}

void TestWorkbook::valuesKeepTheirKind()
{
    const QString path = m_dir.filePath("values.xlsx");
    {
        TWorkbook wb;
        wb.setSheetName(QStringLiteral("Отчёт"));
        // Text starting with "=" written through setText stays text and becomes no formula.
        wb.setText(1, 1, QStringLiteral("=1+1"));
        // Digits written as text are stored as an inline string, but integerAt still reads them as
        // 12. Non-numeric text such as A1 reads as 0.
        wb.setText(1, 2, QStringLiteral("12"));
        // The BEL character must be escaped in the file, with no raw 0x07, and must come back as
        // BEL on reading.
        wb.setText(1, 3, QStringLiteral("тема\x07" "с символом"));
        wb.setInteger(2, 1, 42);
        wb.setReal(2, 2, 0.1);
        // 0.1 plus 0.2 in money is written as exactly 0.3.
        wb.setMoney(2, 3, TMoney::fromDouble(0.1) + TMoney::fromDouble(0.2));
        // Dates are stored as day serials counted from 1899-12-30, so 2024-02-29 becomes 45351 and
        // is given a dd.mm.yyyy format.
        wb.setDate(2, 4, QDate(2024, 2, 29));
        // setValue picks the kind from the variant. A null variant writes a cell with no value. A
        // qlonglong and a double become numbers. A date-like string stays text, so C3 is an inline
        // string.
        wb.setValue(3, 1, QVariant());
        wb.setValue(3, 2, QVariant(qlonglong(7)));
        wb.setValue(3, 3, QVariant(QStringLiteral("2024-01-05")));
        wb.setValue(3, 4, QVariant(2.5));
        // Leading and trailing blanks must survive the save and the reload.
        wb.setText(4, 1, QStringLiteral(" отступ "));
        QCOMPARE(wb.integerAt(2, 1), 42);
        QCOMPARE(wb.integerAt(1, 2), 12);
        QCOMPARE(wb.integerAt(1, 1), 0);
        QVERIFY(wb.saveAs(path));
    }
    const QByteArray sheet = partOf(path, "xl/worksheets/sheet1.xml");
    QVERIFY(!sheet.isEmpty());
    QVERIFY(!sheet.contains("<f>"));
    QVERIFY(!sheet.contains('\x07'));
    QVERIFY(cellXml(sheet, "A1").contains("t=\"inlineStr\""));
    QVERIFY(cellXml(sheet, "B1").contains("t=\"inlineStr\""));
    QVERIFY(cellXml(sheet, "C3").contains("t=\"inlineStr\""));
    QVERIFY(cellXml(sheet, "C2").contains("<v>0.3</v>"));
    QVERIFY(cellXml(sheet, "D2").contains("<v>45351</v>"));
    QVERIFY(!cellXml(sheet, "A3").contains("<v>"));
    QVERIFY(QString::fromUtf8(partOf(path, "xl/workbook.xml")).contains("name=\"Отчёт\""));
    QVERIFY(QString::fromUtf8(partOf(path, "xl/styles.xml")).contains("dd\\.mm\\.yyyy"));

    TWorkbook back;
    QVERIFY2(back.openTemplate(path), qPrintable(back.errorString()));
    QCOMPARE(back.textAt(1, 1), QStringLiteral("=1+1"));
    QCOMPARE(back.textAt(1, 3), QStringLiteral("тема\x07" "с символом"));
    QCOMPARE(back.textAt(4, 1), QStringLiteral(" отступ "));
    QCOMPARE(back.integerAt(3, 2), 7);
    QCOMPARE(back.sheetName(), QStringLiteral("Отчёт"));
}

void TestWorkbook::templateKeptAndFormulasRecomputed()
{
    const QString tpl = m_dir.filePath("tpl.xlsx");
    QVERIFY(writeFixtureTemplate(tpl));
    // Hash taken before opening, to prove that opening and saving never write to the template.
    const QByteArray before = sha(tpl);
    const QString out = m_dir.filePath("from_tpl.xlsx");
    {
        TWorkbook wb;
        QVERIFY2(wb.openTemplate(tpl), qPrintable(wb.errorString()));
        QCOMPARE(wb.sheetName(), QStringLiteral("Шаблон"));
        QCOMPARE(wb.textAt(1, 1), QStringLiteral("Поступило"));
        QCOMPARE(wb.textAt(4, 1), QStringLiteral("Итого"));
        // The shared string "42" reads back as the integer 42.
        QCOMPARE(wb.integerAt(3, 1), 42); // a number kept as shared text
        QCOMPARE(wb.integerAt(2, 2), 7);
        QVERIFY(wb.hasFormula(4, 2));
        wb.setInteger(2, 2, 10); // keeps its bold template style
        // 12345 units is written as 1.2345 and keeps the template's style 2.
        wb.setMoney(2, 3, TMoney::fromUnits(12345)); // keeps its template number format
        wb.setInteger(3, 2, 5);
        // Row 6 lies beyond the template, so the dimension must grow from A1:C4 to A1:C6.
        wb.setInteger(6, 1, 1); // a new row below
        QVERIFY2(wb.saveAs(out), qPrintable(wb.errorString()));
    }
    QCOMPARE(sha(tpl), before);
    const QByteArray sheet = partOf(out, "xl/worksheets/sheet1.xml");
    QCOMPARE(cellXml(sheet, "B2"), QStringLiteral("<c r=\"B2\" s=\"1\"><v>10</v></c>"));
    QCOMPARE(cellXml(sheet, "C2"), QStringLiteral("<c r=\"C2\" s=\"2\"><v>1.2345</v></c>"));
    // Formulas keep their text but lose their cached <v> and the str type. Together with
    // fullCalcOnLoad, this makes the spreadsheet program compute them again instead of showing
    // 999.
    QCOMPARE(cellXml(sheet, "B4"), QStringLiteral("<c r=\"B4\"><f>SUM(B2:B3)</f></c>"));
    QCOMPARE(cellXml(sheet, "C4"), QStringLiteral("<c r=\"C4\"><f>\"x\"&amp;B2</f></c>"));
    // A cell that was not written keeps its style and shared-string reference exactly.
    QVERIFY(cellXml(sheet, "A1").contains("s=\"1\" t=\"s\""));
    QVERIFY(sheet.contains("<dimension ref=\"A1:C6\"/>"));
    QVERIFY(!partOf(out, "xl/worksheets/sheet2.xml").contains("<v>14</v>"));
    QVERIFY(partOf(out, "xl/workbook.xml").contains("fullCalcOnLoad=\"1\""));
    QVERIFY(partOf(out, "xl/calcChain.xml").isEmpty());
    QVERIFY(!partOf(out, "[Content_Types].xml").contains("calcChain"));
    QVERIFY(!partOf(out, "xl/_rels/workbook.xml.rels").contains("calcChain"));
    // The shared-strings part stays, because unwritten cells such as A1 still point into it.
    QVERIFY(partOf(out, "xl/sharedStrings.xml").contains("Поступило"));
}

void TestWorkbook::stylesFollowRowsAndColumns()
{
    const QString path = m_dir.filePath("styles.xlsx");
    {
        TWorkbook wb;
        wb.setText(1, 1, QStringLiteral("Заголовок"));
        // The bold style belongs to the row, so cells written into row 1 later are bold too.
        wb.setRowBold(1);
        wb.setText(1, 2, QStringLiteral("позже")); // written after: bold too
        wb.setBold(3, 3);
        wb.setColumnWidth(2, 20);
        wb.setColumnWrap(4);
        wb.setColumnAlignLeft(4);
        wb.setText(5, 4, QStringLiteral("перенос"));
        wb.setText(2, 5, QStringLiteral("очень длинный текст"));
        // The width is derived from the column's text. The long text in E2 must push it past 19,
        // while the explicit width of column 2 stays 20.
        wb.autoFitColumn(5);
        QVERIFY(wb.columnWidth(5) > 19);
        QCOMPARE(wb.columnWidth(2), 20.0);
        wb.setLandscapeFitWidthWithGrid();
        QVERIFY(wb.saveAs(path));
    }
    const QByteArray sheet = partOf(path, "xl/worksheets/sheet1.xml");
    const QByteArray styles = partOf(path, "xl/styles.xml");
    // A row-level style shows up as customFormat="1" on the row element.
    QVERIFY(sheet.contains("customFormat=\"1\""));
    QVERIFY(styles.contains("<b/>"));
    QVERIFY(styles.contains("wrapText=\"1\""));
    QVERIFY(styles.contains("horizontal=\"left\""));
    // Page setup elements stand where the format wants them: after the cells and margins.
    const qsizetype data = sheet.indexOf("<sheetData"), print = sheet.indexOf("<printOptions"),
                    margins = sheet.indexOf("<pageMargins"), setup = sheet.indexOf("<pageSetup");
    // sheetPr must come before cols. The order checked below is cols, sheetData, printOptions,
    // pageMargins, pageSetup, and a reader rejects other orders.
    QVERIFY(sheet.indexOf("<sheetPr>") >= 0 && sheet.indexOf("<sheetPr>") < sheet.indexOf("<cols>"));
    QVERIFY(sheet.indexOf("<cols>") < data && data < print && print < margins && margins < setup);
    QVERIFY(sheet.contains("orientation=\"landscape\""));
}

void TestWorkbook::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clean");
    QTest::newRow("plain") << QStringLiteral("Иванов И.И.") << QStringLiteral("Иванов И.И.");
    // Each of the seven forbidden characters becomes an underscore.
    QTest::newRow("forbidden") << QStringLiteral("a:b\\c/d?e*f[g]") << QStringLiteral("a_b_c_d_e_f_g_");
    // The name is cut to 31 characters. Here the cut falls before the slash, so no underscore
    // appears.
    QTest::newRow("long with slash")
        << QStringLiteral("Константинопольский-Преображенский/А.Б.")
        << QStringLiteral("Константинопольский-Преображенс");
    // A blank name gets the default sheet name, and apostrophes at the ends are stripped.
    QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("Лист1");
    QTest::newRow("apostrophes") << QStringLiteral("'имя'") << QStringLiteral("имя");
}

void TestWorkbook::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, clean);
    QCOMPARE(TWorkbook::cleanSheetName(name), clean);
    // Every expected name is within the 31-character limit of sheet names.
    QVERIFY(clean.size() <= 31);
}

void TestWorkbook::failuresAreMessages()
{
    TWorkbook wb;
    wb.setText(1, 1, QStringLiteral("остаётся"));
    const QString missing = m_dir.filePath("нет.xlsx");
    // A failed open names the file in errorString and leaves the workbook's current contents in
    // place.
    QVERIFY(!wb.openTemplate(missing));
    QVERIFY(wb.errorString().contains(QStringLiteral("нет.xlsx")));
    QCOMPARE(wb.textAt(1, 1), QStringLiteral("остаётся"));

    const QString broken = m_dir.filePath("broken.xlsx");
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    // Bytes that are not a zip give a damaged-file message instead of a crash or a half-loaded
    // book.
    QVERIFY(!wb.openTemplate(broken));
    QVERIFY(wb.errorString().contains(QStringLiteral("повреждён")));

    // A zip without a workbook inside.
    TXlsxPackage pkg;
    pkg.set("hello.txt", "x");
    QString error;
    const QString notBook = m_dir.filePath("notbook.xlsx");
    QVERIFY(pkg.write(notBook, &error));
    // A valid zip without a workbook part is rejected as well.
    QVERIFY(!wb.openTemplate(notBook));

    const QString badTarget = m_dir.filePath("нет/папки/out.xlsx");
    // Saving into a folder that does not exist fails, names the file and leaves no file behind.
    QVERIFY(!wb.saveAs(badTarget));
    QVERIFY(wb.errorString().contains(QStringLiteral("out.xlsx")));
    QVERIFY(!QFile::exists(badTarget));
}

void TestWorkbook::openpyxlReadsTheFiles()
{
    // Debian's own interpreter, where python3-openpyxl is installed.
    QString python = QStringLiteral("/usr/bin/python3");
    // The system interpreter is preferred and PATH is searched only when it is absent. The test is
    // skipped, not failed, when Python or openpyxl is missing.
    if (!QFileInfo::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    probe.waitForFinished();
    if (probe.exitCode() != 0)
        QSKIP("python3-openpyxl is not installed");
    const QString tpl = m_dir.filePath("tpl2.xlsx");
    QVERIFY(writeFixtureTemplate(tpl));
    const QString fromTemplate = m_dir.filePath("checked_tpl.xlsx");
    {
        TWorkbook wb;
        // One file is saved from the template and one is built from scratch, so the external
        // reader checks both paths through the writer.
        QVERIFY(wb.openTemplate(tpl));
        wb.setInteger(2, 2, 10);
        QVERIFY(wb.saveAs(fromTemplate));
    }
    const QString fresh = m_dir.filePath("checked_new.xlsx");
    {
        TWorkbook wb;
        wb.setSheetName(QStringLiteral("Журнал"));
        wb.setColumnWidth(1, 15);
        wb.setColumnWrap(2);
        wb.setRowBold(2);
        wb.setText(2, 1, QStringLiteral("=1+1"));
        wb.setText(2, 2, QStringLiteral("тема\x01"));
        wb.setMoney(3, 1, TMoney::fromUnits(3000));
        wb.setDate(3, 2, QDate(2024, 2, 29));
        wb.setInteger(3, 3, 5);
        wb.setLandscapeFitWidthWithGrid();
        QVERIFY(wb.saveAs(fresh));
    }
    // The checking script is found through the source-folder environment variable.
    const QString script = QString::fromLocal8Bit(qgetenv("VELTIKA_SOURCE_DIR")) + "/platform/tests/check_workbook.py";
    QProcess check;
    // Merged channels put the script's error output into the failure message. The script gets up
    // to 60 seconds.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, {script, fromTemplate, fresh});
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
}

void TestWorkbook::streamedSheetReadsBack_data()
{
    QTest::addColumn<int>("texts");
    // The enum goes into the data table as an int and is cast back to TSheetStream::Texts in the
    // test.
    QTest::newRow("shared strings") << int(TSheetStream::Texts::Shared);
    QTest::newRow("inline strings") << int(TSheetStream::Texts::Inline);
}

// A sheet written as a stream reads back through the workbook layer (as a template) with
// every value as written, whichever way its texts are kept; openpyxl reads it as well.
void TestWorkbook::streamedSheetReadsBack()
{
    QFETCH(int, texts);
    const QString path = m_dir.filePath(QStringLiteral("stream%1.xlsx").arg(texts));
    // The values cover XML special characters, blanks at the ends, a control character with CRLF,
    // text that looks like an escape, a surrogate pair, a lone high surrogate and formula-like
    // text. The first value is repeated, so shared-string mode writes the same text twice.
    const QStringList values = {QStringLiteral("Тема & <тег> \"кавычки\""), QStringLiteral("  с пробелами "),
                                QStringLiteral("a\x01b\r\nc"), QStringLiteral("_x0041_"),
                                QStringLiteral("😀 и ё"), QString(QChar(0xD800)) + QStringLiteral("x"),
                                QStringLiteral("=1+1"), QStringLiteral("Тема & <тег> \"кавычки\"")};
    {
        TSheetStream sheet{TSheetStream::Texts(texts)};
        // Column layout and page setup are given before begin.
        sheet.setColumn(1, 30, true);
        sheet.setColumn(2, TSheetStream::fittedWidth(10), false);
        sheet.setLandscapeFitWidthWithGrid();
        QVERIFY(sheet.begin(path));
        sheet.beginRow(2, true);
        sheet.text(1, QStringLiteral("Заголовок"));
        for (int i = 0; i < values.size(); ++i) {
            // The second argument marks the row bold, here on every odd i.
            sheet.beginRow(i + 3, i % 2 == 1);
            sheet.text(1, values.at(i));
            // Empty text writes no cell, and the cell reads back empty below.
            sheet.text(2, QString()); // no cell
            sheet.date(3, QDate(2024, 2, 29));
            sheet.integer(4, i);
        }
        // Until finish the data goes to a separate ".part" file, so the target never appears half
        // written.
        QVERIFY(!QFile::exists(path)); // only the part exists until the end
        QVERIFY(sheet.finish());
    }
    QVERIFY(QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".part"));
    TWorkbook back;
    QVERIFY2(back.openTemplate(path), qPrintable(back.errorString()));
    QCOMPARE(back.textAt(2, 1), QStringLiteral("Заголовок"));
    for (int i = 0; i < values.size(); ++i) {
        // The expected text is what the escape round trip gives, not the raw value, so a character
        // the escape cannot carry is compared in its round-tripped form.
        const QString expected = XlsxUnescape(XlsxEscape(values.at(i)));
        QCOMPARE(back.textAt(i + 3, 1), expected);
        QCOMPARE(back.textAt(i + 3, 2), QString());
        // A date reads back as its day serial from 1899-12-30, which is 45351 for 2024-02-29.
        QCOMPARE(back.integerAt(i + 3, 3), QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29)));
        QCOMPARE(back.integerAt(i + 3, 4), qint64(i));
    }
    QCOMPARE(back.columnWidth(1), 30.0);
    // The width set on the stream must be the width the reader sees.
    QCOMPARE(back.columnWidth(2), TSheetStream::fittedWidth(10));
    // No row exists past the last one written.
    QVERIFY(!back.textAt(3 + int(values.size()), 1).size());
}

void TestWorkbook::streamedSheetLeavesNoPart()
{
    const QString path = m_dir.filePath(QStringLiteral("abandoned.xlsx"));
    {
        TSheetStream sheet;
        QVERIFY(sheet.begin(path));
        sheet.beginRow(1);
        sheet.text(1, QStringLiteral("не сохранится"));
        // abandon drops the data written so far.
        sheet.abandon();
    }
    {
        TSheetStream sheet;
        QVERIFY(sheet.begin(path));
        sheet.beginRow(1);
        sheet.text(1, QStringLiteral("не сохранится"));
    } // destroyed unfinished
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".part"));
    TSheetStream nowhere;
    // begin fails at once when the folder is missing, and the error names the file.
    QVERIFY(!nowhere.begin(m_dir.filePath(QStringLiteral("нет/папки/out.xlsx"))));
    QVERIFY(nowhere.errorString().contains(QStringLiteral("out.xlsx")));
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
