// Creating and editing accounts over a fresh data folder: New Account's refusals and copy,
// the three policies behind one set of boxes, a payer typed on the spot, the note to a
// newly assigned user, "Record Changed", the close question, notes and attachments.
// Group 1 is Working (StartFiles).
#include "accounts/account_editing.h"
#include "accounts/account_filter.h"
#include "accounts/account_lookups.h"
#include "accounts/ui/account_filter_dialog.h"
#include "accounts/ui/account_window.h"
#include "accounts/ui/new_account.h"
#include "accounts/ui/notes.h"

#include "admin/menu_access.h"
#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/helpers/date_helpers.h"
#include "core/process_signals.h"
#include "core/process_state.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "richtext/ui/rich_text_box.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/recording_desktop.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"
#include "ui/date_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// The tests run with this as today. Expected values are written out rather than computed from it:
// a new account's follow-up date 2026-03-11, the note date and the attachment's DATEADD
// 2026-03-09. Moving this date means changing those literals too.
const QDate kToday(2026, 3, 9);

// The order of the members matters. The clock must exist before the ScopedClock that takes it, and
// the data folder before the accounts table that uses its connection. Members are destroyed in
// reverse order, so the table goes before the folder and its connection.
struct EditFixture : ::testing::Test {
    TestDataFolder data;
    TDM1 dm;
    FixedClock clock{QDateTime(kToday, QTime(10, 0))};
    ScopedClock pinned{clock};
    ScriptedMessages messages;
    // This is the cursor handed to the code under test, which works on whatever record it stands
    // on. The helpers below write through tables of their own, so setting up data does not move
    // this one or leave it in an edit.
    Table accounts{&data.connection()};

    void SetUp() override
    {
        // The reset comes first, so that whatever it touches, the assignments after it hold for
        // the test. These are process-wide values and would otherwise carry over from the test
        // that ran before.
        ResetProcessState();
        SessionUser = TSessionUser();
        // User 001 is one of the two users added below. The number comes back in expected results:
        // the assignment note says "by 001", and a new attachment has ADDEDBY '001'.
        SessionUser.UserNo = QStringLiteral("001");
        CurrentGroupNo = 1;
        CurrentGroupName = QStringLiteral("Working");
        // Off by default, so that saving in the other tests is not bound up with the audit trail.
        // The "Record Changed" test turns it on for itself, before it opens a window.
        Hipaa.AuditTrailOn = false;
        dm.AdsConnection1 = Connection(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
        // A fatal failure in SetUp makes googletest skip the test body, so a test never starts on
        // a half-opened set of tables.
        ASSERT_TRUE(OpenAuditTrail(*dm.TblAuditTrail));
        {
            Table users(&data.connection());
            users.setIndexName(QStringLiteral("EMPMSNUM"));
            ASSERT_TRUE(OpenUsers(users));
            // Two users are needed because reassignment has to go from one to another: accounts
            // start with 001 and the reassignment test picks 002 from the user box.
            for (const char* u : {"001", "002"}) {
                ASSERT_TRUE(users.append());
                users["EMPMSNUM"].setValue(QString::fromLatin1(u));
                users["EMPNAME"].setValue(QStringLiteral("User ") + QString::fromLatin1(u));
                // This is the level in the users table. SessionUser is not loaded from these rows
                // here, so the tests of access levels set SessionUser.UserLevel themselves.
                users["EMPLEVEL"].setValue(5);
                ASSERT_TRUE(users.post());
            }
        }
        // The index is named before the table is opened. goTo depends on it: its key is the group
        // followed by the account number.
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 1));
    }
    void TearDown() override
    {
        // The sender installed by the reassignment test captures a local list by reference. It has
        // to be taken out here, or a later test that reassigns an account would call into a list
        // that no longer exists.
        SetAssignmentNoteSender({});
        ResetProcessState();
        SessionUser = TSessionUser();
        Hipaa.AuditTrailOn = false;
    }

    // An account of the group with the given fields set, through the storage layer.
    void addAccount(double group, const QString& number, const QString& name,
                    const QList<std::pair<const char*, QVariant>>& more = {})
    {
        // A table of its own keeps the append away from the fixture's cursor. It is opened for the
        // group given, so an account can also be placed in a group other than the working one.
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(t, GroupTable::Accounts, group));
        ASSERT_TRUE(t.append());
        t["ACTGRPORD"].setValue(group);
        t["ACTNUMBER"].setValue(number);
        t["PATNAME"].setValue(name);
        // User 001 and code 1 for the next three fields give an ordinary active account. No
        // custom-field row is made here, which the custom-field test relies on for its account
        // without one.
        t["USER"].setValue(QStringLiteral("001"));
        t["STATTYPE"].setValue(1);
        t["PRIORITY"].setValue(1);
        t["DENIALTYPE"].setValue(1);
        t["ACTIVE"].setValue(true);
        // The caller's fields are set last, so they win over the defaults above when they name the
        // same field.
        for (const auto& [field, value] : more)
            t[field].setValue(value);
        // In a helper, ASSERT_TRUE returns from the helper and not from the test. The test then
        // goes on with the failure recorded, which is why the storage error is printed here.
        ASSERT_TRUE(t.post()) << t.lastError().toStdString();
        // The row was written behind the fixture's cursor, so the cursor is refreshed before a
        // test looks for the new account with goTo.
        accounts.refresh();
    }
    // Nothing is filled in by default, so the caller must give ACTGRPORD and ACTNUMBER itself to
    // tie the row to an account. The table is opened for group 1, and the row should be added
    // before the window that is to show it.
    void addRow(GroupTable which, const QList<std::pair<const char*, QVariant>>& values)
    {
        Table t(&data.connection());
        t.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(t, which, 1));
        ASSERT_TRUE(t.append());
        for (const auto& [field, value] : values)
            t[field].setValue(value);
        ASSERT_TRUE(t.post()) << t.lastError().toStdString();
    }
    void addPayer(const QString& id, const QString& name)
    {
        Table t(&data.connection());
        ASSERT_TRUE(OpenCarriers(t));
        ASSERT_TRUE(t.append());
        t["CARRIER"].setValue(id);
        t["NAME"].setValue(name);
        // Group 2 sets these payers apart from one added through Payer Properties, which is
        // expected with GROUPID = 1.
        t["GROUPID"].setValue(2);
        ASSERT_TRUE(t.post());
    }
    // The key has both parts of the index, group 1 and the number. It returns false when the
    // account is not there and otherwise leaves the cursor on it, which is what window and the Run
    // functions start from.
    bool goTo(const QString& number) { return accounts.findKey({1, number}); }
    // Reads the stored value from the file with SQL instead of through the accounts cursor, so a
    // check sees what was really saved and not what a window or table still holds. For example,
    // A-100 with USER becomes SELECT USER FROM Accounts WHERE ACTGRPORD = 1 AND ACTNUMBER =
    // 'A-100'. Dates come back as text such as 2026-03-11.
    QVariant account(const QString& number, const char* field)
    {
        return sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("SELECT %1 FROM Accounts WHERE ACTGRPORD = 1 AND ACTNUMBER = '%2'")
                            .arg(QString::fromLatin1(field), number));
    }
    // The default condition 1 is true for each row, so it counts the whole table. No group is
    // added to the condition; a caller that cares about the group has to name ACTGRPORD.
    qint64 count(const char* file, const char* table, const QString& where = QStringLiteral("1"))
    {
        return sqlValue(data.file(QString::fromLatin1(file)),
                        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QString::fromLatin1(table), where))
            .toLongLong();
    }
    std::unique_ptr<TFrmAccounts> window(const QString& number)
    {
        // EXPECT is used because ASSERT needs a function returning void. The cursor has to stand
        // on the account before the window is built, since the window takes the table and not a
        // number.
        EXPECT_TRUE(goTo(number));
        // The window is built but not run as a modal dialog. Tests call its handlers directly and
        // read result(), and the window goes away with the returned pointer, so a second opening
        // starts from what is stored.
        auto w = std::make_unique<TFrmAccounts>(accounts, AccountSnapshotFn(), AccountSnapshot());
        EXPECT_TRUE(w->tablesOpen());
        return w;
    }
    // Finds a widget by object name and type at any depth. A base class will do as the type:
    // DtFollowUp is fetched both as DateEdit and as QLineEdit. On a miss the failure names the
    // widget, and the result is null.
    template <typename T> static T* child(QWidget* w, const char* name)
    {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

// Sets all three inputs on each call, so nothing is left from an earlier entry, then clicks OK.
// The click runs the dialog's answer to it before returning, so an expected message must be
// scripted before this is called.
void fillNewAccount(QWidget* dialog, const QString& name, const QString& number, bool copy = false)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("EdPatName"))->setText(name);
    dialog->findChild<QLineEdit*>(QStringLiteral("EdAccountNo"))->setText(number);
    dialog->findChild<QCheckBox*>(QStringLiteral("CkBxCopy"))->setChecked(copy);
    dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
}

