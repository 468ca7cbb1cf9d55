// The Table cursor: keyset navigation, ranges, finds, filters, editing, conflicts,
// master-detail and multi-file transactions, over real files made from StartFiles.
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/data_folder.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// Runs the Table cursor against real table files in a data folder made for the test. The
// AccountsTest fixture opens the accounts on group 1, posts the rows of kAccounts in one
// transaction and leaves the cursor on the first row; its tests then move, search, filter, edit
// and delete from there. Because the files start from templates, the seeded "[Default Account]"
// rows turn up in the expected lists beside the added ones. Some tests open a second table or a
// second connection to check links between files and conflicts between users.
struct Acct {
    double group;
    const char* number;
    const char* name;
    const char* charges;
    int status;
};

// Accounts in three groups; names with quotes and mixed case on purpose.
const Acct kAccounts[] = {
    {1, "100", "SMITH, JOHN", "120.00", 1},  {1, "101", "O'BRIEN, PAT", "99.99", 2},
    {1, "102", "smith, anna", "100.00", 1},  {1, "103", "JONES \"JJ\" JR", "100.00", 3},
    {2, "100", "ADAMS, AMY", "5.00", 1},     {2, "200", "BAKER, BOB", "6.00", 2},
    {3, "300", "CLARK, CAL", "7.00", 1},
};

// googletest builds a new fixture for each test, so rows changed or deleted in one test are back
// in the next.
class AccountsTest : public ::testing::Test {
protected:
    // The index is named before the open because OpenGroupTable needs one that includes the group
    // to set its range. The range covers group 1, yet rows for groups 2 and 3 are posted through
    // the same table; they are stored and merely stay out of sight until a test widens the range.
    void SetUp() override
    {
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 1));
        Transaction tx({&accounts});
        for (const Acct& a : kAccounts) {
            ASSERT_TRUE(accounts.append());
            accounts["ACTGRPORD"].setValue(a.group);
            accounts["ACTNUMBER"].setValue(QString::fromLatin1(a.number));
            accounts["PATNAME"].setValue(QString::fromUtf8(a.name));
            accounts["TOTALCHGS"].setString(QString::fromLatin1(a.charges));
            accounts["STATTYPE"].setValue(a.status);
            ASSERT_TRUE(accounts.post()) << accounts.lastError().toStdString();
        }
        ASSERT_TRUE(tx.commit());
        // The last row posted belongs to group 3, outside the range, so the cursor is put on a
        // known row before the test body runs.
        accounts.first();
    }

    // Collects one field over the current range and filter, in index order. The cursor ends at
    // eof, so a caller that needs a current row must position it again.
    QStringList walk(Table& t, const char* field = "ACTNUMBER")
    {
        QStringList out;
        for (bool ok = t.first(); ok; ok = t.next())
            out << t[field].asString();
        return out;
    }

    // The folder is declared before the table because the table takes its connection, and members
    // are destroyed in reverse order, so the table goes first.
    TestDataFolder data;
    Table accounts{&data.connection()};
};

} // namespace

TEST_F(AccountsTest, NavigatesWithinTheGroupBothWays)
{
    // Group 1 holds the seeded default account and the four added here.
    EXPECT_EQ(walk(accounts), (QStringList{"100", "101", "102", "103", "[Default Account]"}));
    EXPECT_TRUE(accounts.eof());
    ASSERT_TRUE(accounts.last());
    QStringList back;
    // last() already stands on a row, so that row is read before the first prior().
    do
        back << accounts["ACTNUMBER"].asString();
    while (accounts.prior());
    EXPECT_TRUE(accounts.bof());
    EXPECT_EQ(back, (QStringList{"[Default Account]", "103", "102", "101", "100"}));
    // The count follows the range: the file holds 10 accounts, 7 added and 3 seeded, of which 5
    // are in group 1.
    EXPECT_EQ(accounts.recordCount(), 5);
    accounts.first();
    // moveBy returns the rows really moved. From 100 three steps reach 103; after that only the
    // default account is left, so asking for 10 moves 1 and sets eof.
    EXPECT_EQ(accounts.moveBy(3), 3);
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("103"));
    EXPECT_EQ(accounts.moveBy(10), 1);
    EXPECT_TRUE(accounts.eof());
}

