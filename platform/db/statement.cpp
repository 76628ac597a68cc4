#include "statement.h"

#include "connection.h"

#include <QDate>
#include <cstring>
#include <sqlite3.h>

namespace {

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
        if (c >= 0x10000) {
            out += QChar::highSurrogate(c);
            out += QChar::lowSurrogate(c);
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

TDbError EngineError(sqlite3 *db, int rc, const QString &sql)
{
    const int code = db && sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
    return TDbError::fromEngine(code, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(), sql);
}

} // namespace

QByteArray EncodeDbText(const QString &text)
{
    if (!HasLoneSurrogate(text))
        return text.toUtf8();
    QByteArray out;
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
    return !bom && !HasEncodedSurrogate(bytes, size);
}

QString DecodeDbText(const char *bytes, qsizetype size)
{
    if (size <= 0)
        return QString(QLatin1String(""));
    if (!IsPlainDbText(bytes, size))
        return DecodeCarefully(reinterpret_cast<const uchar *>(bytes), size);
    return QString::fromUtf8(bytes, size);
}

void BindDbValue(sqlite3_stmt *stmt, int position, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(stmt, position);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        sqlite3_bind_int64(stmt, position, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, position, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        sqlite3_bind_blob64(stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        const QByteArray iso = v.toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text64(stmt, position, iso.constData(), sqlite3_uint64(iso.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    default: {
        const QByteArray text = EncodeDbText(v.toString());
        sqlite3_bind_text64(stmt, position, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    }
}

QVariant DbColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        if (size > 0 && HasEncodedSurrogate(bytes, size))
            return QVariant(DecodeCarefully(reinterpret_cast<const uchar *>(bytes), size));
        // UTF-16 from the engine gives a string of exactly its length (decoding UTF-8 here
        // would reserve one unit per byte, twice what Cyrillic needs).
        const auto *units = static_cast<const QChar *>(sqlite3_column_text16(stmt, column));
        return QVariant(QString(units, sqlite3_column_bytes16(stmt, column) / 2));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default: return QVariant();
    }
}

TStatement::TStatement(const TConnection &connection, const QString &sql)
    : m_db(static_cast<sqlite3 *>(connection.sqliteHandle())), m_sql(sql)
{
    if (!m_db)
        throw TDbError(QStringLiteral("Нет соединения с базой данных"));
    const QByteArray utf8 = EncodeDbText(sql);
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw EngineError(m_db, rc, sql);
    }
}

TStatement::~TStatement() { sqlite3_finalize(m_stmt); }

TStatement &TStatement::bind(const QVariant &value)
{
    BindDbValue(m_stmt, ++m_position, value);
    return *this;
}

bool TStatement::next()
{
    if (m_done || !m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_done = true;
    if (rc != SQLITE_DONE) {
        const TDbError error = EngineError(m_db, rc, m_sql);
        sqlite3_reset(m_stmt); // lets go of the statement's locks at once
        throw error;
    }
    return false;
}

void TStatement::exec()
{
    while (next()) {
    }
}

QVariant TStatement::value(int column) const { return DbColumnValue(m_stmt, column); }
int TStatement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }
QString TStatement::columnName(int column) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}
qint64 TStatement::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : -1; }
qint64 TStatement::changes() const { return m_db ? sqlite3_changes64(m_db) : 0; }
