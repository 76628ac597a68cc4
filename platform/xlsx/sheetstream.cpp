/*
 * Streams a one-sheet xlsx workbook into a TZipStream. begin() writes the fixed package parts
 * whole, then opens the worksheet entry and writes the sheet's head. beginRow and the cell methods
 * append XML to m_buf, which goes to the zip entry once it passes kFlushAt. finish() closes the
 * sheet, writes the shared string list when Texts::Shared is used, and lets the zip stream
 * complete the file. Column settings given before begin() decide both the <cols> element and the
 * wrap bit of each cell's format index.
 */
#include "sheetstream.h"

#include "xlsxtext.h"
#include "zipstream.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstdio>

namespace {
// The buffer goes to the deflating zip entry once it holds 256 KiB, so memory use stays bounded
// whatever the row count.
constexpr qsizetype kFlushAt = 256 * 1024;
constexpr int kSheetLevel = 1; // the sheet is most of the file: the fastest deflate

// %1 becomes the shared strings override, or nothing, through withPart.
const char *const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "%1</Types>";
const char *const kSharedType =
    "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
const char *const kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";
const char *const kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews>"
    "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "<calcPr fullCalcOnLoad=\"1\"/>"
    "</workbook>";
const char *const kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "%1</Relationships>";
const char *const kSharedRel =
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
// The empty workbook's fonts with a bold one, and eight cell formats: 4 × bold + 2 × date
// + wrap (see TSheetStream::style).
const char *const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/><charset val=\"204\"/></font>"
    "<font><b/><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/><charset val=\"204\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"8\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
    "</cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Fills the %1 in xml with part when shared is true, and with an empty string otherwise, so the
// inline variant lists no shared strings part.
QByteArray withPart(const char *xml, bool shared, const char *part)
{
    return QString::fromUtf8(xml).arg(shared ? QString::fromUtf8(part) : QString()).toUtf8();
}

// Column numbers count from 1 in base 26 with no zero digit: 28 gives (27 % 26 = 1) 'B', then col
// = 27 / 26 = 1 gives 'A', so "AB". Zero or a negative number gives an empty string.
std::string columnLetters(int col)
{
    std::string letters;
    while (col > 0) {
        letters.insert(letters.begin(), char('A' + (col - 1) % 26));
        col = (col - 1) / 26;
    }
    return letters;
}

// True when the text needs the format's own escapes (control characters, lone surrogates,
// a literal "_x"), which XlsxEscape writes; the common text goes without the copy.
bool needsEscape(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // The check is true on any underscore, not only "_x", and on characters above U+FFFD.
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == u'_' || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
            return true;
    }
    return false;
}

// The text as UTF-8 with the characters XML reserves in element text written as entities.
void appendXml(std::string &out, const QString &text)
{
    // Only text holding a reserved character is copied for replacing; other text is encoded
    // straight from the caller's string.
    const bool reserved = std::any_of(text.cbegin(), text.cend(), [](QChar ch) {
        return ch == QLatin1Char('&') || ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch == QLatin1Char('\r');
    });
    QString escaped;
    const QString *from = &text;
    if (reserved) {
        escaped = text;
        escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"))
            .replace(QLatin1Char('\r'), QLatin1String("&#13;"));
        from = &escaped;
    }
    QStringEncoder utf8(QStringEncoder::Utf8);
    const size_t at = out.size();
    // requiredSpace is an upper bound, so the string is grown first and then cut back to the end
    // pointer appendToBuffer returns.
    out.resize(at + size_t(utf8.requiredSpace(from->size())));
    char *end = utf8.appendToBuffer(out.data() + at, *from);
    out.resize(size_t(end - out.data()));
}

// A <t> element's text: escaped, cut to the cell's limit, blanks at either end kept.
void appendTextElement(std::string &out, const QString &value)
{
    // Callers pass non-empty text: text() skips empty values, and only such values reach the
    // shared list. front() and back() rely on this.
    QString text = value.size() > 32767 ? value.left(32767) : value;
    if (needsEscape(text))
        text = XlsxEscape(text);
    // xml:space="preserve" is written only when the first or last character is whitespace, so a
    // reader keeps the blanks at the ends of the text.
    out += text.front().isSpace() || text.back().isSpace() ? "<t xml:space=\"preserve\">" : "<t>";
    appendXml(out, text);
    out += "</t>";
}

void appendNumber(std::string &out, qint64 value)
{
    // 24 bytes hold the longest qint64, 19 digits and a sign, with the terminator.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    out.append(digits, size_t(n));
}
} // namespace

TSheetStream::TSheetStream(Texts texts)
    : m_texts(texts)
{
}

