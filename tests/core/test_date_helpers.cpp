// Dates as users type them and as the program shows them. "Today" is pinned to
// 9 March 2026; the locale is en_US unless a case names another.
#include "core/helpers/date_helpers.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace qvr;

namespace {

// Fixes the two-digit-year window for the typed cases: 2026 - 50 = 1976 up to 2026 + 49 = 2075.
const QDate kToday(2026, 3, 9);

// The cases fill the members by position, so their order matters: a US date needs only the first
// two, while a case for another locale has to give the error as well, as "" when the text is
// accepted.
struct TypedCase {
    const char* typed;
    QDate expected; // null: no date (for an empty text) or refused
    const char* error = "";
    QLocale::Language language = QLocale::English;
    QLocale::Territory territory = QLocale::UnitedStates;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the one that holds
// TypedCase. Failures then name the typed text instead of dumping the bytes of the struct.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class TypedDate : public ::testing::TestWithParam<TypedCase> {
protected:
    // The clock has to be declared before the pin that is built from it: members are made in this
    // order and destroyed in reverse, so the pin goes first.
    FixedClock clock{QDateTime(kToday, QTime(9, 0))};
    ScopedClock pinned{clock};
};

// Runs once for each TypedCase below and checks the three results of ParseTypedDate together: the
// date, the error text and the return value.
TEST_P(TypedDate, ReadsAsTheDateMeantOrSaysWhyNot)
{
    const TypedCase& c = GetParam();
    // Starts as a valid date that no case expects, so a parser that left it untouched would fail.
    // Refused and empty texts must both set it to null.
    QDate date(1999, 9, 9);
    QString error;
    const bool ok = ParseTypedDate(QString::fromUtf8(c.typed), &date, &error, QLocale(c.language, c.territory));
    EXPECT_EQ(date, c.expected);
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    // Success means no error, not that there is a date: "" and "   " return true with a null date.
    EXPECT_EQ(ok, error.isEmpty());
}

const char* const kHowTo = "Type the month, day and year, for example 3/5/2026, 3/5/26 or 030526.";

// Refusals come in two kinds. A text that splits into month, day and year but names no possible
// day says which part is wrong, as with 2/30/26. A text that does not split that way, such as 3/5,
// the three-digit year in 3/5/202 or the five digits of 35026, gets the typing hint, whose
// examples follow the locale's order. Either way the message quotes the text as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedDate,
    ::testing::Values(
        // The short form with separators: one- or two-digit month and day, two- or four-digit year.
        TypedCase{"10/28/26", QDate(2026, 10, 28)}, TypedCase{"3/5/26", QDate(2026, 3, 5)},
        TypedCase{"01/01/2026", QDate(2026, 1, 1)}, TypedCase{"03/05/26", QDate(2026, 3, 5)},
        TypedCase{"3/5/2026", QDate(2026, 3, 5)}, TypedCase{"12/31/1999", QDate(1999, 12, 31)},
        TypedCase{" 3-5-26 ", QDate(2026, 3, 5)}, TypedCase{"3.5.26", QDate(2026, 3, 5)},
        TypedCase{"3 5 2026", QDate(2026, 3, 5)},
        // Without separators: two-digit month and day.
        TypedCase{"030526", QDate(2026, 3, 5)}, TypedCase{"03052026", QDate(2026, 3, 5)},
        TypedCase{"102826", QDate(2026, 10, 28)},
        // The two-digit-year window of 2026: 1976 to 2075.
        TypedCase{"1/1/76", QDate(1976, 1, 1)}, TypedCase{"12/31/99", QDate(1999, 12, 31)},
        TypedCase{"1/1/00", QDate(2000, 1, 1)}, TypedCase{"12/31/75", QDate(2075, 12, 31)},
        TypedCase{"2/29/24", QDate(2024, 2, 29)}, TypedCase{"", QDate()}, TypedCase{"   ", QDate()},
        // Impossible dates and texts that are no date.
        TypedCase{"2/30/26", QDate(), "\"2/30/26\" is not a date: February 2026 has no day 30."},
        TypedCase{"2/29/2025", QDate(), "\"2/29/2025\" is not a date: February 2025 has no day 29."},
        TypedCase{"4/0/26", QDate(), "\"4/0/26\" is not a date: April 2026 has no day 0."},
        TypedCase{"13/5/26", QDate(), "\"13/5/26\" is not a date: there is no month 13."},
        TypedCase{"00/05/26", QDate(), "\"00/05/26\" is not a date: there is no month 0."},
        TypedCase{"1/1/1700", QDate(), "\"1/1/1700\" is not a date: the year must be from 1800 to 9999."},
        TypedCase{"3/5", QDate(),
                  "\"3/5\" is not a date.  Type the month, day and year, for example 3/5/2026, 3/5/26 "
                  "or 030526."},
        TypedCase{"3/5/202", QDate(),
                  "\"3/5/202\" is not a date.  Type the month, day and year, for example 3/5/2026, "
                  "3/5/26 or 030526."},
        TypedCase{"123/5/26", QDate(),
                  "\"123/5/26\" is not a date.  Type the month, day and year, for example "
                  "3/5/2026, 3/5/26 or 030526."},
        TypedCase{"35026", QDate(),
                  "\"35026\" is not a date.  Type the month, day and year, for example 3/5/2026, "
                  "3/5/26 or 030526."},
        TypedCase{"next week", QDate(),
                  "\"next week\" is not a date.  Type the month, day and year, for example "
                  "3/5/2026, 3/5/26 or 030526."},
        // Other locales put the parts in their own order.
        TypedCase{"5/3/26", QDate(2026, 3, 5), "", QLocale::English, QLocale::UnitedKingdom},
        TypedCase{"050326", QDate(2026, 3, 5), "", QLocale::English, QLocale::UnitedKingdom},
        TypedCase{"5.3.2026", QDate(2026, 3, 5), "", QLocale::German, QLocale::Germany},
        TypedCase{"2026-03-05", QDate(2026, 3, 5), "", QLocale::Swedish, QLocale::Sweden},
        TypedCase{"260305", QDate(2026, 3, 5), "", QLocale::Swedish, QLocale::Sweden},
        TypedCase{"3/5", QDate(),
                  "\"3/5\" is not a date.  Type the day, month and year, for example 05/03/2026 "
                  "or 050326.",
                  QLocale::English, QLocale::UnitedKingdom}));

