// The account analysis report run end to end on a fresh data folder: what it selects,
// how it totals, and what its PDF and export text hold.
#include "reports/report_store.h"
#include "reports_test_util.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace qvr;
using namespace qvr::test;

namespace {

struct ReportEngineTest : ::testing::Test {
    TestDataFolder data;
    Connection& connection = data.connection();
    ReportEngineTest() { RemoveSeedAccounts(data); }
};

// Five accounts over two groups, with the values at the bounds the cases test.
struct SelectionTest : ReportEngineTest {
    void SetUp() override
    {
        AddPayer(connection, QStringLiteral("P1"), QStringLiteral("First Payer"), 2);
        AddPayer(connection, QStringLiteral("P2"), QStringLiteral("Second Payer"), 3);
        AddAccounts(connection,
                    {
                        {1, "A01", "O'Brien, Pat", 10000, 0, {2026, 1, 10}, {2025, 12, 1}, 1, "001", "P1", true, {}},
                        {1, "A02", "100% Care", 0, 0, {}, {}, 2, "002", "P2", false, {}},
                        {1, "A03", "Back\\Slash", 50000, 0, {2026, 1, 31}, {2026, 1, 15}, 5, "001", "", true, 7.0},
                        {2, "A04", "Smith_J", 100000, 0, {2026, 2, 1}, {2026, 2, 1}, 0, "003", "P1", true, 2.0},
                        {1, "A05", "Smith J", 49999, 0, {2026, 1, 1}, {}, 12, "002", "PX", true, {}},
                    });
    }
    QStringList selected(const ReportDefinition& def)
    {
        return FirstCells(ExportLines(data, def), QStringLiteral("A0"));
    }
};

FilterCriterion Criterion(const char* field, int match, const char* value, bool caseSensitive = false,
                          bool nonMatching = false, bool orWithPrevious = false)
{
    FilterCriterion c;
    c.field = QString::fromLatin1(field);
    c.match = match;
    c.value = QString::fromUtf8(value);
    c.caseSensitive = caseSensitive;
    c.nonMatching = nonMatching;
    c.orWithPrevious = orWithPrevious;
    return c;
}

} // namespace

TEST_F(SelectionTest, RangesSelectionsAndFilters)
{
    using F = FilterCriterion;
    const auto criteria = [](QList<FilterCriterion> list) {
        return [list](ReportDefinition& d) {
            d.filtered = true;
            d.criteria = list;
        };
    };
    struct Case {
        const char* what;
        std::function<void(ReportDefinition&)> change;
        const char* expected;
    } cases[] = {
        {"all groups", [](ReportDefinition&) {}, "A01 A02 A03 A04 A05"},
        {"the open group", [](ReportDefinition& d) { d.groupChoice = ReportDefinition::OpenGroup; }, "A01 A02 A03 A05"},
        {"selected groups",
         [](ReportDefinition& d) {
             d.groupChoice = ReportDefinition::SelectedGroups;
             d.groups = {QStringLiteral("Resolved"), QStringLiteral("No Such Group")};
         },
         "A04"},
        {"follow-up dates, bounds included, no date never left out",
         [](ReportDefinition& d) {
             d.followUpRange = true;
             d.followUpFrom = {2026, 1, 1};
             d.followUpTo = {2026, 1, 31};
         },
         "A01 A02 A03 A05"},
        {"follow-up dates kept but not chosen",
         [](ReportDefinition& d) {
             d.followUpFrom = {2027, 1, 1};
             d.followUpTo = {2027, 1, 31};
         },
         "A01 A02 A03 A04 A05"},
        {"treatment dates",
         [](ReportDefinition& d) {
             d.treatmentRange = true;
             d.treatmentFrom = {2025, 12, 1};
             d.treatmentTo = {2026, 1, 15};
         },
         "A01 A02 A03 A05"},
        {"balances, bounds included",
         [](ReportDefinition& d) {
             d.balanceFrom = Money::fromCents(10000);
             d.balanceTo = Money::fromCents(50000);
         },
         "A01 A03 A05"},
        {"upper balance of 0 means none", [](ReportDefinition& d) { d.balanceFrom = Money::fromCents(1); },
         "A01 A03 A04 A05"},
        {"status types with gaps in the list",
         [](ReportDefinition& d) {
             d.statusFlags = FlagsFor({{1, true}, {2, false}, {5, true}});
         },
         "A01 A03 A05"},
        {"payer groups",
         [](ReportDefinition& d) {
             d.payerGroupFlags = FlagsFor({{1, false}, {2, true}, {3, false}, {4, true}});
         },
         "A01 A04"},
        {"one user",
         [](ReportDefinition& d) {
             d.singleUser = true;
             d.user = QStringLiteral("001");
         },
         "A01 A03"},
        {"primary payer",
         [](ReportDefinition& d) {
             d.payerChoice = ReportDefinition::PrimaryPayer;
             d.payer = QStringLiteral("P1");
         },
         "A01 A04"},
        {"active accounts only", [](ReportDefinition& d) { d.activeOnly = true; }, "A01 A03 A04 A05"},
        {"filter kept but not applied",
         [](ReportDefinition& d) { d.criteria = {Criterion("PATNAME", F::Contains, "%")}; }, "A01 A02 A03 A04 A05"},
        {"percent sign literal", criteria({Criterion("PATNAME", F::Contains, "%")}), "A02"},
        {"backslash literal", criteria({Criterion("PATNAME", F::Contains, "\\")}), "A03"},
        {"underscore literal", criteria({Criterion("PATNAME", F::StartsWith, "smith_")}), "A04"},
        {"quote, any case", criteria({Criterion("PATNAME", F::Equal, "o'brien, pat")}), "A01"},
        {"quote, case-sensitive", criteria({Criterion("PATNAME", F::Equal, "o'brien, pat", true)}), ""},
        {"non-matching", criteria({Criterion("PATNAME", F::Contains, "smith", false, true)}), "A01 A02 A03"},
        {"or",
         criteria({Criterion("PATNAME", F::Contains, "%"), Criterion("USER", F::Equal, "001", false, false, true)}),
         "A01 A02 A03"},
        {"and", criteria({Criterion("USER", F::Equal, "001"), Criterion("TOTALCHGS", F::Greater, "100.00")}), "A03"},
        {"user field", criteria({Criterion("NUM1", F::Greater, "5")}), "A03"},
        {"follow-up date criterion", criteria({Criterion("FUDATE", F::LessOrEqual, "01/10/2026")}), "A01 A02 A05"},
    };
    for (const Case& c : cases) {
        ReportDefinition d = PlainDefinition();
        c.change(d);
        const QStringList expected = QString::fromLatin1(c.expected).split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(selected(d), expected) << c.what;
    }
}

