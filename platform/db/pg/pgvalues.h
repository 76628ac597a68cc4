#pragma once
// Values between the program and the server, shaped as the file engine shapes them.

#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <vector>

// Type numbers of the server's built-in types (pg_type.oid; fixed across versions).
enum PgTypeOid : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
};

// A value of a result column in the server's text form: int2/int4/int8 and booleans as
// 64-bit integers, float4/float8 as doubles, a whole numeric as an integer (else a
// double), bytea as bytes, dates as "yyyy-mm-dd" text, everything else as text.
QVariant PgValue(unsigned typeOid, const char *text, int length);

// A parameter as sent: its bytes and whether they go binary (bytes only). A NULL value
// gives isNull. Throws TPgError (BadValue) for a text the server cannot hold (a NUL or
// a lone surrogate), naming the parameter.
struct TPgParam {
    QByteArray bytes;
    bool isNull = false;
    bool binary = false;
};
TPgParam PgParam(const QVariant &value, const QString &name);

// The parameters of one statement as libpq takes them. names holds, for every "$n", its
// ":name" or an empty text for a "?" (pgplaceholders.h); a value missing from values goes
// as NULL.
struct TPgParamArrays {
    TPgParamArrays(const QVariantList &values, const QStringList &names);
    int count() const { return int(data.size()); }
    std::vector<TPgParam> params;
    std::vector<const char *> data;
    std::vector<int> lengths;
    std::vector<int> formats;
};
