// The account list's engines without a window: the paged model against a plain cursor
// walk, the calculated columns, the views and the custom filter, the type-ahead rules
// and the account snapshot.
#include "accounts/accounts_test_util.h"

#include "accounts/account_filter.h"
#include "accounts/account_lookups.h"
#include "accounts/account_model.h"
#include "accounts/account_snapshot.h"
#include "accounts/account_type_ahead.h"
#include "core/settings/settings.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>

using namespace qvr;
using namespace qvr::test;

namespace {

// Holds one cursor on the Accounts file that a test shares with the model it builds. The base
// fixture is constructed first, so the data folder behind the connection exists before this table
// and outlives it.
struct AccountModelFixture : AccountsFixture {
    Table accounts{&data.connection()};

    // Closes the table before switching index, so a test can call it again for each sort order. An
    // ASSERT here returns from this helper only; the calling test carries on.
    void openAccounts(const QString& index = QStringLiteral("ORDACTNUMBER"))
    {
        accounts.close();
        accounts.setIndexName(index);
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, kGroup));
    }

    // Collects account numbers in the order of the index chosen in openAccounts, so expected lists
    // must be written in that order. The filter stays set on the shared table afterwards.
    QStringList numbers(const Filter& filter)
    {
        accounts.setFilter(filter);
        QStringList out;
        for (bool ok = accounts.first(); ok; ok = accounts.next())
            out << accounts["ACTNUMBER"].asString();
        return out;
    }
};

// The number goes in last, so it wins over an ACTNUMBER already present in the extra fields.
QVariantMap account(const QString& number, const QVariantMap& more = {})
{
    QVariantMap row = more;
    row.insert(QStringLiteral("ACTNUMBER"), number);
    return row;
}

} // namespace