TEST_F(AccountsTest, IndexOrderAndFindsFollowTheKeys)
{
    ASSERT_TRUE(accounts.setIndexName(QStringLiteral("ORDPATNAME")));
    // The range gives a value for the group alone, the leading part of the key, and so takes in
    // all names of group 1.
    ASSERT_TRUE(accounts.setRange({1.0}, {1.0}));
    // ORDPATNAME compares names without regard to case.
    EXPECT_EQ(walk(accounts, "PATNAME"),
              (QStringList{"[Default Account]", "JONES \"JJ\" JR", "O'BRIEN, PAT", "smith, anna", "SMITH, JOHN"}));

    EXPECT_TRUE(accounts.findKey({1.0, QStringLiteral("o'brien, pat")}));
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("101"));
    EXPECT_FALSE(accounts.findKey({1.0, QStringLiteral("NOBODY")}));
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("101")) << "a failed find leaves the cursor";

    // No name equals "SM", so the cursor goes to the first key at or after it. With case ignored
    // that is "smith, anna", since "a" comes before "j".
    EXPECT_TRUE(accounts.findNearest({1.0, QStringLiteral("SM")}));
    EXPECT_EQ(accounts["PATNAME"].asString(), QStringLiteral("smith, anna"));
    EXPECT_TRUE(accounts.next());
    EXPECT_EQ(accounts["PATNAME"].asString(), QStringLiteral("SMITH, JOHN"));
    // The result is true although nothing matches, so a caller of findNearest must look at the row
    // before taking it for a hit.
    EXPECT_TRUE(accounts.findNearest({1.0, QStringLiteral("ZZZ")}));
    EXPECT_EQ(accounts["PATNAME"].asString(), QStringLiteral("SMITH, JOHN")) << "past the end gives the last row";

    // A range over several groups, in key order across them.
    ASSERT_TRUE(accounts.setIndexName(QStringLiteral("ORDACTNUMBER")));
    // Both ends belong to the range. Group 2 gives 100, 200 and its default account, then group 3
    // gives 300 and its own; "[" sorts after the digits.
    ASSERT_TRUE(accounts.setRange({2.0}, {3.0}));
    EXPECT_EQ(walk(accounts), (QStringList{"100", "200", "[Default Account]", "300", "[Default Account]"}));
}

// Filters work on top of the group range: ADAMS in group 2 has status 1 too, but is not expected
// for the status list.
TEST_F(AccountsTest, StructuredFiltersBindEveryValue)
{
    struct Case {
        const char* what;
        Filter filter;
        QStringList expected;
    };
    // The money case has rows on both sides of its bound: 120.00 and two of 100.00 pass, 99.99
    // does not. Compared as text, "99.99" would come after "100.00" and account 101 would wrongly
    // pass.
    const Case cases[] = {
        {"quote in a name", Filter::equal(QStringLiteral("PATNAME"), QStringLiteral("O'BRIEN, PAT")), {"101"}},
        {"double quotes", Filter::where(QStringLiteral("PATNAME"), Filter::Op::Contains, QStringLiteral("\"JJ\"")), {"103"}},
        {"money at the bound", Filter::where(QStringLiteral("TOTALCHGS"), Filter::Op::GreaterOrEqual, QStringLiteral("100.00")),
         {"100", "102", "103"}},
        {"contains ignores case", Filter::where(QStringLiteral("PATNAME"), Filter::Op::Contains, QStringLiteral("SMITH")),
         {"100", "102"}},
        {"like wildcards are literal", Filter::where(QStringLiteral("PATNAME"), Filter::Op::Contains, QStringLiteral("%")), {}},
        {"or of two", Filter::equal(QStringLiteral("STATTYPE"), 2) || Filter::equal(QStringLiteral("STATTYPE"), 3),
         {"101", "103"}},
        {"in list and not", Filter::in(QStringLiteral("STATTYPE"), {1, 3}) && Filter::negate(Filter::equal(QStringLiteral("ACTNUMBER"), QStringLiteral("[Default Account]"))),
         {"100", "102", "103"}},
    };
    for (const Case& c : cases) {
        // A new filter replaces the one before it; were they combined, the second case would look
        // for "JJ" among the O'BRIEN rows and find none.
        ASSERT_TRUE(accounts.setFilter(c.filter)) << c.what;
        EXPECT_EQ(walk(accounts), c.expected) << c.what;
        EXPECT_EQ(accounts.recordCount(), c.expected.size()) << c.what;
    }
    // A field name cannot be bound as a value the way the operand can, so a name that is no field
    // has to be refused outright, with lastError set.
    EXPECT_FALSE(accounts.setFilter(Filter::equal(QStringLiteral("PATNAME\" OR 1=1 --"), 1)));
    EXPECT_FALSE(accounts.lastError().isEmpty());
}

