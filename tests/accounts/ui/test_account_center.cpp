// The Account Center window driven as a user would: views and the filter dialog, sorting
// by a column title, type-ahead with a pinned clock, the "Record Viewed" event, the
// summary's "(Inactive)" label and custom fields, and the commands of other work.
#include "accounts/accounts_test_util.h"

#include "support/window_test_util.h"

#include "accounts/account_model.h"
#include "accounts/ui/account_center.h"
#include "accounts/ui/detail_list_model.h"
#include "core/settings/settings.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"
#include "ui/date_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace qvr;
using namespace qvr::test;

namespace {

struct CenterFixture : AccountsFixture {
    // The window over 6,000 accounts numbered 10000 on: too many to count in one slice.
    AccountGridModel* openOnManyAccounts()
    {
        QList<QVariantMap> rows;
        for (int i = 0; i < 6000; ++i)
            rows << QVariantMap{{QStringLiteral("ACTNUMBER"), QString::number(10000 + i)}};
        addAccounts(rows);
        window = new TFrmPatientCenter(data.connection(), QStringLiteral("Working"), kGroup);
        window->resize(1000, 700);
        window->show();
        return window->accountModel();
    }

    QPointer<TFrmPatientCenter> window;

    void SetUp() override
    {
        AccountsFixture::SetUp();
        LastViewedAccount.clear();
    }
    void TearDown() override
    {
        delete window;
        AccountsFixture::TearDown();
    }

    void seedAccounts()
    {
        const auto row = [](const char* number, const char* name, int status, const char* user, const char* charges,
                            bool active) {
            return QVariantMap{{QStringLiteral("ACTNUMBER"), QString::fromLatin1(number)},
                               {QStringLiteral("PATNAME"), QString::fromLatin1(name)},
                               {QStringLiteral("STATTYPE"), status},
                               {QStringLiteral("USER"), QString::fromLatin1(user)},
                               {QStringLiteral("TOTALCHGS"), QString::fromLatin1(charges)},
                               {QStringLiteral("ACTIVE"), active},
                               {QStringLiteral("FUDATE"), QDate(2026, 4, status + 1)}};
        };
        addAccounts({row("1001", "JONES, MARY", 2, "001", "250", true), row("1002", "ADAMS, JOE", 5, "002", "100", true),
                     row("1003", "SMITH, ANN", 1, "001", "75", false), row("1004", "SMYTHE, BO", 3, "002", "1200", true),
                     row("1005", "SNOW, JON", 4, "000", "10", true), row("1006", "BAKER, SUE", 2, "002", "99.99", true)});
    }

    TFrmPatientCenter* open()
    {
        delete window;
        window = new TFrmPatientCenter(data.connection(), QStringLiteral("Working"), kGroup);
        window->resize(1000, 700);
        window->show();
        waitFor([this] { return window->accountModel()->isCountComplete(); });
        return window;
    }
    QTableView* grid() { return window->accountGrid(); }
    QString currentNumber() { return window->TblAccount()["ACTNUMBER"].asString(); }
    QStringList listed()
    {
        QStringList out;
        auto* m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, AccountGridModel::AccountNumber)).toString();
        return out;
    }
    QComboBox* view() { return window->findChild<QComboBox*>(QStringLiteral("CmBxFilterType")); }
    void chooseView(int entry)
    {
        view()->setCurrentIndex(entry);
        Q_EMIT view()->activated(entry);
    }
    void clickTitle(int column)
    {
        QHeaderView* h = grid()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 4, 4));
    }
    QString label(const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    void gotoRow(int row) { grid()->setCurrentIndex(grid()->model()->index(row, 0)); }
};

} // namespace