// Enough accounts for several checkpoints, in orders whose keys repeat (many equal
// names, statuses), compare without case (names) or are money; each list is checked row
// by row against the cursor's own walk, and every row's number found again.
TEST_F(AccountModelFixture, PagesAndRowNumbersFollowTheIndexOrder)
{
    // The expected counts below are worked out from this number and the remainders used in the
    // loop, so changing either means checking the formulas again.
    const int n = 5000;
    QList<QVariantMap> rows;
    const QStringList names{QStringLiteral("smith, ann"), QStringLiteral("SMITH, ANN"), QStringLiteral("Adams, Joe"),
                            QStringLiteral("zed"), QStringLiteral("Émile"), QString()};
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 5000, so each i gives a different number while the rows are
        // appended out of order: i = 1 gives A02919 and i = 2 gives A00838. The order in the file
        // therefore can't pass for the index order.
        rows << account(QStringLiteral("A%1").arg((i * 7919) % n, 5, 10, QChar(u'0')),
                        {{QStringLiteral("PATNAME"), names[i % names.size()]},
                         {QStringLiteral("STATTYPE"), i % 4},
                         {QStringLiteral("TOTALCHGS"), QString::number((i * 37) % 500) + QStringLiteral(".25")},
                         {QStringLiteral("ACTIVE"), i % 3 != 0},
                         {QStringLiteral("USER"), i % 3 != 1 ? QStringLiteral("U1") : QStringLiteral("U2")}});
    }
    addAccounts(rows);
    // The row's own ACTGRPORD overwrites the default group in addAccounts, so this account lands
    // in group 8. If it leaked into a list of group 7, the expected counts would be one too low.
    addAccounts({account(QStringLiteral("OTHER"), {{QStringLiteral("ACTGRPORD"), 8.0}})});

    // Few rows are counted with the first page through the filter's own index; many through
    // an index that holds every field the view tests, in the first idle moment, before the
    // checkpoints are walked; a filter on a field that no index holds only by the walk.
    enum Count { WithFirstPage, AheadOfWalk, ByWalk };
    // No account here is given an address, so each row of the group passes this test and the
    // expected count stays n. It makes the model evaluate a filter without narrowing the list.
    const Filter unindexed = Filter::where(QStringLiteral("PATADDRESS"), Filter::Op::NotEqual, QStringLiteral("x"));
    // With n = 5000, i % 3 == 0 holds for (5000 + 2) / 3 = 1667 rows, which leaves 3333 active
    // ones. i % 3 == 1 holds for (5000 + 1) / 3 = 1667 rows, which leaves 3333 for U1. Status 2
    // falls on 5000 / 4 = 1250 rows.
    const struct {
        const char* index;
        Filter filter;
        int expected;
        Count count;
    } cases[] = {
        {"ORDACTNUMBER", Filter(), n, AheadOfWalk},
        {"ORDPATNAME", Filter(), n, AheadOfWalk},
        {"ORDSTATTYPE", Filter::equal(QStringLiteral("ACTIVE"), true), n - (n + 2) / 3, AheadOfWalk},
        {"ORDTOTALCHGS", Filter(), n, AheadOfWalk},
        {"ORDPATNAME", Filter::equal(QStringLiteral("USER"), QStringLiteral("U1")), n - (n + 1) / 3, WithFirstPage},
        {"ORDTOTALCHGS", Filter::equal(QStringLiteral("STATTYPE"), 2), n / 4, WithFirstPage},
        {"ORDPATNAME", unindexed, n, ByWalk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        openAccounts(QString::fromLatin1(c.index));
        // The filter has to be on the table before the reference walk and before the model is
        // built, since both read through this same cursor.
        accounts.setFilter(c.filter);
        std::vector<qint64> walk;
        for (bool ok = accounts.first(); ok; ok = accounts.next())
            walk.push_back(accounts.rowId());
        // Stops the test on a wrong count, because the checks below index into walk and call
        // walk.back() on the strength of it.
        ASSERT_EQ(int(walk.size()), c.expected);

        AccountLookups lookups(data.connection());
        AccountGridModel model(accounts, lookups);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A low reach keeps the far rows from being counted on demand, so the later steps see the
        // list while its count is still pending. The shortest list here has 1250 rows, still more
        // than the reach.
        model.setCountReach(1000);
        model.reload();
        // No events have run since reload, so idle work can't have added to the count yet. What
        // shows here comes from reload alone.
        EXPECT_EQ(model.rowCount(), c.count == WithFirstPage ? c.expected : AccountGridModel::kPageRows)
            << "the first page shows before any longer count";
        // Holds for the short lists too: their row count is already right, but the walk that sets
        // the checkpoints is still to come.
        EXPECT_FALSE(model.isCountComplete());
        // One idle turn at a time: the index's count comes in the first.
        for (int turn = 0; turn < 1000 && model.rowCount() != c.expected && !model.isCountComplete(); ++turn)
            QCoreApplication::processEvents();
        // The loop stops at the right row count or at a complete count, whichever comes first.
        // Where an index supplies the number, the walk is still open at that point; without one,
        // the right number arrives only as the walk ends. The limit of 1000 turns keeps a stuck
        // count from hanging the test.
        EXPECT_EQ(model.isCountComplete(), c.count == ByWalk);
        // A drag to the end before the checkpoints got there: the last rows wait for the
        // walk (unless the filter's index found the rows) and are repainted when it comes.
        QSignalSpy repainted(&model, &AccountGridModel::dataChanged);
        // Must be read before waitFor, which runs events and lets the walk finish. An id of 0
        // means the row is not known yet.
        const qint64 early = model.rowIdAt(model.rowCount() - 1);
        ASSERT_TRUE(waitFor([&] { return model.isCountComplete(); }));
        // Only lists counted ahead of the walk have a row number without a row behind it. In the
        // other two cases the filter's index or the finished walk already supplies the id.
        EXPECT_EQ(early == 0, c.count == AheadOfWalk);
        if (early == 0) {
            // Looks for a repaint whose range covers the last row, for example row 4999 of 5000.
            // The range may start earlier, so its top and bottom are compared instead of asking
            // for an exact match.
            EXPECT_TRUE(std::any_of(repainted.cbegin(), repainted.cend(), [&](const QList<QVariant>& args) {
                return args[0].toModelIndex().row() <= c.expected - 1 && args[1].toModelIndex().row() >= c.expected - 1;
            }));
        } else {
            EXPECT_EQ(early, walk.back());
        }
        ASSERT_EQ(model.rowCount(), c.expected);

        // Out of order, as a scroll bar drag would ask, then straight through.
        for (int row : {c.expected - 1, 2048, 2047, 0, 4096, 4095, 2049, c.expected / 2}) {
            // The shorter lists skip rows they don't have: with 1250 rows only 1249, 0 and 625 are
            // asked for.
            if (row < c.expected) {
                EXPECT_EQ(model.rowIdAt(row), walk[size_t(row)]) << row;
            }
        }
        for (int row = 0; row < c.expected; ++row)
            ASSERT_EQ(model.rowIdAt(row), walk[size_t(row)]) << row;
        // Checked after reading the whole list, when a cache that never dropped pages would be at
        // its largest.
        EXPECT_LE(model.cachedPages(), AccountGridModel::kCachedPages);

        for (int row : {0, 1, 63, 64, 2047, 2048, 2049, 3332, c.expected - 1}) {
            if (row >= c.expected)
                continue;
            // Goes the opposite way: the cursor is put on a known row and the model must name its
            // number. Keys alone can't decide this, since 1668 of the 5000 rows hold "smith, ann"
            // in one case or the other and compare equal.
            ASSERT_TRUE(accounts.locateRowId(walk[size_t(row)]));
            EXPECT_EQ(model.positionOf(AccountGridModel::currentRow(accounts)), row);
        }
    }
}

