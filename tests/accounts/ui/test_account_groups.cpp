// Account groups over a fresh data folder (Working 1, Resolved 2, Sample 3 from StartFiles):
// name rules, numbering, creation with the default account, deletion of everything a group
// owns, the refusals, and the New, Delete and Properties commands through their windows.
#include "accounts/account_groups.h"
#include "accounts/ui/account_groups_window.h"
#include "accounts/ui/new_group.h"

#include "accounts/accounts_test_util.h"
#include "support/window_test_util.h"

#include "admin/menu_access.h"
#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "support/child_process.h"
#include "support/scripted_messages.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

using namespace qvr;
using namespace qvr::test;

namespace {

// Each test gets a data folder of its own and a stopped clock. The order of the members matters:
// pinned is built from clock, so it has to be declared after it, and it is destroyed before the
// clock it refers to.
struct GroupsFixture : ::testing::Test {
    TestDataFolder data;
    // The creation test compares FUDATE and PLACEDATE with this day, so a change here has to be
    // made there too.
    FixedClock clock{QDateTime(QDate(2026, 4, 14), QTime(9, 0))};
    ScopedClock pinned{clock};

    // Process-wide state is reset before each test as well as after it, because the session user
    // and the current group are globals that would carry over from one test to the next. The two
    // tables are opened once so that tests may go straight to their files with SQL. An ASSERT that
    // fails in here keeps the test body from running.
    void SetUp() override
    {
        ResetProcessState();
        SessionUser = TSessionUser();
        Table groups(&data.connection()), config(&data.connection());
        ASSERT_TRUE(OpenAccountGroups(groups));
        ASSERT_TRUE(OpenConfig(config));
    }
    void TearDown() override { ResetProcessState(); }

    QString groupsFile() { return data.file(QStringLiteral("AccountGroups.adt")); }
    qint64 groupCount()
    {
        return sqlValue(groupsFile(), QStringLiteral("SELECT COUNT(*) FROM AccountGroups")).toLongLong();
    }
    // The group numbers in use, in order.
    QString groupNumbers()
    {
        // The inner query sorts and the outer one joins, giving for example "1,2,5,6". Group
        // numbers are handled as floating point, and the cast keeps one stored as a real from
        // showing up as "1.0".
        return sqlValue(groupsFile(),
                        QStringLiteral("SELECT group_concat(n, ',') FROM "
                                       "(SELECT CAST(ACTGRPORD AS INTEGER) n FROM AccountGroups ORDER BY 1)"))
            .toString();
    }
    // Takes a list that is placed in the SQL as it stands: "1,3" would keep those two groups, and
    // "0" keeps none because the numbers start at 1. A failing ASSERT leaves only this helper and
    // not the test that called it, so the caller checks the count for itself.
    void keepOnlyGroups(const QString& numbers)
    {
        ASSERT_TRUE(sqlExec(groupsFile(),
                            QStringLiteral("DELETE FROM AccountGroups WHERE ACTGRPORD NOT IN (%1)").arg(numbers)));
    }
    // An audit row names its group by name and not by number, unlike the detail files, which carry
    // ACTGRPORD. The delete test uses these rows to show that the trail outlives the group.
    void addAudit(const QString& account, const QString& group)
    {
        Table audit(&data.connection());
        ASSERT_TRUE(OpenAuditTrail(audit));
        ASSERT_TRUE(audit.append());
        audit["TRUSER"].setValue(QStringLiteral("000"));
        audit["TRACCOUNT"].setValue(account);
        audit["TRACTGROUP"].setValue(group);
        audit["TRDESC"].setValue(QStringLiteral("Record Viewed"));
        ASSERT_TRUE(audit.post());
    }
    qint64 auditRows()
    {
        return sqlValue(data.file(QStringLiteral("PatientTracking.adt")),
                        QStringLiteral("SELECT COUNT(*) FROM PatientTracking"))
            .toLongLong();
    }

    // Accounts S0000.. of the Sample group, each with its rows in every detail file under
    // claim C0000...
    void addSampleAccounts(int n)
    {
        // The numbers are padded to four digits, so i = 7 gives account S0007 and claim C0007.
        // Both carry the same digits after the letter, which lets expectWholeAccounts compare
        // files keyed by claim with files keyed by account, and a trigger can pick out one account
        // by its full number.
        RowWriter rows(data.connection());
        for (int i = 0; i < n; ++i)
            rows.accountWithRows(3, QStringLiteral("S%1").arg(i, 4, 10, QChar(u'0')),
                                 QStringLiteral("C%1").arg(i, 4, 10, QChar(u'0')));
    }