// Shows the window as the active one, so that Tab moves the focus as on a desktop.
void showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    // Activation arrives through the event loop. Without the wait, focus set next could be lost
    // because the window is not yet the active one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// Tabs into the box (which selects what it holds), types the keys and tabs out.
void typeDate(QWidget* box, const QString& keys)
{
    // Needed where no one called showActive first, as for the note dialog that its caller opens,
    // and after something else has taken the activation.
    if (!box->window()->isActiveWindow()) {
        box->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(box->window()));
    }
    // The reason matters: a QLineEdit selects its contents when focus arrives by Tab, so the keys
    // replace an old date. With a plain setFocus they would be added to the text already there.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(box, keys);
    QTest::keyClick(box, Qt::Key_Tab);
    // Lets events posted when the box lost focus run before the caller looks at the text, the
    // focus or the messages.
    QTest::qWait(0);
}

} // namespace

// ---------------------------------------------------------------------------------------
// New Account

TEST_F(EditFixture, NewAccountLooksUpNumberAndNameWithinTheGroup)
{
    // One account in each of two groups. B-200 and "Jones, Bob" both exist, but in group 2, so the
    // cases using them must give Ok when group 1 is asked about. That shows the lookup stays
    // within its group.
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    addAccount(2, QStringLiteral("B-200"), QStringLiteral("Jones, Bob"));
    const struct {
        const char* number;
        const char* name;
        NewAccountCheck expected;
    } cases[] = {
        {"A-100", "Other, Name", NewAccountCheck::NumberExists},
        {"a-100", "Other, Name", NewAccountCheck::Ok}, // numbers compare exactly
        {"B-200", "Other, Name", NewAccountCheck::Ok}, // the same number in another group
        {"A-101", "Smith, Ann", NewAccountCheck::NameExists},
        {"A-101", "SMITH, ANN", NewAccountCheck::Ok},
        {"A-101", "Jones, Bob", NewAccountCheck::Ok},
    };
    for (const auto& c : cases) {
        // The table is open on group 1 and the same group is passed. Printing number and name
        // tells which case failed, since all share this line.
        EXPECT_EQ(CheckNewAccount(accounts, 1, QLatin1String(c.number), QLatin1String(c.name)), c.expected)
            << c.number << " " << c.name;
    }
}

TEST_F(EditFixture, NewAccountRefusesAndAsksThenAddsWithDefaults)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    // After a successful entry RunNewAccount goes on to Edit Account, which is modal too. The
    // handler has to be in place beforehand, and its Cancel is what lets RunNewAccount return.
    ModalCounter editor(QStringLiteral("FrmAccounts"),
                        [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click(); });
    int shown = 0;
    QStringList prefilled;
    // Runs once for each showing of the dialog and notes the number it opens with. Blank entries
    // are refused with the dialog still up, so the first showing takes three entries. A duplicate
    // number, or No to the name question, leads to another showing with the entry kept, hence
    // three showings with "", A-100 and A-101.
    ModalCounter dialog(QStringLiteral("FrmNewAccount"), [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add New Account"));
        prefilled << w->findChild<QLineEdit*>(QStringLiteral("EdAccountNo"))->text();
        switch (shown++) {
        case 0:
            messages.expect(MsgKind::Information, QString::fromLatin1(kBlankPatientName));
            fillNewAccount(w, QString(), QStringLiteral("A-100"));
            messages.expect(MsgKind::Information, QString::fromLatin1(kBlankAccountNumber));
            // Two spaces count as a blank number, so the entry is tested after trimming or to the
            // same effect.
            fillNewAccount(w, QStringLiteral("Smith, Ann"), QStringLiteral("  "));
            // Here both the number and the name are taken. The number's refusal is the one
            // expected, so it goes before the question about the name.
            messages.expect(MsgKind::Information, QString::fromLatin1(kDuplicateAccountNumber));
            fillNewAccount(w, QStringLiteral("Smith, Ann"), QStringLiteral("A-100"));
            break;
        case 1:
            // A repeated name is a question and not a refusal, since two patients can share one.
            // No brings the dialog back; Yes in the next showing adds the account with that name.
            messages.expect(MsgKind::Confirmation, DuplicateNameQuestion(QStringLiteral("Smith, Ann")), MsgAnswer::No);
            fillNewAccount(w, QStringLiteral("Smith, Ann"), QStringLiteral("A-101"));
            break;
        default:
            messages.expect(MsgKind::Confirmation, DuplicateNameQuestion(QStringLiteral("Smith, Ann")), MsgAnswer::Yes);
            fillNewAccount(w, QStringLiteral("Smith, Ann"), QStringLiteral("A-101"));
            break;
        }
    });
    EXPECT_TRUE(RunNewAccount(accounts, {}, nullptr));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(prefilled, (QStringList{QString(), QStringLiteral("A-100"), QStringLiteral("A-101")}))
        << "a refused entry comes back as typed";
    EXPECT_EQ(editor.count(), 1) << "Edit Account opens on the new account";
    // The cursor has moved from A-100 to the new account, so a caller can go on with the record
    // just added.
    EXPECT_EQ(accounts["ACTNUMBER"].asString(), QStringLiteral("A-101"));

    const QString a = QStringLiteral("A-101");
    EXPECT_EQ(account(a, "PATNAME").toString(), QStringLiteral("Smith, Ann"));
    EXPECT_EQ(account(a, "FUDATE").toString(), QStringLiteral("2026-03-11")) << "two days after today";
    EXPECT_EQ(account(a, "PLACEDATE").toString(), QStringLiteral("2026-03-09"));
    // The new account does not go to the user who made it: the session user is 001, but USER is
    // stored as 000.
    EXPECT_EQ(account(a, "USER").toString(), QStringLiteral("000"));
    for (const char* f : {"STATTYPE", "PRIORITY", "DENIALTYPE", "ACTIVE"})
        EXPECT_EQ(account(a, f).toInt(), 1) << f;
    // A new account gets exactly one custom-field row along with it, with the check boxes stored
    // as 0 and not left null, as BOOL1 shows.
    EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTGRPORD = 1 AND ACTNUMBER = 'A-101' AND BOOL1 = 0")), 1);
}

