#include "rtffiller.h"

#include "rtfcodepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

// A character of the decoded text with the bytes it came from. Paragraphs, tabs, special
// characters and the edges of separate destinations are characters no name holds, so no
// marker spans them; those without bytes of their own have start == end == 0.
struct TChar {
    char16_t code = u'\n';
    int start = 0;
    int end = 0;
    int uc = 1;                 // \uc in force at the character
    bool afterBareWord = false; // it follows a control word that ended without a blank
};

// Indexes point into the decoded characters, not into bytes; the bytes to edit come from
// chars[first..last].
struct TMarker {
    QString name;
    int first = 0; // index of "{" in the decoded characters
    int last = 0;  // index of "}"
};

struct TGroupState {
    bool skip = false;       // a destination whose text is not the document's text
    bool fontTable = false;
    bool breakAtEnd = false; // a destination of its own (header, footnote): its end is a break
    bool first = true;       // no token read in this group yet
    bool afterStar = false;  // \* was the previous token
    int uc = 1;
    int font = -1;
    int fontDef = -1; // in the font table: the font being described
};

// Destinations whose text is not part of the document's text.
bool IsSkippedDestination(const QByteArray &word)
{
    // Built once on first call; the lookup compares the exact, case-sensitive bytes of the control
    // word.
    static const QSet<QByteArray> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata", "fldinst",
        "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "datastore", "latentstyles", "revtbl", "filetbl", "pgdsctbl",
        "pntext", "pntxta", "pntxtb", "listtext", "sp", "sn", "sv", "bkmkstart", "bkmkend",
        "nonshppict", "template", "author", "operator", "title", "subject", "keywords",
        "comment", "doccomm", "company", "manager", "category", "hlinkbase", "userprops",
        "docvar", "xe", "tc", "falt", "panose", "fname", "mmathPr", "wgrffmtfilter",
        "passwordhash", "protusertbl", "formfield", "datafield", "atnid", "atnauthor"};
    return names.contains(word);
}

// Destinations whose text is the document's own but never joins the text around them.
bool IsSeparateDestination(const QByteArray &word)
{
    // Entering one of these adds a break before its text and another when its group closes, so no
    // marker can run from body text into a header or field result.
    static const QSet<QByteArray> names = {
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "fldrslt", "annotation", "shptxt", "field", "shpinst", "shprslt"};
    return names.contains(word);
}

// Control words that stand for a character or a break in the text: what the decoded text
// shows for them (never a character of a name), 0 for other words.
char16_t BreakWordChar(const QByteArray &word)
{
    // Breaks are added with no bytes, so they are never removed by a fill, and none of these
    // characters is a name character, so a marker never spans them. Several words map to a plain
    // space only to keep the words on either side apart.
    static const QHash<QByteArray, char16_t> names = {
        {"par", u'\n'}, {"line", u'\n'}, {"tab", u'\t'}, {"cell", u'\t'}, {"row", u'\n'},
        {"sect", u'\n'}, {"page", u'\n'}, {"column", u'\n'}, {"nestcell", u'\t'},
        {"nestrow", u'\n'}, {"lbr", u'\n'}, {"emdash", u'\u2014'}, {"endash", u'\u2013'},
        {"emspace", u' '}, {"enspace", u' '}, {"qmspace", u' '}, {"bullet", u'\u2022'},
        {"lquote", u'\u2018'}, {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"zwj", u' '}, {"zwnj", u' '}, {"ltrmark", u' '},
        {"rtlmark", u' '}, {"chftn", u' '}, {"chdate", u' '}, {"chpgn", u' '},
        {"sectnum", u' '}, {"softline", u'\n'}, {"softpage", u'\n'}};
    return names.value(word, 0);
}

// Maps an \fcharset number to a Windows code page, e.g. \fcharset204 gives 1251; -1 makes
// decodeByte fall back to the document's \ansicpg.
int CharsetCodePage(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 204: return 1251;
    case 238: return 1250;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 163: return 1258;
    case 222: return 874;
    default: return -1; // the document's \ansicpg
    }
}