    // The Sample accounts left, by number without its letter, and for each file how many
    // rows each of them has there ("0003:2,0007:2"): every account whole or gone means
    // each file shows the accounts left with the counts an account is written with.
    void expectWholeAccounts()
    {
        // Lists one file's Sample rows as key:count pairs. Dropping the first letter of the key
        // makes S0003 and C0003 both "0003", so the lists of all files can be compared as text.
        // The default account is left out, and coalesce turns the null of a file without rows into
        // an empty string.
        const auto counts = [&](const ScopedFile& f) {
            const QString key = QString::fromLatin1(f.byClaim ? "CLAIMNUMBER" : "ACTNUMBER");
            return sqlValue(data.file(QString::fromLatin1(f.file)),
                            QStringLiteral("SELECT coalesce(group_concat(k || ':' || n, ','), '') FROM (SELECT "
                                           "substr(%1, 2) k, count(*) n FROM %2 WHERE ACTGRPORD = 3 AND %1 <> "
                                           "'[Default Account]' GROUP BY 1 ORDER BY 1)")
                                .arg(key, QString::fromLatin1(f.table)))
                .toString();
        };
        // The first scoped file is the accounts file, with one row for each account, so its list
        // reads like "0200:1,0201:1" and serves as the pattern for the other files.
        const QString accountsLeft = counts(kScopedFiles[0]);
        for (const ScopedFile& f : kScopedFiles) {
            // An account is written with two letters and two services but with one row in each
            // other file. If this number and what RowWriter writes drift apart, the check fails
            // even for whole accounts.
            const int each = f.which == GroupTable::Letters || f.which == GroupTable::Services ? 2 : 1;
            QString expected = accountsLeft;
            // Only the counts follow a colon, so the digits of the account numbers are not
            // touched: "0003:1,0007:1" becomes "0003:2,0007:2" for letters. With no accounts left
            // the pattern is empty, and then a single leftover detail row in any file is a
            // failure.
            expected.replace(QStringLiteral(":1"), QStringLiteral(":%1").arg(each));
            EXPECT_EQ(counts(f), expected) << f.file;
        }
    }
};

// Deletes the group named, reporting each step of progress on stdout and taking its time
// over each, until killed.
const bool regDeleteGroup = registerChild("delete-group", [](const QStringList& args) {
    // The arguments are the data folder and the group name, in the order the killed-delete test
    // passes them. The child has a connection of its own, as a separate workstation would.
    Connection connection(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    QString message;
    const auto result = DeleteAccountGroup(
        connection, args.value(1), {},
        [](int percent) {
            std::printf("%d\n", percent);
            // Output to a pipe is buffered, so without the flush the parent could wait for lines
            // that were already printed.
            std::fflush(stdout);
            // The pause stretches the delete, giving the parent time to read a percentage and kill
            // this process before the work is done.
            QThread::msleep(100);
        },
        &message);
    return result == DeleteGroupResult::Deleted ? 0 : 1;
});

} // namespace

TEST(GroupNameRules, MessagesAndTrimming)
{
    // The check takes the name by reference: it trims it in place and returns the text to show, or
    // an empty string when the name is good.
    const QString blank = QStringLiteral("The Account Group name cannot be blank.");
    const QString alpha = QStringLiteral(
        "The Account Group name can contain only alphabetical characters - no spaces, numbers or other characters.");
    const QString reserved = QStringLiteral("The Account Group name cannot be \"Account Groups\".");
    // The kept column is the name after the check, trimmed whether or not it was accepted: "
    // accountgroups " is refused and still comes back as "accountgroups". The reserved name is
    // compared without regard to case and as a whole, so AccountGroupsOld passes. A letter outside
    // plain ASCII counts as not alphabetical.
    const struct {
        const char* typed;
        QString message;
        const char* kept;
    } cases[] = {
        {"", blank, ""},
        {"   ", blank, ""},
        {"Claims 2", alpha, "Claims 2"},
        {"Claims", QString(), "Claims"},
        {"  Denials  ", QString(), "Denials"},
        {"Two Words", alpha, "Two Words"},
        {"Denials-2026", alpha, "Denials-2026"},
        {"Caf\xC3\xA9", alpha, "Caf\xC3\xA9"},
        {"AccountGroups", reserved, "AccountGroups"},
        {" accountgroups ", reserved, "accountgroups"},
        {"AccountGroupsOld", QString(), "AccountGroupsOld"},
    };
    for (const auto& c : cases) {
        // The typed text is UTF-8 because one of the cases holds a letter outside ASCII.
        QString name = QString::fromUtf8(c.typed);
        EXPECT_EQ(CheckNewGroupName(name), c.message) << c.typed;
        EXPECT_EQ(name, QString::fromUtf8(c.kept)) << c.typed;
    }
}

TEST_F(GroupsFixture, NumbersFollowTheHighest)
{
    // Keeping only group 0 empties the table, which is the case where there is no highest number
    // to go on from and the first group must get 1.
    keepOnlyGroups(QStringLiteral("0"));
    ASSERT_EQ(groupCount(), 0);
    double number = 0;
    ASSERT_EQ(CreateAccountGroup(data.connection(), QStringLiteral("First"), &number), CreateGroupResult::Created);
    EXPECT_EQ(number, 1);

    // Writing the rows directly leaves a gap at 3 and 4. The next number is the highest plus one,
    // 5 + 1 = 6, and the gap is not filled.
    ASSERT_TRUE(sqlExec(groupsFile(), QStringLiteral("INSERT INTO AccountGroups (ACTGRPNAME, ACTGRPORD) VALUES "
                                                     "('Second', 2), ('Fifth', 5)")));
    Table groups(&data.connection());
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    ASSERT_TRUE(OpenAccountGroups(groups));
    // The table is put on a row in the middle, under the name index, because NextGroupNumber works
    // on the caller's open table. Looking for the highest number must not leave the caller on
    // another row or in another order.
    ASSERT_TRUE(groups.findKey({QStringLiteral("Second")}));
    EXPECT_EQ(NextGroupNumber(groups), 6);
    EXPECT_EQ(groups["ACTGRPNAME"].asString(), QStringLiteral("Second")) << "row and index are kept";
    EXPECT_EQ(groups.indexName(), QStringLiteral("ACTGRPNAME"));
    groups.close();
    ASSERT_EQ(CreateAccountGroup(data.connection(), QStringLiteral("Sixth"), &number), CreateGroupResult::Created);
    EXPECT_EQ(number, 6);
    EXPECT_EQ(groupNumbers(), QStringLiteral("1,2,5,6"));
}

TEST_F(GroupsFixture, NewGroupHasItsDefaultAccountAndFieldsRow)
{
    // The header and footer of the configuration are given texts of their own first, so that
    // finding them in the new group proves they were copied from there.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("config.adt")),
                        QStringLiteral("UPDATE Config SET HEADER = '{\\rtf1 Head}', FOOTER = '{\\rtf1 Foot}'")));
    int created = 0;
    // The counter shows that the notice is sent once for one creation. The lambda refers to locals
    // of this test and the connection has no context object to end it, so it has to be
    // disconnected before those locals go.
    auto c = QObject::connect(&accountGroupNotices(), &AccountGroupNotices::groupCreated, [&](const QString& name) {
        EXPECT_EQ(name, QStringLiteral("Denials"));
        ++created;
    });
    double number = 0;
    ASSERT_EQ(CreateAccountGroup(data.connection(), QStringLiteral("Denials"), &number), CreateGroupResult::Created);
    QObject::disconnect(c);
    EXPECT_EQ(created, 1);
    // The fresh folder holds groups 1 to 3, so the next one is 4.
    EXPECT_EQ(number, 4);

    Table groups(&data.connection());
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    ASSERT_TRUE(OpenAccountGroups(groups));
    ASSERT_TRUE(groups.findKey({QStringLiteral("Denials")}));
    EXPECT_EQ(groups["ACTGRPORD"].asFloat(), 4);
    EXPECT_FALSE(groups["ACTGRPDFLT"].asBoolean());
    // A new group starts out using the default provider and the default letter settings. These two
    // flags are behind the check boxes that the Properties test unticks.
    EXPECT_TRUE(groups["DEFPROVIDE"].asBoolean());
    EXPECT_TRUE(groups["DEFLETTER"].asBoolean());
    EXPECT_EQ(groups["HEADER"].asString(), QStringLiteral("{\\rtf1 Head}"));
    EXPECT_EQ(groups["FOOTER"].asString(), QStringLiteral("{\\rtf1 Foot}"));

    Table accounts(&data.connection());
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    // The table is opened for group 4 alone, so the count of one means that the new group holds
    // just its default account, whatever the other groups contain.
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 4));
    ASSERT_EQ(accounts.recordCount(), 1);
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("[Default Account]"));
    EXPECT_EQ(accounts["PATNAME"].asString(), QStringLiteral("[Default Account]"));
    // Both dates come from the pinned clock. With the real clock the expected day would be wrong
    // as soon as the date changed.
    EXPECT_EQ(accounts["FUDATE"].asDate(), QDate(2026, 4, 14));
    EXPECT_EQ(accounts["PLACEDATE"].asDate(), QDate(2026, 4, 14));
    EXPECT_EQ(accounts["USER"].asString(), QStringLiteral("000"));
    EXPECT_EQ(accounts["STATTYPE"].asInteger(), 1);
    EXPECT_EQ(accounts["PRIORITY"].asInteger(), 1);
    EXPECT_EQ(accounts["DENIALTYPE"].asInteger(), 1);
    EXPECT_TRUE(accounts["ACTIVE"].asBoolean());

    Table fields(&data.connection());
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    // The default account needs its custom-field row as well, under the same account number and
    // with all five flags off.
    ASSERT_TRUE(OpenGroupTable(fields, GroupTable::Fields, 4));
    ASSERT_EQ(fields.recordCount(), 1);
    EXPECT_EQ(fields["ACTNUMBER"].asString(), QStringLiteral("[Default Account]"));
    for (const char* flag : {"BOOL1", "BOOL2", "BOOL3", "BOOL4", "BOOL5"})
        EXPECT_FALSE(fields[flag].asBoolean()) << flag;
}

