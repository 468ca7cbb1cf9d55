#include "imports/import_values.h"

#include <gtest/gtest.h>

using namespace qvr;

TEST(ImportValues, Numbers)
{
    struct Case {
        const char* text;
        bool ok;
        const char* value;
    };
    const Case cases[] = {
        {"($1,234.50)", true, "-1234.50"},
        {"$1,234.50", true, "1234.50"},
        {"-12", true, "-12.00"},
        {"12-", true, "-12.00"},
        {"  7.125 ", true, "7.13"},
        {"", true, "0.00"},
        {"   ", true, "0.00"},
        {"N/A", false, "0.00"},
        {"1.2.3", false, "0.00"},
        {"$", false, "0.00"},
    };
    for (const Case& c : cases) {
        Money m = Money::fromCents(999);
        EXPECT_EQ(ImportNumber(QString::fromLatin1(c.text), &m), c.ok) << c.text;
        EXPECT_EQ(m.toString(2), QString::fromLatin1(c.value)) << c.text;
    }
}

TEST(ImportValues, Dates)
{
    struct Case {
        const char* text;
        bool ok;
        QDate date;
    };
    // In 2026 the two-digit years 76..99 are 1976..1999 and 00..75 are 2000..2075.
    const Case cases[] = {
        {"20080315", true, QDate(2008, 3, 15)},
        {"080315", true, QDate(2008, 3, 15)},
        {"990315", true, QDate(1999, 3, 15)},
        {"750101", true, QDate(2075, 1, 1)},
        {"760101", true, QDate(1976, 1, 1)},
        {"3/15/08", true, QDate(2008, 3, 15)},
        {"03/15/2008", true, QDate(2008, 3, 15)},
        {"3/5/99", true, QDate(1999, 3, 5)},
        {"03-15-2008", true, QDate(2008, 3, 15)},
        {"2008-03-15", true, QDate(2008, 3, 15)},
        {"03/15/2008 00:00:00", true, QDate(2008, 3, 15)},
        {"", true, QDate()},
        {"2/30/2008", false, QDate()},
        {"20081315", false, QDate()},
        {"0315", false, QDate()},
        {"March 15", false, QDate()},
        {"3/15", false, QDate()},
        {"3/15/208", false, QDate()},
        {"00000000", false, QDate()},
    };
    for (const Case& c : cases) {
        QDate d(1900, 1, 1);
        EXPECT_EQ(ImportDate(QString::fromLatin1(c.text), &d, 2026), c.ok) << c.text;
        EXPECT_EQ(d, c.date) << c.text;
    }
}

TEST(ImportValues, OnOffAndCodes)
{
    struct Case {
        const char* text;
        bool ok;
        bool on;
    };
    const Case onOff[] = {{"T", true, true},       {"true", true, true},   {"Y", true, true},   {"1", true, true},
                          {"f", true, false},      {"FALSE", true, false}, {"no", true, false}, {"", true, false},
                          {"Tru e", false, false}, {"maybe", false, false}};
    for (const Case& c : onOff) {
        bool v = true;
        EXPECT_EQ(ImportOnOff(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        EXPECT_EQ(v, c.on) << c.text;
    }
    qint64 n = -1;
    EXPECT_TRUE(ImportInteger(QStringLiteral(" 3 "), &n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(ImportInteger(QStringLiteral("High"), &n));
    EXPECT_TRUE(ImportInteger(QString(), &n));
    EXPECT_EQ(n, 0);
}
