// The Claim Details window over an account's remittance rows: amounts and status, the
// claim adjustments with their reasons, the service lines with each line's adjustments
// following the current line, the memos, and the commands that open it.
#include "accounts/accounts_test_util.h"

#include "support/window_test_util.h"

#include "accounts/account_model.h"
#include "accounts/ui/account_center.h"
#include "accounts/ui/account_window.h"
#include "accounts/ui/claim_details.h"
#include "richtext/ui/text_detail.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace qvr;
using namespace qvr::test;

namespace {

// Shows one account's remittance in the Claim Details window and checks what each label, grid and
// memo displays. The seed writes an account, its claim adjustments, service lines and line
// adjustments, then leaves the account table on A1, because the window works from that table's
// current record. Rows are tied together by group and claim number, and line adjustments also by
// service number. Dialogs are handled by callbacks registered before the click that opens them.
struct ClaimDetailsFixture : AccountsFixture {
    ScriptedMessages messages;
    Table account{&data.connection()};

    // Writes each map as one row, using its keys as field names. The group comes from the row's
    // own ACTGRPORD and not from the group the table was opened for, which lets the seed add a row
    // for another group.
    void addRows(GroupTable which, const QList<QVariantMap>& rows)
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("ORDCLAIMNUMBER"));
        ASSERT_TRUE(OpenGroupTable(t, which, kGroup));
        for (const QVariantMap& row : rows) {
            ASSERT_TRUE(t.append());
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                ASSERT_TRUE(t[it.key()].setValue(it.value())) << it.key().toStdString();
            ASSERT_TRUE(t.post()) << t.lastError().toStdString();
        }
    }
    // Claim C77 of account A1 with two service lines, the first with an adjustment; the
    // same claim number in another group, which must not show.
    void seed()
    {
        // The totals agree with each other: 30 + 40 + 1180.5 = 1250.5. They are given without
        // thousands separators or trailing zeros so that the window's formatting can be seen. B2
        // gets no claim number and serves as the account without remittance.
        addAccounts({{{"ACTNUMBER", "A1"},
                      {"CLAIMNUMBER", "C77"},
                      {"TOTALCHGS", "1250.5"},
                      {"TOTALPATIENT", "30"},
                      {"TOTALADJ", "40"},
                      {"TOTALPAID", "1180.5"},
                      {"DISCGDIAG", "470"},
                      {"CLP02STATUS", "22"},
                      {"CLAIMMEMO", "[DATES]\nClaim Received Date: 2/1/2026"}},
                     {{"ACTNUMBER", "B2"}}});
        // Fills the first two reason groups of an adjustment row. CAS01 is the group code, then
        // each reason takes three fields: code, amount, quantity. CAS04, the first quantity, is
        // left unset, so its cell is expected to be blank.
        const auto adj = [](double group, const char* svc, const char* g, const char* code, const char* amount,
                            const char* code2, const char* amount2, const char* qty2) {
            QVariantMap row{{"ACTGRPORD", group}, {"CLAIMNUMBER", "C77"}, {"CAS01", g},       {"CAS02", code},
                            {"CAS03", amount},    {"CAS05", code2},       {"CAS06", amount2}, {"CAS07", qty2}};
            // A claim adjustment belongs to no service line, so it passes null and the field is
            // not set at all.
            if (svc)
                row.insert("SVCNUMBER", svc);
            return row;
        };
        addRows(GroupTable::AdjClaim, {adj(kGroup, nullptr, "CO", "45", "40", "ZZ9", "5", "2")});
        addRows(GroupTable::AdjClaim, {adj(kGroup + 1, nullptr, "OA", "23", "9", "", "", "")});
        // Service number 1 ties this adjustment to the first service line only, which is what lets
        // the tests see the lower grid change with the current line.
        addRows(GroupTable::AdjSvc, {adj(kGroup, "1", "PR", "2", "20", "", "", "")});
        const auto svc = [](const char* number, const char* code, const char* charge, const char* memo) {
            return QVariantMap{{"ACTGRPORD", kGroup}, {"CLAIMNUMBER", "C77"}, {"SVCNUMBER", number},
                               {"PROCCODE", code},    {"LINECHGAMT", charge}, {"DATESVC", QDate(2026, 1, 5)},
                               {"MEMO", memo}};
        };
        // The first memo has a line break, to show how the grid puts a memo of several lines into
        // one cell.
        addRows(GroupTable::Services,
                {svc("1", "99213", "200", "[REMARK CODES]\nline one"), svc("2", "80053", "50", "line two")});
        // The search needs this index, with the group before the account number. It leaves the
        // table on A1, and tests that want another account must move it before they create the
        // window.
        account.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(account, GroupTable::Accounts, kGroup));
        ASSERT_TRUE(account.findKey({kGroup, QStringLiteral("A1")}));
    }
    // Reads the first cells of a grid row as displayed text, so the comparisons cover formatting
    // and not just the stored values.
    static QStringList row(const QTableView* grid, int r, int columns)
    {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << grid->model()->index(r, c).data().toString();
        return cells;
    }
    // Takes the expected description from the code table itself, so the tests do not repeat its
    // wording. A code that is not in the table gives an empty string.
    QString reason(const char* code)
    {
        return sqlValue(data.file(QStringLiteral("AnsiCAS02.adt")),
                        QStringLiteral("SELECT Desc FROM AnsiCAS02 WHERE Code = '%1'").arg(QLatin1String(code)))
            .toString();
    }
    // The memo a button or a double-click shows, with its caption.
    static QString memoShown(const std::function<void()>& open, QString* caption)
    {
        QString text;
        // The handler has to be registered first, since open() blocks while the dialog is up. It
        // reads the memo and closes the dialog, which lets open() return, so the captured
        // references are still valid when they are used.
        onModal(QStringLiteral("FrmRTFDetail"), [&](QWidget* dialog) {
            auto* viewer = static_cast<TFrmRTFDetail*>(dialog);
            *caption = viewer->windowTitle();
            text = viewer->view()->toPlainText();
            viewer->close();
        });
        open();
        return text;
    }
};