TEST_F(GroupsFixture, DuplicateNameIsRefusedAndWritesNothing)
{
    EXPECT_EQ(CreateAccountGroup(data.connection(), QStringLiteral("Working")), CreateGroupResult::Duplicate);
    EXPECT_EQ(groupCount(), 3);
    // Three is the number of accounts in the fresh folder, so the refused creation has not left a
    // default account behind for a group that does not exist.
    EXPECT_EQ(countRows(data, RowWriter::fileOf(GroupTable::Accounts)), 3);
}

TEST_F(GroupsFixture, CreationIsAllOrNothing)
{
    // The custom-field row, written last, fails: the group row and the account go too.
    {
        // No rows are written here. The writer is built and let go before the trigger is created,
        // because SQLite can only put a trigger on a table that already exists.
        RowWriter files(data.connection());
    }
    // The trigger makes the insert into Fields fail with an error, after the group row and the
    // account have been written. Only a rollback of the whole creation can bring both counts below
    // back to three.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Fields.ADT")),
                        QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON Fields "
                                       "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END")));
    QString error;
    EXPECT_EQ(CreateAccountGroup(data.connection(), QStringLiteral("Denials"), nullptr, &error),
              CreateGroupResult::Failed);
    // Only the start is compared, which leaves the message free to go on with the cause of the
    // failure.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The Account Group Denials was not created."))) << error.toStdString();
    EXPECT_EQ(groupCount(), 3);
    EXPECT_EQ(countRows(data, RowWriter::fileOf(GroupTable::Accounts)), 3);
}

