// Helpers that work on tables: payer keys, the numbered lists, record copy and compare.
#include "core/helpers/table_helpers.h"
#include "core/helpers/text_helpers.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

TEST(TableHelpers, NextFreePayerKeySkipsTakenKeysAndRestoresTheIndex)
{
    TestDataFolder data;
    Table payers(&data.connection());
    payers.setIndexName(QStringLiteral("NAME"));
    ASSERT_TRUE(OpenCarriers(payers));
    for (const char* key : {"ACME", "ACME1", "ACME2", "ACME10"}) {
        ASSERT_TRUE(payers.append());
        payers["CARRIER"].setValue(QString::fromLatin1(key));
        payers["NAME"].setValue(QString::fromLatin1(key));
        ASSERT_TRUE(payers.post());
    }
    EXPECT_EQ(NextFreePayerKey(payers, QStringLiteral("ACME")), QStringLiteral("ACME3"));
    EXPECT_EQ(NextFreePayerKey(payers, QStringLiteral("BETA")), QStringLiteral("BETA1"));
    EXPECT_EQ(payers.indexName(), QStringLiteral("NAME"));
    EXPECT_EQ(payers["CARRIER"].asString(), QStringLiteral("ACME10")) << "the cursor stays on its row";
}

TEST(TableHelpers, NumberedListsSkipBlanksAndKeepNumbers)
{
    TestDataFolder data;
    {
        Table types(&data.connection());
        ASSERT_TRUE(OpenStatusTypes(types));
        ASSERT_TRUE(types.edit());
        for (int i = 1; i <= 20; ++i)
            types[QStringLiteral("STATTYPE%1").arg(i)].setValue(i <= 5 && i != 4 ? QStringLiteral("Type %1").arg(i) : QString());
        ASSERT_TRUE(types.post());
    }
    QStringList list{QStringLiteral("left over")};
    ListStatusTypes(data.connection(), list, true);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(TabField(list[3], 1), QStringLiteral("Type 5"));
    EXPECT_EQ(TabField(list[3], 2), QStringLiteral("5"));
    ListStatusTypes(data.connection(), list, false);
    EXPECT_EQ(list, (QStringList{"Type 1", "Type 2", "Type 3", "Type 5"}));

    ListPriorityLevels(data.connection(), list, false);
    EXPECT_FALSE(list.isEmpty()) << "the shipped priority levels";

    Table groups(&data.connection());
    groups.setIndexName(QStringLiteral("GROUPNO"));
    ASSERT_TRUE(OpenPayerGroups(groups));
    ListPayerGroups(groups, list, true);
    EXPECT_EQ(list.size(), groups.recordCount());
    groups.first();
    EXPECT_EQ(list.front(), groups["GROUPDESC"].asString() + QStringLiteral("\t") + groups["GROUPNO"].asString());
}

TEST(TableHelpers, CopyAndCompareRecords)
{
    TestDataFolder data;
    Table a(&data.connection());
    a.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(a, GroupTable::Accounts, 1));
    Table b(&data.connection());
    b.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(b, GroupTable::Accounts, 2));

    ASSERT_TRUE(b.append());
    CopyRecordFields(a, b);
    b["ACTGRPORD"].setValue(2.0);
    b["ACTNUMBER"].setValue(QStringLiteral("COPY"));
    ASSERT_TRUE(b.post());
    EXPECT_EQ(b["PATNAME"].asString(), a["PATNAME"].asString());
    EXPECT_TRUE(RecordsDiffer(a, b, QString()));
    EXPECT_FALSE(RecordsDiffer(a, b, QStringLiteral("ACTGRPORD;ACTNUMBER")));
}