TSheetStream::~TSheetStream() = default; // an unfinished file is removed by the zip stream

void TSheetStream::setColumn(int col, double width, bool wrap)
{
    // A width outside 0..255 is clamped. Setting the same column again replaces the earlier entry,
    // because the map holds one Column per number.
    m_columns[col] = {std::clamp(width, 0.0, 255.0), wrap};
}

void TSheetStream::setLandscapeFitWidthWithGrid() { m_landscape = true; }

// Example: a longest line of 10 characters gives 10 × 1.15 + 2 = 13.5. The result is capped at
// 255, the same bound setColumn uses.
double TSheetStream::fittedWidth(qsizetype longest)
{
    // A character of the default font is about one width unit; bold text and the cell's
    // margins need a little more.
    return std::min(255.0, double(longest) * 1.15 + 2.0);
}

// The sum indexes kStyles' cellXfs: bold adds 4, date adds 2, wrap adds 1. A bold wrapped date
// cell gets 7, and a plain text cell gets 0.
int TSheetStream::style(bool date, bool wrap) const { return (m_rowBold ? 4 : 0) + (date ? 2 : 0) + (wrap ? 1 : 0); }

bool TSheetStream::begin(const QString &path)
{
    // Each begin() makes a new zip stream, so errorString() reports this attempt.
    m_zip = std::make_unique<TZipStream>();
    if (!m_zip->open(path))
        return false;
    const bool shared = m_texts == Texts::Shared;
    m_zip->beginEntry(QStringLiteral("[Content_Types].xml"));
    m_zip->write(withPart(kContentTypes, shared, kSharedType));
    m_zip->beginEntry(QStringLiteral("_rels/.rels"));
    m_zip->write(QByteArray(kRootRels));
    m_zip->beginEntry(QStringLiteral("xl/workbook.xml"));
    m_zip->write(QByteArray(kWorkbook));
    m_zip->beginEntry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    m_zip->write(withPart(kWorkbookRels, shared, kSharedRel));
    m_zip->beginEntry(QStringLiteral("xl/styles.xml"));
    m_zip->write(QByteArray(kStyles));

    // The sheet entry is opened last and stays open, so its rows can be streamed. Only it and the
    // shared strings get kSheetLevel; the small parts use the zip stream's default level.
    m_zip->beginEntry(QStringLiteral("xl/worksheets/sheet1.xml"), kSheetLevel);
    // The reserve leaves 64 KiB of headroom above the flush mark, because a row can run past it
    // before the next flush check.
    m_buf.reserve(size_t(kFlushAt) + 64 * 1024);
    m_buf = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (m_landscape)
        m_buf += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
    if (!m_columns.empty()) {
        m_buf += "<cols>";
        for (const auto &[col, c] : m_columns) {
            m_buf += "<col min=\"" + std::to_string(col) + "\" max=\"" + std::to_string(col) + "\" width=\"";
            char width[32];
            // A column with width 0 still gets a <col> for its wrap style; it is written at the
            // default 9.140625 and without customWidth.
            std::snprintf(width, sizeof width, "%.9g", c.width > 0 ? c.width : 9.140625);
            m_buf += width;
            m_buf += c.width > 0 ? "\" customWidth=\"1\"" : "\"";
            if (c.wrap)
                m_buf += " style=\"1\"";
            m_buf += "/>";
        }
        m_buf += "</cols>";
    }
    m_buf += "<sheetData>";
    m_begun = true;
    return true;
}

void TSheetStream::flush(bool force)
{
    // Without force, writing waits until the buffer reaches kFlushAt. finish() forces the sheet's
    // tail and the shared strings' end out.
    if (qsizetype(m_buf.size()) < kFlushAt && !force)
        return;
    m_zip->write(m_buf.data(), qsizetype(m_buf.size()));
    m_buf.clear();
}

void TSheetStream::beginRow(int row, bool bold)
{
    if (m_rowOpen)
        m_buf += "</row>";
    // Example: after row 5, beginRow(3) and beginRow(5) both give row 6, while beginRow(9) gives
    // 9. Rows in the XML therefore always rise.
    m_row = row > m_row ? row : m_row + 1;
    m_rowBold = bold;
    m_rowOpen = true;
    // The row's number as text is kept, so each cell reference is its column letters followed by
    // these digits.
    m_rowRef.clear();
    appendNumber(m_rowRef, m_row);
    m_buf += "<row r=\"" + m_rowRef + "\"";
    m_buf += bold ? " s=\"4\" customFormat=\"1\">" : ">";
    m_maxRow = m_row;
    // Flushing happens only between rows, so a buffer write never splits a row's start.
    flush(false);
}

