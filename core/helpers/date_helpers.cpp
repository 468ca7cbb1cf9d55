#include "core/helpers/date_helpers.h"

#include "core/helpers/text_helpers.h"

#include <QLocale>

#include <cmath>

namespace qvr {
namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock g_systemClock;
const Clock* g_clock = &g_systemClock;

const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86'400'000;
const QString kNoDate8 = QStringLiteral("        ");

} // namespace

const Clock& currentClock()
{
    return *g_clock;
}

void setCurrentClock(const Clock* clock)
{
    g_clock = clock ? clock : &g_systemClock;
}

ScopedClock::ScopedClock(const Clock& clock) : m_previous(g_clock)
{
    g_clock = &clock;
}

ScopedClock::~ScopedClock()
{
    g_clock = m_previous;
}

QDate Today()
{
    return currentClock().now().date();
}

QTime TimeNow()
{
    return currentClock().now().time();
}

QDate DateFromText8(QStringView text)
{
    QString full;
    if ((text.size() != 6 && text.size() != 8) || FirstCharCode(text) == 0)
        full = kNoDate8;
    else if (text.size() == 6)
        full = (TextToInt(text.left(2)) > 9 ? QStringLiteral("19") : QStringLiteral("20")) + text.toString();
    else
        full = text.toString();

    const int year = TextToInt(QStringView(full).left(4));
    const int month = TextToInt(QStringView(full).mid(4, 2));
    const int day = TextToInt(QStringView(full).right(2));
    // QDate accepts years before 1 (proleptic), which no stored date can mean.
    if (year < 1 || year > 9999)
        return {};
    return QDate(year, month, day);
}

QString DateToText8(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return kNoDate8;
    const QString text = QStringLiteral("%1%2%3")
                             .arg(date.year(), 4, 10, QLatin1Char('0'))
                             .arg(date.month(), 2, 10, QLatin1Char('0'))
                             .arg(date.day(), 2, 10, QLatin1Char('0'));
    return text == QLatin1String("00000000") ? kNoDate8 : text;
}

QString ShortDateFromText8(QStringView text)
{
    if (text.isEmpty())
        return {};
    const QDate date = DateFromText8(text);
    if (!date.isValid())
        return {};
    return QLocale().toString(date, QLocale::ShortFormat).left(255);
}

double toOleDate(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const qint64 days = kOleEpoch.daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime fromOleDate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3'000'000.0)
        return {};
    double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        // Rounding reached the next midnight (the time counts forward on either side).
        ms -= kMsPerDay;
        whole += 1;
    }
    const QDate date = kOleEpoch.addDays(qint64(whole));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace qvr
