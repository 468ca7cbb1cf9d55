#pragma once

#include <QDate>
#include <QDateTime>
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
// The date in the locale's short format; empty when the text gives no date.
QString ShortDateFromText8(QStringView text);

// Day counts since 30 December 1899 with the time of day as the fraction (the form the
// first-start date is kept in). Before the epoch the fraction still counts forward from
// midnight, as in that format.
double toOleDate(const QDateTime& dateTime);
QDateTime fromOleDate(double value); // invalid for values outside the years 1..9999

} // namespace qvr