TEST_F(EditFixture, NewAccountCopiesTheCurrentPatientButKeepsTheNumber)
{
    // The fields cover the patient, each of the three policies and the claim, so the checks below
    // can tell which of these are copied. The address has a line break to show that text of
    // several lines comes through whole.
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"),
               {{"PATSSN", QStringLiteral("123-45-6789")},
                {"PATADDRESS", QStringLiteral("1 Main St\nTown")},
                {"POLICY1", QStringLiteral("P-1")},
                {"POLICY2CAR", QStringLiteral("BCBS")},
                {"POLICY3EFF", QDate(2025, 1, 1)},
                {"POLICY1INSURED", QStringLiteral("Smith, Al")},
                {"TOTALCHGS", QVariant::fromValue(Money::fromCents(150000))},
                {"CLAIMNUMBER", QStringLiteral("C-9")}});
    // The copy is taken from the record the cursor stands on, so it must be placed before New
    // Account runs.
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    ModalCounter editor(QStringLiteral("FrmAccounts"),
                        [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click(); });
    // The typed name differs from the current patient's on purpose. With the copy box checked,
    // PATNAME ends up as "Smith, Ann" and not "Entered Name", while the typed number A-102 is
    // kept.
    onModal(QStringLiteral("FrmNewAccount"),
            [](QWidget* w) { fillNewAccount(w, QStringLiteral("Entered Name"), QStringLiteral("A-102"), true); });
    ASSERT_TRUE(RunNewAccount(accounts, {}, nullptr));
    const QString a = QStringLiteral("A-102");
    EXPECT_EQ(account(a, "PATNAME").toString(), QStringLiteral("Smith, Ann"));
    EXPECT_EQ(account(a, "PATSSN").toString(), QStringLiteral("123-45-6789"));
    EXPECT_EQ(account(a, "PATADDRESS").toString(), QStringLiteral("1 Main St\nTown"));
    EXPECT_EQ(account(a, "POLICY1").toString(), QStringLiteral("P-1"));
    EXPECT_EQ(account(a, "POLICY2CAR").toString(), QStringLiteral("BCBS"));
    EXPECT_EQ(account(a, "POLICY3EFF").toString(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(account(a, "POLICY1INSURED").toString(), QStringLiteral("Smith, Al"));
    EXPECT_EQ(account(a, "TOTALCHGS").toLongLong(), 0) << "claim data is not copied";
    EXPECT_EQ(account(a, "CLAIMNUMBER").toString(), QString());
}

// ---------------------------------------------------------------------------------------
// Policies and payers

TEST_F(EditFixture, SwitchingPoliciesKeepsWhatWasTyped)
{
    // Policies 1 and 2 have stored values and policy 3 has none, so a switch can be checked both
    // for loading values and for clearing the boxes.
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"),
               {{"POLICY1", QStringLiteral("P-1")},
                {"POLICY1EFF", QDate(2025, 1, 1)},
                {"POLICY2", QStringLiteral("P-2")},
                {"POLICY2EFF", QDate(2025, 2, 1)}});
    auto w = window(QStringLiteral("A-100"));
    auto* policy = child<QLineEdit>(w.get(), "EdPolicy");
    auto* employer = child<QLineEdit>(w.get(), "EdEmployer");
    auto* effective = child<DateEdit>(w.get(), "DtEffective");
    EXPECT_EQ(policy->text(), QStringLiteral("P-1"));

    policy->setText(QStringLiteral("P-1 typed"));
    employer->setText(QStringLiteral("Acme Corp"));
    // The same boxes serve all three policies, so a switch has to put aside what they hold before
    // it loads the next one. Policy 3 is empty, so text still showing here would have come from
    // policy 1.
    child<QPushButton>(w.get(), "BtnTertiary")->click();
    EXPECT_EQ(policy->text(), QString());
    policy->setText(QStringLiteral("P-3 typed"));

    child<QPushButton>(w.get(), "BtnSecondary")->click();
    EXPECT_EQ(policy->text(), QStringLiteral("P-2"));
    EXPECT_EQ(effective->value(), QDate(2025, 2, 1));
    // Changes the date while policy 2 is shown. It must go with policy 2 at the next switch, and
    // policy 1 must come back with its own 2025-01-01.
    effective->setValue(QDate(2025, 6, 30));

    child<QPushButton>(w.get(), "BtnPrimary")->click();
    EXPECT_EQ(policy->text(), QStringLiteral("P-1 typed"));
    EXPECT_EQ(employer->text(), QStringLiteral("Acme Corp"));
    EXPECT_EQ(effective->value(), QDate(2025, 1, 1));
    EXPECT_TRUE(child<QPushButton>(w.get(), "BtnPrimary")->isChecked());

    child<QPushButton>(w.get(), "BtnTertiary")->click(); // OK with another policy shown
    w->BtnOKClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Each policy reached OK in its own way: 1 and 2 were changed and then left for another, while
    // 3 was left, then shown again when OK ran. All three must be written, and POLICY1EFF, which
    // was not changed, keeps its stored date.
    const QString a = QStringLiteral("A-100");
    EXPECT_EQ(account(a, "POLICY1").toString(), QStringLiteral("P-1 typed"));
    EXPECT_EQ(account(a, "POLICY1EMP").toString(), QStringLiteral("Acme Corp"));
    EXPECT_EQ(account(a, "POLICY1EFF").toString(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(account(a, "POLICY2EFF").toString(), QStringLiteral("2025-06-30"));
    EXPECT_EQ(account(a, "POLICY3").toString(), QStringLiteral("P-3 typed"));
}

TEST_F(EditFixture, PayerTypedOnTheSpotIsAddedOnlyByPayerProperties)
{
    // The payers are chosen so that "Acme Mutual" begins like two of them and ends like the third,
    // yet equals none. A match on part of the text would pick one of them without asking.
    addPayer(QStringLiteral("Acme"), QStringLiteral("Acme Insurance"));
    addPayer(QStringLiteral("Acme1"), QStringLiteral("Acme West"));
    addPayer(QStringLiteral("Mutual"), QStringLiteral("Mutual"));
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    auto w = window(QStringLiteral("A-100"));
    auto* payer = child<QComboBox>(w.get(), "CmBxPayer");
    auto* details = child<QPlainTextEdit>(w.get(), "MemoPayerDetails");
    const auto payers = [this] { return count("Carriers.adt", "Carriers"); };

    // No: nothing is added and the box is emptied.
    payer->setEditText(QStringLiteral("Acme Mutual"));
    messages.expect(MsgKind::Confirmation, QString::fromLatin1(kPayerNotOnFile), MsgAnswer::No);
    // The exit handler is called directly, so no focus change is needed. It returns false when the
    // box is left without a payer on file.
    EXPECT_FALSE(w->CmBxPayerExit());
    EXPECT_EQ(payer->currentText(), QString());
    EXPECT_EQ(payers(), 3);

    // Yes, then Cancel in Payer Properties: nothing is added either.
    payer->setEditText(QStringLiteral("Acme Mutual"));
    messages.expect(MsgKind::Confirmation, QString::fromLatin1(kPayerNotOnFile), MsgAnswer::Yes);
    onModal(QStringLiteral("FrmCarrierProps"),
            [](QWidget* props) { props->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click(); });
    EXPECT_FALSE(w->CmBxPayerExit());
    EXPECT_EQ(payers(), 3);

    // Yes and OK: the payer gets the typed text as its ID and name.
    payer->setEditText(QStringLiteral("Acme Mutual"));
    messages.expect(MsgKind::Confirmation, QString::fromLatin1(kPayerNotOnFile), MsgAnswer::Yes);
    // Starts at -1, a count that cannot occur, so the check below also fails if Payer Properties
    // was never opened.
    qint64 payersWhileOpen = -1;
    QString idShown;
    onModal(QStringLiteral("FrmCarrierProps"), [&](QWidget* props) {
        // Counted while Payer Properties is still open. A count after OK could not show whether
        // the payer had been written before the user confirmed it.
        payersWhileOpen = payers();
        idShown = props->findChild<QLineEdit*>(QStringLiteral("EdPayerId"))->text();
        props->findChild<QLineEdit*>(QStringLiteral("EdPhone"))->setText(QStringLiteral("555-0100"));
        props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    EXPECT_TRUE(w->CmBxPayerExit());
    EXPECT_EQ(payersWhileOpen, 3) << "not on file before Payer Properties' OK";
    EXPECT_EQ(idShown, QStringLiteral("Acme Mutual"));
    EXPECT_EQ(payer->currentText(), QStringLiteral("Acme Mutual"));
    // The phone number was typed in Payer Properties a moment ago, so finding it here shows that
    // the details were read again after the payer was added.
    EXPECT_TRUE(details->toPlainText().contains(QStringLiteral("Phone: 555-0100")));
    EXPECT_EQ(count("Carriers.adt", "Carriers",
                    QStringLiteral("CARRIER = 'Acme Mutual' AND NAME = 'Acme Mutual' AND GROUPID = 1")),
              1);
    w->BtnOKClick();
    EXPECT_EQ(account(QStringLiteral("A-100"), "POLICY1CAR").toString(), QStringLiteral("Acme Mutual"));
}

// The box shows payer IDs, so a typed ID is the payer meant; a typed name finds its payer
// too. Neither asks, and neither adds a payer.
TEST_F(EditFixture, PayerTypedAsIdOrNameIsFoundWithoutAQuestion)
{
    // The third payer is named "Acme", which is also the ID of the first. Typing "Acme" can
    // therefore mean either, and the last case settles that the ID goes first.
    addPayer(QStringLiteral("Acme"), QStringLiteral("Acme Insurance"));
    addPayer(QStringLiteral("Acme1"), QStringLiteral("Acme West"));
    addPayer(QStringLiteral("WEST"), QStringLiteral("Acme"));
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    auto w = window(QStringLiteral("A-100"));
    auto* payer = child<QComboBox>(w.get(), "CmBxPayer");
    const struct {
        const char* policy;
        const char* typed;
        const char* id;
    } cases[] = {
        {"BtnPrimary", "Acme1", "Acme1"},       // an ID
        {"BtnSecondary", "acme west", "Acme1"}, // a name, letter case aside
        {"BtnTertiary", "Acme", "Acme"},        // an ID before the same text as another payer's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case is typed under a policy of its own, so one OK at the end stores all three
        // results side by side in POLICY1CAR, POLICY2CAR and POLICY3CAR.
        child<QPushButton>(w.get(), c.policy)->click();
        payer->setEditText(QString::fromLatin1(c.typed));
        EXPECT_TRUE(w->CmBxPayerExit());
        // The box changes to the payer's ID even when a name was typed: "acme west" turns into
        // Acme1, and that is what is stored.
        EXPECT_EQ(payer->currentText(), QString::fromLatin1(c.id));
    }
    EXPECT_EQ(count("Carriers.adt", "Carriers"), 3) << "no payer added";
    w->BtnOKClick();
    EXPECT_EQ(account(QStringLiteral("A-100"), "POLICY1CAR").toString(), QStringLiteral("Acme1"));
    EXPECT_EQ(account(QStringLiteral("A-100"), "POLICY2CAR").toString(), QStringLiteral("Acme1"));
    EXPECT_EQ(account(QStringLiteral("A-100"), "POLICY3CAR").toString(), QStringLiteral("Acme"));
}

// Both payer drop-downs, Edit Account's and the account filter's, show a payer's values
// under the same column titles.
TEST_F(EditFixture, PayerDropDownsShareTheirColumnOrder)
{
    {
        // A different value in each field makes it visible when a value stands under the wrong
        // title. This is the one payer on file, so row 0 of both lists must be it. addPayer does
        // not set the extra fields, hence the direct append.
        Table t(&data.connection());
        ASSERT_TRUE(OpenCarriers(t));
        ASSERT_TRUE(t.append());
        t["CARRIER"].setValue(QStringLiteral("P1"));
        t["NAME"].setValue(QStringLiteral("Payer One"));
        t["MISC1"].setValue(QStringLiteral("claims@payer.one"));
        t["MISC2"].setValue(QStringLiteral("user value"));
        t["PHONE"].setValue(QStringLiteral("555-0101"));
        ASSERT_TRUE(t.post());
    }
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    auto w = window(QStringLiteral("A-100"));
    AccountLookups lookups(data.connection());
    TFrmAccountFilter filter(data.connection(), lookups, AccountFilterChoices());
    // Column title -> the payer's value under it; the first two titles are each window's own.
    const auto shown = [](QComboBox* box) {
        // Pairs each title with its value and skips the first two columns. Comparing two such maps
        // finds a title or value that differs between the windows; it does not look at the
        // position of the columns.
        QMap<QString, QString> out;
        QAbstractItemModel* m = box->model();
        for (int c = 2; c < m->columnCount(); ++c)
            out.insert(m->headerData(c, Qt::Horizontal).toString(), m->index(0, c).data().toString());
        return out;
    };
    const auto edit = shown(child<QComboBox>(w.get(), "CmBxPayer"));
    EXPECT_EQ(edit, shown(child<QComboBox>(&filter, "LupCarriers")));
    // "user value" was stored in MISC2 and the address-like text in MISC1. The title "User Field
    // 1" therefore belongs to MISC2, which a maintainer could easily get wrong by going by the
    // number.
    EXPECT_EQ(edit.value(QStringLiteral("User Field 1")), QStringLiteral("user value"))
        << "Payer Properties' \"User Field 1:\"";
}

TEST_F(EditFixture, ClaimStatusCodesListInNumberOrder)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    auto w = window(QStringLiteral("A-100"));
    auto* status = child<QComboBox>(w.get(), "CmBxClaimStatus");
    QStringList codes;
    // Takes the code behind each entry rather than its text. The first is empty, so a claim can
    // have no status. Sorted as text, 19 would come before 2; the expected list has 2, 3, 4 and
    // then 19.
    for (int i = 0; i < status->count(); ++i)
        codes << status->itemData(i).toString();
    EXPECT_EQ(codes, QStringList({"", "1", "2", "3", "4", "19", "20", "21", "22", "23", "25"}));
}

// ---------------------------------------------------------------------------------------
// Dates typed as a clerk types them

TEST_F(EditFixture, TypedDatesAreTheDatesTypedInEveryBox)
{
    // Three of the boxes hold a date and the others start empty, so typing is tried both over an
    // old date and into nothing.
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"),
               {{"FUDATE", QDate(2026, 3, 16)}, {"PLACEDATE", QDate(2026, 2, 1)}, {"DISCGDATE", QDate(2025, 12, 1)}});
    auto w = window(QStringLiteral("A-100"));
    showActive(w.get());
    const auto info = EditAccountPage::AccountInformation;
    const auto medical = EditAccountPage::InsuranceMedical;
    // Between them the cases cover the forms accepted: slashes with or without leading zeros,
    // years of two or four digits, and digits alone. 030526 is read as month, day, year and gives
    // 2026-03-05; the year 26 becomes 2026 while 99 becomes 1999.
    const struct {
        EditAccountPage page;
        const char* box;
        const char* keys;
        const char* field;
        const char* stored;
    } cases[] = {
        {info, "DtRecovered", "10/28/26", "MISCDATE", "2026-10-28"}, // empty box
        {info, "DtFollowUp", "3/5/26", "FUDATE", "2026-03-05"},      // filled box
        {info, "DtPlacement", "01/01/2026", "PLACEDATE", "2026-01-01"},
        {medical, "DtAdmit", "030526", "ADMITDATE", "2026-03-05"},
        {medical, "DtDischarge", "12/31/99", "DISCGDATE", "1999-12-31"},
        {medical, "DtEffective", "7/4/2025", "POLICY1EFF", "2025-07-04"},
    };
    for (const auto& c : cases) {
        // A box can take the focus only while its page is shown, so the page is chosen before the
        // keys are sent.
        w->showPage(c.page);
        typeDate(child<QWidget>(w.get(), c.box), QString::fromLatin1(c.keys));
    }
    // One OK saves all six dates, so each must also survive the typing and page changes that came
    // after it.
    w->BtnOKClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    for (const auto& c : cases)
        EXPECT_EQ(account(QStringLiteral("A-100"), c.field).toString(), QLatin1String(c.stored))
            << c.box << " " << c.keys;
}

TEST_F(EditFixture, TypedDatesInTheNoteAndFilterDialogs)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 16)}});
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    // RunNewNote does not return until its dialog closes, so the handler that fills the dialog has
    // to be registered first.
    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"))->setText(QStringLiteral("Called payer"));
        typeDate(d->findChild<QWidget*>(QStringLiteral("EdNoteDate")), QStringLiteral("3/2/26"));
        typeDate(d->findChild<QWidget*>(QStringLiteral("EdFollowUp")), QStringLiteral("04012026"));
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    EXPECT_TRUE(RunNewNote(accounts, nullptr));
    // The date typed, March 2, is stored and not the pinned today of March 9, which shows that the
    // typed text reached the note.
    EXPECT_EQ(count("Notes.ADT", "Notes", QStringLiteral("ACTNUMBER = 'A-100' AND DATE = '2026-03-02'")), 1);
    // A note has two dates that go to different places: its own to the Notes table, and the
    // follow-up date to the account.
    EXPECT_EQ(account(QStringLiteral("A-100"), "FUDATE").toString(), QStringLiteral("2026-04-01"));

    AccountLookups lookups(data.connection());
    lookups.refresh();
    TFrmAccountFilter filter(data.connection(), lookups, AccountFilterChoices());
    showActive(&filter);
    typeDate(child<QWidget>(&filter, "DtFUDate"), QStringLiteral("4/1/26"));
    child<QPushButton>(&filter, "BtnOK")->click();
    EXPECT_EQ(filter.result(), QDialog::Accepted);
    EXPECT_TRUE(filter.choices().useFollowUp) << "a date typed chooses the criterion";
    // The choices keep the date in the form ParseShortDate reads, so it is parsed before
    // comparing. The check is then about the day and not about how it is written.
    EXPECT_EQ(ParseShortDate(filter.choices().followUpDate), QDate(2026, 4, 1));
}