TEST_F(GroupsFixture, DeleteRemovesEveryRowOfTheGroupOnly)
{
    {
        RowWriter rows(data.connection());
        rows.accountWithRows(3, QStringLiteral("S1"), QStringLiteral("C1"));
        rows.accountWithRows(3, QStringLiteral("S2"), QStringLiteral("C2"));
        // Claim detail whose account is gone belongs to the group all the same.
        rows.detail(GroupTable::AdjSvc, 3, QStringLiteral("ORPHAN"));
        // Group 1 gets an account and a claim with the same numbers as one in Sample. A delete
        // that matched on the account or claim number without the group number would take these
        // rows too.
        rows.accountWithRows(1, QStringLiteral("S1"), QStringLiteral("C1")); // same keys, other group
    }
    addAudit(QStringLiteral("S1"), QStringLiteral("Sample"));
    addAudit(QStringLiteral("S2"), QStringLiteral("Sample"));
    // The globals are set as if Sample were the current group, while the open check passed below
    // answers false. The delete therefore goes ahead, and it must then clear both globals so that
    // they do not point at a group that is gone.
    CurrentGroupName = QStringLiteral("Sample");
    CurrentGroupNo = 3;
    QList<int> steps;
    int deleted = 0;
    auto c = QObject::connect(&accountGroupNotices(), &AccountGroupNotices::groupDeleted, [&] { ++deleted; });

    QString message;
    const auto result = DeleteAccountGroup(
        data.connection(), QStringLiteral("Sample"), [](const QString&) { return false; },
        [&](int percent) { steps << percent; }, &message);
    QObject::disconnect(c);
    ASSERT_EQ(result, DeleteGroupResult::Deleted) << message.toStdString();
    EXPECT_EQ(deleted, 1);

    // Each scoped file is checked from both sides: nothing left under group 3, and something still
    // there under group 1.
    for (const ScopedFile& f : kScopedFiles) {
        EXPECT_EQ(countRows(data, f, QStringLiteral("ACTGRPORD = 3")), 0) << f.file;
        EXPECT_GT(countRows(data, f, QStringLiteral("ACTGRPORD = 1")), 0) << f.file;
    }
    // One account is written with two letters, so exactly two must remain for the account in group
    // 1.
    EXPECT_EQ(countRows(data, RowWriter::fileOf(GroupTable::Letters), QStringLiteral("ACTGRPORD = 1")), 2);
    EXPECT_EQ(groupNumbers(), QStringLiteral("1,2"));
    EXPECT_EQ(auditRows(), 2) << "the audit trail keeps the group's rows";
    ASSERT_FALSE(steps.isEmpty());
    // A progress display depends on this: it starts at 0, does not go backwards and ends at 100.
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps.back(), 100);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_TRUE(CurrentGroupName.isEmpty()) << "the open group no longer exists";
    EXPECT_EQ(CurrentGroupNo, 0);
}

TEST_F(GroupsFixture, DeleteRefusals)
{
    {
        RowWriter rows(data.connection());
        rows.accountWithRows(3, QStringLiteral("S1"), QStringLiteral("C1"));
    }
    const QStringList before = snapshotRows(data);
    // Builds an open check that answers true for one name. The returned lambda keeps its own copy
    // of the name, so it does not depend on the temporary string it was made from.
    const auto openIs = [](const QString& open) { return [open](const QString& name) { return name == open; }; };
    // Working is refused though it is not open. Resolved is both a system group and open, and the
    // system message takes precedence. Sample is refused only because it is open.
    const struct {
        const char* group;
        const char* open;
        const char* message;
    } cases[] = {
        {"Working", "", "This group is used by the system and cannot be deleted."},
        {"Resolved", "Resolved", "This group is used by the system and cannot be deleted."},
        {"Sample", "Sample", "You must first close the Sample Account Group name before it can be deleted."},
    };
    for (const auto& c : cases) {
        const QString group = QString::fromLatin1(c.group);
        // The refusal is asked for on its own and then through the delete itself, and both must
        // give the same text. A caller can thus ask first, while the delete still enforces the
        // rule for one that does not.
        EXPECT_EQ(DeleteGroupRefusal(group, openIs(QString::fromLatin1(c.open))), QString::fromLatin1(c.message));
        QString message;
        EXPECT_EQ(DeleteAccountGroup(data.connection(), group, openIs(QString::fromLatin1(c.open)), {}, &message),
                  DeleteGroupResult::Refused);
        EXPECT_EQ(message, QString::fromLatin1(c.message));
    }
    // The rows are compared as a whole, and not just counted, since a refusal must come before
    // anything is written.
    EXPECT_EQ(snapshotRows(data), before);
    EXPECT_EQ(groupCount(), 3);
}