void TSheetStream::cellStart(int col, int xf, const char *type)
{
    m_maxCol = std::max(m_maxCol, col);
    m_buf += "<c r=\"";
    m_buf += columnLetters(col);
    m_buf += m_rowRef;
    m_buf += '"';
    // Format 0 is the default, so it needs no s attribute.
    if (xf > 0) {
        m_buf += " s=\"";
        appendNumber(m_buf, xf);
        m_buf += '"';
    }
    m_buf += type;
    m_buf += '>';
}

void TSheetStream::text(int col, const QString &value)
{
    // Cells before the first beginRow are dropped, as are empty texts. The header's "columns
    // rising" order is not checked.
    if (value.isEmpty() || !m_rowOpen)
        return;
    const auto it = m_columns.find(col);
    const int xf = style(false, it != m_columns.end() && it->second.wrap);
    if (m_texts == Texts::Inline) {
        cellStart(col, xf, " t=\"inlineStr\"");
        m_buf += "<is>";
        appendTextElement(m_buf, value);
        m_buf += "</is></c>";
        return;
    }
    ++m_textCells;
    // Shared indexes follow first appearance: "a", "b", "a" give 0, 1, 0. The list then ends with
    // count 3 and uniqueCount 2.
    const auto found = m_shared.constFind(value);
    const int index = found == m_shared.constEnd() ? int(m_shared.size()) : *found;
    if (found == m_shared.constEnd())
        m_shared.insert(value, index);
    cellStart(col, xf, " t=\"s\"");
    m_buf += "<v>";
    appendNumber(m_buf, index);
    m_buf += "</v></c>";
}

void TSheetStream::date(int col, QDate value)
{
    if (!value.isValid() || !m_rowOpen)
        return;
    const auto it = m_columns.find(col);
    cellStart(col, style(true, it != m_columns.end() && it->second.wrap), "");
    m_buf += "<v>";
    // Example: 1 January 1900 is 2 days after 30 December 1899, so the cell holds 2 and the date
    // format shows it.
    appendNumber(m_buf, QDate(1899, 12, 30).daysTo(value)); // days since the spreadsheet's day zero
    m_buf += "</v></c>";
}

void TSheetStream::integer(int col, qint64 value)
{
    if (!m_rowOpen)
        return;
    const auto it = m_columns.find(col);
    cellStart(col, style(false, it != m_columns.end() && it->second.wrap), "");
    m_buf += "<v>";
    appendNumber(m_buf, value);
    m_buf += "</v></c>";
}

bool TSheetStream::finish()
{
    // finish() without a successful begin() returns false and touches no zip stream.
    if (!m_begun)
        return false;
    if (m_rowOpen)
        m_buf += "</row>";
    m_rowOpen = false;
    m_buf += "</sheetData>";
    if (m_landscape)
        m_buf += "<printOptions gridLines=\"1\" gridLinesSet=\"1\"/>";
    m_buf += "<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/>";
    if (m_landscape)
        m_buf += "<pageSetup orientation=\"landscape\" fitToWidth=\"1\" fitToHeight=\"0\"/>";
    m_buf += "</worksheet>";
    flush(true);
    // The shared strings part can only be written after every row, because the sheet cells refer
    // to it by index.
    if (m_texts == Texts::Shared) {
        // The distinct texts in the order of their numbers.
        std::vector<const QString *> order(size_t(m_shared.size()));
        // A QHash keeps no insertion order, so the texts are put back into index order. Indexes
        // run from 0 to size − 1 without gaps, so each slot is filled.
        for (auto it = m_shared.constBegin(); it != m_shared.constEnd(); ++it)
            order[size_t(it.value())] = &it.key();
        m_zip->beginEntry(QStringLiteral("xl/sharedStrings.xml"), kSheetLevel);
        m_buf = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"";
        // count is every text cell written, uniqueCount is the distinct texts.
        appendNumber(m_buf, m_textCells);
        m_buf += "\" uniqueCount=\"";
        appendNumber(m_buf, qint64(order.size()));
        m_buf += "\">";
        for (const QString *text : order) {
            m_buf += "<si>";
            appendTextElement(m_buf, *text);
            m_buf += "</si>";
            // Each <si> is followed by a flush check, so a long list is streamed like the sheet.
            flush(false);
        }
        m_buf += "</sst>";
        flush(true);
    }
    // Even when the zip stream's finish fails, the stream counts as closed.
    m_begun = false;
    return m_zip->finish();
}

// abandon() before begin() does nothing but reset m_begun.
void TSheetStream::abandon()
{
    if (m_zip)
        m_zip->abandon();
    m_begun = false;
}

QString TSheetStream::errorString() const { return m_zip ? m_zip->errorString() : QString(); }