// Any Unicode letter or digit counts, so Cyrillic names match; blanks, hyphens and punctuation end
// a name.
bool IsNameChar(char16_t c)
{
    return c == u'_' || QChar(c).isLetterOrNumber();
}

// -1 for anything else stops the reading of a \' escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ASCII only, as RTF control words are.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The file name in guillemets for messages, or a fixed Russian word for the template when no name
// was given.
QString Shown(const QString &fileName)
{
    return fileName.isEmpty() ? QStringLiteral("шаблона") : QStringLiteral("«%1»").arg(fileName);
}

// Reads an RTF text into its decoded characters, without recursion.
class TScanner {
public:
    // m_data is held by reference, so the array must outlive the scanner; each caller below builds
    // the scanner locally around its own argument.
    TScanner(const QByteArray &data, const QString &fileName) : m_data(data), m_file(fileName) {}

    // Fills chars, or sets error and returns false at the first malformed spot.
    bool scan();
    QString error;
    std::vector<TChar> chars;

private:
    void addChar(char16_t code, int start, int end, const TGroupState &st);
    // Ignores the group's skip flag, so each caller checks st.skip itself before adding a break.
    void addBreak(char16_t code = u'\n') { chars.push_back(TChar{code, 0, 0, 1, false}); }
    char16_t decodeByte(unsigned char byte, const TGroupState &st) const;
    // Folds a character of a \u fallback into the \u character before it.
    bool swallowFallback(int start, int end);
    // Always returns false so that a caller can write "return fail(...)".
    bool fail(const QString &what)
    {
        error = QStringLiteral("Файл %1 повреждён: %2.").arg(Shown(m_file), what);
        return false;
    }

    const QByteArray &m_data;
    QString m_file;
    std::vector<TGroupState> m_stack;
    QHash<int, int> m_fontCodePage; // font number -> code page (-1: the document's)
    // Used until an \ansicpg word is read.
    int m_ansiCpg = 1252;
    int m_defaultFont = -1;
    int m_fallbackLeft = 0; // characters of a \u fallback still to skip
    int m_lastBareEnd = -1; // where the last control word without a delimiter ended
};

// ASCII bytes pass through. Higher bytes use the current font's code page, or \ansicpg when the
// font has none; for a code page the table does not know, the byte becomes the code point of the
// same number.
char16_t TScanner::decodeByte(unsigned char byte, const TGroupState &st) const
{
    if (byte < 0x80)
        return byte;
    int cp = m_fontCodePage.value(st.font, -1);
    // Also catches the -1 that CharsetCodePage gives for an unlisted charset.
    if (cp <= 0)
        cp = m_ansiCpg;
    const char16_t *high = RtfCodePageHigh(cp);
    return high ? high[byte - 0x80] : char16_t(byte);
}

bool TScanner::swallowFallback(int start, int end)
{
    if (m_fallbackLeft <= 0)
        return false;
    --m_fallbackLeft;
    // start > 0 and the end test keep a fallback from attaching to a break, whose range is 0..0.
    if (!chars.empty() && chars.back().end == start && start > 0)
        chars.back().end = end;
    return true;
}

// Characters in skipped destinations are dropped. uc is kept so a replacement can restore it.
// afterBareWord is set when the bytes start exactly where a control word without a delimiter
// ended, as the \{ in "\b\{".
void TScanner::addChar(char16_t code, int start, int end, const TGroupState &st)
{
    if (st.skip)
        return;
    TChar c;
    c.code = code;
    c.start = start;
    c.end = end;
    c.uc = st.uc;
    c.afterBareWord = (start == m_lastBareEnd);
    chars.push_back(c);
}

