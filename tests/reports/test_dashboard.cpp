// The denial dashboard's figures against a hand count on a small data folder: which groups
// take part, the totals, the aging buckets at their bounds and the chart slices.
#include "reports/dashboard.h"
#include "reports_test_util.h"

#include <QFile>

using namespace qvr;
using namespace qvr::test;

namespace {

struct DashAccount {
    double group;
    const char* number;
    qint64 chargesCents;
    qint64 recoveredCents;
    QDate discharge;
    QDate recovered;
    const char* payer;
    qint64 denialType;
};

void AddDashAccounts(Connection& connection, const QList<DashAccount>& accounts)
{
    Table a(&connection);
    a.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(a, GroupTable::Accounts, 0));
    for (const DashAccount& t : accounts) {
        ASSERT_TRUE(a.append());
        a["ACTGRPORD"].setValue(t.group);
        a["ACTNUMBER"].setValue(QString::fromLatin1(t.number));
        a["TOTALCHGS"].setValue(QVariant::fromValue(Money::fromCents(t.chargesCents)));
        a["MISCNUM1"].setValue(QVariant::fromValue(Money::fromCents(t.recoveredCents)));
        a["DISCGDATE"].setValue(t.discharge);
        a["MISCDATE"].setValue(t.recovered);
        a["POLICY1CAR"].setValue(QString::fromLatin1(t.payer));
        a["DENIALTYPE"].setValue(t.denialType);
        ASSERT_TRUE(a.post()) << a.lastError().toStdString();
    }
}

QString Slices(const QList<DashboardSlice>& slices)
{
    QStringList parts;
    for (const DashboardSlice& s : slices)
        parts << s.label + u' ' + DashboardFigures::moneyText(s.amount);
    return parts.join(QStringLiteral(", "));
}

QString Aging(const DashboardFigures& f)
{
    QStringList parts;
    for (Money m : f.aging)
        parts << m.toString(0);
    return parts.join(u' ');
}

struct DashboardTest : ::testing::Test {
    TestDataFolder data;
    Connection& connection = data.connection();
    const QDate today{2026, 6, 30};

    DashboardTest()
    {
        RemoveSeedAccounts(data);
        AddPayer(connection, QStringLiteral("P1"), QStringLiteral("First Payer"), 2);  // Medicare
        AddPayer(connection, QStringLiteral("P2"), QStringLiteral("Second Payer"), 3); // Medicare Advantage
        AddPayer(connection, QStringLiteral("P3"), QStringLiteral("Third Payer"), 250);
        const QDate jan1(2026, 1, 1);
        AddDashAccounts(connection,
                        {
                            {1, "A1", 10000, 4000, jan1, {2026, 1, 31}, "P1", 2}, // 30 days
                            {1, "A2", 20000, 1000, jan1, {2026, 2, 1}, "P2", 2},  // 31 days
                            {1, "A3", 30000, 0, jan1, {2026, 6, 30}, "PX", 150},  // 180 days, payer not on file
                            {1, "A4", 40000, 0, jan1, {2026, 7, 1}, "P1", -3},    // 181 days
                            {1, "A5", 50000, -500, {}, {}, "P2", 4},              // no discharge date
                            {1, "A6", 60000, 0, {2026, 5, 30}, {}, "P3", 4},      // 31 days until today
                            {2, "B1", 100000, 100000, jan1, {2026, 1, 2}, "P1", 2},
                        });
    }

    DashboardFigures calculate()
    {
        DashboardInput in;
        in.userNo = QStringLiteral("000");
        in.openGroupName = QStringLiteral("Working");
        in.openGroupOrder = 1;
        in.today = today;
        DashboardFigures f;
        QString error;
        EXPECT_TRUE(CalculateDashboard(connection, in, &f, &error)) << error.toStdString();
        return f;
    }
    void choose(int includeType, const QStringList& groups = {})
    {
        QString error;
        ASSERT_TRUE(WriteDashboardSettings(data.path(), QStringLiteral("000"), {includeType, groups}, &error))
            << error.toStdString();
    }
};

} // namespace

