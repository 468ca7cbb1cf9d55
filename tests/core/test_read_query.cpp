// Read-only queries across attached table files: one row per base row whatever the
// joined tables hold, bound filter values, and grouped sums that stay exact.
#include "core/storage/read_query.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct ReadQueryTest : ::testing::Test {
    TestDataFolder data;
    Table accounts{&data.connection()};
    Table payers{&data.connection()};
    Table groups{&data.connection()};

    void SetUp() override
    {
        ASSERT_TRUE(
            OpenTableFile(accounts, QStringLiteral("Accounts"), QStringLiteral("Accounts"), QStringLiteral("adt")));
        ASSERT_TRUE(OpenCarriers(payers));
        ASSERT_TRUE(OpenPayerGroups(groups));
        ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")), QStringLiteral("DELETE FROM Accounts")));
        const struct {
            const char* number;
            const char* payer;
            qint64 cents;
        } rows[] = {{"A", "P1", 10}, {"B", "P1", 20}, {"C", "P2", 70}, {"D", "", 5}, {"E", "it's", 1}};
        for (const auto& r : rows) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTGRPORD"].setValue(1);
            accounts["ACTNUMBER"].setValue(QString::fromLatin1(r.number));
            accounts["POLICY1CAR"].setValue(QString::fromLatin1(r.payer));
            accounts["TOTALCHGS"].setValue(QVariant::fromValue(Money::fromCents(r.cents)));
            ASSERT_TRUE(accounts.post());
        }
        // Two payers share the key P1: the first one is the account's payer.
        const struct {
            const char* key;
            const char* name;
            qint64 group;
        } payerRows[] = {{"P1", "First", 2}, {"P1", "Duplicate", 3}, {"P2", "Second", 3}, {"it's", "Quoted", 2}};
        for (const auto& p : payerRows) {
            ASSERT_TRUE(payers.append());
            payers["CARRIER"].setValue(QString::fromLatin1(p.key));
            payers["NAME"].setValue(QString::fromLatin1(p.name));
            payers["GROUPID"].setValue(p.group);
            ASSERT_TRUE(payers.post());
        }
    }
};

} // namespace