bool TScanner::scan()
{
    const char *p = m_data.constData();
    const int n = int(m_data.size());
    // The literal "{\rtf" must begin the data; leading blanks are not accepted.
    if (!m_data.startsWith("{\\rtf")) {
        error = QStringLiteral("Файл %1 не является документом RTF.").arg(Shown(m_file));
        return false;
    }
    m_stack.clear();
    m_stack.reserve(64);
    int i = 0;
    bool closed = false; // the outermost group ended
    while (i < n) {
        const char c = p[i];
        if (closed) {
            // Only blanks and zero bytes may follow the document.
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0')
                return fail(QStringLiteral("после конца документа есть данные"));
            ++i;
            continue;
        }
        if (c == '{') {
            // Checked before the push, so at most MaxDepth groups are open at once; the explicit
            // stack keeps deep nesting off the call stack.
            if (int(m_stack.size()) >= TRtfFiller::MaxDepth)
                return fail(QStringLiteral("слишком глубокая вложенность групп"));
            TGroupState st = m_stack.empty() ? TGroupState{} : m_stack.back();
            st.first = true;
            st.afterStar = false;
            st.breakAtEnd = false;
            m_stack.push_back(st);
            m_fallbackLeft = 0;
            ++i;
            continue;
        }
        if (m_stack.empty())
            return fail(QStringLiteral("текст вне групп"));
        TGroupState &st = m_stack.back();
        if (c == '}') {
            // Only a separate destination outside skipped text sets this, so its closing adds the
            // second break.
            if (st.breakAtEnd)
                addBreak();
            m_stack.pop_back();
            m_fallbackLeft = 0;
            if (m_stack.empty())
                closed = true;
            ++i;
            continue;
        }
        if (c == '\\') {
            const int start = i;
            if (i + 1 >= n)
                return fail(QStringLiteral("обратная косая черта в конце файла"));
            const char d = p[i + 1];
            if (IsLetter(d)) {
                int j = i + 1;
                // A control word is cut at 32 letters.
                while (j < n && IsLetter(p[j]) && j - i <= 32)
                    ++j;
                const QByteArray word(p + i + 1, j - i - 1);
                bool hasParam = false;
                int param = 0;
                bool negative = false;
                // A minus counts only when a digit follows it.
                if (j < n && p[j] == '-' && j + 1 < n && IsDigit(p[j + 1])) {
                    negative = true;
                    ++j;
                }
                qint64 value = 0;
                while (j < n && IsDigit(p[j])) {
                    hasParam = true;
                    // Further digits are consumed but no longer added, so the value stays under
                    // 10^9 and the int cast cannot overflow.
                    if (value < 100000000)
                        value = value * 10 + (p[j] - '0');
                    ++j;
                }
                param = int(negative ? -value : value);
                bool bare = true;
                // A single blank is the delimiter and belongs to the word; any other next byte
                // starts the following token, which marks the word as bare.
                if (j < n && p[j] == ' ') {
                    ++j;
                    bare = false;
                }
                i = j;
                // A destination is recognised only as the first token of a group or right after
                // \*.
                const bool firstWord = st.first || st.afterStar;
                const bool starred = st.afterStar;
                st.first = false;
                st.afterStar = false;
                // Every \* destination is skipped, known or not; inner groups inherit the skip
                // through the copied state.
                if (firstWord && (starred || IsSkippedDestination(word))) {
                    st.skip = true;
                    if (word == "fonttbl")
                        st.fontTable = true;
                } else if (firstWord && IsSeparateDestination(word) && !st.skip) {
                    addBreak();
                    st.breakAtEnd = true;
                }
                // \bin N jumps over N raw bytes so they are never decoded; the break keeps text on
                // either side from joining into one marker. The bound check is done in 64 bits.
                if (word == "bin") {
                    if (hasParam && param > 0) {
                        if (qint64(i) + param > n)
                            return fail(QStringLiteral("двоичные данные (\\bin) выходят за конец файла"));
                        i += param;
                    }
                    if (!st.skip)
                        addBreak();
                    m_fallbackLeft = 0;
                    m_lastBareEnd = -1;
                    continue;
                }
                // In the font table only font numbers and their charset or \cpg matter; e.g.
                // "\f1\fcharset204" maps font 1 to 1251, and a later \cpg for the same font
                // replaces it.
                if (st.fontTable) {
                    if (word == "f" && hasParam)
                        st.fontDef = param;
                    else if (word == "fcharset" && hasParam && st.fontDef >= 0)
                        m_fontCodePage.insert(st.fontDef, CharsetCodePage(param));
                    else if (word == "cpg" && hasParam && st.fontDef >= 0)
                        m_fontCodePage.insert(st.fontDef, param);
                } else if (word == "u" && hasParam) {
                    m_fallbackLeft = 0;
                    const int code = param < 0 ? param + 65536 : param;
                    addChar(char16_t(code), start, i, st);
                    m_fallbackLeft = st.uc;
                    m_lastBareEnd = bare ? i : -1;
                    continue;
                } else if (swallowFallback(start, i)) {
                    m_lastBareEnd = bare ? i : -1;
                    continue;
                } else if (word == "uc" && hasParam) {
                    st.uc = std::max(0, param);
                } else if (word == "f" && hasParam) {
                    st.font = param;
                } else if (word == "plain") {
                    st.font = m_defaultFont;
                } else if (word == "deff" && hasParam) {
                    m_defaultFont = param;
                    // At the outermost group, \deff also becomes the current font when none has
                    // been set.
                    if (m_stack.size() == 1 && st.font < 0)
                        st.font = param;
                } else if (word == "ansicpg" && hasParam) {
                    m_ansiCpg = param;
                } else if (const char16_t shown = BreakWordChar(word)) {
                    if (!st.skip)
                        addBreak(shown);
                }
                m_lastBareEnd = bare ? i : -1;
                continue;
            }
            // Control symbols.
            st.first = false;
            // \* only marks the next control word as an ignorable destination.
            if (d == '*') {
                st.afterStar = true;
                i += 2;
                continue;
            }
            st.afterStar = false;
            if (d == '\'') {
                // At most two hex digits are read; with none, the escape adds nothing.
                int j = i + 2;
                int byte = 0;
                int digits = 0;
                while (j < n && digits < 2 && HexValue(p[j]) >= 0) {
                    byte = byte * 16 + HexValue(p[j]);
                    ++j;
                    ++digits;
                }
                i = j;
                if (swallowFallback(start, i))
                    continue;
                if (st.fontTable || digits == 0)
                    continue;
                addChar(decodeByte(static_cast<unsigned char>(byte), st), start, i, st);
                continue;
            }
            i += 2;
            if (swallowFallback(start, i))
                continue;
            if (d == '{' || d == '}' || d == '\\')
                addChar(char16_t(d), start, i, st);
            else if (d == '\r' || d == '\n')
                addChar(u'\n', start, i, st); // a paragraph
            else if (d == '~')
                addChar(0xA0, start, i, st);
            else if (d == '_')
                addChar(0x2011, start, i, st);
            // \- (optional hyphen) and unknown symbols add nothing
            continue;
        }
        // Plain bytes.
        st.first = false;
        st.afterStar = false;
        // Raw line ends and zero bytes add nothing, so a marker split by a raw line break in the
        // file still matches.
        if (c == '\r' || c == '\n' || c == '\0') {
            ++i;
            continue;
        }
        if (swallowFallback(i, i + 1)) {
            ++i;
            continue;
        }
        if (!st.skip && !st.fontTable) {
            if (c == '\t')
                addChar(u'\t', i, i + 1, st);
            else
                addChar(decodeByte(static_cast<unsigned char>(c), st), i, i + 1, st);
        }
        ++i;
    }
    // Data that ends with groups still open is refused.
    if (!closed)
        return fail(QStringLiteral("не закрыты группы RTF"));
    return true;
}

