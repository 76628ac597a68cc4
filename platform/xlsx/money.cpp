/*
 * Converts doubles and database variants into fixed-point money by rounding to ten-thousandths.
 * Non-finite, oversized or non-numeric input gives zero. toString prints the units as a signed
 * decimal with four places.
 */
#include "money.h"

#include <cmath>
#include <limits>

TMoney TMoney::fromDouble(double value)
{
    if (!std::isfinite(value))
        return {};
    const double scaled = std::round(value * 10000.0);
    if (std::fabs(scaled) >= 9.0e18)
        return {};
    return fromUnits(qint64(scaled));
}

TMoney TMoney::fromVariant(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromUnits(value.toLongLong() * 10000);
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? fromDouble(d) : TMoney();
    }
    }
}

QString TMoney::toString() const
{
    const bool negative = m_units < 0;
    // The magnitude is taken as -(units+1)+1 in unsigned arithmetic, so the most negative qint64
    // is negated without overflowing.
    const quint64 magnitude = negative ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    const QString fraction = QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000)
           + QLatin1Char('.') + fraction;
}
