#pragma once
// Values between the program and the server, shaped as the file engine shapes them.

#include <QByteArray>
#include <QVariant>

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