TEST_F(SelectionTest, BadFilterValueIsRefusedWithoutAFile)
{
    ReportDefinition d = PlainDefinition();
    d.filtered = true;
    d.criteria = {Criterion("FUDATE", FilterCriterion::Equal, "not a date")};
    const QString path = data.file(QStringLiteral("bad.pdf"));
    const ReportResult r = WriteReportPdf(Context(connection), d, path);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.error, QStringLiteral("The filter value \"not a date\" for FUDATE cannot be read."));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ReportEngineTest, SubtotalsAndTotalsToTheCent)
{
    AddAccounts(connection, {
                                {1, "B1", "", 10, 3, {}, {}, 1, "001", "", true, 0.1},
                                {1, "B2", "", 20, 0, {}, {}, 1, "001", "", true, 0.2},
                                {1, "B3", "", 123456789, 100000000, {}, {}, 1, "002", "", true, {}},
                                {1, "B4", "", 1, 1, {}, {}, 1, "002", "", true, {}},
                                // An empty sort value is a group of its own.
                                {1, "B5", "", 555, 0, {}, {}, 1, "", "", true, {}},
                            });
    ReportDefinition d = PlainDefinition();
    d.sortBy = QStringLiteral("Assigned User");
    d.subtotal = true;
    d.columns = {
        {QStringLiteral("USER"), 5},      {QStringLiteral("ACTNUMBER"), 10},       {QStringLiteral("TOTALCHGS"), 12},
        {QStringLiteral("MISCNUM1"), 12}, {QStringLiteral("CalcRecoveredPct"), 8}, {QStringLiteral("CalcDbl1"), 8}};
    const QList<QStringList> lines = ExportLines(data, d);
    QList<QStringList> totals;
    for (const QStringList& l : lines) {
        if (l.value(0).startsWith(u"SubTotal") || l.value(0) == u"Report Totals")
            totals << l;
    }
    const QList<QStringList> expected = {
        {"SubTotal: [Not set]", "", "$5.55", "$0.00", "0.00%", "$0.00"},
        {"SubTotal: 001", "", "$0.30", "$0.03", "10.00%", "$0.30"},
        {"SubTotal: 002", "", "$1,234,567.90", "$1,000,000.01", "81.00%", "$0.00"},
        {"Report Totals", "", "$1,234,573.75", "$1,000,000.04", "81.00%", "$0.30"},
    };
    EXPECT_EQ(totals, expected);
    // Summarized, the groups' sums come from the storage: the same figures on one line each.
    d.summary = true;
    const QList<QStringList> summarized = {
        {"[Not set]", "", "$5.55", "$0.00", "0.00%", "$0.00"},
        {"001", "", "$0.30", "$0.03", "10.00%", "$0.30"},
        {"002", "", "$1,234,567.90", "$1,000,000.01", "81.00%", "$0.00"},
        {"Report Totals", "", "$1,234,573.75", "$1,000,000.04", "81.00%", "$0.30"},
    };
    EXPECT_EQ(ExportLines(data, d).mid(2), summarized);
    d.summary = false;
    // Rows show their own values; a row's percentage is its own.
    for (const QStringList& l : lines) {
        if (l.value(1) == u"B1") {
            EXPECT_EQ(l, (QStringList{"001", "B1", "$0.10", "$0.03", "30.00%", "0.10"}));
        }
    }
}