TEST_F(GroupsFixture, DeleteFailingPartWayChangesNothing)
{
    {
        RowWriter rows(data.connection());
        // The claim numbers repeat after seven, so accounts share claims: S0, S7, S14, S21 and S28
        // all have C0. The rollback has to restore this overlapping detail exactly.
        for (int i = 0; i < 30; ++i)
            rows.accountWithRows(3, QStringLiteral("S%1").arg(i), QStringLiteral("C%1").arg(i % 7));
    }
    const QStringList before = snapshotRows(data);
    // The accounts go last: by then every detail file has lost the group's rows.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON Accounts "
                                       "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END")));
    QString message;
    // The trigger stops the deletion of any account row, so not even the first batch can be
    // completed. That is why the message may say that nothing was changed, in contrast to the
    // partly deleted case further down.
    EXPECT_EQ(DeleteAccountGroup(data.connection(), QStringLiteral("Sample"), {}, {}, &message),
              DeleteGroupResult::Failed);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("The Account Group Sample was not deleted, and nothing of it was changed.")))
        << message.toStdString();
    EXPECT_EQ(snapshotRows(data), before);
    EXPECT_EQ(groupCount(), 3);
}

// A large group goes a batch of accounts at a time: between the batches another workstation
// saves at once instead of waiting for the whole delete.
TEST_F(GroupsFixture, DeleteLetsOtherWorkstationsSaveAsItGoes)
{
    // The number has to be large enough for the delete to take several batches, or the check for
    // at least three saves would fail.
    addSampleAccounts(250);
    // A second connection to the same folder plays the other workstation. It adds accounts to
    // group 1, which the delete of Sample must leave alone.
    Connection other(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    Table elsewhere(&other);
    elsewhere.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(elsewhere, GroupTable::Accounts, 1));
    int saves = 0;
    qint64 slowest = 0;
    bool saved = true;
    QString message;
    const auto result = DeleteAccountGroup(
        data.connection(), QStringLiteral("Sample"), {},
        [&](int percent) {
            // Saving stops at the first failure, so that lastError still holds the cause when it
            // is printed after the delete. The report of 100 percent is skipped because the point
            // is to save while work remains.
            if (percent >= 100 || !saved)
                return;
            QElapsedTimer timer;
            timer.start();
            // This runs while the delete is still under way, so a lock held from one batch to the
            // next would show up here as a failed or slow save. The counter gives each new account
            // its own number: W0, W1 and so on.
            saved = elsewhere.append() && elsewhere["ACTGRPORD"].setValue(1.0) &&
                    elsewhere["ACTNUMBER"].setValue(QStringLiteral("W%1").arg(saves)) && elsewhere.post();
            slowest = qMax(slowest, timer.elapsed());
            ++saves;
        },
        &message);
    ASSERT_EQ(result, DeleteGroupResult::Deleted) << message.toStdString();
    EXPECT_TRUE(saved) << elsewhere.lastError().toStdString();
    EXPECT_GE(saves, 3) << "the delete went in several steps";
    EXPECT_LT(slowest, 1000) << "no save waited for the delete";
    // Each successful save must be found in the file afterwards, so neither connection has undone
    // the work of the other.
    EXPECT_EQ(countRows(data, kScopedFiles[0], QStringLiteral("ACTNUMBER LIKE 'W%'")), saves);
    for (const ScopedFile& f : kScopedFiles)
        EXPECT_EQ(countRows(data, f, QStringLiteral("ACTGRPORD = 3")), 0) << f.file;
    EXPECT_EQ(groupNumbers(), QStringLiteral("1,2"));
}

