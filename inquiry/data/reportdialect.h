#pragma once
// The reports' SQL that standard SQL cannot say the same way on every engine, kept in this
// one place; every other statement of the reports is plain standard SQL.

#include <QString>

// Days from one stored date to another as a number (fractions when the values hold times).
inline QString SqlDaysBetween(const QString &from, const QString &to)
{
    return QStringLiteral("julianday(%1) - julianday(%2)").arg(to, from);
}
