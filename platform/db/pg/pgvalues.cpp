/*
 * Converts text-format result cells into QVariant and turns QVariant parameters into the bytes
 * libpq takes. PgValue reads a cell by its type oid. TPgParamArrays runs PgParam once for every
 * "$n", then builds the parallel data, length and format arrays. The data pointers point into
 * params' own byte arrays, so params must stay unchanged while the arrays are in use.
 */
#include "pgvalues.h"

#include "pgerror.h"

#include <QDate>
#include <QDateTime>
#include <limits>

namespace {

QVariant numericValue(const QByteArray &text)
{
    const qsizetype dot = text.indexOf('.');
    // A numeric is whole when it has no dot or only zeros after it: "12.000" gives the integer 12,
    // while "12.50" gives the double 12.5.
    const bool whole = dot < 0 || text.mid(dot + 1).count('0') == text.size() - dot - 1;
    if (whole && text != "NaN") {
        bool ok = false;
        const qlonglong n = (dot < 0 ? text : text.left(dot)).toLongLong(&ok);
        // toLongLong fails on overflow, so a whole value too large for 64 bits falls through and
        // comes back as a double.
        if (ok)
            return QVariant(n);
    }
    if (text == "NaN")
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    return QVariant(text.toDouble());
}

bool holdsUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate followed by a low one is a valid pair and is skipped together; any
        // other surrogate is lone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

QVariant PgValue(unsigned typeOid, const char *text, int length)
{
    // The bytes are not copied, so they are valid only while `text` is.
    const QByteArray bytes = QByteArray::fromRawData(text, length);
    switch (typeOid) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: return QVariant(bytes.toLongLong());
    // The server sends booleans as "t" or "f"; anything other than "t" reads as 0.
    case BoolOid: return QVariant(qlonglong(bytes == "t" ? 1 : 0));
    case Float4Oid:
    case Float8Oid: return QVariant(bytes.toDouble());
    case NumericOid: return numericValue(bytes);
    case ByteaOid:
        // The hex form of the server: "\x" and two digits a byte.
        return QVariant(QByteArray::fromHex(bytes.mid(2)));
    // Dates, timestamps and every type not listed arrive here as UTF-8 text.
    default: return QVariant(QString::fromUtf8(text, length));
    }
}

TPgParam PgParam(const QVariant &v, const QString &name)
{
    TPgParam p;
    if (v.isNull()) {
        p.isNull = true;
        return p;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: p.bytes = v.toBool() ? "1" : "0"; break;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: p.bytes = QByteArray::number(v.toLongLong()); break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: p.bytes = QByteArray::number(v.toULongLong()); break;
    case QMetaType::Double:
    // Seventeen significant digits let a double come back from its text unchanged.
    case QMetaType::Float: p.bytes = QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::QByteArray:
        p.bytes = v.toByteArray();
        p.binary = true;
        break;
    case QMetaType::QDate: p.bytes = v.toDate().toString(Qt::ISODate).toLatin1(); break;
    case QMetaType::QDateTime: p.bytes = v.toDateTime().toString(Qt::ISODate).toLatin1(); break;
    default: {
        const QString text = v.toString();
        // Both are rejected before any byte is produced, so nothing is sent for the statement.
        if (text.contains(QChar(0)) || holdsUnpairedSurrogate(text))
            throw TPgError(TPgErrorKind::BadValue, "22021",
                           QStringLiteral("Поле «%1» содержит символ, который нельзя сохранить на сервере.")
                               .arg(name));
        p.bytes = text.toUtf8();
    }
    }
    return p;
}

TPgParamArrays::TPgParamArrays(const QVariantList &values, const QStringList &names)
{
    params.reserve(size_t(names.size()));
    // One parameter is made per name, not per value: extra values are dropped and missing ones go
    // as NULL. A "?" is named by its 1-based number, so the second "?" is reported as "2".
    for (qsizetype i = 0; i < names.size(); ++i)
        params.push_back(PgParam(i < values.size() ? values[i] : QVariant(),
                                 names[i].isEmpty() ? QString::number(i + 1) : names[i]));
    // Pointers are taken only after params is complete, so no later push_back can move the bytes
    // they point to.
    for (const TPgParam &p : params) {
        // A NULL goes as a null pointer with length 0; format 1 marks the binary bytes of a
        // QByteArray.
        data.push_back(p.isNull ? nullptr : p.bytes.constData());
        lengths.push_back(int(p.bytes.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
}
