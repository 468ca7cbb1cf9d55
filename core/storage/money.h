#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>

namespace qvr {

// An exact amount of money: a whole count of 1/10000 units, so sums over many
// accounts never drift the way floating point does. Formatting happens at display time.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    static Money fromCents(std::int64_t cents) { return fromUnits(cents * 100); }
    // Rounds half away from zero to four decimals.
    static Money fromDouble(double value);
    // Plain decimal text ("-1234.5", "12", ".25"); returns false on anything else.
    static bool parse(QStringView text, Money* out);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    // Plain decimal text with the given number of decimals (rounded half away from zero).
    QString toString(int decimals = 2) const;
    bool isZero() const { return m_units == 0; }

    Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money operator-() const { return fromUnits(-m_units); }
    Money& operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money& operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }
    auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_units = 0;
};

} // namespace qvr

Q_DECLARE_METATYPE(qvr::Money)
