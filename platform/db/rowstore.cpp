#include "rowstore.h"

#include "statement.h"

#include <algorithm>
#include <cstring>

namespace {

// A text slot: where the text begins in the arena (40 bits) and its length (24 bits).
constexpr int kLengthBits = 24;
constexpr quint64 kMaxLength = (quint64(1) << kLengthBits) - 1;
constexpr quint64 kMaxOffset = (quint64(1) << (64 - kLengthBits)) - 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "dddd-dd-dd" as the number made of its eight digits; -1 for any other text.
qint64 DateDigits(const char *p, int size)
{
    if (size != 10 || p[4] != '-' || p[7] != '-')
        return -1;
    qint64 n = 0;
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7)
            continue;
        if (!IsDigit(p[i]))
            return -1;
        n = n * 10 + (p[i] - '0');
    }
    return n;
}

QString DateTextOf(quint64 digits)
{
    char16_t out[10];
    for (int i = 9; i >= 0; --i) {
        if (i == 4 || i == 7) {
            out[i] = u'-';
            continue;
        }
        out[i] = char16_t(u'0' + digits % 10);
        digits /= 10;
    }
    return QString(reinterpret_cast<const QChar *>(out), 10);
}

// Decodes UTF-8 made of one-, two- and three-byte sequences (Latin and Cyrillic letters,
// digits, signs such as "№" and dashes: nearly every text of the journal) into out, which
// has room for size units; the number of units, or -1 for anything else (a four-byte
// sequence, an encoded surrogate, a malformed byte), which the careful decoder then takes.
qsizetype DecodeCommonUtf8(const char *utf8, qsizetype size, char16_t *out)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8);
    const uchar *end = p + size;
    char16_t *o = out;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return -1;
            *o++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return -1;
            const char16_t unit = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF))
                return -1; // an overlong form or an encoded surrogate
            *o++ = unit;
            p += 3;
        } else {
            return -1;
        }
    }
    return o - out;
}

quint64 DoubleBits(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

} // namespace

void TRowStore::reset(int columns)
{
    m_columns.clear();
    m_columns.resize(size_t(std::max(columns, 0)));
    m_rows = 0;
    m_recycled = false;
    m_sizeAt = 0;
}

void TRowStore::clearRows() { reset(columnCount()); }

TRowStore::Shape TRowStore::shape() const
{
    Shape out;
    out.rows = size_t(m_rows);
    out.arena.reserve(m_columns.size());
    for (const Column &c : m_columns)
        out.arena.push_back(c.arena.size());
    return out;
}

void TRowStore::recycle(int columns, const Shape &hint)
{
    if (columns != columnCount()) {
        reset(columns);
    } else {
        for (Column &c : m_columns) {
            c.kinds.clear();
            c.words.clear();
            c.arena.clear();
            c.others.clear();
        }
        m_rows = 0;
        m_recycled = true;
        m_sizeAt = 0;
    }
    const bool sameColumns = hint.arena.size() == m_columns.size();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        c.kinds.reserve(hint.rows);
        c.words.reserve(hint.rows);
        if (sameColumns)
            c.arena.reserve(hint.arena[i]);
    }
}

void TRowStore::appendTextUnits(Column &c, const QChar *units, qsizetype size)
{
    const size_t offset = c.arena.size();
    c.arena.insert(c.arena.end(), reinterpret_cast<const char16_t *>(units),
                   reinterpret_cast<const char16_t *>(units) + size);
    c.kinds.push_back(Text);
    c.words.push_back((quint64(offset) << kLengthBits) | quint64(size));
}

void TRowStore::appendText(Column &c, const char *utf8, int size)
{
    if (const qint64 date = DateDigits(utf8, size); date >= 0) {
        c.kinds.push_back(DateText);
        c.words.push_back(quint64(date));
        return;
    }
    // Decoded into a buffer kept for every text (an arena grown only by the units decoded,
    // with no filling in advance), then appended.
    static thread_local std::vector<char16_t> buffer;
    if (buffer.size() < size_t(size))
        buffer.resize(std::max(size_t(size), size_t(4096)));
    const qsizetype length = DecodeCommonUtf8(utf8, size, buffer.data());
    if (length < 0) {
        const QString text = DecodeDbText(utf8, size);
        appendTextUnits(c, text.constData(), text.size());
        return;
    }
    appendTextUnits(c, reinterpret_cast<const QChar *>(buffer.data()), length);
}