TEST_F(EditFixture, CancelClosesTheNoteOverAnImpossibleDate)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 16)}});
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    const qint64 before = count("Notes.ADT", "Notes");
    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) {
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        auto* followUp = d->findChild<QLineEdit*>(QStringLiteral("EdFollowUp"));
        followUp->setFocus(Qt::TabFocusReason);
        // The box is not left with Tab here. The impossible date is still being edited when the
        // mouse goes down on Cancel.
        QTest::keyClicks(followUp, QStringLiteral("2/30/2026"));
        // The button is held down a while, as a hand does: the date it throws away asks nothing.
        auto* cancel = d->findChild<QPushButton*>(QStringLiteral("BtnCancel"));
        // Press and release are sent apart, with time for events in between. A single click would
        // leave no gap in which a check started by the box losing focus could show its message.
        QTest::mousePress(cancel, Qt::LeftButton);
        QTest::qWait(20);
        QTest::mouseRelease(cancel, Qt::LeftButton);
        QTest::qWait(0);
    });
    // No message was scripted, so none is expected over the date. The run counts as cancelled: no
    // note is added and the account keeps its 2026-03-16.
    EXPECT_FALSE(RunNewNote(accounts, nullptr));
    EXPECT_EQ(count("Notes.ADT", "Notes"), before);
    EXPECT_EQ(account(QStringLiteral("A-100"), "FUDATE").toString(), QStringLiteral("2026-03-16"));
}

