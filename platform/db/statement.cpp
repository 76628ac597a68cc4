/*
 * Wraps one engine statement behind a small stepping interface and holds the text encoding every
 * database text goes through. TStatement prepares through the connection's engine, numbers binds
 * from 1 in call order, and steps with next until no row is left; exec simply drains it.
 * EncodeDbText uses Qt's UTF-8 encoder unless a lone surrogate is present, then writes each unit
 * by hand. DecodeDbText sends plain texts to Qt's decoder and texts with a leading byte order mark
 * or an encoded surrogate to DecodeCarefully, so those survive the round trip.
 */
#include "statement.h"

#include "connection.h"
#include "engine.h"

#include <cstring>

namespace {

// True for any unit in D800..DFFF that is not a high surrogate followed by a low one; a pair is
// skipped whole by the extra ++i, while a low surrogate standing first, or a high one at the end,
// returns true.
bool HasLoneSurrogate(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        if (u <= 0xDBFF && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// A three-byte sequence that encodes a UTF-16 surrogate (ED A0..BF xx): plain UTF-8
// decoders refuse it, so only such texts need the careful decoder below.
bool HasEncodedSurrogate(const char *bytes, qsizetype size)
{
    // memchr jumps from one 0xED lead byte to the next; only a second byte whose top three bits
    // are 101 (A0..BF) falls in the surrogate range, so ED 9F BF, where 9F & E0 is 80, is not
    // reported.
    const char *p = bytes;
    const char *end = bytes + size;
    while (p < end) {
        const void *hit = std::memchr(p, 0xED, size_t(end - p));
        if (!hit)
            return false;
        p = static_cast<const char *>(hit) + 1;
        if (p < end && (uchar(*p) & 0xE0) == 0xA0)
            return true;
    }
    return false;
}

// Picks the one- to four-byte form by code point range; for example U+0416 gives D0 96, and a lone
// 0xD800 gives ED A0 80.
void AppendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes UTF-8 that may hold encoded surrogates; a malformed byte becomes U+FFFD.
QString DecodeCarefully(const uchar *p, qsizetype size)
{
    QString out;
    // One unit per input byte is an upper bound, since every decoded sequence yields at most as
    // many units as it has bytes.
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const uchar b = p[i];
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            out += QChar(0xFFFD);
            ++i;
            continue;
        }
        // The whole sequence must lie inside the text and each trailing byte must be a
        // continuation byte; otherwise only the lead byte becomes U+FFFD and decoding resumes at
        // the very next byte.
        bool ok = i + extra < size;
        for (int k = 1; ok && k <= extra; ++k)
            ok = (p[i + k] & 0xC0) == 0x80;
        if (!ok) {
            out += QChar(0xFFFD);
            ++i;
            continue;
        }
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (p[i + k] & 0x3F);
        i += extra + 1;
        // Code points above the BMP are split into a surrogate pair; an encoded surrogate such as
        // ED A0 80 stays the single unit 0xD800, which is what lets a lone surrogate read back as
        // written.
        if (c >= 0x10000) {
            out += QChar::highSurrogate(c);
            out += QChar::lowSurrogate(c);
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

} // namespace

QByteArray EncodeDbText(const QString &text)
{
    if (!HasLoneSurrogate(text))
        return text.toUtf8();
    QByteArray out;
    // Three bytes per unit covers the worst case: a lone surrogate or other BMP unit needs at most
    // three, and a pair needs four bytes for its two units.
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            ++i;
        } else {
            AppendUtf8(out, u); // a lone surrogate keeps its own value
        }
    }
    return out;
}

bool IsPlainDbText(const char *bytes, qsizetype size)
{
    // Qt's decoder drops a leading byte order mark; the careful one keeps it.
    const bool bom = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
    // Texts with a leading byte order mark or an encoded surrogate must take the careful decoder.
    return !bom && !HasEncodedSurrogate(bytes, size);
}

QString DecodeDbText(const char *bytes, qsizetype size)
{
    // A zero or negative size returns an empty string without reading the bytes.
    if (size <= 0)
        return QString(QLatin1String(""));
    if (!IsPlainDbText(bytes, size))
        return DecodeCarefully(reinterpret_cast<const uchar *>(bytes), size);
    return QString::fromUtf8(bytes, size);
}

// Refuses before preparing when the connection has no engine or it is closed; the engine's prepare
// may throw as well.
TStatement::TStatement(const TConnection &connection, const QString &sql)
{
    TEngine *engine = connection.engine();
    if (!engine || !engine->isOpen())
        throw TDbError(QStringLiteral("Нет соединения с базой данных"));
    m_stmt = engine->prepare(sql);
}

TStatement::~TStatement() = default;

TStatement &TStatement::bind(const QVariant &value)
{
    // The pre-increment makes the first bind position 1, matching SQLite's numbering of "?" marks.
    m_stmt->bind(++m_position, value);
    return *this;
}

bool TStatement::next()
{
    if (m_done)
        return false;
    // Because m_done is set before the step, an exception from the engine leaves the statement
    // finished, and later calls return false without stepping again.
    m_done = true; // a failure ends the statement too
    if (!m_stmt->next())
        return false;
    m_done = false;
    return true;
}

void TStatement::exec()
{
    // Any rows are stepped through and discarded.
    while (next()) {
    }
}

QVariant TStatement::value(int column) const { return m_stmt->value(column); }
int TStatement::columnCount() const { return m_stmt->columnCount(); }
QString TStatement::columnName(int column) const { return m_stmt->columnName(column); }
qint64 TStatement::lastInsertId() const { return m_stmt->lastInsertId(); }
// The engine's count belongs to the whole connection, not to this statement alone.
qint64 TStatement::changes() const { return m_stmt->changes(); }
