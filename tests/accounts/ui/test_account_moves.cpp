// Deleting and moving an account with its rows: what goes with it (claim detail shared by
// claim number included), what stays, the refusals, and that a failure part-way leaves
// everything as it was, and the Account Center's Delete and Move commands. Group 1 is
// Working, 2 Resolved, 3 Sample (StartFiles).
#include "accounts/ui/account_commands.h"
#include "accounts/account_moves.h"

#include "accounts/accounts_test_util.h"
#include "support/window_test_util.h"

#include "admin/menu_access.h"
#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/process_state.h"
#include "support/scripted_messages.h"

#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// Exercises deleting and moving an account against real data files, comparing row counts and whole
// snapshots before and after. SetUp seeds accounts that share a claim number, repeat keys in a
// second group or stand alone, so a command that reaches too far or not far enough shows up in the
// counts. The first tests call the row-level functions with the row ids kept in a1, a2 and a3. The
// later ones run the user commands on an open account list, where each expected message or dialog
// answer must be queued before the command that shows it.
struct MovesFixture : ::testing::Test {
    TestDataFolder data;
    qint64 a1 = 0, a2 = 0, a3 = 0;

    // Process-wide state is reset before seeding and again in TearDown, so a session or setting
    // left by one test does not reach the next.
    void SetUp() override
    {
        ResetProcessState();
        RowWriter rows(data.connection());
        // A1 and A2 share the claim C1; A3 has a claim of its own.
        a1 = rows.accountWithRows(1, QStringLiteral("A1"), QStringLiteral("C1"));
        // Claim rows are written once per account, so C1 in group 1 ends up with two sets. One set
        // counts 2, 1 and 1 in the three claim files, which makes 4, 2 and 2 for C1.
        a2 = rows.accountWithRows(1, QStringLiteral("A2"), QStringLiteral("C1"));
        a3 = rows.accountWithRows(1, QStringLiteral("A3"), QStringLiteral("C3"));
        rows.accountWithRows(2, QStringLiteral("A1"), QStringLiteral("C1")); // same keys in group 2
        // The audit row names A1 and its group, the very keys the commands work on. The tests then
        // expect the audit count to stay at 1 after a delete or a move.
        Table audit(&data.connection());
        ASSERT_TRUE(OpenAuditTrail(audit));
        ASSERT_TRUE(audit.append());
        audit["TRACCOUNT"].setValue(QStringLiteral("A1"));
        audit["TRACTGROUP"].setValue(QStringLiteral("Working"));
        ASSERT_TRUE(audit.post());
    }
    void TearDown() override { ResetProcessState(); }

    // Counts the rows of one file that belong to a group and key. The file's byClaim flag decides
    // which column the key is compared with, so callers must pass a claim number for claim files
    // and an account number for the others.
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
        // The counts come in the order of kScopedFiles. One account with its own claim gives {1,
        // 1, 2, 1, 1, 2, 1, 1}: five files keyed by account, then three keyed by claim. Accounts
        // that share a claim number each report the same last three figures, since those rows are
        // found by claim alone.
        QList<qint64> out;
        for (const ScopedFile& f : kScopedFiles)
            out << rows(f.which, group, f.byClaim ? claim : account);
        return out;
    }
    qint64 auditRows()
    {
        return sqlValue(data.file(QStringLiteral("PatientTracking.adt")),
                        QStringLiteral("SELECT COUNT(*) FROM PatientTracking"))
            .toLongLong();
    }
    // Plants a fault in one data file: the trigger aborts the first matching statement that
    // touches a row of the table. RAISE(ABORT) undoes only that statement and leaves an open
    // transaction standing, so undoing the earlier steps is left to the command under test. The
    // trigger name is fixed, so it has to be dropped before another is planted in the same file.
    void failOn(const char* file, const char* table, const char* event)
    {
        ASSERT_TRUE(sqlExec(
            data.file(QString::fromLatin1(file)),
            QStringLiteral("CREATE TRIGGER injected BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk trouble'); END")
                .arg(QString::fromLatin1(event), QString::fromLatin1(table))));
    }
};

// One zero for each entry of kScopedFiles. The list comparison also checks length, so a file added
// there needs another zero here and another figure in the expected lists below.
const QList<qint64> kNone{0, 0, 0, 0, 0, 0, 0, 0};

} // namespace

// Claim rows carry no account number in this lookup, so deleting A1 removes both sets of C1 and
// A2's last three counts drop to 0. Group 2 holds the same account and claim numbers and must keep
// its full counts, which shows that the delete is limited by group as well as by key.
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