// Looks for "{", 1 to 64 name characters and "}". E.g. "{ФИО_Р}" gives name "ФИО_Р" with first at
// the "{" and last at the "}". After a match the search goes on past the "}"; otherwise it resumes
// at the next character, so "{{a}" still finds "{a}". A longer name never matches, because its
// 65th character is not "}".
std::vector<TMarker> FindMarkers(const std::vector<TChar> &chars)
{
    std::vector<TMarker> found;
    const int n = int(chars.size());
    for (int i = 0; i < n; ++i) {
        if (chars[i].code != u'{')
            continue;
        int j = i + 1;
        QString name;
        while (j < n && IsNameChar(chars[j].code) && name.size() < 64) {
            name.append(QChar(chars[j].code));
            ++j;
        }
        if (!name.isEmpty() && j < n && chars[j].code == u'}') {
            found.push_back({name, i, j});
            i = j;
        }
    }
    return found;
}

} // namespace

// Replaces any earlier set.
void TRtfFiller::setBlankNames(const QStringList &names)
{
    m_blank = QSet<QString>(names.begin(), names.end());
}

QByteArray TRtfFiller::EscapeText(const QString &text, int ucNow)
{
    // The 1251 table is looked up once; without it every fallback becomes '?'.
    static const char16_t *cp1251 = RtfCodePageHigh(1251);
    QByteArray out;
    out.reserve(text.size() * 2);
    bool unicode = false;
    for (const QChar ch : text)
        if (ch.unicode() > 0x7E && ch.unicode() != 0xA0)
            unicode = true;
    const bool switchUc = unicode && ucNow != 1;
    if (switchUc)
        out += "\\uc1 ";
    for (int k = 0; k < text.size(); ++k) {
        const char16_t c = text.at(k).unicode();
        // A CR LF pair becomes a single \line.
        if (c == u'\r') {
            if (k + 1 < text.size() && text.at(k + 1) == u'\n')
                ++k;
            out += "\\line ";
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == 0xA0) {
            out += "\\~";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            // other control characters have no place in a letter
        } else if (c <= 0x7E) {
            out += char(c);
        } else {
            out += "\\u";
            out += QByteArray::number(int(int16_t(c)));
            int fallback = -1;
            for (int b = 0; b < 128 && cp1251; ++b)
                if (cp1251[b] == c) {
                    fallback = 0x80 + b;
                    break;
                }
            if (fallback >= 0)
                out += "\\'" + QByteArray::number(fallback, 16);
            else
                out += '?';
        }
    }
    if (switchUc)
        out += "\\uc" + QByteArray::number(ucNow) + ' ';
    return out;
}