// The window runs from current - 50 to current + 49, so each two-digit year fits exactly one year
// in it.
TEST(TwoDigitYears, FallInTheHundredYearsFromFiftyBeforeTheCurrentYear)
{
    // The cases sit at the edges of the window. For 2001 it is 1951 to 2050, so 50 gives 2050 but
    // 51 gives 1951. For 2050 it is 2000 to 2099, a single century, and for 2100 it ends at 2149,
    // which is where 49 lands.
    const struct {
        int yy, current, expected;
    } cases[] = {
        {26, 2026, 2026}, {76, 2026, 1976}, {75, 2026, 2075}, {0, 2026, 2000},  {99, 2026, 1999},
        {0, 2050, 2000},  {99, 2050, 2099}, {50, 2001, 2050}, {51, 2001, 1951}, {49, 2100, 2149},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.yy, c.current), c.expected) << c.yy << " in " << c.current;
}

// Order, separators and leading zeros come from the locale, but the year has four digits even for
// en_US, whose own short format has two.
TEST(DisplayDates, ShortFormatWithAFourDigitYear)
{
    const QDate d(2026, 3, 5);
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/5/2026"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "05/03/2026"},
        {QLocale(QLocale::German, QLocale::Germany), "05.03.2026"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "2026-03-05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayDate(d, c.locale), QString::fromLatin1(c.expected)) << c.locale.name().toStdString();
    // No date shows as an empty text, the counterpart of an empty text being read as no date.
    EXPECT_EQ(DisplayDate(QDate()), QString());
    // With two digits this would show as 12/31/49, which reads back as 2049 while the current year
    // is 2026.
    EXPECT_EQ(DisplayDate(QDate(1949, 12, 31)), QStringLiteral("12/31/1949")) << "the default locale (en_US)";
    EXPECT_EQ(DisplayDateFormat(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("M/d/yyyy"));
}

// Ties DisplayDate to ParseTypedDate: what the program shows in a field must be accepted when it
// is read again under the same locale, whatever the order and separators.
TEST(DisplayDates, ReadBackAsTheSameDayInEveryLocale)
{
    FixedClock clock{QDateTime(kToday, QTime(9, 0))};
    ScopedClock pinned{clock};
    // The locales cover month first, day first and year first. Those given by language alone take
    // the territory Qt assigns to that language.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::German), QLocale(QLocale::Swedish), QLocale(QLocale::Japanese)}) {
        // 1850, 1949 and 2150 lie outside the window of 1976 to 2075, so they survive the round
        // trip only if all four digits of the year are shown and read; 2026 lies inside it and is
        // the pinned day itself.
        for (const QDate& d : {QDate(1850, 7, 4), QDate(1949, 12, 31), QDate(2026, 3, 9), QDate(2150, 1, 31)}) {
            // Starts null for each pair, so a result left over from an earlier date or locale
            // cannot pass for this one.
            QDate back;
            QString error;
            EXPECT_TRUE(ParseTypedDate(DisplayDate(d, locale), &back, &error, locale)) << error.toStdString();
            EXPECT_EQ(back, d) << locale.name().toStdString() << " " << DisplayDate(d, locale).toStdString();
        }
    }
}

} // namespace