TEST_F(AccountModelFixture, RowNumberOfAJumpTargetCountsOnlyAsFarAsNeeded)
{
    // Numbers are appended in ascending order without gaps, so account A05000 belongs at row 5000
    // and expected rows can be read off the number.
    QList<QVariantMap> rows;
    for (int i = 0; i < 9000; ++i)
        rows << account(QStringLiteral("A%1").arg(i, 5, 10, QChar(u'0')));
    addAccounts(rows);
    openAccounts();
    AccountLookups lookups(data.connection());
    AccountGridModel model(accounts, lookups);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Leaves the count reach at its default, unlike the tests that lower it to 1000; that is what
    // lets the jump below be numbered exactly at once.
    model.reload();
    ASSERT_TRUE(accounts.findNearest({kGroup, QStringLiteral("A05000")}));
    EXPECT_EQ(model.positionOf(AccountGridModel::currentRow(accounts)), 5000);
    EXPECT_FALSE(model.isCountComplete()) << "the rows after the target are left to the idle count";
    EXPECT_GT(model.rowCount(), 5000);
    EXPECT_EQ(model.data(model.index(5000, AccountGridModel::AccountNumber), Qt::DisplayRole).toString(),
              QStringLiteral("A05000"));
    // Completes the count without the event loop, which this test never runs.
    model.finishCount();
    EXPECT_EQ(model.rowCount(), 9000);
}