// The window opens with the first service line current, and the line adjustments follow each
// change of that line from then on.
TEST_F(ClaimDetailsFixture, ShowsTheClaimAndFollowsTheServiceLine)
{
    seed();
    TFrmViewClaim w(account);
    ASSERT_TRUE(w.tablesOpen());
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Claim Details"));
    const QStringList top{w.LblTotalChgs->text(), w.LblTotalPatient->text(), w.LblTotalAdj->text(),
                          w.LblTotalPaid->text(), w.LblClaimNumber->text(),  w.LblDRG->text(),
                          w.LblStatus->text()};
    EXPECT_EQ(top,
              (QStringList{"1,250.50", "30.00", "40.00", "1,180.50", "C77", "470", "Reversal of Previous Payment"}));

    // Group, then reason, amount and quantity six times; an unknown code has no reason text.
    ASSERT_EQ(w.GrdAdjClaim->model()->rowCount(), 1);
    // One group column plus six sets of three makes 19.
    EXPECT_EQ(w.GrdAdjClaim->model()->columnCount(), 19);
    // Read in sets after CO: reason 45 with 40.00 and no quantity, then ZZ9, whose text is blank
    // though its 5.00 and 2 still show, then an unused set. A single row in the grid also shows
    // that the OA row of the other group is kept out.
    EXPECT_EQ(row(w.GrdAdjClaim, 0, 10), (QStringList{"CO", reason("45"), "40.00", "", "", "5.00", "2", "", "", ""}));
    // Guards the comparison above: if code 45 had no description, both sides would be empty and
    // still match.
    EXPECT_FALSE(reason("45").isEmpty());

    ASSERT_EQ(w.GrdServices->model()->rowCount(), 2);
    // The line break in the memo is shown as a space here, while the memo dialog keeps the breaks.
    EXPECT_EQ(row(w.GrdServices, 0, 3), (QStringList{"[REMARK CODES] line one", "", "99213"}));
    EXPECT_EQ(w.GrdServices->model()->index(1, 8).data().toString(), QStringLiteral("50.00"));
    EXPECT_EQ(w.GrdServices->model()->index(0, 22).data().toString(), QStringLiteral("1/5/2026"));
    EXPECT_EQ(w.GrdServices->currentIndex().row(), 0);
    ASSERT_EQ(w.GrdAdjSvc->model()->rowCount(), 1);
    EXPECT_EQ(row(w.GrdAdjSvc, 0, 3), (QStringList{"PR", reason("2"), "20.00"}));
    w.GrdServices->setCurrentIndex(w.GrdServices->model()->index(1, 0));
    EXPECT_EQ(w.GrdAdjSvc->model()->rowCount(), 0) << "the second line has no adjustments";
    w.GrdServices->setCurrentIndex(w.GrdServices->model()->index(0, 0));
    EXPECT_EQ(w.GrdAdjSvc->model()->rowCount(), 1);

    QString caption;
    EXPECT_EQ(memoShown([&] { w.BtnMoreDetails->click(); }, &caption),
              QStringLiteral("[DATES]\nClaim Received Date: 2/1/2026"));
    EXPECT_EQ(caption, QStringLiteral("Additional Claim Info"));
    // Cleared so that the caption from the first dialog cannot satisfy the second check.
    caption.clear();
    w.GrdServices->setCurrentIndex(w.GrdServices->model()->index(1, 0));
    EXPECT_EQ(memoShown([&] { doubleClickCurrentCell(w.GrdServices); }, &caption), QStringLiteral("line two"));
    EXPECT_EQ(caption, QStringLiteral("Additional Claim Info"));
}

