// The stored forms of a report definition and the rules of its values.
#include "reports/report_definition.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace qvr;

TEST(ReportDefinition, ColumnsKeepTheirStoredOrderAndClampWidths)
{
    const QList<ReportColumnChoice> cols =
        DecodeColumns(QStringLiteral("PATNAME\t12\t1\r\nACTNUMBER\t0\t0\nTOTALCHGS\t95\t2"));
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].field, QStringLiteral("ACTNUMBER"));
    EXPECT_EQ(cols[0].width, 1); // 0 is stored as 1
    EXPECT_EQ(cols[1].field, QStringLiteral("PATNAME"));
    EXPECT_EQ(cols[2].width, 1); // 95 too
    EXPECT_EQ(DecodeColumns(EncodeColumns(cols)), cols);
}

TEST(ReportDefinition, CriteriaRoundTripAndSevenFieldLines)
{
    QList<FilterCriterion> criteria(2);
    criteria[0] = {QStringLiteral("PATNAME"),
                   QStringLiteral("Patient Name"),
                   FilterCriterion::Contains,
                   QStringLiteral("O'Brien \\ 100%"),
                   {},
                   {},
                   true,
                   false,
                   false};
    criteria[1] = {QStringLiteral("NUM1"),
                   QStringLiteral("Numeric Field 1"),
                   FilterCriterion::Between,
                   {},
                   QStringLiteral("1"),
                   QStringLiteral("5"),
                   false,
                   true,
                   true};
    EXPECT_EQ(DecodeCriteria(EncodeCriteria(criteria)), criteria);

    const QList<FilterCriterion> seven = DecodeCriteria(QStringLiteral("USER\tUser\t0\t001\t\t\tTrue"));
    ASSERT_EQ(seven.size(), 1);
    EXPECT_TRUE(seven[0].caseSensitive);
    EXPECT_FALSE(seven[0].nonMatching);
}

TEST(ReportDefinition, FlagsAreKeyedByNumber)
{
    // Status types 1, 2 and 5 are listed (3 and 4 have no name); 2 is not ticked.
    const QString flags = FlagsFor({{1, true}, {2, false}, {5, true}});
    ASSERT_EQ(flags.size(), kFlagWidth);
    struct Case {
        qint64 number;
        bool included;
    } cases[] = {{1, true}, {2, false}, {3, true}, {5, true}, {100, true}, {0, false}, {-1, false}, {101, false}};
    for (const Case& c : cases)
        EXPECT_EQ(FlagIncludes(flags, c.number), c.included) << c.number;
    // With nothing left out, numbers that have no position are not hidden either.
    const QString all = FlagsFor({{1, true}, {2, true}});
    for (qint64 n : {0, -1, 101, 250})
        EXPECT_TRUE(FlagIncludes(all, n)) << n;
    EXPECT_FALSE(FlagsRestrict(all));
    // Ten listed entries store a 100-character string whose characters 11 to 100 are "1".
    QList<std::pair<int, bool>> ten;
    for (int i = 1; i <= 10; ++i)
        ten.append({i, i % 2 == 0});
    const QString stored = FlagsFor(ten);
    EXPECT_EQ(stored.left(10), QStringLiteral("0101010101"));
    EXPECT_EQ(stored.mid(10), QString(90, u'1'));
}

TEST(ReportDefinition, BalanceBoundsUseTheWholePart)
{
    struct Case {
        const char* text;
        qint64 whole;
    } cases[] = {{"", 0}, {"1,500.99", 1500}, {"(250)", -250}, {"-3.7", -3}, {"$12abc", 12}};
    for (const Case& c : cases)
        EXPECT_EQ(BalanceBound(QString::fromLatin1(c.text)), Money::fromUnits(c.whole * Money::Scale)) << c.text;
}
