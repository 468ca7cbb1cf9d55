// The audit trail's paged listing, its purge by date and its export.
#include "admin/audit_trail_log.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"
#include "support/qt_print.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// `count` records, the n-th dated `daysAgo(n)` days before today (-1: no date).
void addRecords(Table& audit, int count, const std::function<int(int)>& daysAgo)
{
    // All rows go in under one transaction, so even the 9000 of the purge test need a single
    // commit. A failed ASSERT leaves only this helper, not the test that called it.
    Transaction tx({&audit});
    for (int n = 0; n < count; ++n) {
        ASSERT_TRUE(audit.append());
        // Gives seven users, "000" to "006", padded to three digits: n = 9 becomes "002". Users
        // repeat and are not added in sorted order, so a listing by user has real sorting to show.
        audit["TRUSER"].setValue(QStringLiteral("%1").arg(n % 7, 3, 10, QChar(u'0')));
        const int days = daysAgo(n);
        // A negative age leaves TRDATE unset, which is how a test makes an undated record.
        if (days >= 0)
            audit["TRDATE"].setValue(Today().addDays(-days));
        // The number is unique within one call, so a test can tell rows apart even where user and
        // date are equal.
        audit["TRACCOUNT"].setValue(QStringLiteral("A%1").arg(n));
        audit["TRDESC"].setValue(QStringLiteral("Record Viewed"));
        // Holds a line break, a comma and double quotes, the characters that force a CSV field to
        // be quoted and escaped.
        audit["TRDESCL"].setValue(QStringLiteral("line one\r\nline, \"two\""));
        ASSERT_TRUE(audit.post());
    }
    ASSERT_TRUE(tx.commit());
}

TEST(AuditTrailLog, PagesThroughEveryRecordInUserOrder)
{
    TestDataFolder data;
    Table audit(&data.connection());
    // The index is chosen before the table is opened; the order check below depends on it.
    audit.setIndexName(QStringLiteral("TRUSER"));
    ASSERT_TRUE(OpenAuditTrail(audit));
    // Three full pages and 17 rows more, so the last fetch has to cope with a page that is only
    // partly filled.
    addRecords(audit, 3 * AuditTrailModel::kPage + 17, [](int) { return 0; });
    AuditTrailModel model;
    model.reload(audit);
    EXPECT_EQ(model.rowCount(), AuditTrailModel::kPage); // the first page only
    // Attached after the first page is loaded, so it watches the row insertions of each fetchMore.
    // In Fatal mode the first broken model rule ends the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    while (model.canFetchMore({}))
        model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 3 * AuditTrailModel::kPage + 17);
    QSet<QString> accounts;
    for (int r = 0; r < model.rowCount(); ++r) {
        accounts.insert(model.index(r, AuditTrailModel::AccountNo).data().toString());
        // Neighbouring rows may be equal, because each user owns many records; only a step
        // backwards is an error.
        if (r > 0) {
            EXPECT_LE(model.index(r - 1, AuditTrailModel::User).data().toString(),
                      model.index(r, AuditTrailModel::User).data().toString());
        }
    }
    EXPECT_EQ(accounts.size(), model.rowCount()); // no row twice across the pages
    EXPECT_EQ(model.index(0, AuditTrailModel::Date).data().toString(), DisplayDate(Today()));
}