void TRowStore::appendUtf8(int column, const char *utf8, int size)
{
    Column &c = m_columns[size_t(column)];
    if (quint64(size) > kMaxLength || c.arena.size() + size_t(size) > kMaxOffset)
        appendOther(column, QVariant(DecodeDbText(utf8, size)));
    else
        appendText(c, utf8, size);
}

void TRowStore::appendOther(int column, const QVariant &value)
{
    Column &c = m_columns[size_t(column)];
    c.kinds.push_back(Other);
    c.words.push_back(c.others.size());
    c.others.push_back(value);
}

void TRowStore::appendNullRow()
{
    for (Column &c : m_columns) {
        c.kinds.push_back(Null);
        c.words.push_back(0);
    }
    ++m_rows;
}

void TRowStore::removeRow(int row)
{
    for (Column &c : m_columns) {
        c.kinds.erase(c.kinds.begin() + row);
        c.words.erase(c.words.begin() + row);
    }
    --m_rows;
}

namespace {

// Growing by doubling leaves up to half of an array unused; storage kept from an earlier,
// larger read may leave more. Only what is beyond twice the need (and a little) goes back,
// or for a first read a quarter: an arena reserved by the estimate of its texts (an eighth
// above their average, reserveLike) is kept when the estimate was near, since copying it
// would cost more than the pages never touched beyond its end.
template <typename Array> void ShrinkIfLoose(Array &v, bool recycled)
{
    const size_t need = v.size();
    const size_t slack = recycled ? need + 4096 : need / 4 + 1024;
    if (v.capacity() > need + slack)
        v.shrink_to_fit();
}

} // namespace

void TRowStore::squeeze()
{
    for (Column &c : m_columns) {
        ShrinkIfLoose(c.kinds, m_recycled);
        ShrinkIfLoose(c.words, m_recycled);
        ShrinkIfLoose(c.arena, m_recycled);
        // Room kept for a wider read later need not be held meanwhile (a 2 MB page is
        // held whole once any of it was touched).
        ReleaseUnused(c.kinds);
        ReleaseUnused(c.words);
        ReleaseUnused(c.arena);
        c.others.shrink_to_fit();
    }
    m_recycled = false;
}

qint64 TRowStore::integerAt(int row, int column) const
{
    return qint64(m_columns[size_t(column)].words[size_t(row)]);
}

