#pragma once
// TMoney: an amount of money in fixed point with four decimals, so that summing prices never
// drifts (0.10 + 0.20 is exactly 0.30). A database value becomes money by rounding to the
// nearest ten-thousandth; a null or non-numeric value is zero.

#include <QString>
#include <QVariant>
#include <QtGlobal>

class TMoney {
public:
    constexpr TMoney() = default;

    static constexpr TMoney fromUnits(qint64 units)
    {
        TMoney m;
        m.m_units = units;
        return m;
    }
    static TMoney fromDouble(double value);
    static TMoney fromVariant(const QVariant &value);

    // Ten-thousandths of the unit.
    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / 10000.0; }
    // The amount with four decimals and a dot: "12.3400", "-0.0500".
    QString toString() const;

    TMoney &operator+=(TMoney other)
    {
        m_units += other.m_units;
        return *this;
    }
    friend TMoney operator+(TMoney a, TMoney b) { return a += b; }
    friend constexpr bool operator==(TMoney a, TMoney b) { return a.m_units == b.m_units; }
    friend constexpr bool operator<(TMoney a, TMoney b) { return a.m_units < b.m_units; }

private:
    qint64 m_units = 0;
};