TEST_F(EditFixture, AnImpossibleDateIsRefusedAndTheBoxKeepsTheFocus)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 16)}});
    auto w = window(QStringLiteral("A-100"));
    showActive(w.get());
    auto* followUp = child<QLineEdit>(w.get(), "DtFollowUp");
    ASSERT_NE(followUp, nullptr);
    const QString refused = QStringLiteral("\"2/30/2026\" is not a date: February 2026 has no day 30.");

    messages.expect(MsgKind::Information, refused);
    // Leaving the box with Tab is what sets off the check. The message is scripted first because
    // it appears while this call is still running.
    typeDate(followUp, QStringLiteral("2/30/2026"));
    // Settles the first message before the same text is scripted again. Otherwise one refusal
    // could not be told from two.
    messages.verify();
    EXPECT_TRUE(followUp->hasFocus());
    EXPECT_EQ(followUp->text(), QStringLiteral("2/30/2026")) << "what was typed stays to be put right";

    // OK reached without leaving the box refuses it too, and saves nothing.
    messages.expect(MsgKind::Information, refused);
    w->BtnOKClick();
    messages.verify();
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(account(QStringLiteral("A-100"), "FUDATE").toString(), QStringLiteral("2026-03-16"));

    // Two-digit years are written out when the box is left, so 2/28/26 shows as 2/28/2026 and is
    // stored as 2026-02-28. The earlier refusals must not keep this OK from saving.
    typeDate(followUp, QStringLiteral("2/28/26"));
    EXPECT_EQ(followUp->text(), QStringLiteral("2/28/2026"));
    w->BtnOKClick();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(account(QStringLiteral("A-100"), "FUDATE").toString(), QStringLiteral("2026-02-28"));
}

// ---------------------------------------------------------------------------------------
// OK: staff note, audit record, custom fields

TEST_F(EditFixture, ReassignmentAloneSendsTheNewUserANote)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    struct Sent {
        QString to, description, text, account;
    };
    QList<Sent> sent;
    // Collects the notes in place of a real delivery. The list is captured by reference and has to
    // outlive each OK below; TearDown removes the sender.
    SetAssignmentNoteSender([&sent](const QString& to, const QString& d, const QString& t, const QString& a) {
        sent.append({to, d, t, a});
        return true;
    });

    {
        // Each opening sits in a block of its own, so the window is gone before the next one reads
        // the account afresh.
        auto w = window(QStringLiteral("A-100"));
        child<QLineEdit>(w.get(), "EdPatName")->setText(QStringLiteral("Smith, Anne"));
        w->BtnOKClick();
    }
    EXPECT_TRUE(sent.isEmpty()) << "another change without reassignment";
    {
        auto w = window(QStringLiteral("A-100"));
        auto* user = child<QComboBox>(w.get(), "CmBxUser");
        // The user is looked up by the number kept as item data, so the test does not depend on
        // how the box words a user's name.
        user->setCurrentIndex(user->findData(QStringLiteral("002")));
        w->BtnOKClick();
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].to, QStringLiteral("002"));
    EXPECT_EQ(sent[0].description, QStringLiteral("A Patient Account has been assigned to you."));
    // The text is compared exactly, including "\n\r" in that order after the first line and a
    // plain "\n" after the others. 001 is the session user and Working is the current group's
    // name, both set in SetUp.
    EXPECT_EQ(sent[0].text, QStringLiteral("The Following Account has been assigned to you by 001:\n\r"
                                           "Patient Number: A-100\nAccount Group: Working\n"));
    EXPECT_EQ(sent[0].account, QStringLiteral("A-100"));
    EXPECT_EQ(account(QStringLiteral("A-100"), "USER").toString(), QStringLiteral("002"));
    {
        // The account now belongs to 002 while 001 is signed in. OK must compare with the user the
        // account had when opened, not with the signed-in user, or this would send a second note.
        auto w = window(QStringLiteral("A-100"));
        w->BtnOKClick();
    }
    EXPECT_EQ(sent.size(), 1) << "OK again without a change";
}