TEST_F(ReportEngineTest, SummaryPrintsOnlyGroupAndTotalLines)
{
    AddAccounts(connection, {{1, "C1", "", 100, 0, {}, {}, 1, "001", "", true, {}},
                             {1, "C2", "", 200, 0, {}, {}, 2, "001", "", true, {}},
                             {1, "C3", "", 300, 0, {}, {}, 2, "001", "", true, {}}});
    ReportDefinition d = PlainDefinition();
    d.sortBy = QStringLiteral("Account Status");
    d.summary = true;
    d.columns = {
        {QStringLiteral("ACTNUMBER"), 10}, {QStringLiteral("CalcStatusType"), 15}, {QStringLiteral("TOTALCHGS"), 10}};
    const QList<QStringList> lines = ExportLines(data, d);
    ASSERT_GE(lines.size(), 2);
    const QList<QStringList> body = lines.mid(2);
    const QList<QStringList> expected = {
        {"", "New", "$1.00"}, {"", "Under Review", "$5.00"}, {"Report Totals", "", "$6.00"}};
    EXPECT_EQ(body, expected);

    // An order without groups has no summary to give: every account is printed.
    d.sortBy = QStringLiteral("Account Number");
    EXPECT_EQ(FirstCells(ExportLines(data, d), QStringLiteral("C")), (QStringList{"C1", "C2", "C3"}));
}

TEST_F(ReportEngineTest, NothingSelectedPrintsZeroTotals)
{
    ReportDefinition d = PlainDefinition();
    d.singleUser = true;
    d.user = QStringLiteral("999");
    d.columns << ReportColumnChoice{QStringLiteral("CalcRecoveredPct"), 8};
    const QList<QStringList> lines = ExportLines(data, d);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), (QStringList{"All Account Groups", "Test Report", ""}));
    EXPECT_EQ(lines.back(), (QStringList{"Report Totals", "$0.00", "0.00%"}));
}

TEST_F(ReportEngineTest, PdfHoldsHeadersOnEveryPageAndTheTotals)
{
    QList<TestAccount> many;
    for (int i = 1; i <= 160; ++i)
        many.append(
            {1, QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), "", 100, 0, {}, {}, 1, "001", "", true, {}});
    AddAccounts(connection, many);
    ReportDefinition d = PlainDefinition();
    d.subtitle = QStringLiteral("Monthly figures");
    const QString path = data.file(QStringLiteral("r.pdf"));
    const ReportResult r = WriteReportPdf(Context(connection), d, path);
    ASSERT_TRUE(r.completed) << r.error.toStdString();
    ASSERT_GE(r.pages, 2);
    const QStringList pages = PdfText(path).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), r.pages);
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(u"All Account Groups")) << p;
        EXPECT_TRUE(page.contains(u"Test Report")) << p;
        EXPECT_TRUE(page.contains(u"Monthly figures")) << p;
        EXPECT_TRUE(page.contains(u"Acccount Number")) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1").arg(p + 1))) << p;
        EXPECT_TRUE(page.contains(u"User: 000")) << p;
    }
    EXPECT_TRUE(pages.constFirst().contains(u"N0001"));
    EXPECT_TRUE(pages.constLast().contains(u"N0160"));
    EXPECT_TRUE(pages.constLast().contains(QRegularExpression(QStringLiteral("Report Totals\\s+\\$160\\.00"))));

    // A preview's first page alone is the same page, and says that more would follow; a
    // limit the report does not reach changes nothing.
    ReportContext first = Context(connection);
    first.firstPages = 1;
    const QString firstPath = data.file(QStringLiteral("first.pdf"));
    ReportResult head = WriteReportPdf(first, d, firstPath);
    ASSERT_TRUE(head.completed) << head.error.toStdString();
    EXPECT_TRUE(head.partial);
    EXPECT_EQ(head.pages, 1);
    EXPECT_EQ(PdfText(firstPath).split(u'\f', Qt::SkipEmptyParts), pages.mid(0, 1));
    first.firstPages = r.pages;
    head = WriteReportPdf(first, d, firstPath);
    EXPECT_FALSE(head.partial);
    EXPECT_EQ(PdfText(firstPath).split(u'\f', Qt::SkipEmptyParts), pages);
}