// A jump farther ahead of the idle count than it may count at once: the target shows at
// once at an estimated row with its neighbours around it, and moves to its right number,
// current index along, when the count gets there.
TEST_F(AccountModelFixture, JumpAheadOfTheCountIsNumberedLater)
{
    QList<QVariantMap> rows;
    // Row number and account number agree here as well, so a wrong estimate shows up as a plain
    // difference between the two.
    for (int i = 0; i < 9000; ++i)
        rows << account(QStringLiteral("A%1").arg(i, 5, 10, QChar(u'0')));
    addAccounts(rows);
    openAccounts();
    AccountLookups lookups(data.connection());
    AccountGridModel model(accounts, lookups);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Puts A07000 well out of reach of an immediate count, which forces positionOf to answer with
    // an estimate.
    model.setCountReach(1000);
    model.reload();
    QList<std::pair<int, int>> renumbered;
    // Records each shift as the first row affected and the distance moved, so the checks after the
    // count can compare it with the estimate. It is connected before the first jump so that no
    // shift is missed.
    QObject::connect(&model, &AccountGridModel::rowsRenumbered,
                     [&](int first, int delta) { renumbered.append({first, delta}); });
    const auto number = [&](int row) {
        return model.data(model.index(row, AccountGridModel::AccountNumber), Qt::DisplayRole).toString();
    };

    ASSERT_TRUE(accounts.findNearest({kGroup, QStringLiteral("A07000")}));
    // The returned row is provisional: usable for display now, but valid only until the count
    // arrives or another jump replaces the estimate.
    const int estimate = model.positionOf(AccountGridModel::currentRow(accounts));
    EXPECT_TRUE(model.hasEstimatedRows());
    EXPECT_FALSE(model.isCountComplete());
    ASSERT_GT(estimate, 1000);
    ASSERT_LT(estimate, 7000) << "the estimate counts no further than the reach allows";
    ASSERT_GT(model.rowCount(), estimate + 1);
    EXPECT_EQ(number(estimate), QStringLiteral("A07000"));
    EXPECT_EQ(number(estimate - 1), QStringLiteral("A06999"));
    EXPECT_EQ(number(estimate + 1), QStringLiteral("A07001"));
    EXPECT_EQ(number(0), QStringLiteral("A00000")) << "the counted rows keep their numbers";
    // Stands for the view's current cell. It has to be a persistent index, since a plain one would
    // not be updated when the model moves its rows.
    const QPersistentModelIndex current = model.index(estimate, AccountGridModel::PatientName);

    // A second jump before the count got there replaces the estimate.
    ASSERT_TRUE(accounts.findNearest({kGroup, QStringLiteral("A08000")}));
    const int second = model.positionOf(AccountGridModel::currentRow(accounts));
    EXPECT_EQ(number(second), QStringLiteral("A08000"));
    // Seventy rows above the target must be the right neighbours too: 8000 - 70 = 7930.
    EXPECT_EQ(number(second - 70), QStringLiteral("A07930"));

    ASSERT_TRUE(waitFor([&] { return model.isCountComplete(); }));
    EXPECT_FALSE(model.hasEstimatedRows());
    ASSERT_EQ(model.rowCount(), 9000);
    // Two jumps but one shift: replacing the first estimate is not announced as a renumbering,
    // only the final correction is.
    ASSERT_EQ(renumbered.size(), 1);
    // The shift is the true row less the estimated one. Had the second jump been placed at row
    // 1500, the delta would be 6500.
    EXPECT_EQ(renumbered.front().second, 8000 - second);
    EXPECT_LE(renumbered.front().first, second);
    // The index was taken at the first estimate, stayed there through the second jump and then
    // moved by the same delta as the rest of the estimated rows.
    EXPECT_EQ(current.row(), estimate + renumbered.front().second);
    EXPECT_EQ(current.column(), int(AccountGridModel::PatientName));
    // Samples both sides of the 1000-row reach, the place where the estimate stood and the last
    // row, so neither a leftover estimated row nor a gap where the two parts join goes unnoticed.
    for (int row : {0, 999, 1000, 1001, 2047, 2048, second, 6999, 7000, 8000, 8999})
        EXPECT_EQ(number(row), QStringLiteral("A%1").arg(row, 5, 10, QChar(u'0'))) << row;
    // The cursor still stands on A08000, so counting through the model has not moved it, and the
    // same question now gets the exact answer.
    EXPECT_EQ(model.positionOf(AccountGridModel::currentRow(accounts)), 8000);

    // Estimated rows left unseen: the count still puts them right when finished at once.
    model.reload();
    ASSERT_TRUE(accounts.findNearest({kGroup, QStringLiteral("A08990")}));
    const int last = model.positionOf(AccountGridModel::currentRow(accounts));
    EXPECT_EQ(number(last), QStringLiteral("A08990"));
    // A08990 to A08999 are ten rows including the target, so the list ends at last + 10 even
    // though last itself is an estimate.
    EXPECT_EQ(model.rowCount(), last + 10) << "the rows after the target are counted with it";
    model.finishCount();
    EXPECT_EQ(model.rowCount(), 9000);
    EXPECT_EQ(number(8990), QStringLiteral("A08990"));
}