TEST_F(EditFixture, RecordChangedOnlyWhenSomethingChanged)
{
    Hipaa.AuditTrailOn = true;
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 1)}});
    const auto records = [this] { return count("PatientTracking.adt", "PatientTracking"); };
    {
        auto w = window(QStringLiteral("A-100"));
        // Opening the window must not count as a change, even though it fills the boxes. If it
        // did, an audit record would be written each time someone looked at an account and pressed
        // OK.
        EXPECT_FALSE(w->hasChanges());
        w->BtnOKClick();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    EXPECT_EQ(records(), 0);
    {
        auto w = window(QStringLiteral("A-100"));
        child<DateEdit>(w.get(), "DtFollowUp")->setValue(QDate(2026, 3, 20));
        EXPECT_TRUE(w->hasChanges());
        w->BtnOKClick();
    }
    // Must hold for the rest to make sense: the queries below have no condition and read the
    // table's one record.
    ASSERT_EQ(records(), 1);
    const QString file = data.file(QStringLiteral("PatientTracking.adt"));
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT TRDESC FROM PatientTracking")).toString(),
              QStringLiteral("Record Changed"));
    // The description has the box's label with the old and the new value as short dates. Nothing
    // else was changed, so no other field may appear in it.
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT TRDESCL FROM PatientTracking")).toString(),
              QStringLiteral("Follow-up Date:[3/1/2026] Changed to [3/20/2026]"));
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT TRACCOUNT FROM PatientTracking")).toString(),
              QStringLiteral("A-100"));
}

TEST_F(EditFixture, CustomFieldsAreLabelledAndSavedWithTheAccount)
{
    {
        // The names of the custom fields come from the configuration table, whose columns are
        // called like the fields they label. So BOOL2 is a text there, "Appeal Filed", but a flag
        // in the Fields table. This must be stored before the window is opened.
        Table config(&data.connection());
        ASSERT_TRUE(OpenConfig(config));
        // Works whether the fresh folder already has a configuration record or not: an existing
        // one is edited, otherwise one is added.
        ASSERT_TRUE(config.first() ? config.edit() : config.append());
        config["STRING1"].setValue(QStringLiteral("Case Manager"));
        config["BOOL2"].setValue(QStringLiteral("Appeal Filed"));
        ASSERT_TRUE(config.post());
    }
    // An imported account without a custom-field row, and one with a row.
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    addAccount(1, QStringLiteral("A-200"), QStringLiteral("Jones, Bob"));
    addRow(
        GroupTable::Fields,
        {{"ACTGRPORD", 1}, {"ACTNUMBER", QStringLiteral("A-200")}, {"STRING1", QStringLiteral("Kim")}, {"NUM1", 2.5}});
    {
        auto w = window(QStringLiteral("A-100"));
        EXPECT_EQ(child<QLabel>(w.get(), "LblSTRING1")->text(), QStringLiteral("Case Manager:"));
        EXPECT_EQ(child<QLabel>(w.get(), "LblBOOL2")->text(), QStringLiteral("Appeal Filed:"));
        // An account without a custom-field row shows blank boxes, and the missing row must not
        // look like a change.
        EXPECT_FALSE(w->hasChanges());
        w->BtnOKClick();
        EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTNUMBER = 'A-100'")), 0) << "nothing to keep";
    }
    {
        auto w = window(QStringLiteral("A-100"));
        // The first value to keep makes OK add the row. Until then the account had none, as the
        // count of 0 above shows.
        child<QCheckBox>(w.get(), "CkBxBOOL2")->setChecked(true);
        EXPECT_TRUE(w->hasChanges());
        w->BtnOKClick();
        EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTNUMBER = 'A-100' AND BOOL2 = 1")), 1);
    }
    {
        auto w = window(QStringLiteral("A-200"));
        auto* num = child<QLineEdit>(w.get(), "EdNUM1");
        EXPECT_EQ(num->text(), QStringLiteral("2.5"));
        EXPECT_EQ(child<QLineEdit>(w.get(), "EdSTRING1")->text(), QStringLiteral("Kim"));
        // setText puts in text that typing might not allow, so it is OK that has to refuse it. As
        // the refusal leaves the window open, the same window can then be corrected and saved.
        num->setText(QStringLiteral("two"));
        messages.expect(MsgKind::Information, QStringLiteral("'two' is not a valid number."));
        w->BtnOKClick();
        EXPECT_NE(w->result(), QDialog::Accepted) << "the window stays open with what was typed";
        EXPECT_EQ(num->text(), QStringLiteral("two"));
        // A comma between thousands is accepted and dropped: "1,250.75" is stored as the number
        // 1250.75.
        num->setText(QStringLiteral("1,250.75"));
        w->BtnOKClick();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    // A-200 already had a row, so saving must change that row and not add a second one.
    EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTNUMBER = 'A-200'")), 1);
    EXPECT_EQ(count("Fields.ADT", "Fields", QStringLiteral("ACTNUMBER = 'A-200' AND NUM1 = 1250.75")), 1);
}

// ---------------------------------------------------------------------------------------
// Closing

TEST_F(EditFixture, CloseAsksAboutChangesAndObeysTheAnswer)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    // The folder is needed for the last check of this test: the place of the window is kept in the
    // settings of user 001.
    ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("Users")))); // made at sign-in
    const QString question =
        QStringLiteral("Changes have been made to this patient.  Do you want to save these changes?");
    // Opens Edit Account on A-100, types the new name and then closes as the caller wants. The
    // result tells whether the account was saved: true after Yes, false after No, with nothing
    // changed, and on the inactivity lock.
    const auto run = [&](const QString& newName, std::function<void(QWidget*)> act) -> bool {
        EXPECT_TRUE(goTo(QStringLiteral("A-100")));
        onModal(QStringLiteral("FrmAccounts"), [newName, act](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("EdPatName"))->setText(newName);
            act(w);
        });
        return RunEditAccount(accounts, EditAccountPage::AccountInformation, {}, nullptr);
    };
    const auto name = [this] { return account(QStringLiteral("A-100"), "PATNAME").toString(); };

    bool result = true;
    // Cancel keeps the window open; No then closes it without saving.
    result = run(QStringLiteral("Changed 1"), [&](QWidget* w) {
        // Each expectation is scripted just before the close that asks, because close() shows the
        // question and deals with the answer before it returns.
        messages.expect(MsgKind::Confirmation, question, MsgAnswer::Cancel);
        w->close();
        EXPECT_TRUE(w->isVisible());
        messages.expect(MsgKind::Confirmation, question, MsgAnswer::No);
        w->close();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(name(), QStringLiteral("Smith, Ann"));

    result = run(QStringLiteral("Changed 2"), [&](QWidget* w) {
        messages.expect(MsgKind::Confirmation, question, MsgAnswer::Yes);
        w->close();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(name(), QStringLiteral("Changed 2"));

    // Nothing changed: no question.
    result = run(QStringLiteral("Changed 2"), [](QWidget* w) { w->close(); });
    // "Changed 2" was already saved in the run before, so typing it again leaves the account equal
    // to what is stored. The comparison is by value and not by whether a box was touched.
    EXPECT_FALSE(result);

    // The inactivity lock closes as with No.
    result = run(QStringLiteral("Changed 3"), [](QWidget* w) {
        // Set once the window is already open, as the lock finds it. No question is scripted here,
        // although the name has been changed.
        ClosingDown = true;
        w->close();
    });
    // Put back at once because this is process-wide and later closes in this process would also
    // skip the question.
    ClosingDown = false;
    EXPECT_FALSE(result);
    EXPECT_EQ(name(), QStringLiteral("Changed 2"));
    messages.verify();
    EXPECT_FALSE(UserSettings(data.path(), QStringLiteral("001")).placement(QStringLiteral("FrmAccounts")).isEmpty())
        << "closing keeps the window's place";
}

// ---------------------------------------------------------------------------------------
// Notes and attachments

TEST_F(EditFixture, NewNoteFromTheAccountCenter)
{
    // The second account shows that the note goes to the current one: the note is looked for under
    // A-100, and the total count has to be 1.
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 1)}});
    addAccount(1, QStringLiteral("A-200"), QStringLiteral("Jones, Bob"));
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    const auto notes = [this](const QString& where) { return count("Notes.ADT", "Notes", where); };

    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Account Note"));
        auto* desc = d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"));
        EXPECT_EQ(desc->maxLength(), 42);
        desc->setText(QStringLiteral("Called payer"));
        d->findChild<RichTextBox*>(QStringLiteral("EdNote"))->textArea()->setPlainText(QStringLiteral("Spoke to Kim"));
        // Cancelled after both the title and the body were filled in, so the check that no note is
        // left covers a note with contents and not just an empty one.
        d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    });
    EXPECT_FALSE(RunNewNote(accounts, nullptr));
    EXPECT_EQ(notes(QStringLiteral("1")), 0) << "Cancel leaves no note";

    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"))->setText(QStringLiteral("Called payer"));
        d->findChild<RichTextBox*>(QStringLiteral("EdNote"))->textArea()->setPlainText(QStringLiteral("Spoke to Kim"));
        // Setting a follow-up date is enough to move the account's own date from 2026-03-01 to
        // 2026-03-16. The note's date is not touched and stays at the pinned today.
        d->findChild<DateEdit*>(QStringLiteral("EdFollowUp"))->setValue(QDate(2026, 3, 16));
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    EXPECT_TRUE(RunNewNote(accounts, nullptr));
    // The body is stored as rich text even though it was set as plain text. The pattern asks for a
    // value that starts with {\rtf and has the typed words somewhere after it.
    EXPECT_EQ(notes(QStringLiteral("ACTGRPORD = 1 AND ACTNUMBER = 'A-100' AND DATE = '2026-03-09' AND "
                                   "NOTEDESC = 'Called payer' AND NOTE LIKE '{\\rtf%Spoke to Kim%'")),
              1);
    EXPECT_EQ(notes(QStringLiteral("1")), 1);
    EXPECT_EQ(account(QStringLiteral("A-100"), "FUDATE").toString(), QStringLiteral("2026-03-16"));
}

