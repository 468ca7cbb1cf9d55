#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

namespace qvr {

// "Now" comes from a replaceable clock: follow-up dates, aging and the update schedule
// all depend on it, and tests pin it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The clock in force; never null (the system clock unless one is installed).
const Clock& currentClock();
void setCurrentClock(const Clock* clock); // not owned; nullptr restores the system clock

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    void setNow(const QDateTime& now) { m_now = now; }
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

// Installs a clock for the lifetime of the object and puts the previous one back.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_previous;
};

QDate Today();
QTime TimeNow();

// CCYYMMDD date conversion: 8 characters, or 6 with the century taken as "19" when the
// first two read as a number above 9, else "20". A null QDate is "no date".
QDate DateFromText8(QStringView text);
// "yyyymmdd", or eight blanks for no date.
QString DateToText8(const QDate& date);
// The date as DisplayDate shows it; empty when the text gives no date.
QString ShortDateFromText8(QStringView text);

// Dates as every window, list, status bar and audit record shows them: the system's short
// date format with the year in four digits (M/d/yyyy for en_US), so that no shown date
// leaves its century to be guessed. Empty for no date. Stored and ordering text is the
// engine's own ("MM/dd/yyyy"), not this.
QString DisplayDateFormat(const QLocale& locale = QLocale());
QString DisplayDate(const QDate& date, const QLocale& locale = QLocale());

// The century of a two-digit year: the 100 years that begin 50 years before the current
// year (in 2026, 76..99 are 1976..1999 and 00..75 are 2000..2075). The window slides
// with the calendar instead of running out in some fixed year.
int ExpandTwoDigitYear(int twoDigitYear, int currentYear);

// A date as a user types it, its parts in the order of the system's short date format
// (month, day, year for en_US). With separators ("/", "-", ".", "," or blanks) the month
// and the day take one or two digits and the year two or four: "3/5/26", "03/05/2026".
// Without separators, six or eight digits: "030526", "03052026". Two-digit years follow
// ExpandTwoDigitYear from today's year. An empty text is no date (a null date). False,
// with a message fit to show the user, when the text is not a date.
bool ParseTypedDate(QStringView text, QDate* date, QString* errorText, const QLocale& locale = QLocale());

// Day counts since 30 December 1899 with the time of day as the fraction (the form the
// first-start date is kept in). Before the epoch the fraction still counts forward from
// midnight, as in that format.
double toOleDate(const QDateTime& dateTime);
QDateTime fromOleDate(double value); // invalid for values outside the years 1..9999

} // namespace qvr
