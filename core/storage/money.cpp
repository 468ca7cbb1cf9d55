#include "core/storage/money.h"

#include <cmath>

namespace qvr {

Money Money::fromDouble(double value)
{
    return fromUnits(std::int64_t(std::llround(value * Scale)));
}

bool Money::parse(QStringView text, Money* out)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    bool roundUp = false;
    for (QChar c : text) {
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else if (c.isDigit()) {
            seenDigit = true;
            const int d = c.digitValue();
            if (!seenPoint) {
                if (whole > (INT64_MAX / Scale - 9) / 10)
                    return false;
                whole = whole * 10 + d;
            } else if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = d >= 5;
                ++fracDigits;
            }
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return false;
    for (int i = std::min(fracDigits, 4); i < 4; ++i)
        frac *= 10;
    std::int64_t units = whole * Scale + frac + (roundUp ? 1 : 0);
    *out = fromUnits(negative ? -units : units);
    return true;
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    std::int64_t a = m_units < 0 ? -m_units : m_units;
    a = (a + step / 2) / step; // half away from zero
    std::int64_t pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    QString s = QString::number(a / pow);
    if (decimals > 0)
        s += u'.' + QString::number(a % pow).rightJustified(decimals, u'0');
    if (m_units < 0 && a != 0)
        s.prepend(u'-');
    return s;
}

} // namespace qvr
