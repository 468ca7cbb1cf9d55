#include "core/helpers/date_helpers.h"
#include "core/helpers/text_helpers.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qvr;

namespace {

QString iso(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("no date");
}

struct HelperCase {
    const char* id;
    std::function<QString()> actual;
    QString expected;
};

void PrintTo(const HelperCase& c, std::ostream* os)
{
    *os << c.id;
}

class HelperTable : public ::testing::TestWithParam<HelperCase> {};

TEST_P(HelperTable, GivesExpectedText)
{
    EXPECT_EQ(GetParam().actual(), GetParam().expected);
}

const QString k253(253, u'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, HelperTable,
    ::testing::Values(
        // Import value cleaner
        HelperCase{"clean_minus_alone", [] { return CleanImportValue("-"); }, "-"},
        HelperCase{"clean_currency", [] { return CleanImportValue(" $1,234.50 "); }, "1234.50"},
        HelperCase{"clean_parentheses", [] { return CleanImportValue("(12.00)"); }, "-12.00"},
        HelperCase{"clean_trailing_minus", [] { return CleanImportValue("12.00-"); }, "-12.00"},
        HelperCase{"clean_several_points", [] { return CleanImportValue("1.2.3"); }, "1.2.3"},
        HelperCase{"clean_empty", [] { return CleanImportValue(""); }, "0"},
        HelperCase{"clean_letters_only", [] { return CleanImportValue("n/a"); }, "0"},
        // TabField
        HelperCase{"tab_second", [] { return TabField("Open\t3", 2); }, "3"},
        HelperCase{"tab_missing", [] { return TabField("Open\t3", 3); }, ""},
        HelperCase{"tab_first", [] { return TabField("Open\t3", 1); }, "Open"},
        HelperCase{"tab_empty_middle", [] { return TabField("a\t\tc", 2); }, ""},
        HelperCase{"tab_after_empty", [] { return TabField("a\t\tc", 3); }, "c"},
        HelperCase{"tab_zero", [] { return TabField("a\tb", 0); }, ""},
        HelperCase{"tab_input_cut_at_255", [] { return TabField(k253 + "\tABC", 2); }, "A"},
        // CCYYMMDD dates
        HelperCase{"date_30_february", [] { return iso(DateFromText8(u"20240230")); }, "no date"},
        HelperCase{"date_29_february_leap", [] { return iso(DateFromText8(u"20240229")); }, "2024-02-29"},
        HelperCase{"date_six_1910", [] { return iso(DateFromText8(u"100101")); }, "1910-01-01"},
        HelperCase{"date_six_1999", [] { return iso(DateFromText8(u"991231")); }, "1999-12-31"},
        HelperCase{"date_six_2009", [] { return iso(DateFromText8(u"091231")); }, "2009-12-31"},
        HelperCase{"date_empty", [] { return iso(DateFromText8(u"")); }, "no date"},
        HelperCase{"date_blanks", [] { return iso(DateFromText8(u"        ")); }, "no date"},
        HelperCase{"date_seven_chars", [] { return iso(DateFromText8(u"2024011")); }, "no date"},
        HelperCase{"date_year_zero", [] { return iso(DateFromText8(u"00000101")); }, "no date"},
        HelperCase{"date_negative_year", [] { return iso(DateFromText8(u"-0010101")); }, "no date"},
        HelperCase{"date_nul_first", [] { return iso(DateFromText8(QString(QChar(0)) + "0240101")); }, "no date"},
        HelperCase{"date8_no_date", [] { return DateToText8(QDate()); }, "        "},
        HelperCase{"date8_pads", [] { return DateToText8(QDate(905, 1, 5)); }, "09050105"},
        HelperCase{"date8_beyond_9999", [] { return DateToText8(QDate(10000, 1, 1)); }, "        "},
        HelperCase{"short_date", [] { return ShortDateFromText8(u"20091231"); }, "12/31/2009"},
        HelperCase{"short_date_invalid", [] { return ShortDateFromText8(u"20240230"); }, ""},
        HelperCase{"short_date_empty", [] { return ShortDateFromText8(u""); }, ""},
        // FitToWidth and the text helpers
        HelperCase{"fit_cut", [] { return FitToWidth("ABCDEF", 4); }, "ABCD"},
        HelperCase{"fit_pad", [] { return FitToWidth("ABCDEF", 8); }, "ABCDEF  "},
        HelperCase{"fit_zero", [] { return FitToWidth("ABC", 0); }, ""},
        HelperCase{"mid_from_3", [] { return MidText("ABCDEF", 3, 2); }, "CD"},
        HelperCase{"mid_past_end", [] { return MidText("ABC", 4, 2); }, ""},
        HelperCase{"right_more_than_all", [] { return RightText("ABC", 5); }, "ABC"},
        HelperCase{"pos_of", [] { return IntToText(PosOf(u"CD", u"ABCDCD")); }, "3"},
        HelperCase{"pos_of_absent", [] { return IntToText(PosOf(u"X", u"ABC")); }, "0"},
        HelperCase{"spaces_negative", [] { return Spaces(-2); }, ""},
        HelperCase{"first_char_code_empty", [] { return IntToText(FirstCharCode(u"")); }, "0"},
        // Leading-number value
        HelperCase{"int_empty", [] { return IntToText(TextToInt(u"")); }, "0"},
        HelperCase{"int_blanks_sign", [] { return IntToText(TextToInt(u"  -17abc")); }, "-17"},
        HelperCase{"int_plus", [] { return IntToText(TextToInt(u"+5")); }, "5"},
        HelperCase{"int_dollar_hex", [] { return IntToText(TextToInt(u"$1F")); }, "31"},
        HelperCase{"int_x_hex", [] { return IntToText(TextToInt(u"x1f")); }, "31"},
        HelperCase{"int_0x_hex", [] { return IntToText(TextToInt(u"-0x10")); }, "-16"},
        HelperCase{"int_stops_at_blank", [] { return IntToText(TextToInt(u"12 34")); }, "12"},
        HelperCase{"int_hex_digit_in_decimal", [] { return IntToText(TextToInt(u"12AB")); }, "12"},
        HelperCase{"int_not_a_number", [] { return IntToText(TextToInt(u"abc")); }, "0"},
        HelperCase{"int_too_big", [] { return IntToText(TextToInt(u"99999999999")); }, "2147483647"},
        HelperCase{"int_too_small", [] { return IntToText(TextToInt(u"-99999999999")); }, "-2147483648"},
        HelperCase{"int_min_exact", [] { return IntToText(TextToInt(u"-2147483648")); }, "-2147483648"},
        // ReplaceAll starts again from the beginning after each replacement
        HelperCase{"replace_restarts", [] { return ReplaceAll("aa", "a", "aaaa"); }, "a"},
        HelperCase{"replace_creates_new", [] { return ReplaceAll("ab", "b", "aaab"); }, "b"},
        HelperCase{"replace_plain", [] { return ReplaceAll("[~X~]", "1", "[~X~]+[~X~]"); }, "1+1"}),
    [](const ::testing::TestParamInfo<HelperCase>& param) { return std::string(param.param.id); });

TEST(ReplaceAll, ReplacementHoldingTheSearchedTextStopsAndReports)
{
    bool ok = true;
    EXPECT_EQ(ReplaceAll("a", "aa", "banana", &ok), "baanaanaa");
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(ReplaceAll("", "x", "abc", &ok), "abc");
    EXPECT_FALSE(ok);
    ReplaceAll("ab", "b", "aab", &ok);
    EXPECT_TRUE(ok);
}

TEST(ParseWholeNumber, AcceptsOnlyAWholeNumber)
{
    int value = 7;
    EXPECT_TRUE(parseWholeNumber(u" -42", &value));
    EXPECT_EQ(value, -42);
    for (const char16_t* text : {u"", u"12abc", u"12 ", u"-", u"99999999999", u"1.5"}) {
        value = 7;
        EXPECT_FALSE(parseWholeNumber(text, &value)) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(value, 7);
    }
}

TEST(Clock, PinnedClockDrivesTodayAndIsPutBack)
{
    const QDateTime pinned(QDate(2024, 3, 15), QTime(13, 45, 10));
    {
        FixedClock fixed(pinned);
        ScopedClock scope(fixed);
        EXPECT_EQ(Today(), QDate(2024, 3, 15));
        EXPECT_EQ(TimeNow(), QTime(13, 45, 10));
    }
    EXPECT_NE(currentClock().now(), pinned);
}

TEST(OleDate, MatchesTheDayCountFormat)
{
    // Reference points of the format: its epoch, the first of 1900, a noon in 2024, and a
    // time before the epoch, whose fraction still counts forward from midnight.
    const struct {
        QDateTime when;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {QDateTime(QDate(2024, 1, 1), QTime(12, 0)), 45292.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(toOleDate(c.when), c.days) << c.when.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(fromOleDate(c.days), c.when) << c.days;
    }
    EXPECT_EQ(fromOleDate(45292.99999999999), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    EXPECT_FALSE(fromOleDate(1e12).isValid());
}

} // namespace