TEST_F(ReadQueryTest, JoinsAddTheFirstMatchAndFiltersBindValues)
{
    ReadQuery q(accounts);
    ASSERT_FALSE(q.join(payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY1CAR")}}).isEmpty());
    ASSERT_FALSE(q.join(groups, {{QStringLiteral("GROUPNO"), QStringLiteral("j1.GROUPID")}}).isEmpty());
    const int number = q.addColumn(QStringLiteral("ACTNUMBER"));
    const int payer = q.addColumn(QStringLiteral("j1.NAME"));
    const int group = q.addColumn(QStringLiteral("j2.GROUPDESC"));
    q.setOrder({QStringLiteral("j2.GROUPNO"), QStringLiteral("ACTNUMBER")});
    ASSERT_TRUE(q.run()) << q.error().toStdString();
    EXPECT_EQ(q.size(), 5);
    QStringList rows;
    while (q.next())
        rows << q.value(number).toString() + u'|' + q.value(payer).toString() + u'|' + q.value(group).toString();
    EXPECT_TRUE(q.error().isEmpty());
    EXPECT_EQ(rows, (QStringList{"D||", "A|First|Medicare", "B|First|Medicare", "E|Quoted|Medicare",
                                 "C|Second|Medicare Advantage"}));

    q.setFilter(Filter::equal(QStringLiteral("POLICY1CAR"), QStringLiteral("it's")) ||
                Filter::where(QStringLiteral("j1.NAME"), Filter::Op::Contains, QStringLiteral("%")));
    ASSERT_TRUE(q.run());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(number).toString(), QStringLiteral("E"));
    EXPECT_FALSE(q.next());

    ReadQuery unknown(accounts);
    EXPECT_EQ(unknown.addColumn(QStringLiteral("j9.NAME")), -1);
    EXPECT_EQ(unknown.addColumn(QStringLiteral("NOSUCHFIELD")), -1);
    EXPECT_EQ(unknown.error(), QStringLiteral("The field NOSUCHFIELD does not exist."));
}

TEST_F(ReadQueryTest, GroupedSumsAreExact)
{
    ReadQuery q(accounts);
    q.join(payers, {{QStringLiteral("CARRIER"), QStringLiteral("POLICY1CAR")}});
    q.setFilter(Filter::where(QStringLiteral("TOTALCHGS"), Filter::Op::GreaterOrEqual,
                              QVariant::fromValue(Money::fromCents(5))));
    std::vector<ReadQuery::Group> sums;
    ASSERT_TRUE(q.aggregate({QStringLiteral("j1.GROUPID")}, {QStringLiteral("TOTALCHGS")}, &sums))
        << q.error().toStdString();
    ASSERT_EQ(sums.size(), 3u);
    // No payer (NULL) first, then the groups in number order.
    EXPECT_TRUE(sums[0].keys[0].isNull());
    EXPECT_EQ(sums[0].count, 1);
    EXPECT_EQ(sums[1].keys[0].toLongLong(), 2);
    EXPECT_EQ(sums[1].count, 2);
    EXPECT_EQ(sums[1].sums[0].value<Money>(), Money::fromCents(30));
    EXPECT_EQ(sums[2].sums[0].value<Money>(), Money::fromCents(70));
}

// A long selection read along an index goes on from each batch's last row: every row once,
// in the order a full sort gives, ties on the key kept in row order, case ignored where the
// field's collation ignores it, and the filter applied in every batch.
TEST_F(ReadQueryTest, ReadingAlongAnIndexMatchesTheSortedSelection)
{
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                       "INSERT INTO Accounts (ACTGRPORD, ACTNUMBER, PATNAME, POLICY1CAR, TOTALCHGS) "
                                       "SELECT 1 + i % 3, printf('N%05d', i), "
                                       "CASE i % 4 WHEN 0 THEN 'smith' WHEN 1 THEN 'SMITH' WHEN 2 THEN 'Adams' "
                                       "ELSE 'zed' END, printf('P%d', i % 7), i FROM n")));
    const struct {
        const char* order;
        bool filtered;
    } cases[] = {{"POLICY1CAR", false}, {"PATNAME", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const QStringList order = *c.order ? QStringList{QString::fromLatin1(c.order)} : QStringList{};
        const Filter filter = c.filtered ? Filter::equal(QStringLiteral("ACTGRPORD"), 2) : Filter();
        ReadQuery stepped(accounts);
        const int number = stepped.addColumn(QStringLiteral("ACTNUMBER"));
        stepped.setOrder(order);
        stepped.setFilter(filter);
        ASSERT_TRUE(stepped.run()) << stepped.error().toStdString();
        EXPECT_TRUE(stepped.stepsAlongIndex());
        QStringList got;
        while (stepped.next())
            got << stepped.value(number).toString();
        EXPECT_TRUE(stepped.error().isEmpty());
        EXPECT_EQ(stepped.size(), got.size());

        // The same order sorted whole, forced by a leading key from a joined table that
        // never matches (NULL for every row).
        ReadQuery sorted(accounts);
        sorted.join(payers, {{QStringLiteral("CARRIER"), QStringLiteral("ACTNUMBER")}});
        const int sortedNumber = sorted.addColumn(QStringLiteral("ACTNUMBER"));
        QStringList sortedOrder = order;
        sortedOrder.prepend(QStringLiteral("j1.GROUPID"));
        sorted.setOrder(sortedOrder);
        const Filter generated =
            Filter::where(QStringLiteral("ACTNUMBER"), Filter::Op::GreaterOrEqual, QStringLiteral("N"));
        sorted.setFilter(c.filtered ? filter && generated : generated);
        ASSERT_TRUE(sorted.run()) << sorted.error().toStdString();
        EXPECT_FALSE(sorted.stepsAlongIndex());
        QStringList expected;
        while (sorted.next())
            expected << sorted.value(sortedNumber).toString();
        EXPECT_EQ(got.size(), c.filtered ? 500 : 1505);
        got.removeIf([](const QString& n) { return !n.startsWith(u'N'); });
        EXPECT_EQ(got, expected);
    }
}