double TRowStore::floatAt(int row, int column) const
{
    double d;
    const quint64 bits = m_columns[size_t(column)].words[size_t(row)];
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QStringView TRowStore::textView(int row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    if (c.kinds[size_t(row)] != Text)
        return {};
    const quint64 slot = c.words[size_t(row)];
    return QStringView(c.arena.data() + (slot >> kLengthBits), qsizetype(slot & kMaxLength));
}

QStringView TRowStore::textOf(int row, int column, QString &scratch) const
{
    switch (kind(row, column)) {
    case Text: return textView(row, column);
    case Null: return {};
    case Integer: scratch = QString::number(integerAt(row, column)); break;
    case DateText: scratch = DateTextOf(m_columns[size_t(column)].words[size_t(row)]); break;
    default: scratch = value(row, column).toString(); break;
    }
    return scratch;
}

QVariant TRowStore::value(int row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    const quint64 slot = c.words[size_t(row)];
    switch (Kind(c.kinds[size_t(row)])) {
    case Null: return QVariant();
    case Integer: return QVariant(qlonglong(slot));
    case Float: return QVariant(floatAt(row, column));
    case Text: {
        const qsizetype length = qsizetype(slot & kMaxLength);
        if (length == 0)
            return QVariant(QString(QLatin1String(""))); // an empty text, not NULL
        return QVariant(QString(reinterpret_cast<const QChar *>(c.arena.data() + (slot >> kLengthBits)), length));
    }
    case DateText: return QVariant(DateTextOf(slot));
    case Other: return c.others[size_t(slot)];
    }
    return QVariant();
}

void TRowStore::storeVariant(Column &c, size_t row, const QVariant &v)
{
    uint8_t kind = Other;
    quint64 slot = 0;
    if (v.isNull()) {
        kind = Null;
    } else if (v.typeId() == QMetaType::LongLong) {
        kind = Integer;
        slot = quint64(v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
        kind = Float;
        slot = DoubleBits(v.toDouble());
    } else if (v.typeId() == QMetaType::QString && quint64(v.toString().size()) <= kMaxLength
               && c.arena.size() + size_t(v.toString().size()) <= kMaxOffset) {
        const QString text = v.toString();
        const size_t offset = c.arena.size();
        c.arena.insert(c.arena.end(), reinterpret_cast<const char16_t *>(text.constData()),
                       reinterpret_cast<const char16_t *>(text.constData()) + text.size());
        kind = Text;
        slot = (quint64(offset) << kLengthBits) | quint64(text.size());
    } else { // kept as given, so that its type reads back unchanged
        slot = c.others.size();
        c.others.push_back(v);
    }
    c.kinds[row] = kind;
    c.words[row] = slot;
}

void TRowStore::setValue(int row, int column, const QVariant &value)
{
    storeVariant(m_columns[size_t(column)], size_t(row), value);
}

QVector<QVariant> TRowStore::row(int row) const
{
    QVector<QVariant> out(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out[c] = value(row, c);
    return out;
}

void TRowStore::setRow(int row, const QVector<QVariant> &values)
{
    for (int c = 0; c < columnCount() && c < values.size(); ++c)
        setValue(row, c, values.at(c));
}

TRowStore::Cells TRowStore::cells(int row) const
{
    Cells out;
    out.kinds.reserve(m_columns.size());
    out.words.reserve(m_columns.size());
    for (const Column &c : m_columns) {
        out.kinds.push_back(c.kinds[size_t(row)]);
        out.words.push_back(c.words[size_t(row)]);
    }
    return out;
}

void TRowStore::setCells(int row, const Cells &cells)
{
    for (size_t c = 0; c < m_columns.size() && c < cells.kinds.size(); ++c) {
        m_columns[c].kinds[size_t(row)] = cells.kinds[c];
        m_columns[c].words[size_t(row)] = cells.words[c];
    }
}

size_t TRowStore::memoryBytes() const
{
    size_t bytes = m_columns.capacity() * sizeof(Column);
    for (const Column &c : m_columns) {
        bytes += c.kinds.capacity() + c.words.capacity() * sizeof(quint64)
                 + c.arena.capacity() * sizeof(char16_t) + c.others.capacity() * sizeof(QVariant);
        for (const QVariant &v : c.others)
            if (v.typeId() == QMetaType::QString)
                bytes += size_t(v.toString().capacity()) * sizeof(QChar);
            else if (v.typeId() == QMetaType::QByteArray)
                bytes += size_t(v.toByteArray().capacity());
    }
    return bytes;
}

void TFoldedColumn::build(const TRowStore &rows, int column, bool yoAsYe)
{
    const int count = rows.rowCount();
    m_text.clear();
    m_start.clear();
    m_start.reserve(size_t(count) + 1);
    m_start.push_back(0);
    QString scratch;
    QString folded;
    for (int r = 0; r < count; ++r) {
        const QStringView text = rows.textOf(r, column, scratch);
        bool plain = true; // ASCII folds by itself, without a string of its own
        for (QChar c : text)
            if (c.unicode() >= 0x80) {
                plain = false;
                break;
            }
        const size_t begin = m_text.size();
        if (plain) {
            m_text.resize(begin + size_t(text.size()));
            char16_t *out = m_text.data() + begin;
            for (QChar c : text) {
                const char16_t u = c.unicode();
                *out++ = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
            }
        } else {
            folded = text.toString().toCaseFolded();
            if (yoAsYe)
                folded.replace(QChar(0x0451), QChar(0x0435));
            m_text.insert(m_text.end(), reinterpret_cast<const char16_t *>(folded.constData()),
                          reinterpret_cast<const char16_t *>(folded.constData()) + folded.size());
        }
        m_start.push_back(m_text.size());
    }
    m_text.shrink_to_fit();
}