TEST_F(AccountModelFixture, CalculatedColumnsAndSnapshot)
{
    // A1 carries codes of 0 and user 999, which the fixture never adds, to exercise lookups that
    // find nothing. A2 carries codes that resolve, with ACME and user 001 coming from SetUp.
    addAccounts({
        account(QStringLiteral("A1"), {{QStringLiteral("PATNAME"), QStringLiteral("Zero Status")},
                                       {QStringLiteral("STATTYPE"), 0},
                                       {QStringLiteral("PRIORITY"), 0},
                                       {QStringLiteral("USER"), QStringLiteral("999")},
                                       {QStringLiteral("TOTALCHGS"), QStringLiteral("1234.5")},
                                       {QStringLiteral("FUDATE"), QDate(2026, 3, 1)}}),
        account(QStringLiteral("A2"), {{QStringLiteral("STATTYPE"), 3},
                                       {QStringLiteral("PRIORITY"), 2},
                                       {QStringLiteral("USER"), QStringLiteral("001")},
                                       {QStringLiteral("DENIALTYPE"), 2},
                                       {QStringLiteral("POLICY1CAR"), QStringLiteral("ACME")},
                                       {QStringLiteral("CLP02STATUS"), QStringLiteral("1")}}),
    });
    openAccounts();
    AccountLookups lookups(data.connection());
    AccountGridModel model(accounts, lookups);
    model.reload();
    const auto cell = [&](int row, int column) { return model.data(model.index(row, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(cell(0, AccountGridModel::AccountStatus), QStringLiteral("Invalid or not set"));
    // An unknown user number shows as an empty cell, not as the raw 999, whereas a status of 0
    // gets a text of its own.
    EXPECT_EQ(cell(0, AccountGridModel::AssignedUser), QString());
    // The grid groups thousands, while the snapshot further down writes the same amount as 1234.50
    // without the comma.
    EXPECT_EQ(cell(0, AccountGridModel::TotalCharges), QStringLiteral("1,234.50"));
    EXPECT_EQ(cell(0, AccountGridModel::FollowUpDate), QStringLiteral("3/1/2026"));
    EXPECT_EQ(cell(1, AccountGridModel::AccountStatus), QStringLiteral("Appeal Sent"));
    EXPECT_EQ(cell(1, AccountGridModel::AssignedUser), QStringLiteral("Jane Smith"));

    // Returns a marker for an absent label, so a missing entry can't be mistaken for one whose
    // text is empty.
    const auto find = [](const AccountSnapshot& s, const QString& label) {
        for (const AuditField& f : s)
            if (f.label == label)
                return f.text;
        return QStringLiteral("<missing>");
    };
    // TakeAccountSnapshot reads the row the cursor stands on, so the key has to be found first.
    ASSERT_TRUE(accounts.findKey({kGroup, QStringLiteral("A1")}));
    const AccountSnapshot zero = TakeAccountSnapshot(accounts, lookups);
    EXPECT_EQ(find(zero, QStringLiteral("Priority Level")), QStringLiteral("Invalid or not set"));
    EXPECT_EQ(find(zero, QStringLiteral("Follow-up Date")), QStringLiteral("3/1/2026"));
    EXPECT_EQ(find(zero, QStringLiteral("Total Charges")), QStringLiteral("1234.50"));
    EXPECT_EQ(find(zero, QStringLiteral("Active")), QStringLiteral("True"));

    ASSERT_TRUE(accounts.findKey({kGroup, QStringLiteral("A2")}));
    const AccountSnapshot before = TakeAccountSnapshot(accounts, lookups);
    // One entry per table field plus eight more, so a new field in the file needs no change here
    // but another added entry does. Looked-up texts such as Account Status stand beside the raw
    // StatusType.
    EXPECT_EQ(before.size(), accounts.fieldCount() + 8);
    EXPECT_EQ(find(before, QStringLiteral("Priority Level")), QStringLiteral("Elevated"));
    EXPECT_EQ(find(before, QStringLiteral("Denial Type Description")), QStringLiteral("Medical Necessity"));
    EXPECT_EQ(find(before, QStringLiteral("Carrier Name")), QStringLiteral("Acme \"Best\" Health"));
    EXPECT_EQ(find(before, QStringLiteral("Carrier Contact")), QStringLiteral("Pat Contact"));
    EXPECT_EQ(find(before, QStringLiteral("Claim Status")), QStringLiteral("Processed as Primary"));

    // A changed status shows as the number and as its name.
    ASSERT_TRUE(accounts.edit());
    accounts["STATTYPE"].setValue(4);
    ASSERT_TRUE(accounts.post());
    // The old snapshot keeps its texts after the row is posted, which makes the comparison
    // possible. Unchanged entries are left out, and lines are joined by CR LF with none after the
    // last.
    EXPECT_EQ(RecordChangedText(before, TakeAccountSnapshot(accounts, lookups)),
              QStringLiteral("StatusType:[3] Changed to [4]\r\nAccount Status:[Appeal Sent] Changed to [Pending Payer Response]"));
}

TEST_F(AccountModelFixture, ViewsAndCustomFilter)
{
    // Amounts are handed over as text, so 99.99 does not pass through a binary fraction on its way
    // to the field.
    const auto money = [](const char* text) { return QString::fromLatin1(text); };
    addAccounts({
        account(QStringLiteral("A1"), {{QStringLiteral("TOTALCHGS"), money("99.99")}, {QStringLiteral("USER"), QStringLiteral("001")}}),
        account(QStringLiteral("A2"), {{QStringLiteral("TOTALCHGS"), money("100")},
                                       {QStringLiteral("POLICY1CAR"), QStringLiteral("ACME")},
                                       {QStringLiteral("USER"), QStringLiteral("002")},
                                       {QStringLiteral("STATTYPE"), 3},
                                       {QStringLiteral("PRIORITY"), 2},
                                       {QStringLiteral("DENIALTYPE"), 4},
                                       {QStringLiteral("FUDATE"), QDate(2026, 3, 1)}}),
        account(QStringLiteral("A3"), {{QStringLiteral("TOTALCHGS"), money("1500")},
                                       {QStringLiteral("POLICY1CAR"), QStringLiteral("OBR")},
                                       {QStringLiteral("ACTIVE"), false},
                                       {QStringLiteral("FUDATE"), QDate(2026, 3, 20)}}),
    });
    openAccounts();
    AccountLookups lookups(data.connection());

    EXPECT_EQ(numbers(AccountViewFilter(AccountView::All, QStringLiteral("001"))),
              QStringList({QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    EXPECT_EQ(numbers(AccountViewFilter(AccountView::Active, QStringLiteral("001"))),
              QStringList({QStringLiteral("A1"), QStringLiteral("A2")}));
    // A2 belongs to user 002 and A3 has no user at all, so neither is listed for 001.
    EXPECT_EQ(numbers(AccountViewFilter(AccountView::Yours, QStringLiteral("001"))), QStringList{QStringLiteral("A1")});
    EXPECT_EQ(AccountViewFromSetting(7), AccountView::All);

    // Each case starts from default choices and sets only the criteria it tests, so nothing
    // carries over from the case before.
    const auto custom = [&](std::function<void(AccountFilterChoices&)> set) {
        AccountFilterChoices c;
        set(c);
        return numbers(BuildCustomFilter(c, lookups));
    };
    const QStringList a2{QStringLiteral("A2")};
    EXPECT_EQ(custom([](auto& c) { c.balance = QStringLiteral("$100"); }),
              QStringList({QStringLiteral("A2"), QStringLiteral("A3")}))
        << "a balance exactly at the bound is in";
    // Both the dollar sign and the comma must be dropped before comparing. Were the amount cut off
    // at the comma, the bound would be 1 and all three accounts would come back.
    EXPECT_EQ(custom([](auto& c) { c.balance = QStringLiteral("$1,500.00"); }), QStringList{QStringLiteral("A3")});
    EXPECT_EQ(custom([](auto& c) {
                  c.useCarrier = true;
                  // The choice holds the displayed name, which is looked up to find the code ACME
                  // stored on the account. The quotes in the name check that it survives that
                  // lookup.
                  c.carrierName = QStringLiteral("Acme \"Best\" Health");
              }),
              a2);
    EXPECT_EQ(custom([](auto& c) {
                  c.useUser = true;
                  c.userName = QStringLiteral("Bob O'Neil \"Bobby\"");
              }),
              a2);
    EXPECT_EQ(custom([](auto& c) {
                  // The three names resolve to status 3, priority 2 and denial type 4, the values
                  // stored on A2.
                  c.useStatus = c.usePriority = c.useDenial = true;
                  c.statusName = QStringLiteral("Appeal Sent");
                  c.priorityName = QStringLiteral("Elevated");
                  c.denialDescription = QStringLiteral("Timely Filing");
              }),
              a2);
    EXPECT_EQ(custom([](auto& c) {
                  c.useFollowUp = true;
                  c.followUpDate = QStringLiteral("3/9/2026");
                  // A bound of 50 lets all three balances through, so the date alone decides: A2
                  // is due on 3/1, A3 on 3/20, and A1 has no date.
                  c.balance = QStringLiteral("50");
              }),
              a2)
        << "before the date; an account without a follow-up date has none before it";
    // Names that no longer match anything leave their criterion out.
    EXPECT_EQ(custom([](auto& c) {
                  c.useCarrier = c.useUser = c.useStatus = c.usePriority = c.useDenial = true;
                  c.carrierName = c.userName = c.statusName = c.priorityName = c.denialDescription =
                      QStringLiteral("gone");
                  // The balance still applies when the five names are dropped, which leaves A2 and
                  // A3. Had an unknown name matched no account instead, the list would be empty.
                  c.balance = QStringLiteral("$100.00");
              }),
              QStringList({QStringLiteral("A2"), QStringLiteral("A3")}));

    // The choices go to [Queue] and back, the flags stored as "not used".
    UserSettings settings(data.path(), QStringLiteral("001"));
    AccountFilterChoices c;
    c.useCarrier = true;
    c.carrierName = QStringLiteral("O'Brien Care");
    c.balance = QStringLiteral("$100.00");
    ASSERT_TRUE(c.write(settings));
    // The stored flag is the reverse of the choice: useCarrier is true, so the carrier key reads
    // false, while the untouched user choice reads true.
    EXPECT_FALSE(settings.get(userkey::QueueCarriers));
    EXPECT_TRUE(settings.get(userkey::QueueUsers));
    // Reading must reverse the flags again. O'Brien Care resolves to OBR, and A3 with 1500 also
    // passes the bound of 100.
    EXPECT_EQ(numbers(BuildCustomFilter(AccountFilterChoices::read(settings), lookups)), QStringList{QStringLiteral("A3")});
}

TEST(AccountTypeAhead, KeyRulesAndTheWindow)
{
    // Time moves only when the test sets it, so the limit can be checked to the millisecond. The
    // clock is declared before the scope that pins it and so outlives it.
    FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    ScopedClock pinned(clock);
    AccountTypeAhead search;
    QString text;
    const auto type = [&](const char* field, int key, bool keypad = false) {
        // Clears the output first, so a text left by an earlier key can't pass for the result of
        // this one.
        text.clear();
        return search.keyPressed(QString::fromLatin1(field), key, keypad, &text);
    };
    EXPECT_TRUE(type("PATNAME", Qt::Key_S));
    // A gap of exactly 1500 ms still extends the search, giving SM; 1501 ms, one more, starts
    // again with J.
    clock.setNow(clock.now().addMSecs(1500));
    EXPECT_TRUE(type("PATNAME", Qt::Key_M));
    EXPECT_EQ(text, QStringLiteral("SM"));
    clock.setNow(clock.now().addMSecs(1501));
    EXPECT_TRUE(type("PATNAME", Qt::Key_J));
    EXPECT_EQ(text, QStringLiteral("J")) << "a pause starts a new search";

    search.clear();
    // Date fields refuse a letter and a digit alike. Numeric fields take digits from the main row,
    // but STATTYPE refuses the same 3 from the keypad, while PATNAME accepts a keypad 0. Space and
    // minus are refused even in text fields.
    const struct {
        const char* field;
        int key;
        bool keypad;
        bool taken;
    } cases[] = {
        {"FUDATE", Qt::Key_A, false, false},     {"DISCGDATE", Qt::Key_1, false, false},
        {"STATTYPE", Qt::Key_A, false, false},   {"STATTYPE", Qt::Key_3, true, false},
        {"STATTYPE", Qt::Key_3, false, true},    {"TOTALCHGS", Qt::Key_0, false, true},
        {"DENIALTYPE", Qt::Key_9, false, true},  {"PATNAME", Qt::Key_0, true, true},
        {"ACTNUMBER", Qt::Key_Space, false, false}, {"USER", Qt::Key_Minus, false, false},
    };
    for (const auto& c : cases) {
        // Starts each case with an empty search, since the pinned clock does not move and earlier
        // keys would otherwise still be within the window.
        search.clear();
        EXPECT_EQ(type(c.field, c.key, c.keypad), c.taken) << c.field << ' ' << c.key << ' ' << c.keypad;
    }
}