// Moving changes the group on the rows rather than copying them: group 1 counts nothing for A1
// afterwards and group 3 counts everything. The claim figures there are 4, 2 and 2, twice the
// usual 2, 1 and 1, because A2's set of C1 travels too.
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
    // The index is chosen before the table is opened, and findKey then takes its values in index
    // order, group first and account number second.
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 3));
    ASSERT_TRUE(accounts.findKey({3, QStringLiteral("A1")}));
    Table letters(&data.connection());
    letters.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(letters, GroupTable::Letters, 3));
    // Linking on group and account number limits the letters to the account the other table stands
    // on. Rows whose group had not been changed would be missing from this count.
    letters.setMasterSource(&accounts, QStringLiteral("ACTGRPORD;ACTNUMBER"));
    EXPECT_EQ(letters.recordCount(), 2);
}

// A move to the present group has a result of its own, neither Done nor Failed, and writes
// nothing.
TEST_F(MovesFixture, MoveToItsOwnGroupDoesNothing)
{
    const QStringList before = snapshotRows(data);
    EXPECT_EQ(MoveAccountWithRows(data.connection(), a1, 1), AccountCommandResult::SameGroup);
    EXPECT_EQ(snapshotRows(data), before);
}

// An empty claim number must not be treated as a key. Otherwise deleting P1 would sweep up the
// detail rows in the group that have no claim number, whichever account they came from.
TEST_F(MovesFixture, AccountWithoutClaimNumberLeavesClaimlessDetail)
{
    qint64 plain = 0;
    {
        RowWriter w(data.connection());
        plain = w.accountWithRows(1, QStringLiteral("P1"), QString());
        // This services row has an empty claim number and is the single 1 in the expected counts
        // after the delete.
        w.detail(GroupTable::Services, 1, QString());
    }
    ASSERT_EQ(DeleteAccountWithRows(data.connection(), plain), AccountCommandResult::Done);
    EXPECT_EQ(accountRows(1, QStringLiteral("P1"), QString()), (QList<qint64>{0, 0, 0, 0, 0, 1, 0, 0}));
}

// Each fault strikes at a later stage, when earlier rows have already been changed, so an
// unchanged snapshot means those changes were rolled back. The same account serves all four rounds
// because each failure must leave it whole.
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
        // Only the start of the message is compared, so the cause of the failure may follow it.
        EXPECT_TRUE(
            error.startsWith(f.move ? QStringLiteral("Account #A1 was not moved, and nothing of it was changed.")
                                    : QStringLiteral("Account #A1 was not deleted, and nothing of it was changed.")))
            << error.toStdString();
        EXPECT_EQ(snapshotRows(data), before) << f.file << " " << f.event;
        // The trigger must go before the next round. Accounts.ADT is used twice with the same
        // trigger name, and a leftover would also stop the final move.
        ASSERT_TRUE(sqlExec(data.file(QString::fromLatin1(f.file)), QStringLiteral("DROP TRIGGER injected")));
    }
    // Comparing rows does not prove the file's internal structure is sound, so SQLite's own check
    // is run too. The move that follows goes to group 2, which already has an A1 with claim C1, so
    // equal numbers in the target group do not block a move.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Notes.ADT")), QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
    // With the fault gone the same command goes through.
    EXPECT_EQ(MoveAccountWithRows(data.connection(), a1, 2), AccountCommandResult::Done);
}

// The id in a3 outlives its row, as it would in a list loaded before another user deleted the
// account. The move has to report this as a failure instead of succeeding with nothing moved.
TEST_F(MovesFixture, AccountDeletedElsewhereIsReported)
{
    ASSERT_EQ(DeleteAccountWithRows(data.connection(), a3), AccountCommandResult::Done);
    const QStringList before = snapshotRows(data);
    QString error;
    EXPECT_EQ(MoveAccountWithRows(data.connection(), a3, 2, &error), AccountCommandResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("deleted at another workstation"))) << error.toStdString();
    EXPECT_EQ(snapshotRows(data), before);
}

// ---------------------------------------------------------------------------------
// The Account Center's commands

namespace {

// Adds an open account list and scripted message answers to the seeded data. The list is opened
// only after the base SetUp has written the accounts, and it is limited to group 1.
struct CommandsFixture : MovesFixture {
    Table accounts{&data.connection()};
    ScriptedMessages messages;

    void SetUp() override
    {
        MovesFixture::SetUp();
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 1));
    }
    void TearDown() override
    {
        messages.verify();
        MovesFixture::TearDown();
    }
};

} // namespace

// The filter leaves one row in view while the group itself still holds several accounts, so the
// refusal depends on the list as shown. No group dialog is prepared for the move, as the refusal
// comes before a group is chosen.
TEST_F(CommandsFixture, LastAccountOfTheListIsRefused)
{
    ASSERT_TRUE(accounts.setFilter(Filter::equal(QStringLiteral("ACTNUMBER"), QStringLiteral("A2"))));
    ASSERT_EQ(accounts.recordCount(), 1);
    const QStringList before = snapshotRows(data);
    messages.expect(
        MsgKind::Information,
        QStringLiteral("The last account cannot be deleted.  Please add a new account before deleting this one."));
    EXPECT_FALSE(DeleteAccountCommand(accounts, nullptr));
    messages.expect(
        MsgKind::Information,
        QStringLiteral("The last account cannot be moved.  Please add a new account before moving this one."));
    EXPECT_FALSE(MoveAccountCommand(accounts, nullptr));
    EXPECT_EQ(snapshotRows(data), before);
}