// An error after some batches keeps the accounts not yet deleted whole, says how far the
// delete got, and deleting again finishes the job.
TEST_F(GroupsFixture, DeleteFailingAfterSomeBatchesKeepsWholeAccountsAndCanBeFinished)
{
    addSampleAccounts(250);
    const QString accounts = data.file(QStringLiteral("Accounts.ADT"));
    // The trigger fires for S0200 alone, so batches without that account go through and the one
    // that contains it is rolled back.
    ASSERT_TRUE(sqlExec(accounts, QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON Accounts "
                                                 "WHEN old.ACTNUMBER = 'S0200' "
                                                 "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END")));
    QString message;
    EXPECT_EQ(DeleteAccountGroup(data.connection(), QStringLiteral("Sample"), {}, {}, &message),
              DeleteGroupResult::Failed);
    // The pattern counts the numbered accounts and leaves out the group's default account. The
    // message counts in the same way: if 100 of the 250 are left, it must speak of 150 deleted.
    const qint64 left = countRows(data, kScopedFiles[0], QStringLiteral("ACTGRPORD = 3 AND ACTNUMBER LIKE 'S%'"));
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 250);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The Account Group Sample was only partly deleted: %1 of its "
                                                  "accounts were deleted with all their records, and the others were "
                                                  "kept. Delete the group again to finish.")
                                       .arg(250 - left)))
        << message.toStdString();
    expectWholeAccounts();
    // As long as the group row is there, the group can still be chosen and deleted again, which is
    // what the message asks for.
    EXPECT_EQ(groupCount(), 3) << "the group row goes last";

    ASSERT_TRUE(sqlExec(accounts, QStringLiteral("DROP TRIGGER fail_delete")));
    // The second delete starts from a group that has already lost some of its accounts, and must
    // cope with that and remove the rest.
    ASSERT_EQ(DeleteAccountGroup(data.connection(), QStringLiteral("Sample"), {}, {}, &message),
              DeleteGroupResult::Deleted)
        << message.toStdString();
    for (const ScopedFile& f : kScopedFiles)
        EXPECT_EQ(countRows(data, f, QStringLiteral("ACTGRPORD = 3")), 0) << f.file;
    EXPECT_EQ(groupNumbers(), QStringLiteral("1,2"));
}

// A workstation killed in the middle of deleting a group leaves every account whole or gone.
TEST_F(GroupsFixture, DeleteKilledPartWayLeavesWholeAccounts)
{
    addSampleAccounts(250);
    std::unique_ptr<QProcess> child(
        startChild(QStringLiteral("delete-group"), {data.path(), QStringLiteral("Sample")}));
    int percent = 0;
    // The first report is 0, before anything has been deleted, so the loop goes on until a higher
    // one arrives. A line that is not a number counts as 0. The wait gives up after 20 seconds
    // without output or when the child ends, and the checks below then fail instead of hanging.
    while (percent == 0 && child->waitForReadyRead(20000)) {
        while (child->canReadLine())
            percent = qMax(percent, child->readLine().trimmed().toInt());
    }
    ASSERT_GT(percent, 0);
    // A child that had already reached 100 would have finished the delete, and killing it would
    // prove nothing.
    ASSERT_LT(percent, 100);
    // The process is ended from outside, without a chance to clean up after itself. Waiting for
    // its end makes sure it no longer writes while the rows are counted.
    child->kill();
    child->waitForFinished();

    const qint64 left = countRows(data, kScopedFiles[0], QStringLiteral("ACTGRPORD = 3 AND ACTNUMBER LIKE 'S%'"));
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 250);
    // The check comes before the restart and the second delete, so neither of them can have put
    // the accounts in order first.
    expectWholeAccounts();
    data.restart();
    QString message;
    ASSERT_EQ(DeleteAccountGroup(data.connection(), QStringLiteral("Sample"), {}, {}, &message),
              DeleteGroupResult::Deleted)
        << message.toStdString();
    for (const ScopedFile& f : kScopedFiles)
        EXPECT_EQ(countRows(data, f, QStringLiteral("ACTGRPORD = 3")), 0) << f.file;
}

// ---------------------------------------------------------------------------------
// Windows

