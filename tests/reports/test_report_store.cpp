// Memorizing a report and saving a changed one back, in Reports.adt and the working copy.
#include "reports/report_store.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct ReportStoreTest : ::testing::Test {
    TestDataFolder data;
    Connection& connection = data.connection();

    ReportDefinition standard(const char* name)
    {
        QList<ReportListEntry> list;
        EXPECT_TRUE(ListReports(connection, QStringLiteral("S"), &list));
        for (const ReportListEntry& e : list) {
            if (e.name == QLatin1String(name)) {
                ReportDefinition d;
                EXPECT_TRUE(LoadReport(connection, e.unique, &d));
                return d;
            }
        }
        ADD_FAILURE() << "no standard report " << name;
        return {};
    }
    qint64 reportCount()
    {
        return sqlValue(data.file(QStringLiteral("Reports.adt")), QStringLiteral("SELECT count(*) FROM Reports"))
            .toLongLong();
    }
};

} // namespace

TEST_F(ReportStoreTest, MemorizeRefusesBlankAndTakenNames)
{
    ReportDefinition d = standard("Accounts by Primary Payer");
    const qint64 before = reportCount();
    QString error;
    EXPECT_FALSE(SaveMemorizedReport(connection, &d, true, QStringLiteral("  "), &error));
    EXPECT_EQ(error, QStringLiteral("The report name cannot be blank.  Please select another name for this report."));
    EXPECT_FALSE(SaveMemorizedReport(connection, &d, true, QStringLiteral("Follow-up Report"), &error));
    EXPECT_EQ(error, QStringLiteral("A report named, Follow-up Report already exists.  Please select another name for "
                                    "this report."));
    EXPECT_EQ(reportCount(), before);
}

TEST_F(ReportStoreTest, MemorizeThenSaveBack)
{
    ReportDefinition d = standard("Accounts by Primary Payer");
    const qint64 standardUnique = d.unique;
    d.subtitle = QStringLiteral("Only Medicare");
    d.payerGroupFlags = FlagsFor({{1, false}, {2, true}, {3, false}, {4, false}});
    d.singleUser = true;
    d.user = QStringLiteral("007");
    d.payerChoice = ReportDefinition::SecondaryPayer;
    d.payer = QStringLiteral("MCR");
    d.criteria = {{QStringLiteral("PATNAME"),
                   QStringLiteral("Patient Name"),
                   FilterCriterion::Contains,
                   QStringLiteral("50%"),
                   {},
                   {},
                   false,
                   false,
                   false}};
    d.filtered = true;
    QString error;
    ASSERT_TRUE(SaveMemorizedReport(connection, &d, true, QStringLiteral("Medicare Payers"), &error))
        << error.toStdString();
    EXPECT_NE(d.unique, standardUnique);
    EXPECT_EQ(d.type, QStringLiteral("M"));

    // The standard one is as it was; the memorized one holds every choice, the stored user,
    // payer and secondary-payer choice included.
    EXPECT_EQ(standard("Accounts by Primary Payer").subtitle, QStringLiteral("Subtotals by primary payer"));
    QList<ReportListEntry> memorized;
    ASSERT_TRUE(ListReports(connection, QStringLiteral("M"), &memorized));
    ASSERT_EQ(memorized.size(), 1);
    ReportDefinition back;
    ASSERT_TRUE(LoadReport(connection, memorized[0].unique, &back));
    EXPECT_TRUE(back.sameSettings(d));
    EXPECT_EQ(back.name, QStringLiteral("Medicare Payers"));
    EXPECT_EQ(back.payerChoice, int(ReportDefinition::SecondaryPayer));
    EXPECT_EQ(back.user, QStringLiteral("007"));

    // Saved back under its own name and record.
    back.subtitle = QStringLiteral("Changed");
    ASSERT_TRUE(SaveMemorizedReport(connection, &back, false, QString(), &error));
    ReportDefinition again;
    ASSERT_TRUE(LoadReport(connection, memorized[0].unique, &again));
    EXPECT_EQ(again.subtitle, QStringLiteral("Changed"));
    ASSERT_TRUE(ListReports(connection, QStringLiteral("M"), &memorized));
    EXPECT_EQ(memorized.size(), 1);

    ASSERT_TRUE(DeleteMemorizedReport(connection, again.unique, &error));
    ASSERT_TRUE(ListReports(connection, QStringLiteral("M"), &memorized));
    EXPECT_TRUE(memorized.isEmpty());
    EXPECT_FALSE(DeleteMemorizedReport(connection, standardUnique, &error)); // a standard one stays
}

TEST_F(ReportStoreTest, WorkingCopyKeepsTheRecordNumber)
{
    ReportDefinition d = standard("Follow-up Report");
    d.copies = 3;
    ASSERT_TRUE(WriteWorkingCopy(connection, QStringLiteral("000"), d));
    ReportDefinition copy;
    ASSERT_TRUE(ReadWorkingCopy(connection, QStringLiteral("000"), d.unique, &copy));
    EXPECT_EQ(copy.unique, d.unique);
    EXPECT_TRUE(copy.sameSettings(d));
    EXPECT_FALSE(copy.sameSettings(standard("Follow-up Report")));
    DeleteWorkingCopy(connection, QStringLiteral("000"));
    EXPECT_FALSE(QFile::exists(data.file(QStringLiteral("Temp/000Reports.adt"))));
}
