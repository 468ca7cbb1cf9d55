// Deleting and moving an account with its rows: what goes with it (claim detail shared by
// claim number included), what stays, the refusals, and that a failure part-way leaves
// everything as it was. Group 1 is Working, 2 Resolved (StartFiles).
#include "accounts/account_moves.h"

#include "accounts_test_util.h"

#include "admin/session_user.h"
#include "core/frame/process_state.h"

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

struct MovesFixture : ::testing::Test {
    TestDataFolder data;
    qint64 a1 = 0, a2 = 0, a3 = 0;

    void SetUp() override
    {
        ResetProcessState();
        RowWriter rows(data.connection());
        // A1 and A2 share the claim C1; A3 has a claim of its own.
        a1 = rows.accountWithRows(1, QStringLiteral("A1"), QStringLiteral("C1"));
        a2 = rows.accountWithRows(1, QStringLiteral("A2"), QStringLiteral("C1"));
        a3 = rows.accountWithRows(1, QStringLiteral("A3"), QStringLiteral("C3"));
        rows.accountWithRows(2, QStringLiteral("A1"), QStringLiteral("C1")); // same keys in group 2
        Table audit(&data.connection());
        ASSERT_TRUE(OpenAuditTrail(audit));
        ASSERT_TRUE(audit.append());
        audit["TRACCOUNT"].setValue(QStringLiteral("A1"));
        audit["TRACTGROUP"].setValue(QStringLiteral("Working"));
        ASSERT_TRUE(audit.post());
    }
    void TearDown() override { ResetProcessState(); }

    qint64 rows(GroupTable which, double group, const QString& key)
    {
        const ScopedFile& f = RowWriter::fileOf(which);
        return countRows(data, f,
                         QStringLiteral("ACTGRPORD = %1 AND %2 = '%3'")
                             .arg(group)
                             .arg(QString::fromLatin1(f.byClaim ? "CLAIMNUMBER" : "ACTNUMBER"), key));
    }
    // Rows of the account in its own files and of its claim in the claim files.
    QList<qint64> accountRows(double group, const QString& account, const QString& claim)
    {
        QList<qint64> out;
        for (const ScopedFile& f : kScopedFiles)
            out << rows(f.which, group, f.byClaim ? claim : account);
        return out;
    }
    qint64 auditRows()
    {
        return sqlValue(data.file(QStringLiteral("PatientTracking.adt")), QStringLiteral("SELECT COUNT(*) FROM PatientTracking"))
            .toLongLong();
    }
    void failOn(const char* file, const char* table, const char* event)
    {
        ASSERT_TRUE(sqlExec(data.file(QString::fromLatin1(file)),
                            QStringLiteral("CREATE TRIGGER injected BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk trouble'); END")
                                .arg(QString::fromLatin1(event), QString::fromLatin1(table))));
    }
};

const QList<qint64> kNone{0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

TEST_F(MovesFixture, DeleteTakesTheAccountItsRowsAndItsSharedClaim)
{
    QString error;
    ASSERT_EQ(DeleteAccountWithRows(data.connection(), a1, &error), AccountCommandResult::Done) << error.toStdString();
    EXPECT_EQ(accountRows(1, QStringLiteral("A1"), QStringLiteral("C1")), kNone);
    // A2 keeps its own rows; the claim detail it shared with A1 went with A1.
    EXPECT_EQ(accountRows(1, QStringLiteral("A2"), QStringLiteral("C1")), (QList<qint64>{1, 1, 2, 1, 1, 0, 0, 0}));
    EXPECT_EQ(accountRows(1, QStringLiteral("A3"), QStringLiteral("C3")), (QList<qint64>{1, 1, 2, 1, 1, 2, 1, 1}));
    EXPECT_EQ(accountRows(2, QStringLiteral("A1"), QStringLiteral("C1")), (QList<qint64>{1, 1, 2, 1, 1, 2, 1, 1}));
    EXPECT_EQ(auditRows(), 1);
}

TEST_F(MovesFixture, MoveRekeysEveryRowAndTheSharedClaim)
{
    QString error;
    ASSERT_EQ(MoveAccountWithRows(data.connection(), a1, 3, &error), AccountCommandResult::Done) << error.toStdString();
    EXPECT_EQ(accountRows(1, QStringLiteral("A1"), QStringLiteral("C1")), kNone);
    // Both claim-detail sets of group 1's C1 (A1's and A2's) moved.
    EXPECT_EQ(accountRows(3, QStringLiteral("A1"), QStringLiteral("C1")), (QList<qint64>{1, 1, 2, 1, 1, 4, 2, 2}));
    EXPECT_EQ(accountRows(1, QStringLiteral("A2"), QStringLiteral("C1")), (QList<qint64>{1, 1, 2, 1, 1, 0, 0, 0}));
    EXPECT_EQ(accountRows(2, QStringLiteral("A1"), QStringLiteral("C1")), (QList<qint64>{1, 1, 2, 1, 1, 2, 1, 1}));
    EXPECT_EQ(auditRows(), 1);

    // Opening the target group shows the account with both of its letters.
    Table accounts(&data.connection());
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 3));
    ASSERT_TRUE(accounts.findKey({3, QStringLiteral("A1")}));
    Table letters(&data.connection());
    letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, 3));
    letters.setMasterSource(&accounts, QStringLiteral("ACTGRPORD;ACTNUMBER"));
    EXPECT_EQ(letters.recordCount(), 2);
}