TEST_F(GroupsFixture, NewGroupDialogKeepsBadNamesAndTrims)
{
    ScriptedMessages messages;
    messages.expect(
        MsgKind::Information,
        QStringLiteral("The Account Group name can contain only alphabetical characters - no spaces, numbers or "
                       "other characters."));
    bool stayedOpen = false;
    // The handler has to be in place before the dialog is run, because RunNewAccountGroup does not
    // return until the dialog has closed.
    onModal(QStringLiteral("FrmNewGroup"), [&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        EXPECT_EQ(edit->maxLength(), 40);
        edit->setText(QStringLiteral("Claims 2"));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        // Whether the dialog survived the refused name can only be seen here, between the two
        // clicks, so it is noted for the check after the run. The second name is accepted after
        // trimming, and one expected message is therefore enough.
        stayedOpen = dialog->isVisible();
        edit->setText(QStringLiteral("  Denials  "));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    QString created;
    EXPECT_TRUE(RunNewAccountGroup(data.connection(), nullptr, &created));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(created, QStringLiteral("Denials"));
    EXPECT_EQ(groupNumbers(), QStringLiteral("1,2,3,4"));
    messages.verify();
}

TEST_F(GroupsFixture, NewGroupDialogRefusesAnExistingName)
{
    ScriptedMessages messages;
    messages.expect(MsgKind::Information,
                    QStringLiteral("The selected Account Group name already exists.  Please select another name."));
    onModal(QStringLiteral("FrmNewGroup"), [](QWidget* dialog) {
        // The name is well formed, so it passes the name rules and is refused only because the
        // group exists. The handler clicks OK once and does not cancel, and the run is still
        // expected to report that nothing was created.
        dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Sample"));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    EXPECT_FALSE(RunNewAccountGroup(data.connection(), nullptr));
    EXPECT_EQ(groupCount(), 3);
    messages.verify();
}

TEST_F(GroupsFixture, NewGroupNeedsMenuAccess)
{
    TDM1 dm;
    // The call below takes no connection, unlike those in the other dialog tests, so the data
    // module is given one to the test's folder.
    dm.AdsConnection1 = Connection(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    SessionUser.UserLevel = 5; // number 1 ships at level 10
    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
    // No handler for the dialog is set up, since the refusal must come before the dialog is shown.
    EXPECT_FALSE(RunNewAccountGroup(nullptr));
    EXPECT_EQ(groupCount(), 3);
    messages.verify();
}

TEST_F(GroupsFixture, MaintainWindowDeletesTheChosenGroup)
{
    {
        RowWriter rows(data.connection());
        rows.accountWithRows(3, QStringLiteral("S1"), QStringLiteral("C1"));
    }
    // The window's check reads this variable through a reference, so clearing it later has the
    // effect of closing the group without touching the window.
    QString openGroup = QStringLiteral("Sample");
    TFrmAccountGroups window(data.connection());
    window.setGroupOpenCheck([&](const QString& name) { return name == openGroup; });
    window.show();
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Group Name"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    auto* del = window.findChild<QPushButton*>(QStringLiteral("BtnDelete"));

    ScriptedMessages messages;
    window.selectGroup(QStringLiteral("Working"));
    messages.expect(MsgKind::Information, QStringLiteral("This group is used by the system and cannot be deleted."));
    del->click();
    window.selectGroup(QStringLiteral("Sample"));
    messages.expect(MsgKind::Information,
                    QStringLiteral("You must first close the Sample Account Group name before it can be deleted."));
    del->click();
    // With the group no longer open, the same button gets past the refusal to the question.
    // Answering No must leave all three groups in place.
    openGroup.clear();
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Account Group Titled, Sample?"), MsgAnswer::No);
    del->click();
    EXPECT_EQ(groupCount(), 3);

    int changed = 0;
    // Connected only now, so that the count covers the confirmed delete and nothing before it.
    auto c = QObject::connect(&accountGroupNotices(), &AccountGroupNotices::groupsChanged, [&] { ++changed; });
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Account Group Titled, Sample?"), MsgAnswer::Yes);
    del->click();
    QObject::disconnect(c);
    messages.verify();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(groupNumbers(), QStringLiteral("1,2"));
    EXPECT_EQ(countRows(data, RowWriter::fileOf(GroupTable::Accounts), QStringLiteral("ACTGRPORD = 3")), 0);
    // The window that did the deleting must refresh its own list, from three rows to two, without
    // being opened again.
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

TEST_F(GroupsFixture, PropertiesDialogSavesTheGroup)
{
    TFrmAccountGroups window(data.connection());
    window.show();
    window.selectGroup(QStringLiteral("Resolved"));
    onModal(QStringLiteral("FrmGroupProperties"), [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Account Group Properties"));
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("EdGroupName"))->text(), QStringLiteral("Resolved"));
        EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("EdGroupName"))->isReadOnly());
        auto* provider = dialog->findChild<QGroupBox*>(QStringLiteral("GrpBxProvider"));
        auto* useDefault = dialog->findChild<QCheckBox*>(QStringLiteral("CkBxDefaultProvider"));
        // The group starts on the default provider, so its own provider fields are disabled until
        // the box is unticked. The margins follow the letter box in the same way.
        EXPECT_TRUE(useDefault->isChecked());
        EXPECT_FALSE(provider->isEnabled());
        useDefault->click();
        EXPECT_TRUE(provider->isEnabled());
        auto* margins = dialog->findChild<QGroupBox*>(QStringLiteral("GrpBxMargins"));
        EXPECT_FALSE(margins->isEnabled());
        dialog->findChild<QCheckBox*>(QStringLiteral("CkBxDefaultLetter"))->click();
        EXPECT_TRUE(margins->isEnabled());
        // The header and footer buttons remain disabled even after the letter box has been
        // unticked.
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("BtnHeader"))->isEnabled());
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("BtnFooter"))->isEnabled());
        dialog->findChild<QLineEdit*>(QStringLiteral("EdDescription"))->setText(QStringLiteral("Closed appeals"));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdName"))->setText(QStringLiteral("Mercy Hospital"));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    window.findChild<QPushButton*>(QStringLiteral("BtnProperties"))->click();

    Table groups(&data.connection());
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    ASSERT_TRUE(OpenAccountGroups(groups));
    ASSERT_TRUE(groups.findKey({QStringLiteral("Resolved")}));
    EXPECT_EQ(groups["ACTGRPDESC"].asString(), QStringLiteral("Closed appeals"));
    EXPECT_EQ(groups["NAME"].asString(), QStringLiteral("Mercy Hospital"));
    EXPECT_FALSE(groups["DEFPROVIDE"].asBoolean());
    EXPECT_FALSE(groups["DEFLETTER"].asBoolean());
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid1"));
    // Reading the description through the current row checks two things: the grid shows the saved
    // text, and it is still on the group that was edited.
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 1).data().toString(), QStringLiteral("Closed appeals"));
}