// Cancel must leave the row in place and return false; Yes deletes it and returns true. The return
// value tells the caller whether something changed.
TEST_F(CommandsFixture, DeleteAsksAndTheListMovesOn)
{
    ASSERT_TRUE(accounts.findKey({1, QStringLiteral("A1")}));
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Account #A1?"), MsgAnswer::Cancel);
    EXPECT_FALSE(DeleteAccountCommand(accounts, nullptr));
    EXPECT_EQ(rows(GroupTable::Accounts, 1, QStringLiteral("A1")), 1);

    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Account #A1?"), MsgAnswer::Yes);
    EXPECT_TRUE(DeleteAccountCommand(accounts, nullptr));
    EXPECT_EQ(accountRows(1, QStringLiteral("A1"), QStringLiteral("C1")), kNone);
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("A2")) << "the list stands on the next account";
}

// The number has 70 digits but the question shows just 60 of them, while the lookup still uses the
// full number.
TEST_F(CommandsFixture, DeleteAsksWithTheFirstSixtyCharacters)
{
    const QString longNumber = QString(70, u'9');
    {
        RowWriter w(data.connection());
        w.account(1, longNumber);
    }
    // The long account was written through another table object after the list was opened, so the
    // list is refreshed before the search.
    accounts.refresh();
    ASSERT_TRUE(accounts.findKey({1, longNumber}));
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Account #") + QString(60, u'9') + u'?',
                    MsgAnswer::No);
    EXPECT_FALSE(DeleteAccountCommand(accounts, nullptr));
}

TEST_F(CommandsFixture, MoveChoosesTheGroupAndAsks)
{
    ASSERT_TRUE(accounts.findKey({1, QStringLiteral("A3")}));
    // Prepares the answer to the group dialog. It must be called before each move command, because
    // the command does not return until the dialog is closed. The group name is captured by value
    // since the handler runs after this lambda has returned.
    const auto choose = [](const QString& group) {
        onModal(QStringLiteral("FrmOpenFile"), [group](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Group to Move Account to"));
            EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("BtnNew"))->isVisible());
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"));
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            auto* grid = dialog->findChild<QTableView*>(QStringLiteral("DBGrid1"));
            EXPECT_EQ(grid->model()->columnCount(), 1);
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                if (grid->model()->index(row, 0).data().toString() == group)
                    grid->selectRow(row);
            }
            ok->click();
        });
    };
    // Choosing the account's present group ends with a notice and no confirmation. The next two
    // rounds choose another group and answer No, then Yes.
    choose(QStringLiteral("Working"));
    messages.expect(MsgKind::Information, QStringLiteral("Account #A3 is already in the Working Account Group."));
    EXPECT_FALSE(MoveAccountCommand(accounts, nullptr));

    choose(QStringLiteral("Sample"));
    messages.expect(MsgKind::Confirmation, QStringLiteral("Move Account #A3 to the Sample Account Group?"),
                    MsgAnswer::No);
    EXPECT_FALSE(MoveAccountCommand(accounts, nullptr));
    EXPECT_EQ(rows(GroupTable::Accounts, 1, QStringLiteral("A3")), 1);

    choose(QStringLiteral("Sample"));
    messages.expect(MsgKind::Confirmation, QStringLiteral("Move Account #A3 to the Sample Account Group?"),
                    MsgAnswer::Yes);
    EXPECT_TRUE(MoveAccountCommand(accounts, nullptr));
    // No other account uses C3, so the claim counts are a single set of 2, 1 and 1, unlike the
    // move of A1.
    EXPECT_EQ(accountRows(3, QStringLiteral("A3"), QStringLiteral("C3")), (QList<qint64>{1, 1, 2, 1, 1, 2, 1, 1}));
    EXPECT_EQ(accounts.recordCount(), 3) << "the account left the list ([Default Account], A1, A2 stay)";
    EXPECT_NE(accounts["ACTNUMBER"].asString(), QStringLiteral("A3"));
}

// The access check comes before the confirmation: the only message expected is the refusal. Level
// 4 is below the 5 that the command needs.
TEST_F(CommandsFixture, DeleteNeedsMenuAccess)
{
    TDM1 dm;
    dm.AdsConnection1 = Connection(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    SessionUser.UserLevel = 4; // number 10 ships at level 5
    ASSERT_TRUE(accounts.findKey({1, QStringLiteral("A1")}));
    messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
    EXPECT_FALSE(DeleteAccountCommand(accounts, nullptr));
    // The session user is global, so it is put back to its default as soon as the command has run.
    SessionUser = TSessionUser();
    EXPECT_EQ(rows(GroupTable::Accounts, 1, QStringLiteral("A1")), 1);
}
