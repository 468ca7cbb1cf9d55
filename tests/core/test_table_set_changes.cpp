// Set-based changes of a cursor's rows (deleteAll, setFieldForAll): they reach exactly the
// rows of the range and filter, batch when asked, and take part in transactions.
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

class SetChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 1));
        notes.cancelRange();
        Transaction tx({&notes});
        // Group 1: accounts A (3 notes) and B (2); group 2: account A (1).
        const struct {
            double group;
            const char* account;
            int count;
        } rows[] = {{1, "A", 3}, {1, "B", 2}, {2, "A", 1}};
        for (const auto& r : rows) {
            for (int i = 0; i < r.count; ++i) {
                ASSERT_TRUE(notes.append());
                notes["ACTGRPORD"].setValue(r.group);
                notes["ACTNUMBER"].setValue(QString::fromLatin1(r.account));
                notes["NOTEDESC"].setValue(QStringLiteral("note %1").arg(i));
                ASSERT_TRUE(notes.post());
            }
        }
        ASSERT_TRUE(tx.commit());
    }

    qint64 countWhere(const QString& where)
    {
        return sqlValue(data.file(QStringLiteral("Notes.ADT")),
                        QStringLiteral("SELECT COUNT(*) FROM Notes WHERE ") + where)
            .toLongLong();
    }

    TestDataFolder data;
    Table notes{&data.connection()};
};

} // namespace

TEST_F(SetChangesTest, DeleteAllTakesOnlyTheRangeAndFilter)
{
    ASSERT_TRUE(notes.setRange({1, QStringLiteral("A")}, {1, QStringLiteral("A")}));
    EXPECT_EQ(notes.deleteAll(), 3);
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(countWhere(QStringLiteral("ACTNUMBER = 'A'")), 1) << "group 2's account A stays";

    ASSERT_TRUE(notes.setRange({1}, {1}));
    ASSERT_TRUE(notes.setFilter(Filter::equal(QStringLiteral("NOTEDESC"), QStringLiteral("note 0"))));
    EXPECT_EQ(notes.deleteAll(), 1);
    notes.clearFilter();
    EXPECT_EQ(notes.recordCount(), 1);
    EXPECT_EQ(notes.deleteAll(), 1);
    EXPECT_EQ(notes.deleteAll(), 0) << "nothing left in range";
    EXPECT_EQ(countWhere(QStringLiteral("1")), 1);
}

TEST_F(SetChangesTest, DeleteAllInBatches)
{
    ASSERT_TRUE(notes.setRange({1}, {1}));
    QList<qint64> batches;
    for (qint64 n; (n = notes.deleteAll(2)) > 0;)
        batches << n;
    EXPECT_EQ(batches, (QList<qint64>{2, 2, 1}));
    EXPECT_EQ(countWhere(QStringLiteral("ACTGRPORD = 1")), 0);
    EXPECT_EQ(countWhere(QStringLiteral("ACTGRPORD = 2")), 1);
}

TEST_F(SetChangesTest, SetFieldForAllMovesTheRangeAndBumpsVersions)
{
    // An edit begun on one of the rows before the change must not write its old group back.
    Table other(&data.connection());
    other.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(other, GroupTable::Notes, 1));
    ASSERT_TRUE(other.findKey({1, QStringLiteral("B")}));
    ASSERT_TRUE(other.edit());
    other["NOTEDESC"].setValue(QStringLiteral("edited"));

    ASSERT_TRUE(notes.setRange({1, QStringLiteral("B")}, {1, QStringLiteral("B")}));
    EXPECT_EQ(notes.setFieldForAll(u"ACTGRPORD", 7), 2);
    EXPECT_TRUE(notes.isEmpty()) << "the rows left the range";
    EXPECT_EQ(countWhere(QStringLiteral("ACTGRPORD = 7 AND ACTNUMBER = 'B'")), 2);
    EXPECT_EQ(countWhere(QStringLiteral("ACTGRPORD = 1")), 3);

    EXPECT_FALSE(other.post()) << "the row changed under the edit";
    other.cancel();
    EXPECT_EQ(notes.setFieldForAll(u"NOSUCHFIELD", 1), -1);
    EXPECT_FALSE(notes.lastError().isEmpty());
}

TEST_F(SetChangesTest, ChangesRollBackWithTheirTransaction)
{
    Table links(&data.connection());
    links.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(links, GroupTable::Links, 1));
    {
        Transaction tx({&notes, &links});
        ASSERT_TRUE(tx.isActive());
        ASSERT_TRUE(notes.setRange({1}, {1}));
        EXPECT_EQ(notes.setFieldForAll(u"ACTGRPORD", 9), 5);
        notes.cancelRange();
        EXPECT_EQ(notes.deleteAll(), 6);
    } // not committed
    EXPECT_EQ(countWhere(QStringLiteral("ACTGRPORD = 1")), 5);
    EXPECT_EQ(countWhere(QStringLiteral("ACTGRPORD = 2")), 1);
    notes.cancelRange();
    EXPECT_EQ(notes.recordCount(), 6);
}

TEST_F(SetChangesTest, RefusedWhileEditing)
{
    notes.first();
    ASSERT_TRUE(notes.edit());
    EXPECT_EQ(notes.deleteAll(), -1);
    EXPECT_EQ(notes.setFieldForAll(u"ACTGRPORD", 3), -1);
    notes.cancel();
    EXPECT_EQ(countWhere(QStringLiteral("1")), 6);
}
