/*
 * Reads and edits an INI file by loading it whole into lines on every call, working on those lines
 * and, for writes, saving them back whole through a save file. readText chooses the encoding (a
 * UTF-8 byte order mark, else valid UTF-8 with non-ASCII bytes, else code page 1251) and splits
 * the text into lines; writeText joins them with CR LF in that same encoding. sectionName and
 * entry classify single lines, and findKey combines them to locate a section and a key, which most
 * TIniFile reads and every write goes through. The code page 1251 helpers share kCp1251High for
 * decoding and a reverse table built from it for encoding.
 */
#include "inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <array>

namespace {

// Code points of bytes 0x80..0xFF in code page 1251 (0 = unassigned, byte 0x98).
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};


// A file's lines and the encoding they are written back in.
struct TIniText {
    // Lines without their line-end characters; readText drops the empty piece after a final line
    // break, so writeText, which ends every line with CR LF, does not add a blank line on each
    // save.
    QStringList lines;
    bool utf8 = false; // else Windows-1251
    bool bom = false;  // a UTF-8 file that starts with the byte order mark
};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A file that is valid UTF-8 and holds non-ASCII text (what a Linux editor writes) is
// UTF-8; any other is Windows-1251, the code page the program itself writes.
bool looksUtf8(const QByteArray &bytes)
{
    // Pure ASCII returns false, so such a file stays Windows-1251; its bytes read the same in
    // either encoding.
    bool nonAscii = false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    if (!nonAscii)
        return false;
    // One stateless decode over the whole buffer; any invalid byte sequence sets hasError, so one
    // bad byte anywhere makes the whole file code page 1251.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // decoding happens on this conversion
    return !text.isEmpty() && !decoder.hasError();
}

// The file as lines; missing or unreadable reads as empty.
TIniText readText(const QString &path)
{
    // A missing file leaves utf8 false, so the first write creates a code page 1251 file without a
    // byte order mark.
    TIniText out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QByteArray bytes = f.readAll();
    f.close();
    QString text;
    // The mark is stripped before decoding and remembered in bom so writeText puts it back; a file
    // with the mark is taken as UTF-8 without checking its bytes.
    if (bytes.startsWith(kUtf8Bom)) {
        out.utf8 = out.bom = true;
        text = QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    } else if (looksUtf8(bytes)) {
        out.utf8 = true;
        text = QString::fromUtf8(bytes);
    } else {
        text = DecodeCp1251(bytes);
    }
    // CR LF is replaced first so it yields one break, not two; a lone CR then counts as a break
    // too. Example: "a\r\nb\r\n" becomes "a\nb\n", splits into a, b and an empty piece, and the
    // empty piece is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.lines = text.split(QLatin1Char('\n'));
    if (!out.lines.isEmpty() && out.lines.last().isEmpty())
        out.lines.removeLast();
    return out;
}

// Each call rereads the file and nothing is cached, so every read sees what another program last
// wrote.
QStringList readLines(const QString &path) { return readText(path).lines; }

// Writes the lines back in the file's own encoding.
bool writeText(const QString &path, const TIniText &content)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &l : content.lines)
        text += l + QStringLiteral("\r\n");
    if (content.utf8)
        f.write((content.bom ? kUtf8Bom : QByteArray()) + text.toUtf8());
    else
        f.write(EncodeCp1251(text));
    return f.commit();
}

// One line of the file: no control character, and every character writable in the
// file's encoding.
bool canStore(const QString &text, bool utf8)
{
    // A UTF-8 file can hold any character, so only control characters are refused there.
    return utf8 ? !HasControlCharacter(text) : CanStoreLine(text);
}

// "[name]" -> name; empty optional when the line is not a section header.
bool sectionName(const QString &line, QString *name)
{
    // Example: "  [ Main ] ; note" trims to "[ Main ] ; note", the first ']' is at index 7, and
    // the name is "Main". A line with '[' but no ']' is not a header.
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const int close = int(t.indexOf(QLatin1Char(']')));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// "key=value" -> key and value; comments (';') and lines without '=' are not entries.
bool entry(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    // Lines starting with ';' are comments and never entries.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = int(t.indexOf(QLatin1Char('=')));
    // eq <= 0 also rejects a line that starts with '=', whose key would be empty.
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    // value may be null when only the key is needed, as in findKey and keys; the value is trimmed,
    // so blanks around it are not kept.
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

// Uses QString case folding, so Cyrillic letters also match regardless of case.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Line index of the key inside the section, or -1; sets sectionLine (-1 when the section is
// missing) and sectionEnd (index after the section's last non-blank line).
int findKey(const QStringList &lines, const QString &section, const QString &key, int *sectionLine,
            int *sectionEnd)
{
    *sectionLine = -1;
    *sectionEnd = -1;
    bool inside = false;
    int found = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (sectionName(lines.at(i), &name)) {
            if (inside)
                break;
            // Only the first section of that name counts: sectionLine is set once and the loop
            // stops at the next header after it, so a key in a later section of the same name is
            // never found.
            inside = sameName(name, section) && *sectionLine < 0;
            if (inside) {
                *sectionLine = i;
                *sectionEnd = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        // sectionEnd follows the last non-blank line, so an inserted key goes before the blank
        // lines that separate the next section. Example: header at 3, entries at 4 and 5, blank at
        // 6, next header at 7: sectionEnd is 6.
        if (!lines.at(i).trimmed().isEmpty())
            *sectionEnd = i + 1;
        QString k;
        // found < 0 keeps the first of duplicate keys.
        if (found < 0 && entry(lines.at(i), &k, nullptr) && sameName(k, key))
            found = i;
    }
    return found;
}

} // namespace

namespace {

// Byte of each code point in code page 1251 (0: none), built once: encoding and the
// check look a character up directly instead of searching the 128 high bytes.
const std::array<uchar, 0x10000> &cp1251Bytes()
{
    // A function-local static is built once, on first use, with thread-safe initialisation; the
    // 65536 entries cover every UTF-16 code unit, so a lookup never goes out of range.
    static const std::array<uchar, 0x10000> table = [] {
        std::array<uchar, 0x10000> t{};
        for (int i = 0; i < 128; ++i)
            if (kCp1251High[size_t(i)] != 0)
                t[kCp1251High[size_t(i)]] = uchar(0x80 + i);
        return t;
    }();
    return table;
}

} // namespace

QByteArray EncodeCp1251(const QString &text)
{
    const auto &bytes = cp1251Bytes();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII passes through unchanged; every other UTF-16 unit is looked up alone, and one
        // without a byte becomes '?'.
        if (u < 0x80)
            out.append(char(u));
        else
            out.append(bytes[u] ? char(bytes[u]) : '?');
    }
    return out;
}

bool CanEncodeCp1251(const QString &text)
{
    const auto &bytes = cp1251Bytes();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // The same lookup as EncodeCp1251, so true here means encoding replaces no character with
        // '?'.
        if (u >= 0x80 && bytes[u] == 0)
            return false;
    }
    return true;
}