TEST_F(AccountsTest, ValuesKeepTheirTypesAndWidths)
{
    ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("100")}));
    ASSERT_TRUE(accounts.edit());
    // 81 characters go in, 80 letters and a blank, and 60 must come back.
    accounts["PATNAME"].setValue(QString(80, u'X') + u' ');
    accounts["FUDATE"].setString(QStringLiteral("02/29/2024"));
    // The three amounts make exactly 60 cents. Added as binary doubles, 0.1 + 0.2 + 0.3 gives
    // slightly more than 0.6.
    Money sum;
    for (const char* cents : {"0.10", "0.20", "0.30"}) {
        Money m;
        ASSERT_TRUE(Money::parse(QString::fromLatin1(cents), &m));
        sum += m;
    }
    accounts["TOTALCHGS"].setValue(QVariant::fromValue(sum));
    ASSERT_TRUE(accounts.post());
    // Reads the row again, so the checks below see what was stored and not what was typed.
    accounts.refresh();
    EXPECT_EQ(accounts["PATNAME"].asString().size(), 60) << "cut to the field's width";
    EXPECT_EQ(accounts["FUDATE"].asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(accounts["FUDATE"].asString(), QStringLiteral("02/29/2024"));
    EXPECT_EQ(accounts["TOTALCHGS"].asMoney(), Money::fromCents(60));
    EXPECT_EQ(accounts["TOTALCHGS"].asString(), QStringLiteral("0.60"));
    ASSERT_TRUE(accounts.edit());
    accounts["FUDATE"].clear();
    ASSERT_TRUE(accounts.post());
    EXPECT_TRUE(accounts["FUDATE"].isEmpty());
}

// From 100, 101, 102, 103 and the default account, deleting 101 leaves the cursor on 102. The
// default account is last and has no next row, so deleting it falls back to 103. Three of the five
// remain.
TEST_F(AccountsTest, DeleteMovesToTheNextRowThenThePrior)
{
    ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("101")}));
    ASSERT_TRUE(accounts.deleteRecord());
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("102"));
    accounts.last();
    ASSERT_TRUE(accounts.deleteRecord());
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("103"));
    EXPECT_EQ(accounts.recordCount(), 3);
}

TEST_F(AccountsTest, EditOfARowChangedElsewhereIsRefusedAndKept)
{
    // A second workstation: its own connection and handle on the same file.
    Connection other(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    Table theirs(&other);
    theirs.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(theirs, GroupTable::Accounts, 1));

    ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("100")}));
    ASSERT_TRUE(theirs.findKey({1.0, QStringLiteral("100")}));
    // The edit starts before the other side posts, so this table still works from the old row;
    // that is what makes the later post a conflict.
    ASSERT_TRUE(accounts.edit());
    accounts["PATNAME"].setValue(QStringLiteral("MINE"));
    ASSERT_TRUE(theirs.edit());
    theirs["PATNAME"].setValue(QStringLiteral("THEIRS"));
    ASSERT_TRUE(theirs.post());

    // The first post writes nothing and leaves the table in Edit with its values. The second goes
    // through and overwrites THEIRS, so code that retried a failed post by itself would skip the
    // user's decision.
    EXPECT_FALSE(accounts.post());
    EXPECT_TRUE(accounts.lastError().contains(QStringLiteral("changed at another workstation")));
    EXPECT_EQ(accounts.state(), Table::State::Edit);
    EXPECT_EQ(accounts["PATNAME"].asString(), QStringLiteral("MINE")) << "the user's edit is not lost";
    EXPECT_TRUE(accounts.post()) << "posting again after the warning saves";
    theirs.refresh();
    EXPECT_EQ(theirs["PATNAME"].asString(), QStringLiteral("MINE"));

    // Deleted elsewhere while being edited: the second post saves it as a new row.
    ASSERT_TRUE(accounts.edit());
    accounts["PATNAME"].setValue(QStringLiteral("KEEP ME"));
    theirs.refresh();
    ASSERT_TRUE(theirs.deleteRecord());
    EXPECT_FALSE(accounts.post());
    EXPECT_TRUE(accounts.post());
    theirs.refresh();
    EXPECT_TRUE(theirs.findKey({1.0, QStringLiteral("100")}));
    EXPECT_EQ(theirs["PATNAME"].asString(), QStringLiteral("KEEP ME"));
}

TEST_F(AccountsTest, DetailFollowsTheMasterRow)
{
    Table notes(&data.connection());
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 1));
    // From here the notes show only the rows for the account the master stands on, matched on
    // group and number together, since an account number can occur in several groups.
    notes.setMasterSource(&accounts, QStringLiteral("ACTGRPORD;ACTNUMBER"));
    ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("101")}));
    for (const char* d : {"first call", "second call"}) {
        ASSERT_TRUE(notes.append());
        notes["NOTEDESC"].setValue(QString::fromLatin1(d));
        ASSERT_TRUE(notes.post());
    }
    EXPECT_EQ(notes.recordCount(), 2);
    EXPECT_EQ(notes["ACTNUMBER"].asString(), QStringLiteral("101")) << "a new detail row takes the master's keys";
    ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("102")}));
    // Moving the master is enough: the notes are neither reopened nor given a new range between
    // these counts.
    EXPECT_EQ(notes.recordCount(), 0);
    EXPECT_TRUE(notes.isEmpty());
    ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("101")}));
    EXPECT_EQ(walk(notes, "NOTEDESC"), (QStringList{"first call", "second call"}));
}