// The account changes at another workstation while New Note is open: their change stays
// beside the note and its follow-up date; a follow-up date changed there is told before
// anything is saved, and OK again saves both over it.
TEST_F(EditFixture, NewNoteWhileTheAccountChangesElsewhere)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 1)}});
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    // A second table makes the change behind the accounts cursor, as another workstation would.
    // With no field name it deletes the account. It must run before write, because write clicks OK
    // and so triggers the saving.
    const auto elsewhere = [this](const char* field, const QVariant& value) {
        Table other(&data.connection());
        other.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(other, GroupTable::Accounts, 1));
        ASSERT_TRUE(other.findKey({1, QStringLiteral("A-100")}));
        if (!field) {
            ASSERT_TRUE(other.deleteRecord());
            return;
        }
        ASSERT_TRUE(other.edit() && other[field].setValue(value) && other.post());
    };
    const auto write = [](QWidget* d, const QString& description, const QDate& followUp) {
        d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"))->setText(description);
        d->findChild<DateEdit*>(QStringLiteral("EdFollowUp"))->setValue(followUp);
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    };
    const auto notes = [this] { return count("Notes.ADT", "Notes", QStringLiteral("ACTNUMBER = 'A-100'")); };
    const auto followUp = [this] { return account(QStringLiteral("A-100"), "FUDATE").toString(); };

    onModal(QStringLiteral("FrmNotes"), [&](QWidget* d) {
        // Changes a field the note has nothing to do with. Afterwards STATTYPE is still 4, so
        // saving the follow-up date must not write back the other values read before the dialog
        // opened.
        elsewhere("STATTYPE", 4);
        write(d, QStringLiteral("Called payer"), QDate(2026, 3, 16));
    });
    EXPECT_TRUE(RunNewNote(accounts, nullptr));
    EXPECT_EQ(notes(), 1);
    EXPECT_EQ(followUp(), QStringLiteral("2026-03-16"));
    EXPECT_EQ(account(QStringLiteral("A-100"), "STATTYPE").toInt(), 4);

    // Brings the cursor up to date, so the next note starts from the follow-up date 2026-03-16
    // just saved. The 3/20 set elsewhere is then a real difference from what the note opened with.
    accounts.refresh();
    // Three dates are in play: 3/16 when the note opened, 3/20 set elsewhere and 3/25 chosen in
    // the note. The warning names the last two, the one that would be lost and the one that would
    // replace it.
    messages.expect(MsgKind::Warning,
                    QStringLiteral("The follow-up date of this account was changed to 3/20/2026 at another "
                                   "workstation while the note was open.  Nothing has been saved yet: press OK again "
                                   "to save the note and set the follow-up date to 3/25/2026, or change the date "
                                   "first."));
    bool stayed = false;
    qint64 notesMeanwhile = -1;
    QString followUpMeanwhile;
    onModal(QStringLiteral("FrmNotes"), [&](QWidget* d) {
        elsewhere("FUDATE", QDate(2026, 3, 20));
        write(d, QStringLiteral("Sent appeal"), QDate(2026, 3, 25));
        // Taken between the two clicks on OK. Still open, one note and 2026-03-20 on file mean
        // that the first OK saved neither the note nor the date.
        stayed = d->isVisible();
        notesMeanwhile = notes();
        followUpMeanwhile = followUp();
        // The second OK, with nothing altered in between, is the user's consent. The warning is
        // scripted once, so it is not expected again, and both the note and 3/25 are saved.
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    EXPECT_TRUE(RunNewNote(accounts, nullptr));
    messages.verify();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(notesMeanwhile, 1);
    EXPECT_EQ(followUpMeanwhile, QStringLiteral("2026-03-20"));
    EXPECT_EQ(notes(), 2);
    EXPECT_EQ(count("Notes.ADT", "Notes", QStringLiteral("NOTEDESC = 'Sent appeal'")), 1);
    EXPECT_EQ(followUp(), QStringLiteral("2026-03-25"));

    // Deleted there: told, and the dialog stays until cancelled.
    accounts.refresh();
    messages.expect(MsgKind::Error, QString::fromLatin1(kNoteAccountGone));
    onModal(QStringLiteral("FrmNotes"), [&](QWidget* d) {
        elsewhere(nullptr, {});
        write(d, QStringLiteral("Too late"), QDate(2026, 4, 1));
        // There is no account left to save to, so OK cannot end this dialog and Cancel has to. The
        // text stays in view until then, and the number of notes remains 2.
        stayed = d->isVisible();
        d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    });
    EXPECT_FALSE(RunNewNote(accounts, nullptr));
    messages.verify();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(notes(), 2);
}

TEST_F(EditFixture, DeletingANoteNeedsTheLevelOfNumberTwelve)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    addRow(GroupTable::Notes, {{"ACTGRPORD", 1},
                               {"ACTNUMBER", QStringLiteral("A-100")},
                               {"DATE", QDate(2026, 3, 2)},
                               {"NOTEDESC", QStringLiteral("First call")}});
    auto w = window(QStringLiteral("A-100"));
    w->showPage(EditAccountPage::Notes);
    auto* grid = child<QTableView>(w.get(), "GridNotes");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("3/2/2026"));
    auto* remove = child<QPushButton>(w.get(), "BtnDeleteNote");
    const auto notes = [this] { return count("Notes.ADT", "Notes"); };

    // Typing in the note body opens the note; the arrows only move about in it.
    QTextEdit* body = child<RichTextBox>(w.get(), "EdNoteBody")->textArea();
    // Sent before a handler for the note dialog exists, because no dialog is expected. The counter
    // below then stands for the letter key alone.
    QTest::keyClick(body, Qt::Key_Down);
    int opened = 0;
    onModal(QStringLiteral("FrmNotes"), [&opened](QWidget* d) {
        ++opened;
        EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"))->text(), QStringLiteral("First call"));
        d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    });
    QTest::keyClick(body, Qt::Key_A);
    EXPECT_EQ(opened, 1);

    SessionUser.UserLevel = 4; // number 12 ships at level 5
    // The button can be clicked without the level needed. Access is checked on the click and
    // answered with a message, and the note stays.
    messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
    remove->click();
    EXPECT_EQ(notes(), 1);

    SessionUser.UserLevel = 5;
    // The question quotes the note's title, so the user sees which note would go. Cancel must
    // leave it; only Yes in the next round deletes it.
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Note titled, First call?"), MsgAnswer::Cancel);
    remove->click();
    EXPECT_EQ(notes(), 1);
    messages.expect(MsgKind::Confirmation, QStringLiteral("Delete Note titled, First call?"), MsgAnswer::Yes);
    remove->click();
    EXPECT_EQ(notes(), 0);
    // The grid has to follow the deletion without the window being opened again. With no note left
    // to act on, the delete button is disabled.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(EditFixture, NoteFromTheAccountWindowCarriesTheFollowUpDateToOk)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"), {{"FUDATE", QDate(2026, 3, 1)}});
    auto w = window(QStringLiteral("A-100"));
    onModal(QStringLiteral("FrmNotes"), [](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("EdNoteDesc"))->setText(QStringLiteral("Sent appeal"));
        d->findChild<DateEdit*>(QStringLiteral("EdFollowUp"))->setValue(QDate(2026, 4, 1));
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    child<QPushButton>(w.get(), "BtnNewNote")->click();
    EXPECT_EQ(count("Notes.ADT", "Notes", QStringLiteral("ACTNUMBER = 'A-100' AND DATE = '2026-03-09'")), 1)
        << "the note is saved at once";
    // The window opened with 3/1 in this box. It has to take over the note's date, or the OK that
    // follows would write 3/1 back over 4/1.
    EXPECT_EQ(child<DateEdit>(w.get(), "DtFollowUp")->value(), QDate(2026, 4, 1));
    w->BtnOKClick();
    EXPECT_EQ(account(QStringLiteral("A-100"), "FUDATE").toString(), QStringLiteral("2026-04-01"))
        << "OK keeps the note's follow-up date instead of the one shown at opening";
}