TEST_F(CenterFixture, OpensOnTheGroupWithItsCaptionAndFirstAccount)
{
    seedAccounts();
    addAccounts({{{QStringLiteral("ACTGRPORD"), 8.0}, {QStringLiteral("ACTNUMBER"), QStringLiteral("OTHER")}}});
    open();
    EXPECT_EQ(window->objectName(), QStringLiteral("FrmPatientCenter"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Account Center: Working"));
    EXPECT_EQ(window->minimumSize(), QSize(808, 600));
    EXPECT_EQ(listed(), QStringList({"1001", "1002", "1003", "1004", "1005", "1006"}));
    EXPECT_EQ(currentNumber(), QStringLiteral("1001"));
    EXPECT_EQ(grid()->currentIndex().row(), 0);
    EXPECT_EQ(label("DBPATNAME"), QStringLiteral("JONES, MARY"));
    EXPECT_EQ(label("DBCalcUser"), QStringLiteral("Jane Smith"));
    EXPECT_EQ(label("DBTOTALCHGS"), QStringLiteral("$250.00"));
    EXPECT_EQ(label("DBFUDATE"), QStringLiteral("4/3/2026"));
    EXPECT_EQ(grid()->model()->index(0, AccountGridModel::FollowUpDate).data().toString(), QStringLiteral("4/3/2026"));
    EXPECT_EQ(view()->itemText(3), QStringLiteral("Custom Filter..."));
}

TEST_F(CenterFixture, ViewsAndTheFilterDialog)
{
    seedAccounts();
    open();
    chooseView(2);
    EXPECT_EQ(listed(), QStringList({"1001", "1003"})) << "Your Accounts: user 001";
    chooseView(1);
    EXPECT_EQ(listed(), QStringList({"1001", "1002", "1004", "1005", "1006"}));

    // Cancel keeps the list and puts "Active Accounts" back in the View box.
    onModal(QStringLiteral("FrmAccountFilter"), [](QWidget* d) { d->findChild<QPushButton*>("BtnCancel")->click(); });
    chooseView(3);
    EXPECT_EQ(view()->currentIndex(), 1);
    EXPECT_EQ(listed(), QStringList({"1001", "1002", "1004", "1005", "1006"}));

    // A balance that is not an amount is refused with the dialog kept open, then $100 is
    // taken: exactly 100 is in, 99.99 is not.
    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QStringLiteral("The balance must be an amount, for example $1,500.00."));
    onModal(QStringLiteral("FrmAccountFilter"), [](QWidget* d) {
        auto* balance = d->findChild<QLineEdit*>("EdBalance");
        EXPECT_EQ(balance->text(), QStringLiteral("$0.00"));
        balance->setText(QStringLiteral("1.2.3"));
        d->findChild<QPushButton*>("BtnOK")->click();
        EXPECT_TRUE(d->isVisible());
        balance->setText(QStringLiteral("$100.00"));
        d->findChild<QPushButton*>("BtnOK")->click();
    });
    chooseView(3);
    messages.verify();
    EXPECT_EQ(view()->currentIndex(), 3);
    EXPECT_EQ(listed(), QStringList({"1001", "1002", "1004"}));
    EXPECT_EQ(UserSettings(data.path(), QStringLiteral("001")).get(userkey::QueueBalance), QStringLiteral("$100.00"));

    // The view and order come back with the next window.
    clickTitle(AccountGridModel::PatientName);
    window->close();
    const UserSettings settings(data.path(), QStringLiteral("001"));
    EXPECT_EQ(settings.get(userkey::FilterType), 3);
    EXPECT_EQ(settings.get(userkey::AccountIndex), QStringLiteral("ORDPATNAME"));
    open();
    EXPECT_EQ(view()->currentIndex(), 3);
    EXPECT_EQ(listed(), QStringList({"1002", "1001", "1004"}));
}

TEST_F(CenterFixture, SortByColumnTitle)
{
    seedAccounts();
    open();
    const struct {
        int column;
        const char* index;
        QStringList order;
    } cases[] = {
        {AccountGridModel::PatientName, "ORDPATNAME", {"1002", "1006", "1001", "1003", "1004", "1005"}},
        {AccountGridModel::AccountStatus, "ORDSTATTYPE", {"1003", "1001", "1006", "1004", "1005", "1002"}},
        {AccountGridModel::AssignedUser, "ORDUSER", {"1005", "1001", "1003", "1002", "1004", "1006"}},
        {AccountGridModel::TotalCharges, "ORDTOTALCHGS", {"1005", "1003", "1006", "1002", "1001", "1004"}},
        {AccountGridModel::AccountNumber, "ORDACTNUMBER", {"1001", "1002", "1003", "1004", "1005", "1006"}},
    };
    for (const auto& c : cases) {
        gotoRow(3);
        clickTitle(c.column);
        EXPECT_EQ(window->TblAccount().indexName(), QLatin1String(c.index));
        EXPECT_EQ(listed(), c.order) << c.index;
        EXPECT_EQ(currentNumber(), c.order.front()) << "a new order starts at its first account";
        EXPECT_EQ(grid()->horizontalHeader()->sortIndicatorSection(), c.column);
    }
}

TEST_F(CenterFixture, TypeAheadOnNameAndStatus)
{
    seedAccounts();
    open();
    clickTitle(AccountGridModel::PatientName);
    QTest::keyClick(grid(), Qt::Key_S);
    EXPECT_EQ(currentNumber(), QStringLiteral("1003")) << "SMITH";
    clock.setNow(clock.now().addMSecs(1000));
    QTest::keyClick(grid(), Qt::Key_N);
    EXPECT_EQ(currentNumber(), QStringLiteral("1005")) << "SN within the window";
    EXPECT_EQ(grid()->currentIndex().row(), 5);
    clock.setNow(clock.now().addMSecs(1600));
    QTest::keyClick(grid(), Qt::Key_B);
    EXPECT_EQ(currentNumber(), QStringLiteral("1006")) << "a pause starts again: B";

    clickTitle(AccountGridModel::FollowUpDate);
    gotoRow(2);
    const QString before = currentNumber();
    QTest::keyClick(grid(), Qt::Key_A);
    QTest::keyClick(grid(), Qt::Key_1);
    EXPECT_EQ(currentNumber(), before) << "dates take no keys";

    clickTitle(AccountGridModel::AccountStatus);
    clock.setNow(clock.now().addMSecs(2000));
    QTest::keyClick(grid(), Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(currentNumber(), QStringLiteral("1003")) << "the keypad is not taken for a numeric sort";
    QTest::keyClick(grid(), Qt::Key_3);
    EXPECT_EQ(currentNumber(), QStringLiteral("1004")) << "first status 3 or more";
    EXPECT_EQ(grid()->currentIndex().row(), 3);
    EXPECT_EQ(grid()->model()->data(grid()->currentIndex().siblingAtColumn(AccountGridModel::AccountNumber)).toString(),
              QStringLiteral("1004"));
}

// A jump while the list is still being counted shows its account at once; when the count
// gets there the account moves to its right row and stays current and in sight.
TEST_F(CenterFixture, TypeAheadBeforeTheCountKeepsTheAccountInSight)
{
    AccountGridModel* model = openOnManyAccounts();
    ASSERT_FALSE(model->isCountComplete());
    model->setCountReach(500);
    const auto shown = [&] {
        const QModelIndex at = grid()->currentIndex();
        return at.isValid() && grid()->viewport()->rect().intersects(grid()->visualRect(at))
               && model->data(at.siblingAtColumn(AccountGridModel::AccountNumber), Qt::DisplayRole).toString() == currentNumber();
    };

    QTest::keyClick(grid(), Qt::Key_1);
    QTest::keyClick(grid(), Qt::Key_5);
    EXPECT_EQ(currentNumber(), QStringLiteral("15000"));
    EXPECT_TRUE(model->hasEstimatedRows());
    EXPECT_LT(grid()->currentIndex().row(), 5000);
    EXPECT_TRUE(shown());

    ASSERT_TRUE(waitFor([&] { return model->isCountComplete(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->currentIndex().row(), 5000);
    EXPECT_EQ(currentNumber(), QStringLiteral("15000"));
    EXPECT_TRUE(shown());
}

// The scroll bar holds every row at once; the last rows, far past the counted ones, show
// when the count reaches them, and the one chosen meanwhile then becomes the account.
TEST_F(CenterFixture, RowChosenAheadOfTheCountBecomesCurrentWhenItShows)
{
    AccountGridModel* model = openOnManyAccounts();
    model->setCountReach(500);
    while (model->rowCount() < 6000 && !model->isCountComplete())
        QCoreApplication::processEvents();
    ASSERT_FALSE(model->isCountComplete()) << "the scroll bar has its length before the rows are walked";

    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(grid()->currentIndex().row(), 5999);
    EXPECT_EQ(model->rowIdAt(5999), 0) << "read only when the count gets there";
    EXPECT_NE(currentNumber(), QStringLiteral("15999"));

    ASSERT_TRUE(waitFor([&] { return model->isCountComplete(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->currentIndex().row(), 5999);
    EXPECT_EQ(currentNumber(), QStringLiteral("15999"));
}

TEST_F(CenterFixture, RecordViewedOncePerNewlyViewedAccount)
{
    seedAccounts();
    addAccounts({{{QStringLiteral("ACTNUMBER"), QStringLiteral("0000")},
                  {QStringLiteral("PATNAME"), QStringLiteral("[Default Account]")}}});
    Hipaa.AuditTrailOn = true;
    open();
    auto* timer = window->findChild<QTimer*>(QStringLiteral("TimerView"));
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_FALSE(timer->isActive()) << "the group's default account is not logged";
    timer->setInterval(150);

    gotoRow(1); // 1001
    ASSERT_TRUE(timer->isActive());
    ASSERT_TRUE(waitFor([&] { return auditRows() == 1; }));
    Table& audit = *dm->TblAuditTrail;
    audit.last();
    EXPECT_EQ(audit["TRDESC"].asString(), QStringLiteral("Record Viewed"));
    EXPECT_EQ(audit["TRACCOUNT"].asString(), QStringLiteral("1001"));
    EXPECT_EQ(audit["TRUSER"].asString(), QStringLiteral("001"));
    EXPECT_EQ(audit["TRACTGROUP"].asString(), QStringLiteral("Working"));

    // Away and back before the timer fires: it fires on the same account, nothing new.
    gotoRow(2);
    gotoRow(1);
    QTest::qWait(400);
    EXPECT_EQ(auditRows(), 1);
    gotoRow(3);
    ASSERT_TRUE(waitFor([&] { return auditRows() == 2; }));
    QTest::qWait(300);
    EXPECT_EQ(auditRows(), 2);

    Hipaa.AuditTrailOn = false;
    gotoRow(4);
    QTest::qWait(400);
    EXPECT_EQ(auditRows(), 2) << "switched off";
}

TEST_F(CenterFixture, InactiveLabelAndCustomFields)
{
    seedAccounts();
    GlobalSettings global(data.path());
    ASSERT_TRUE(global.set(globalkey::UserFieldsDisplay1, QStringLiteral("STRING2")));
    ASSERT_TRUE(global.set(globalkey::UserFieldsDisplay2, QStringLiteral("BOOL1")));
    {
        Table fields(&data.connection());
        fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(fields, GroupTable::Fields, kGroup));
        ASSERT_TRUE(fields.append());
        fields["ACTGRPORD"].setValue(kGroup);
        fields["ACTNUMBER"].setValue(QStringLiteral("1003"));
        fields["STRING2"].setValue(QStringLiteral("Needs records"));
        fields["BOOL1"].setValue(true);
        fields["SHORT3"].setValue(QStringLiteral("S3"));
        ASSERT_TRUE(fields.post());
    }
    open();
    auto* inactive = window->findChild<QLabel*>(QStringLiteral("LblInactive"));
    EXPECT_EQ(inactive->text(), QStringLiteral("(Inactive)"));
    EXPECT_FALSE(inactive->isVisible());
    EXPECT_EQ(label("UserFieldText1"), QStringLiteral("String Field 2:"));
    EXPECT_EQ(label("UserFieldText2"), QStringLiteral("On/Off Field 1:"));
    EXPECT_EQ(label("UserFieldText3"), QStringLiteral("Short Field 3:"));
    EXPECT_EQ(label("DBUserField1"), QString());

    gotoRow(2);
    EXPECT_EQ(currentNumber(), QStringLiteral("1003"));
    EXPECT_TRUE(inactive->isVisible());
    EXPECT_EQ(label("DBUserField1"), QStringLiteral("Needs records"));
    EXPECT_EQ(label("DBUserField2"), QStringLiteral("Yes"));
    EXPECT_EQ(label("DBUserField3"), QStringLiteral("S3"));
    gotoRow(3);
    EXPECT_FALSE(inactive->isVisible());
    EXPECT_EQ(label("DBUserField1"), QString());

    // Configuration Options saved other fields: the labels follow at once.
    ASSERT_TRUE(global.set(globalkey::UserFieldsDisplay1, QStringLiteral("SHORT1")));
    Q_EMIT processSignals().configurationSaved();
    EXPECT_EQ(label("UserFieldText1"), QStringLiteral("Short Field 1:"));
}

TEST_F(CenterFixture, ActivationShowsChangesFromElsewhere)
{
    seedAccounts();
    open();
    gotoRow(4);
    addAccounts({{{QStringLiteral("ACTNUMBER"), QStringLiteral("1000")}, {QStringLiteral("PATNAME"), QStringLiteral("NEW")}}});
    window->FormActivate();
    EXPECT_EQ(listed().front(), QStringLiteral("1000"));
    EXPECT_EQ(currentNumber(), QStringLiteral("1005")) << "the current account stays";
    EXPECT_EQ(grid()->currentIndex().row(), 5);
}

TEST_F(CenterFixture, CommandsOfOtherWork)
{
    seedAccounts();
    open();
    for (const QString& name : window->unavailableCommands()) {
        QObject* command = window->findChild<QObject*>(name);
        ASSERT_TRUE(command) << name.toStdString();
        EXPECT_FALSE(command->property("enabled").toBool()) << name.toStdString();
    }
    QAction* del = window->deleteAccountAction();
    QAction* move = window->moveAccountAction();
    EXPECT_EQ(del->text(), QStringLiteral("&Delete Account"));
    EXPECT_EQ(move->text(), QStringLiteral("&Move Account..."));
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(move->isEnabled());
    QStringList seen;
    window->setDeleteAccountHandler([&](TFrmPatientCenter& w) { seen << w.TblAccount()["ACTNUMBER"].asString(); });
    EXPECT_TRUE(del->isEnabled());
    EXPECT_FALSE(move->isEnabled());
    gotoRow(1);
    del->trigger();
    EXPECT_EQ(seen, QStringList{QStringLiteral("1002")});
    EXPECT_EQ(window->accountsMenu()->title(), QStringLiteral("&Accounts"));
    EXPECT_TRUE(window->accountsMenu()->actions().contains(del));
}

TEST_F(CenterFixture, EditAccountAndNewNoteFromTheList)
{
    Hipaa.AuditTrailOn = true;
    seedAccounts();
    open();
    gotoRow(1);
    const QString number = currentNumber();
    const qint64 viewedOrNot = auditRows();

    // A double-click on the list opens Edit Account; a changed follow-up date is recorded
    // against the snapshot the list took, calculated fields included.
    int edits = 0;
    onModal(QStringLiteral("FrmAccounts"), [&](QWidget* w) {
        ++edits;
        w->findChild<DateEdit*>(QStringLiteral("DtFollowUp"))->setValue(QDate(2026, 5, 4));
        w->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    doubleClickCurrentCell(grid());
    EXPECT_EQ(edits, 1);
    ASSERT_EQ(auditRows(), viewedOrNot + 1);
    Table& audit = *dm->TblAuditTrail;
    ASSERT_TRUE(audit.last());
    EXPECT_EQ(audit["TRDESC"].asString(), QStringLiteral("Record Changed"));
    EXPECT_EQ(audit["TRACCOUNT"].asString(), number);
    EXPECT_TRUE(audit["TRDESCL"].asString().contains(QStringLiteral("] Changed to [5/4/2026]")))
        << audit["TRDESCL"].asString().toStdString();
    EXPECT_EQ(currentNumber(), number) << "the list stays on the edited account";

    // New Note: Cancel leaves no note, OK stores one for the current account.
    const QString notes = data.file(QStringLiteral("Notes.ADT"));
    const auto noteRows = [&] {
        return sqlValue(notes, QStringLiteral("SELECT COUNT(*) FROM Notes WHERE ACTNUMBER='%1'").arg(number)).toInt();
    };
    QAction* newNote = window->findChild<QAction*>(QStringLiteral("TbNewNote"));
    ASSERT_TRUE(newNote->isEnabled());
    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click(); });
    newNote->trigger();
    EXPECT_EQ(noteRows(), 0);
    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"))->setText(QStringLiteral("Called payer"));
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    newNote->trigger();
    EXPECT_EQ(noteRows(), 1);
}

// An edit that takes the account out of the view: the list moves on to another account,
// but the audit record and the note to the new user are about the account saved.
TEST_F(CenterFixture, EditThatLeavesTheViewIsRecordedForTheSavedAccount)
{
    Hipaa.AuditTrailOn = true;
    seedAccounts();
    struct Sent {
        QString to, account;
    };
    QList<Sent> sent;
    SetAssignmentNoteSender([&sent](const QString& to, const QString&, const QString&, const QString& account) {
        sent.append({to, account});
        return true;
    });
    const struct {
        int view;
        int row;
        const char* number;
        std::function<void(QWidget*)> change;
        QString recorded;
        const char* notedTo;
    } cases[] = {
        // Your Accounts (user 001: 1001, 1003), its last account reassigned.
        {2, 1, "1003",
         [](QWidget* w) {
             auto* user = w->findChild<QComboBox*>(QStringLiteral("CmBxUser"));
             user->setCurrentIndex(user->findData(QStringLiteral("002")));
         },
         QStringLiteral("User:[001] Changed to [002]\r\nAssigned User:[Jane Smith] Changed to [Bob O'Neil \"Bobby\"]"),
         "002"},
        // Active Accounts, an account in the middle made inactive.
        {1, 1, "1002", [](QWidget* w) { w->findChild<QCheckBox*>(QStringLiteral("CkBxActive"))->setChecked(false); },
         QStringLiteral("Active:[True] Changed to [False]"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        sent.clear();
        open();
        chooseView(c.view);
        gotoRow(c.row);
        ASSERT_EQ(currentNumber(), QLatin1String(c.number));
        const qint64 audits = auditRows();
        onModal(QStringLiteral("FrmAccounts"), [&](QWidget* w) {
            c.change(w);
            w->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
        window->EditAccount(EditAccountPage::AccountInformation);
        EXPECT_FALSE(listed().contains(QLatin1String(c.number))) << "the account has left the view";
        ASSERT_EQ(auditRows(), audits + 1);
        Table& audit = *dm->TblAuditTrail;
        ASSERT_TRUE(audit.last());
        EXPECT_EQ(audit["TRDESC"].asString(), QStringLiteral("Record Changed"));
        EXPECT_EQ(audit["TRACCOUNT"].asString(), QLatin1String(c.number));
        EXPECT_EQ(audit["TRDESCL"].asString().toStdString(), c.recorded.toStdString());
        ASSERT_EQ(sent.size(), c.notedTo ? 1 : 0);
        if (c.notedTo) {
            EXPECT_EQ(sent[0].to, QLatin1String(c.notedTo));
            EXPECT_EQ(sent[0].account, QLatin1String(c.number));
        }
    }
    SetAssignmentNoteSender({});
}

// Tab leaves every grid and walks the window in reading order: the toolbar, the row
// above the list, the list, then notes and letters (the letter buttons are disabled). The arrow keys still move within the list.
TEST_F(CenterFixture, TabWalksTheWindowInReadingOrder)
{
    seedAccounts();
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    gotoRow(0);
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(grid()->currentIndex().row(), 1);

    auto* toolbarMenu = window->findChild<QWidget*>(QStringLiteral("TbMaintainAccounts"));
    EXPECT_EQ(tabWalk(toolbarMenu),
              (QStringList{"TbMaintainAccounts", "CmBxFilterType", "BtnEditAccount", "BtnClaimDetail", "GridPatients",
                           "GridNotes", "BtnEditNotes", "GridLetters"}));
    grid()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>(QStringLiteral("GridNotes")));
    EXPECT_EQ(grid()->currentIndex().row(), 1) << "Tab does not move within the list";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), grid());
}

// Long custom-field labels and values, a long name and claim number: at the window's
// smallest size every summary label shows its text whole, or cut short with an ellipsis
// and the whole text in its tooltip; dates and amounts always show whole.
TEST_F(CenterFixture, SummaryStaysReadableAtTheSmallestSize)
{
    GlobalSettings global(data.path());
    ASSERT_TRUE(global.set(globalkey::UserFieldsDisplay1, QStringLiteral("STRING1")));
    ASSERT_TRUE(global.set(globalkey::UserFieldsDisplay2, QStringLiteral("LONG1")));
    ASSERT_TRUE(global.set(globalkey::UserFieldsDisplay3, QStringLiteral("SHORT1")));
    {
        Table config(&data.connection());
        ASSERT_TRUE(OpenConfig(config));
        ASSERT_TRUE(config.first());
        ASSERT_TRUE(config.edit());
        config["STRING1"].setValue(QStringLiteral("Appeal Service Representative Assigned To The Claim"));
        config["LONG1"].setValue(QStringLiteral("Second Level Appeal Submitted To The Payer On"));
        config["SHORT1"].setValue(QStringLiteral("Ref"));
        ASSERT_TRUE(config.post()) << config.lastError().toStdString();
    }
    addAccounts({{{QStringLiteral("ACTNUMBER"), QStringLiteral("1001")},
                  {QStringLiteral("PATNAME"), QStringLiteral("WOLFESCHLEGELSTEINHAUSEN-BERGERDORFF, HUBERT BLAINE")},
                  {QStringLiteral("CLAIMNUMBER"), QStringLiteral("CLM-2026-000000000000123456789-ABCDEFGHIJ")},
                  {QStringLiteral("TOTALCHGS"), QStringLiteral("1234567.89")},
                  {QStringLiteral("FUDATE"), QDate(2026, 12, 28)},
                  {QStringLiteral("PLACEDATE"), QDate(2026, 11, 30)}}});
    {
        Table fields(&data.connection());
        fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(fields, GroupTable::Fields, kGroup));
        ASSERT_TRUE(fields.append());
        fields["ACTGRPORD"].setValue(kGroup);
        fields["ACTNUMBER"].setValue(QStringLiteral("1001"));
        fields["STRING1"].setValue(QStringLiteral("Representative: Margaret Fitzgerald-Oyelaran"));
        fields["LONG1"].setValue(
            QStringLiteral("Second level appeal sent with the operative report and the itemised bill attached"));
        fields["SHORT1"].setValue(QStringLiteral("01/05/2026"));
        ASSERT_TRUE(fields.post());
    }
    open();
    ASSERT_EQ(currentNumber(), QStringLiteral("1001"));
    const QSize given = window->minimumSize();
    // The explicit smallest size, and the smaller one an MDI area too small for it leaves:
    // what the layout needs.
    for (const bool explicitSize : {true, false}) {
        QTest::qWait(20);
        const QSize size = explicitSize ? given : window->minimumSizeHint();
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->setMinimumSize(size);
        window->resize(size);
        QTest::qWait(50);
        auto* panel = window->findChild<QWidget*>(QStringLiteral("PnlSummary"));
        ASSERT_TRUE(panel);
        int checked = 0;
        for (const QLabel* l : panel->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty())
                continue;
            SCOPED_TRACE(l->objectName().isEmpty() ? l->text().toStdString() : l->objectName().toStdString());
            ++checked;
            const QRect room = l->contentsRect();
            const QFontMetrics fm = l->fontMetrics();
            const bool whole =
                l->wordWrap()
                    ? fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, l->text()).height() <=
                          room.height()
                    : fm.horizontalAdvance(l->text()) <= room.width();
            EXPECT_TRUE(whole || l->toolTip() == l->text()) << l->text().toStdString() << " in " << room.width();
            if (l->objectName() == u"DBFUDATE" || l->objectName() == u"DBPLACEDATE" ||
                l->objectName() == u"DBTOTALCHGS") {
                EXPECT_TRUE(whole);
            }
            EXPECT_GE(room.height(), fm.height());
            // Not cut off by the group box or panel around it.
            for (const QWidget* p = l->parentWidget(); p && p != window; p = p->parentWidget())
                EXPECT_TRUE(p->rect().contains(QRect(l->mapTo(p, QPoint(0, 0)), l->size())))
                    << p->objectName().toStdString();
        }
        EXPECT_GT(checked, 20);
    }
    EXPECT_EQ(label("DBUserField1"), QStringLiteral("Representative: Margaret Fitzgerald-Oyelaran"))
        << "the whole text stays the label's text";
}

TEST_F(CenterFixture, LettersPaneFollowsTheAccountAndWaitsForTheEditor)
{
    seedAccounts();
    {
        RowWriter rows(data.connection());
        rows.detail(GroupTable::Letters, kGroup, QStringLiteral("1002"), 2);
        rows.detail(GroupTable::Letters, 8, QStringLiteral("1001"));
    }
    open();
    auto* letters = window->findChild<QTableView*>(QStringLiteral("GridLetters"));
    QStringList headers;
    for (int c = 0; c < letters->model()->columnCount(); ++c)
        headers << letters->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Date Created", "Description", "Letter Name", "First Printed", "Last Printed"}));
    EXPECT_GT(letters->columnWidth(2), letters->columnWidth(1));
    EXPECT_GT(letters->columnWidth(1), letters->columnWidth(0));
    EXPECT_EQ(letters->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(letters->alternatingRowColors());

    const auto enabled = [this](const char* name) {
        return window->findChild<QObject*>(QString::fromLatin1(name))->property("enabled").toBool();
    };
    // 1001 has a letter only in another group.
    EXPECT_EQ(letters->model()->rowCount(), 0);
    EXPECT_FALSE(enabled("BtnDeleteLetter"));
    EXPECT_FALSE(enabled("MnuDeleteLetter"));
    gotoRow(1);
    ASSERT_EQ(letters->model()->rowCount(), 2);
    EXPECT_EQ(letters->currentIndex().row(), 0);
    EXPECT_EQ(window->TblLetters()["ACTNUMBER"].asString(), QStringLiteral("1002"));
    letters->setCurrentIndex(letters->model()->index(1, 0));
    EXPECT_EQ(window->TblLetters().rowId(),
              letters->model()->index(1, 0).data(DetailListModel::RowIdRole).toLongLong());
    EXPECT_TRUE(enabled("BtnDeleteLetter"));
    EXPECT_TRUE(enabled("MnuDeleteLetter"));
    // Without the letter editor there is nothing to make, open or print a letter with.
    for (const char* name : {"BtnNewLetter", "MnuNewLetter", "TbNewLetter", "BtnEditLetter", "MnuEditLetter",
                             "BtnPrintLetter", "MnuPrintLetter"})
        EXPECT_FALSE(enabled(name)) << name;
}