TEST_F(MovesFixture, MoveToItsOwnGroupDoesNothing)
{
    const QStringList before = snapshotRows(data);
    EXPECT_EQ(MoveAccountWithRows(data.connection(), a1, 1), AccountCommandResult::SameGroup);
    EXPECT_EQ(snapshotRows(data), before);
}

TEST_F(MovesFixture, AccountWithoutClaimNumberLeavesClaimlessDetail)
{
    qint64 plain = 0;
    {
        RowWriter w(data.connection());
        plain = w.accountWithRows(1, QStringLiteral("P1"), QString());
        w.detail(GroupTable::Services, 1, QString());
    }
    ASSERT_EQ(DeleteAccountWithRows(data.connection(), plain), AccountCommandResult::Done);
    EXPECT_EQ(accountRows(1, QStringLiteral("P1"), QString()), (QList<qint64>{0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST_F(MovesFixture, FailurePartWayLeavesEverythingAsItWas)
{
    const QStringList before = snapshotRows(data);
    // The claim files come after the account's own rows; the account row is last.
    const struct {
        const char* file;
        const char* table;
        const char* event;
        bool move;
    } faults[] = {
        {"AdjClaim.ADT", "AdjClaim", "UPDATE", true},
        {"Accounts.ADT", "Accounts", "UPDATE", true},
        {"AdjSvc.ADT", "AdjSvc", "DELETE", false},
        {"Accounts.ADT", "Accounts", "DELETE", false},
    };
    for (const auto& f : faults) {
        failOn(f.file, f.table, f.event);
        QString error;
        const auto result = f.move ? MoveAccountWithRows(data.connection(), a1, 2, &error)
                                   : DeleteAccountWithRows(data.connection(), a1, &error);
        EXPECT_EQ(result, AccountCommandResult::Failed) << f.file << " " << f.event;
        EXPECT_TRUE(error.startsWith(f.move ? QStringLiteral("Account #A1 was not moved, and nothing of it was changed.")
                                            : QStringLiteral("Account #A1 was not deleted, and nothing of it was changed.")))
            << error.toStdString();
        EXPECT_EQ(snapshotRows(data), before) << f.file << " " << f.event;
        ASSERT_TRUE(sqlExec(data.file(QString::fromLatin1(f.file)), QStringLiteral("DROP TRIGGER injected")));
    }
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Notes.ADT")), QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    // With the fault gone the same command goes through.
    EXPECT_EQ(MoveAccountWithRows(data.connection(), a1, 2), AccountCommandResult::Done);
}

TEST_F(MovesFixture, AccountDeletedElsewhereIsReported)
{
    ASSERT_EQ(DeleteAccountWithRows(data.connection(), a3), AccountCommandResult::Done);
    const QStringList before = snapshotRows(data);
    QString error;
    EXPECT_EQ(MoveAccountWithRows(data.connection(), a3, 2, &error), AccountCommandResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("deleted at another workstation"))) << error.toStdString();
    EXPECT_EQ(snapshotRows(data), before);
}