TEST_F(EditFixture, AttachmentsOpenThroughTheDesktop)
{
    // Has to be in place before the button is clicked; it keeps the URLs asked for in opened,
    // where the test compares them.
    RecordingDesktop desktop;
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    // The file name contains a space, so the check of the URL also shows that the path is passed
    // as a local file and not cut or misread at the space.
    addRow(GroupTable::Links, {{"ACTGRPORD", 1},
                               {"ACTNUMBER", QStringLiteral("A-100")},
                               {"DESC", QStringLiteral("Denial letter")},
                               {"LINK", QStringLiteral("/docs/denial 1.pdf")}});
    addRow(GroupTable::Links,
           {{"ACTGRPORD", 1}, {"ACTNUMBER", QStringLiteral("A-100")}, {"DESC", QStringLiteral("No file yet")}});
    auto w = window(QStringLiteral("A-100"));
    auto* grid = child<QTableView>(w.get(), "GridAttachments");
    auto* open = child<QPushButton>(w.get(), "BtnOpenLink");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // The first attachment is current as soon as the window opens, with no selection by the test,
    // so its link can be opened straight away.
    EXPECT_TRUE(open->isEnabled());
    open->click();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QStringLiteral("/docs/denial 1.pdf")));

    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_FALSE(open->isEnabled()) << "no link to open";
    // An attachment without a link can still be edited, since that is how the missing link gets
    // filled in.
    EXPECT_TRUE(child<QPushButton>(w.get(), "BtnEditLink")->isEnabled());

    // A new attachment is dated today and added by the signed-in user.
    onModal(QStringLiteral("FrmLinks"), [](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Account Document Attachments"));
        d->findChild<QLineEdit*>(QStringLiteral("EdDesc"))->setText(QStringLiteral("EOB"));
        d->findChild<QLineEdit*>(QStringLiteral("EdLink"))->setText(QStringLiteral("/docs/eob.pdf"));
        d->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    child<QPushButton>(w.get(), "BtnNewLink")->click();
    EXPECT_EQ(
        count("Links.ADT", "Links",
              QStringLiteral("ACTNUMBER = 'A-100' AND DESC = 'EOB' AND DATEADD = '2026-03-09' AND ADDEDBY = '001'")),
        1);
    // Attachments need the level of number 15 to go.
    SessionUser.UserLevel = 4;
    messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
    child<QPushButton>(w.get(), "BtnDeleteLink")->click();
    // Three rows remain: the two added at the start and the EOB one. The refusal comes on the
    // click, and nothing is deleted.
    EXPECT_EQ(count("Links.ADT", "Links"), 3);
}

TEST_F(EditFixture, AnAccountDeletedElsewhereIsNotEditedInstead)
{
    addAccount(1, QStringLiteral("A-100"), QStringLiteral("Smith, Ann"));
    // A second account gives the cursor somewhere to slip to. Once A-100 is gone, A-200 would be
    // the next record, and editing it by mistake is what this test rules out.
    addAccount(1, QStringLiteral("A-200"), QStringLiteral("Jones, Bob"));
    ASSERT_TRUE(goTo(QStringLiteral("A-100")));
    // Deleted straight in the file, so the cursor is not told and still stands on A-100 when Edit
    // Account is asked for.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("DELETE FROM Accounts WHERE ACTNUMBER = 'A-100'")));
    // No window is expected. Should one open after all, closing it lets the test end with a failed
    // count instead of waiting in the dialog.
    ModalCounter editor(QStringLiteral("FrmAccounts"), [](QWidget* w) { w->close(); });
    messages.expect(MsgKind::Information, QStringLiteral("This account has been deleted at another workstation."));
    EXPECT_FALSE(RunEditAccount(accounts, EditAccountPage::AccountInformation, {}, nullptr));
    EXPECT_EQ(editor.count(), 0);
}