TEST(AuditTrailLog, PurgeBeforeADateKeepsThatDayAndLater)
{
    // The limit day itself is kept and an undated record counts as older than any limit. With
    // today as the limit, ages 1 to 4 and the undated one go, which makes 5; with three days ago,
    // only age 4 and the undated one.
    const struct {
        const char* what;
        std::optional<QDate> before;
        qint64 deleted; // of the records dated 0..4 days ago (one each) and one without a date
    } cases[] = {
        {"prior to today", Today(), 5},
        {"prior to three days ago", Today().addDays(-3), 2}, // four days ago and undated
        {"everything", std::nullopt, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFolder data;
        Table audit(&data.connection());
        audit.setIndexName(QStringLiteral("TRUSER"));
        ASSERT_TRUE(OpenAuditTrail(audit));
        // Records 0 to 4 are as many days old as their number; record 5 gets no date.
        addRecords(audit, 6, [](int n) { return n == 5 ? -1 : n; });
        const AuditPurgeResult r = PurgeAuditTrail(audit, c.before);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.deleted, c.deleted);
        EXPECT_EQ(audit.recordCount(), 6 - c.deleted);
        // Asks the file itself through SQL instead of the open table. A NULL date never satisfies
        // "<", so the undated record is covered by the counts above, not by this query.
        if (c.before) {
            EXPECT_EQ(sqlValue(data.file(QStringLiteral("PatientTracking.adt")),
                               QStringLiteral("SELECT count(*) FROM PatientTracking WHERE TRDATE < '%1'")
                                   .arg(c.before->toString(Qt::ISODate)))
                          .toInt(),
                      0);
        }
    }
}

TEST(AuditTrailLog, LargePurgeCommitsInShortSteps)
{
    TestDataFolder data;
    Table audit(&data.connection());
    audit.setIndexName(QStringLiteral("TRUSER"));
    ASSERT_TRUE(OpenAuditTrail(audit));
    // Every third record is from today: 3000 stay and 6000 are ten days old.
    addRecords(audit, 9000, [](int n) { return n % 3 == 0 ? 0 : 10; });
    QList<qint64> steps;
    QElapsedTimer clock;
    clock.start();
    qint64 longest = 0;
    const AuditPurgeResult r = PurgeAuditTrail(audit, Today(), [&](qint64 deleted) {
        // restart() returns the milliseconds since the last call and starts again, so `longest`
        // ends as the widest gap between two reports, the first one measured from the start of the
        // purge.
        longest = qMax(longest, clock.restart());
        steps << deleted;
        return true;
    });
    EXPECT_EQ(r.deleted, 6000);
    EXPECT_GE(steps.size(), 2); // the window heard back between steps
    EXPECT_LT(longest, 1000);
    EXPECT_EQ(audit.recordCount(), 3000);

    // A stop between steps keeps what was deleted.
    addRecords(audit, 6000, [](int) { return 10; });
    // Returning false from the first report asks the purge to stop. The table held 3000 + 6000
    // records before it, hence the 9000 below.
    const AuditPurgeResult stopped = PurgeAuditTrail(audit, std::nullopt, [](qint64) { return false; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_GT(stopped.deleted, 0);
    EXPECT_EQ(audit.recordCount(), 9000 - stopped.deleted);
}

TEST(AuditTrailLog, ExportWritesEveryRecordAsCsv)
{
    TestDataFolder data;
    Table audit(&data.connection());
    audit.setIndexName(QStringLiteral("TRUSER"));
    ASSERT_TRUE(OpenAuditTrail(audit));
    addRecords(audit, 1203, [](int) { return 1; });
    const QString file = data.file(QStringLiteral("audit.csv"));
    QString why;
    ASSERT_TRUE(ExportAuditTrail(audit, file, &why)) << why.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("User,Date,Account No.,Type,Account Group,Description\r\n"));
    // Counts a text that occurs once per record, since counting lines would go wrong: each
    // description contains a line break of its own.
    EXPECT_EQ(text.count("Record Viewed"), 1203);
    // The field is wrapped in quotes, its inner quotes are doubled and its line break is kept as
    // it is; the final \r\n ends the record.
    EXPECT_TRUE(text.contains(",\"line one\r\nline, \"\"two\"\"\"\r\n"));
    // The folder does not exist, so the file cannot be created and the export has to report
    // failure.
    EXPECT_FALSE(ExportAuditTrail(audit, data.file(QStringLiteral("no/such/folder/a.csv")), &why));
}

} // namespace