// Stored margins stay as they are unless changed; a save that fails keeps the dialog and
// its edits and says why, and OK again saves them; a group deleted meanwhile is not added
// back.
TEST_F(GroupsFixture, PropertiesKeepStoredMarginsAndTheEditsOfAFailedSave)
{
    // Changes the row through a table of its own, separate from the one the window uses. Called
    // while the dialog is open, it stands in for an edit made at another workstation.
    const auto setGroup = [this](const char* field, const QVariant& value) {
        Table other(&data.connection());
        other.setIndexName(QStringLiteral("ACTGRPNAME"));
        ASSERT_TRUE(OpenAccountGroups(other));
        ASSERT_TRUE(other.findKey({QStringLiteral("Sample")}));
        ASSERT_TRUE(other.edit() && other[field].setValue(value) && other.post());
    };
    // Reads the file directly, so it sees what has been saved and not what is waiting in the
    // dialog. The result is null when the group row is gone.
    const auto stored = [this](const char* field) {
        return sqlValue(groupsFile(),
                        QStringLiteral("SELECT %1 FROM AccountGroups WHERE ACTGRPNAME = 'Sample'").arg(field));
    };
    // The values include 0.125 and 0.7874, which would come back changed if the dialog rounded
    // them to two decimals on the way. They are compared exactly after the save.
    const struct {
        const char* field;
        const char* box;
        double value;
    } margins[] = {{"MARGINT", "EdMarginTop", 4.5},
                   {"MARGINL", "EdMarginLeft", 0.125},
                   {"MARGINR", "EdMarginRight", 0.7874},
                   {"MARGINB", "EdMarginBottom", 1}};
    for (const auto& m : margins)
        setGroup(m.field, m.value);
    TFrmAccountGroups window(data.connection());
    window.show();
    window.selectGroup(QStringLiteral("Sample"));
    auto* properties = window.findChild<QPushButton*>(QStringLiteral("BtnProperties"));
    const auto child = [](QWidget* d, const char* name) { return d->findChild<QWidget*>(QString::fromLatin1(name)); };
    const auto ok = [&](QWidget* d) { static_cast<QPushButton*>(child(d, "BtnOK"))->click(); };

    ScriptedMessages messages;
    messages.expect(MsgKind::Error, QStringLiteral("This record was changed at another workstation while you were "
                                                   "editing it. Post again to save your changes over theirs, or "
                                                   "cancel to discard yours."));
    bool stayed = false;
    QString meanwhile;
    onModal(QStringLiteral("FrmGroupProperties"), [&](QWidget* d) {
        EXPECT_EQ(static_cast<QDoubleSpinBox*>(child(d, "EdMarginTop"))->value(), 4.5);
        EXPECT_EQ(static_cast<QDoubleSpinBox*>(child(d, "EdMarginLeft"))->value(), 0.125);
        static_cast<QDoubleSpinBox*>(child(d, "EdMarginBottom"))->setValue(1.25);
        static_cast<QLineEdit*>(child(d, "EdDescription"))->setText(QStringLiteral("Test accounts"));
        // This has to happen after the dialog has loaded the record and before OK, so that the
        // first save finds the row changed under it.
        setGroup("NAME", QStringLiteral("Mercy Hospital")); // at another workstation
        ok(d);
        stayed = d->isVisible();
        meanwhile = stored("ACTGRPDESC").toString();
        EXPECT_EQ(static_cast<QLineEdit*>(child(d, "EdDescription"))->text(), QStringLiteral("Test accounts"));
        // The second OK is made without entering anything again, so it can only succeed if the
        // failed save kept the edits.
        ok(d);
    });
    properties->click();
    messages.verify();
    EXPECT_TRUE(stayed);
    EXPECT_NE(meanwhile, QStringLiteral("Test accounts"));
    EXPECT_EQ(stored("ACTGRPDESC").toString(), QStringLiteral("Test accounts"));
    // NAME was not edited in this dialog, so saving over the other change must write only what was
    // altered here and leave the new name in place.
    EXPECT_EQ(stored("NAME").toString(), QStringLiteral("Mercy Hospital")) << "left alone here, kept there";
    // The bottom margin was changed from 1 to 1.25, and the other three must equal the stored
    // values. Wrapping the literal compares the text of the field names and not their addresses.
    for (const auto& m : margins)
        EXPECT_EQ(stored(m.field).toDouble(), m.field == QLatin1String("MARGINB") ? 1.25 : m.value) << m.field;

    messages.expect(MsgKind::Error, QStringLiteral("The Account Group Sample was deleted at another workstation.  "
                                                   "Your changes were not saved."));
    onModal(QStringLiteral("FrmGroupProperties"), [&](QWidget* d) {
        static_cast<QLineEdit*>(child(d, "EdDescription"))->setText(QStringLiteral("Gone"));
        // The row disappears while the dialog is open, so there is nothing left to post to. This
        // time the dialog must close after the message, since another OK could not succeed.
        ASSERT_TRUE(sqlExec(groupsFile(), QStringLiteral("DELETE FROM AccountGroups WHERE ACTGRPNAME = 'Sample'")));
        ok(d);
        stayed = d->isVisible();
    });
    properties->click();
    messages.verify();
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(stored("ACTGRPDESC").isNull()) << "not added back";
}