bool TRtfFiller::fill(const QByteArray &rtf, QByteArray &out, const QString &fileName)
{
    m_error.clear();
    TScanner scanner(rtf, fileName);
    if (!scanner.scan()) {
        m_error = scanner.error;
        return false;
    }
    // Replacements by byte range. The characters of a marker after its first are removed;
    // where that leaves a control word written without a delimiter in front of a letter,
    // a digit, a blank or a minus, a blank is put in, so the word keeps its meaning.
    struct TEdit {
        int start;
        int end;
        bool afterBareWord;
        QByteArray text;
    };
    std::vector<TEdit> edits;
    const std::vector<TChar> &chars = scanner.chars;
    // A defined value wins; a blank name gets empty text; any other marker gets no edit.
    for (const TMarker &m : FindMarkers(chars)) {
        QString value;
        if (m_values.contains(m.name))
            value = m_values.value(m.name);
        else if (!m_blank.contains(m.name))
            continue; // an unknown name stays as written
        const TChar &head = chars[size_t(m.first)];
        edits.push_back({head.start, head.end, head.afterBareWord, EscapeText(value, head.uc)});
        // The bytes of the name and of the "}" are removed, including any fallback bytes folded
        // into them; breaks with no bytes are left alone.
        for (int k = m.first + 1; k <= m.last; ++k) {
            const TChar &c = chars[size_t(k)];
            if (c.end > c.start)
                edits.push_back({c.start, c.end, c.afterBareWord, QByteArray()});
        }
    }
    // Each edit covers a different character's bytes from one forward scan, so the ranges do not
    // overlap and the copy below can walk them in order.
    std::sort(edits.begin(), edits.end(), [](const TEdit &a, const TEdit &b) { return a.start < b.start; });
    out.clear();
    out.reserve(rtf.size() + 1024);
    bool bare = false; // the output ends with a control word that has no delimiter
    // When the output ends in a control word without a delimiter and the next piece starts with a
    // letter, digit, blank or minus, a blank is put in between. E.g. "\i\{X\}" filled with "Text"
    // gives "\i Text", not the single word "\iText".
    const auto append = [&out, &bare](const char *data, qsizetype size) {
        if (size <= 0)
            return;
        const char first = data[0];
        if (bare && (IsLetter(first) || IsDigit(first) || first == ' ' || first == '-'))
            out += ' ';
        out.append(data, size);
        bare = false;
    };
    int pos = 0;
    for (const TEdit &e : edits) {
        if (e.start > pos) {
            append(rtf.constData() + pos, e.start - pos);
            // The copied gap ends exactly where that character's bytes begin, so afterBareWord
            // tells whether the output now ends in such a word.
            bare = e.afterBareWord;
        }
        append(e.text.constData(), e.text.size());
        pos = e.end;
    }
    // The bytes after the last edit are copied unchanged; with no edits this copies the whole
    // template.
    append(rtf.constData() + pos, rtf.size() - pos);
    return true;
}

