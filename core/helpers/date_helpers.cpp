#include "core/helpers/date_helpers.h"

#include "core/helpers/text_helpers.h"

#include <QLocale>

#include <algorithm>
#include <array>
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

// Typed four-digit years before this are slips of the finger (no claim, policy or note
// of a business office is that old).
constexpr int kFirstTypedYear = 1800;

enum class DatePart { Month, Day, Year };
using PartOrder = std::array<DatePart, 3>;

// The order of month, day and year in the locale's short date format.
PartOrder partOrder(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    int first[3] = {-1, -1, -1};
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        const int part = quoted ? -1 : c == u'M' ? 0 : c == u'd' ? 1 : c == u'y' ? 2 : -1;
        if (part >= 0 && first[part] < 0)
            first[part] = i;
    }
    PartOrder order{DatePart::Month, DatePart::Day, DatePart::Year};
    if (first[0] < 0 || first[1] < 0 || first[2] < 0)
        return order;
    std::sort(order.begin(), order.end(), [&first](DatePart a, DatePart b) { return first[int(a)] < first[int(b)]; });
    return order;
}

bool isDateSeparator(QChar c, const QLocale& locale)
{
    if (c == u'/' || c == u'-' || c == u'.' || c == u',' || c.isSpace())
        return true;
    // The locale's own separators (whatever is neither a field letter nor a quote).
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    return !c.isLetterOrNumber() && c != u'\'' && format.contains(c);
}

QString partWord(DatePart part)
{
    switch (part) {
    case DatePart::Month:
        return QStringLiteral("month");
    case DatePart::Day:
        return QStringLiteral("day");
    case DatePart::Year:
        break;
    }
    return QStringLiteral("year");
}

// "Type the month, day and year, for example 3/5/2026, 3/5/26 or 030526." in the
// locale's order and forms.
QString howToType(const PartOrder& order, const QLocale& locale)
{
    const QDate sample(Today().year(), 3, 5);
    QStringList forms{DisplayDate(sample, locale)};
    const QString shortForm = locale.toString(sample, QLocale::ShortFormat);
    if (!forms.contains(shortForm))
        forms << shortForm;
    QString digits;
    for (DatePart p : order) {
        const int n = p == DatePart::Month ? sample.month() : p == DatePart::Day ? sample.day() : sample.year() % 100;
        digits += QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    forms << digits;
    const QString examples =
        forms.mid(0, forms.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + digits;
    return QStringLiteral("Type the %1, %2 and %3, for example %4.")
        .arg(partWord(order[0]), partWord(order[1]), partWord(order[2]), examples);
}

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
    return DisplayDate(date).left(255);
}

QString DisplayDateFormat(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    out.reserve(format.size() + 2);
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u'y') {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u'y')
            ++i;
        out += QStringLiteral("yyyy");
    }
    return out;
}

QString DisplayDate(const QDate& date, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    // Grids show dates row by row: the format is worked out once per locale.
    thread_local QLocale cachedLocale = QLocale::c();
    thread_local QString cachedFormat = DisplayDateFormat(cachedLocale);
    if (locale != cachedLocale) {
        cachedLocale = locale;
        cachedFormat = DisplayDateFormat(locale);
    }
    return locale.toString(date, cachedFormat);
}

int ExpandTwoDigitYear(int twoDigitYear, int currentYear)
{
    const int first = currentYear - 50;
    int year = first - first % 100 + twoDigitYear;
    if (year < first)
        year += 100;
    return year;
}

bool ParseTypedDate(QStringView text, QDate* date, QString* errorText, const QLocale& locale)
{
    const QString typed = text.trimmed().toString();
    *date = QDate();
    if (typed.isEmpty())
        return true;
    const PartOrder order = partOrder(locale);
    const auto refuse = [&](const QString& why) {
        if (errorText)
            *errorText = QStringLiteral("\"%1\" is not a date").arg(typed) + why;
        return false;
    };
    const auto notADate = [&] { return refuse(QStringLiteral(".  ") + howToType(order, locale)); };

    QStringList parts;
    QString digits;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        } else if (isDateSeparator(c, locale)) {
            if (!digits.isEmpty())
                parts << digits;
            digits.clear();
        } else {
            return notADate();
        }
    }
    if (!digits.isEmpty())
        parts << digits;
    if (parts.size() == 1 && (parts[0].size() == 6 || parts[0].size() == 8)) {
        // Month and day in two digits each, the year in what is left.
        const QString run = parts[0];
        parts.clear();
        int at = 0;
        for (DatePart p : order) {
            const int width = p == DatePart::Year ? run.size() - 4 : 2;
            parts << run.mid(at, width);
            at += width;
        }
    }
    if (parts.size() != 3)
        return notADate();

    int month = 0, day = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        switch (order[size_t(i)]) {
        case DatePart::Month:
            if (part.size() > 2)
                return notADate();
            month = part.toInt();
            break;
        case DatePart::Day:
            if (part.size() > 2)
                return notADate();
            day = part.toInt();
            break;
        case DatePart::Year:
            if (part.size() != 2 && part.size() != 4)
                return notADate();
            year = part.size() == 2 ? ExpandTwoDigitYear(part.toInt(), Today().year()) : part.toInt();
            break;
        }
    }
    if (year < kFirstTypedYear)
        return refuse(QStringLiteral(": the year must be from %1 to 9999.").arg(kFirstTypedYear));
    if (month < 1 || month > 12)
        return refuse(QStringLiteral(": there is no month %1.").arg(month));
    const QDate first(year, month, 1);
    if (day < 1 || day > first.daysInMonth()) {
        return refuse(QStringLiteral(": %1 %2 has no day %3.")
                          .arg(locale.standaloneMonthName(month, QLocale::LongFormat))
                          .arg(year)
                          .arg(day));
    }
    *date = QDate(year, month, day);
    return true;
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