TEST_F(AccountsTest, TransactionOverSeveralFilesIsAllOrNothing)
{
    Table notes(&data.connection());
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 1));
    const QString notesFile = data.file(QStringLiteral("Notes.ADT"));
    // Deletes an account and writes a note about it: two files, one command.
    const auto work = [&] {
        ASSERT_TRUE(accounts.findKey({1.0, QStringLiteral("100")}));
        ASSERT_TRUE(accounts.deleteRecord());
        ASSERT_TRUE(notes.append());
        // No master is set on the notes here, so the group and account number are filled in by
        // hand.
        notes["ACTGRPORD"].setValue(1.0);
        notes["ACTNUMBER"].setValue(QStringLiteral("100"));
        ASSERT_TRUE(notes.post());
    };
    {
        // The inner block ends without commit(), so the destructor of the transaction undoes the
        // work in both files.
        Transaction tx({&accounts, &notes});
        ASSERT_TRUE(tx.isActive()) << tx.error().toStdString();
        work();
        // No commit: as if the command failed part-way.
    }
    EXPECT_TRUE(accounts.findKey({1.0, QStringLiteral("100")}));
    EXPECT_EQ(sqlValue(notesFile, QStringLiteral("SELECT count(*) FROM Notes")).toInt(), 0);

    // The same two tables go straight into a new transaction, which shows that the rollback left
    // them usable.
    Transaction tx({&accounts, &notes});
    work();
    ASSERT_TRUE(tx.commit());
    EXPECT_FALSE(accounts.findKey({1.0, QStringLiteral("100")}));
    EXPECT_EQ(sqlValue(notesFile, QStringLiteral("SELECT count(*) FROM Notes")).toInt(), 1);
}

// A loop that stops without finishing its batch (an error, an early return) keeps the
// groups it committed and nothing of the open one, as a crash would.
TEST_F(AccountsTest, UnfinishedBatchKeepsOnlyItsCommittedGroups)
{
    Table notes(&data.connection());
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    // No row is seeded in group 9, so the counts at the end are those of the loop alone.
    ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 9));
    accounts.setRange({9.0}, {9.0});
    {
        // Groups close after three steps; the other limit is far too high to matter. Seven steps
        // commit after the third and the sixth, and the seventh is undone when the batch goes out
        // of scope, which leaves B0 to B5 in both files.
        BatchTransaction batch({&accounts, &notes}, 3, 1 << 30);
        for (int i = 0; i < 7; ++i) {
            for (Table* t : {&accounts, &notes}) {
                ASSERT_TRUE(t->append());
                (*t)["ACTGRPORD"].setValue(9.0);
                (*t)["ACTNUMBER"].setValue(QStringLiteral("B%1").arg(i));
                ASSERT_TRUE(t->post()) << t->lastError().toStdString();
            }
            // One step covers a row in each file, so an account and its note fall into the same
            // group.
            ASSERT_TRUE(batch.step());
        }
    }
    EXPECT_EQ(accounts.recordCount(), 6);
    EXPECT_EQ(notes.recordCount(), 6);
    EXPECT_FALSE(accounts.findKey({9.0, QStringLiteral("B6")}));
}

TEST(TableOrder, DescendingKeysAndAutoIncrement)
{
    TestDataFolder data;
    Table notices(&data.connection());
    notices.setIndexName(QStringLiteral("DATEDESC"));
    ASSERT_TRUE(OpenNotices(notices));
    // The date given twice checks that rows with equal keys are neither skipped nor repeated in
    // either direction.
    for (const QDate& d : {QDate(2026, 1, 5), QDate(2026, 3, 1), QDate(2025, 12, 24), QDate(2026, 3, 1)}) {
        ASSERT_TRUE(notices.append());
        notices["DATE"].setValue(d);
        ASSERT_TRUE(notices.post());
    }
    QStringList dates;
    for (bool ok = notices.first(); ok; ok = notices.next())
        dates << notices["DATE"].asString();
    // This is date order, latest first. As text, 12/24/2025 would lead the list.
    EXPECT_EQ(dates, (QStringList{"03/01/2026", "03/01/2026", "01/05/2026", "12/24/2025"}));
    ASSERT_TRUE(notices.last());
    QStringList back;
    do
        back << notices["DATE"].asString();
    while (notices.prior());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, dates);

    // The staff notes live in the Users subfolder, which has to be there before they are opened.
    ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("Users")));
    Table staff(&data.connection());
    ASSERT_TRUE(OpenUserNotes(staff, QStringLiteral("001")));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(staff.append());
        ASSERT_TRUE(staff.post());
        // The test never sets NOTENO; a new file numbers its rows 1, 2, 3 as they are posted.
        EXPECT_EQ(staff["NOTENO"].asInteger(), i + 1);
    }
}