// Every marker is listed, defined or not, duplicates included.
QStringList TRtfFiller::markerNames(const QByteArray &rtf, const QString &fileName)
{
    m_error.clear();
    TScanner scanner(rtf, fileName);
    if (!scanner.scan()) {
        m_error = scanner.error;
        return {};
    }
    QStringList names;
    for (const TMarker &m : FindMarkers(scanner.chars))
        names << m.name;
    return names;
}

// Breaks are included, so paragraphs and cells show as line breaks and tabs; skipped destinations
// are absent.
QString TRtfFiller::plainText(const QByteArray &rtf, const QString &fileName)
{
    m_error.clear();
    TScanner scanner(rtf, fileName);
    if (!scanner.scan()) {
        m_error = scanner.error;
        return {};
    }
    QString text;
    text.reserve(int(scanner.chars.size()));
    for (const TChar &c : scanner.chars)
        text.append(QChar(c.code));
    return text;
}

// Only the existence of the lock file beside the target is tested; a lock file left behind also
// counts as held.
bool TRtfFiller::IsHeldByOffice(const QString &path)
{
    const QFileInfo fi(path);
    return QFileInfo::exists(fi.dir().filePath(QStringLiteral(".~lock.") + fi.fileName() + QLatin1Char('#')));
}

// Steps run in order: read, fill, then the lock and write-protection checks, then QSaveFile. A bad
// template fails before the output is touched. QSaveFile writes to a temporary file and replaces
// the target only on commit, and a short write is caught by comparing sizes.
bool TRtfFiller::run()
{
    m_error.clear();
    const QString inName = QDir::toNativeSeparators(inFile);
    const QString outName = QDir::toNativeSeparators(outFile);
    // The system's own words about a file come after the Russian text, apart from it.
    const auto system = [](const QString &text) { return QStringLiteral("\n\nСообщение системы: ") + text; };
    QFile in(inFile);
    if (!in.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Не удалось прочитать файл шаблона «%1».").arg(inName) + system(in.errorString());
        return false;
    }
    const QByteArray rtf = in.readAll();
    in.close();
    QByteArray out;
    if (!fill(rtf, out, inName))
        return false;
    if (IsHeldByOffice(outFile)) {
        m_error = QStringLiteral("Файл «%1» открыт в другой программе. Закройте его и повторите.").arg(outName);
        return false;
    }
    const QFileInfo target(outFile);
    if (target.exists() && !target.isWritable()) {
        m_error = QStringLiteral("Файл «%1» защищён от записи.").arg(outName);
        return false;
    }
    QSaveFile save(outFile);
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit()) {
        m_error = QStringLiteral("Не удалось записать файл «%1».").arg(outName) + system(save.errorString());
        return false;
    }
    return true;
}