TEST_F(DashboardTest, OpenGroupTotalsAgingAndSlices)
{
    const DashboardFigures f = calculate();
    EXPECT_EQ(f.heading, QStringLiteral("Denial Recovery Overview for Working"));
    EXPECT_EQ(f.denials, 6);
    EXPECT_EQ(f.recoveredDenials, 2); // a negative amount recovered does not count
    EXPECT_EQ(f.countPercentText(), QStringLiteral("33.33%"));
    EXPECT_EQ(DashboardFigures::moneyText(f.deniedAmount), QStringLiteral("$2,100.00"));
    EXPECT_EQ(DashboardFigures::moneyText(f.recoveredAmount), QStringLiteral("$50.00"));
    EXPECT_EQ(f.amountPercentText(), QStringLiteral("2.38%"));
    // 1-30: 30 days and no discharge date; 31-60: 31 days to recovery and to today.
    EXPECT_EQ(Aging(f), QStringLiteral("600 800 0 0 0 300 400"));
    EXPECT_DOUBLE_EQ(f.agingAxisMaximum(), 850);
    // The payer not on file counts as group 0; a group number past 99 goes to "Others".
    EXPECT_EQ(Slices(f.payerGroups), QStringLiteral("Medicare Advantage $700.00, Medicare $500.00, Others $900.00"));
    EXPECT_EQ(Slices(f.denialTypes),
              QStringLiteral("Timely Filing $1,100.00, Medical Necessity $300.00, Others $700.00"));
    EXPECT_EQ(Slices(f.payers),
              QStringLiteral("Second Payer $700.00, Third Payer $600.00, First Payer $500.00, Others $0.00"));
}

TEST_F(DashboardTest, SettingsChooseTheGroups)
{
    struct Case {
        const char* what;
        int includeType;
        QStringList groups;
        const char* heading;
        qint64 denials;
    } cases[] = {
        {"all groups", 2, {}, "All Account Groups", 7},
        {"listed groups", 3, {QStringLiteral("Resolved"), QStringLiteral("Nowhere")}, "Selected Account Groups", 1},
        {"a value out of range reads as the open group", 7, {QStringLiteral("Resolved")}, "Working", 6},
        {"the open group", 1, {QStringLiteral("Resolved")}, "Working", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.includeType, c.groups);
        const DashboardFigures f = calculate();
        EXPECT_EQ(f.heading, QStringLiteral("Denial Recovery Overview for ") + QString::fromLatin1(c.heading));
        EXPECT_EQ(f.denials, c.denials);
    }
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("Users/000Dashboard.cfg"))));

    // A listed group renamed since the settings were saved no longer takes part.
    choose(3, {QStringLiteral("Resolved")});
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("AccountGroups.adt")),
                        QStringLiteral("UPDATE AccountGroups SET ACTGRPNAME = 'Closed' WHERE ACTGRPORD = 2")));
    const DashboardFigures f = calculate();
    EXPECT_EQ(f.denials, 0);
    EXPECT_EQ(f.countText(f.denials), QStringLiteral("0"));
    EXPECT_EQ(DashboardFigures::moneyText(f.deniedAmount), QStringLiteral("$0.00"));
    EXPECT_EQ(f.countPercentText(), QStringLiteral("0.00%"));
    EXPECT_EQ(f.amountPercentText(), QStringLiteral("0.00%"));
    EXPECT_EQ(Slices(f.payers), QStringLiteral("Others $0.00"));
    EXPECT_TRUE(f.payerGroups.isEmpty());
}

TEST(DashboardSlices, FiveLargestThenOthers)
{
    QHash<qint64, QString> names;
    for (qint64 n = 1; n <= 9; ++n)
        names.insert(n, QStringLiteral("G%1").arg(n));
    const std::array<QRgb, 5> colors{1, 2, 3, 4, 5};
    const auto run = [&](const std::map<qint64, qint64>& dollars) {
        std::map<qint64, Money> amounts;
        for (const auto& [n, d] : dollars)
            amounts[n] = Money::fromCents(d * 100);
        return Slices(TopFiveSlices(amounts, names, colors, 6));
    };
    EXPECT_EQ(run({{1, 70}, {2, 60}, {3, 50}, {4, 40}, {5, 30}, {6, 20}, {7, 10}}),
              QStringLiteral("G1 $70.00, G2 $60.00, G3 $50.00, G4 $40.00, G5 $30.00, Others $30.00"));
    EXPECT_EQ(run({{7, 10}, {6, 20}, {5, 30}, {4, 40}, {3, 50}, {2, 60}, {1, 70}}),
              QStringLiteral("G1 $70.00, G2 $60.00, G3 $50.00, G4 $40.00, G5 $30.00, Others $30.00"));
    // A tie never displaces the earlier number; numbers past the slots or unknown go to Others.
    EXPECT_EQ(run({{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {100, 7}, {-1, 1}, {0, 2}, {50, 3}}),
              QStringLiteral("G1 $5.00, G2 $5.00, G3 $5.00, G4 $5.00, G5 $5.00, Others $18.00"));
    EXPECT_EQ(run({{1, 0}, {2, -4}}), QString());
}