bool HasControlCharacter(const QString &text)
{
    for (const QChar ch : text)
        if (ch.category() == QChar::Other_Control)
            return true;
    return false;
}

bool CanStoreLine(const QString &text)
{
    return !HasControlCharacter(text) && CanEncodeCp1251(text);
}

QString DecodeCp1251(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.append(QChar(b));
        else {
            // b - 0x80 is always 0..127; an unassigned byte decodes to U+FFFD.
            const char16_t u = kCp1251High[b - 0x80];
            out.append(u ? QChar(u) : QChar::ReplacementCharacter);
        }
    }
    return out;
}

QString TIniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    // sl and se are required by findKey but not used here.
    const QStringList lines = readLines(m_path);
    int sl = 0, se = 0;
    const int i = findKey(lines, section, key, &sl, &se);
    if (i < 0)
        return def;
    QString k, v;
    // Parsing again cannot fail: findKey only returns lines that entry accepted.
    entry(lines.at(i), &k, &v);
    return v;
}

int TIniFile::readInteger(const QString &section, const QString &key, int def) const
{
    // The empty default makes a missing key fail toInt and fall back to def. Example: "0x1F" and
    // "$1F" both read as 31, "12abc" reads as def.
    QString text = readString(section, key, QString()).trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) || text.startsWith(QLatin1Char('$')))
        value = text.mid(text.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : def;
}

bool TIniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // def becomes 1 or 0 so a missing or non-numeric value gives it back; any non-zero number,
    // negative too, is true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::valueExists(const QString &section, const QString &key) const
{
    int sl = 0, se = 0;
    return findKey(readLines(m_path), section, key, &sl, &se) >= 0;
}

QStringList TIniFile::sections() const
{
    QStringList out;
    for (const QString &l : readLines(m_path)) {
        QString name;
        // Every header is listed as spelled in the file, duplicates included.
        if (sectionName(l, &name))
            out << name;
    }
    return out;
}

QStringList TIniFile::keys(const QString &section) const
{
    QStringList out;
    bool inside = false;
    for (const QString &l : readLines(m_path)) {
        QString name;
        if (sectionName(l, &name)) {
            // Unlike findKey, this gathers entries from every section of that name, and a repeated
            // key appears each time.
            inside = sameName(name, section);
            continue;
        }
        QString k;
        if (inside && entry(l, &k, nullptr))
            out << k;
    }
    return out;
}

bool TIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    TIniText content = readText(m_path);
    // All three parts are checked before anything changes; one that cannot be stored refuses the
    // whole write and leaves the file untouched.
    if (!canStore(value, content.utf8) || !canStore(key, content.utf8) || !canStore(section, content.utf8))
        return false;
    QStringList &lines = content.lines;
    int sl = 0, se = 0;
    const int i = findKey(lines, section, key, &sl, &se);
    // The line is rewritten as key=value with no blanks, whatever spacing the old line had.
    const QString line = key + QLatin1Char('=') + value;
    if (i >= 0) {
        lines[i] = line;
    } else if (sl >= 0) {
        lines.insert(se, line);
    } else {
        // Example: a file ending in "x=1" gains an empty line, then "[Main]" and "k=v"; a file
        // whose last line is already blank gains no second one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    }
    return writeText(m_path, content);
}

bool TIniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool TIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::deleteKey(const QString &section, const QString &key)
{
    TIniText content = readText(m_path);
    int sl = 0, se = 0;
    const int i = findKey(content.lines, section, key, &sl, &se);
    // A missing key is already the wanted state, so true is returned and the file is not
    // rewritten.
    if (i < 0)
        return true;
    content.lines.removeAt(i);
    return writeText(m_path, content);
}

// Reads the whole file to decide; a missing file reports false, matching the code page writeString
// would create it in.
bool TIniFile::isUtf8() const { return readText(m_path).utf8; }