// The rows of C77 are still in the same group, so empty grids show that the window selects by the
// account's claim and does not list the whole group. With no status code stored, the status label
// stays blank.
TEST_F(ClaimDetailsFixture, AnAccountWithoutRemittanceShowsEmptyGrids)
{
    seed();
    ASSERT_TRUE(account.findKey({kGroup, QStringLiteral("B2")}));
    TFrmViewClaim w(account);
    ASSERT_TRUE(w.tablesOpen());
    for (const QTableView* grid : {w.GrdAdjClaim, w.GrdServices, w.GrdAdjSvc})
        EXPECT_EQ(grid->model()->rowCount(), 0) << grid->objectName().toStdString();
    EXPECT_EQ(w.LblStatus->text(), QString());
}

// Both routes must show the claim of the account that is current where the button is pressed: the
// center's own list in the first case, the fixture's table in the second.
TEST_F(ClaimDetailsFixture, OpensFromTheAccountCenterAndTheAccountWindow)
{
    seed();
    TFrmPatientCenter center(data.connection(), QStringLiteral("Working"), kGroup);
    center.show();
    // The list model finishes counting its rows some time after the window is shown, so the test
    // waits before it selects the first row.
    ASSERT_TRUE(waitFor([&] { return center.accountModel()->isCountComplete(); }));
    center.accountGrid()->setCurrentIndex(center.accountGrid()->model()->index(0, 0));
    ASSERT_EQ(center.TblAccount()["ACTNUMBER"].asString(), QStringLiteral("A1"));
    auto* fromCenter = center.findChild<QPushButton*>(QStringLiteral("BtnClaimDetail"));
    ASSERT_TRUE(fromCenter);
    EXPECT_TRUE(fromCenter->isEnabled());
    EXPECT_FALSE(center.unavailableCommands().contains(QStringLiteral("BtnClaimDetail")));
    QString claim;
    onModal(QStringLiteral("FrmViewClaim"), [&](QWidget* d) {
        claim = static_cast<TFrmViewClaim*>(d)->LblClaimNumber->text();
        d->close();
    });
    fromCenter->click();
    EXPECT_EQ(claim, QStringLiteral("C77"));

    // The account window is built on the fixture's table, which the seed left on A1, so it does
    // not depend on the row selected in the center.
    TFrmAccounts edit(account, {}, {});
    ASSERT_TRUE(edit.tablesOpen());
    auto* fromWindow = edit.findChild<QPushButton*>(QStringLiteral("BtnClaimDetails"));
    ASSERT_TRUE(fromWindow);
    EXPECT_TRUE(fromWindow->isEnabled());
    // Emptied so that the claim number read through the first button cannot pass for the result of
    // the second.
    claim.clear();
    onModal(QStringLiteral("FrmViewClaim"), [&](QWidget* d) {
        claim = static_cast<TFrmViewClaim*>(d)->LblClaimNumber->text();
        d->close();
    });
    fromWindow->click();
    EXPECT_EQ(claim, QStringLiteral("C77"));
}

} // namespace