TEST_F(ReportEngineTest, EveryStandardReportRenders)
{
    AddPayer(connection, QStringLiteral("P1"), QStringLiteral("First Payer"), 2);
    AddAccounts(connection, {{1, "S1", "", 12345, 2345, {2026, 1, 5}, {2025, 12, 1}, 1, "001", "P1", true, {}},
                             {1, "S2", "", 20000, 0, {}, {}, 3, "002", "P1", true, {}}});
    QList<ReportListEntry> standard;
    ASSERT_TRUE(ListReports(connection, QStringLiteral("S"), &standard));
    ASSERT_FALSE(standard.isEmpty());
    for (const ReportListEntry& e : standard) {
        ReportDefinition d;
        ASSERT_TRUE(LoadReport(connection, e.unique, &d));
        EXPECT_TRUE(ReportRunRefusal(d).isEmpty()) << e.name.toStdString();
        const QString path = data.file(QStringLiteral("std.pdf"));
        const ReportResult r = WriteReportPdf(Context(connection), d, path);
        ASSERT_TRUE(r.completed) << e.name.toStdString() << ": " << r.error.toStdString();
        const QString text = PdfText(path);
        EXPECT_TRUE(text.contains(d.name)) << e.name.toStdString();
        EXPECT_TRUE(text.contains(u"Working")) << e.name.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Report Totals\\s+\\$323\\.45"))))
            << e.name.toStdString() << "\n"
            << text.toStdString();
    }
}

TEST_F(ReportEngineTest, PayerGroupOrderLeavesOutAccountsWithoutAGroup)
{
    AddPayer(connection, QStringLiteral("MC"), QStringLiteral("Medicare Payer"), 2);
    AddPayer(connection, QStringLiteral("MD"), QStringLiteral("Medicaid Payer"), 4);
    AddAccounts(connection, {{1, "G1", "", 100, 0, {}, {}, 1, "001", "MD", true, {}},
                             {1, "G2", "", 200, 0, {}, {}, 1, "001", "MC", true, {}},
                             {1, "G3", "", 400, 0, {}, {}, 1, "001", "", true, {}},
                             {1, "G4", "", 800, 0, {}, {}, 1, "001", "ZZ", true, {}}});
    ReportDefinition d = PlainDefinition();
    d.sortBy = QStringLiteral("Primary Payer Group");
    d.subtotal = true;
    d.columns = {{QStringLiteral("CalcPayerGroup1Desc"), 12},
                 {QStringLiteral("ACTNUMBER"), 10},
                 {QStringLiteral("TOTALCHGS"), 10}};
    const QList<QStringList> lines = ExportLines(data, d);
    QStringList seen;
    for (const QStringList& l : lines.mid(2)) {
        if (!l.value(1).isEmpty() || !l.value(0).isEmpty())
            seen << l.join(u'|');
    }
    EXPECT_EQ(seen, (QStringList{"Medicare|G2|$2.00", "SubTotal: Medicare||$2.00", "Medicaid|G1|$1.00",
                                 "SubTotal: Medicaid||$1.00", "Report Totals||$3.00"}));
}

TEST_F(ReportEngineTest, RefusalsAndCancelLeaveNoFile)
{
    QList<TestAccount> many;
    for (int i = 0; i < 600; ++i)
        many.append(
            {1, QStringLiteral("X%1").arg(i, 4, 10, QLatin1Char('0')), "", 100, 0, {}, {}, 1, "001", "", true, {}});
    AddAccounts(connection, many);
    const QString path = data.file(QStringLiteral("none.pdf"));

    ReportDefinition d = PlainDefinition();
    d.sortBy = QStringLiteral("Total Charges");
    d.columns = {{QStringLiteral("ACTNUMBER"), 10}};
    ReportResult r = WriteReportPdf(Context(connection), d, path);
    EXPECT_EQ(r.error, QStringLiteral("This report will be sorted by Total Charges, but this column is not selected in "
                                      "the list of columns to be printed.  Please add this column to the list before "
                                      "printing."));
    d = PlainDefinition();
    d.statusFlags = QString(kFlagWidth, u'0');
    r = WriteReportPdf(Context(connection), d, path);
    EXPECT_EQ(r.error, QStringLiteral("At least one status type must be selected in order to print this report."));

    ReportContext ctx = Context(connection);
    ctx.progress = [](int, qint64 done, qint64 total) {
        EXPECT_EQ(total, 600);
        return done < 300;
    };
    r = WriteReportPdf(ctx, PlainDefinition(), path);
    EXPECT_TRUE(r.canceled);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(QFileInfo::exists(path));
}
