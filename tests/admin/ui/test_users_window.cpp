// The Users window driven as a user would: New followed by a cancelled Properties, the
// administrator row's protections, a new password stored hashed, level-10 users without
// a password marked.
#include "support/window_test_util.h"

#include "admin/passwords.h"
#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "admin/ui/users.h"

#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// Drives TFrmUsers over a fresh TestDataFolder in each test and looks at both sides of the result:
// what the window shows, and what ended up in users.adt, read back by SQL. Handlers for modal
// dialogs and the expected messages are set up before the click that brings them up, because that
// click returns only after the dialogs are closed. New leads into Properties, so the handler for
// FrmUserProps is registered from inside the one for FrmNewUser. The warning text below is shared
// by the two tests that leave no level-10 user with a password.
const QString kNoAdministratorWarning =
    QStringLiteral("No user with access level 10 has a password now.  Once other users exist, a level-10 user needs "
                   "one to sign in: give one of them a password in Properties, or nobody will be able to maintain "
                   "users after this session.");

// Counts in the file itself, so a row that only the window's table still shows does not count. The
// number goes into the SQL text as it stands; pass only values without an apostrophe.
qint64 userRows(TestDataFolder& data, const QString& no)
{
    return sqlValue(data.file(QStringLiteral("users.adt")),
                    QStringLiteral("SELECT COUNT(*) FROM Users WHERE EMPMSNUM='%1'").arg(no)).toLongLong();
}

// Clicks OK but does not see to it that the dialog closes: after a refused number the caller can
// call this again on the same dialog. The lookups are by object name and unchecked, so renaming
// one of these controls crashes the tests.
void fillNewUser(QWidget* dialog, const QString& no, const QString& name)
{
    dialog->findChild<QLineEdit*>(QStringLiteral("EdUserNo"))->setText(no);
    dialog->findChild<QLineEdit*>(QStringLiteral("EdUserName"))->setText(name);
    dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
}

} // namespace

TEST(UsersWindow, NewUserThenCancelledPropertiesLeavesNoRow)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    ScriptedMessages messages;

    // A taken number, or one that would lead its settings and notes files out of Users/,
    // is refused and the dialog stays for another try.
    messages.expect(MsgKind::Warning, QStringLiteral("A User named 000 already exists."));
    // Queued in the order in which the handler below tries the numbers: 000 first, then ../.
    messages.expect(MsgKind::Warning, QStringLiteral("The User Number ../ cannot be used.  It may not begin with a "
                                                     "period or hold any of / \\ : * ? \" < > |."));
    // One opening of the dialog takes all three tries; the first two are refused, and only 007
    // gets through to Properties.
    onModal(QStringLiteral("FrmNewUser"), [](QWidget* d) {
        fillNewUser(d, QStringLiteral("000"), QStringLiteral("Dup"));
        fillNewUser(d, QStringLiteral("../"), QStringLiteral("Escape"));
        fillNewUser(d, QStringLiteral("007"), QStringLiteral("Bond"));
        // The click on OK has already returned here and Properties is still to come, so
        // registering its handler now is early enough.
        onModal(QStringLiteral("FrmUserProps"), [](QWidget* props) {
            props->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
        });
    });
    users.BtnNewClick();
    messages.verify();
    // Cancelling the second dialog has to undo the whole user, although the first was confirmed
    // with OK.
    EXPECT_EQ(userRows(data, QStringLiteral("007")), 0);

    // The same with OK: the row is there at level 10 with the password hashed.
    onModal(QStringLiteral("FrmNewUser"), [](QWidget* d) {
        // User numbers are compared as text, so 7 is a different user from the 007 tried above.
        fillNewUser(d, QStringLiteral("7"), QStringLiteral("Bond"));
        onModal(QStringLiteral("FrmUserProps"), [](QWidget* props) {
            auto* password = props->findChild<QLineEdit*>(QStringLiteral("EdPassword"));
            password->setFocus();
            // Real key strokes, since setText() does not emit textEdited() and would pass by
            // anything the dialog does while a user types.
            QTest::keyClicks(password, QStringLiteral("shaken"));
            props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
    });
    users.BtnNewClick();
    // The checks that follow read this row, so the test stops here if it is missing.
    ASSERT_EQ(userRows(data, QStringLiteral("7")), 1);
    const QString stored = sqlValue(data.file(QStringLiteral("users.adt")),
                                    QStringLiteral("SELECT EMPPASS FROM Users WHERE EMPMSNUM='7'")).toString();
    // Typed as "shaken" but checked as "SHAKEN": a match shows that the case typed makes no
    // difference to the password.
    EXPECT_EQ(CheckPassword(QStringLiteral("SHAKEN"), stored), PasswordMatch::Match);
    // No level was chosen in Properties, so 10 is what a new user gets by default.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("users.adt")),
                       QStringLiteral("SELECT EMPLEVEL FROM Users WHERE EMPMSNUM='7'")).toInt(), 10);

    // Properties left alone keeps the password; it is never shown.
    users.selectRowId(users.table().findKey({QStringLiteral("7")}) ? users.table().rowId() : 0);
    onModal(QStringLiteral("FrmUserProps"), [](QWidget* props) {
        EXPECT_NE(props->findChild<QLineEdit*>(QStringLiteral("EdPassword"))->text(), QStringLiteral("SHAKEN"));
        props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    users.BtnPropertiesClick();
    // The stored text must be exactly the same as before. Had OK taken the untouched field's
    // content for a new password, the value here would differ.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("users.adt")),
                       QStringLiteral("SELECT EMPPASS FROM Users WHERE EMPMSNUM='7'")).toString(), stored);
}

TEST(UsersWindow, AdministratorRowIsProtected)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    // findKey() moves the table to the row and rowId() then names it for selectRowId(); the Delete
    // and Properties clicks below act on that selection.
    ASSERT_TRUE(users.table().findKey({QStringLiteral("000")}));
    users.selectRowId(users.table().rowId());

    ScriptedMessages messages;
    // An information message and no confirmation: the refusal has to come before the user is asked
    // anything.
    messages.expect(MsgKind::Information, QStringLiteral("The Administrator user cannot be removed."));
    users.BtnDeleteClick();
    messages.verify();
    EXPECT_EQ(userRows(data, QStringLiteral("000")), 1);

    // Both start as false and are set only inside the handler, so the test also fails if
    // Properties never opens.
    bool nameLocked = false, levelLocked = false;
    onModal(QStringLiteral("FrmUserProps"), [&](QWidget* props) {
        nameLocked = !props->findChild<QLineEdit*>(QStringLiteral("EdUserName"))->isEnabled();
        levelLocked = !props->findChild<QComboBox*>(QStringLiteral("CmBxLevel"))->isEnabled();
        props->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    });
    users.BtnPropertiesClick();
    EXPECT_TRUE(nameLocked);
    EXPECT_TRUE(levelLocked);
}

TEST(UsersWindow, DeleteAsksFirst)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    onModal(QStringLiteral("FrmNewUser"), [](QWidget* d) {
        fillNewUser(d, QStringLiteral("001"), QStringLiteral("Jo"));
        onModal(QStringLiteral("FrmUserProps"), [](QWidget* props) {
            // OK with the password field left empty, which is what calls for the warning expected
            // below.
            props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
    });
    ScriptedMessages messages;
    messages.expect(MsgKind::Warning, kNoAdministratorWarning); // Jo is level 10 without a password too
    users.BtnNewClick();
    messages.verify();
    ASSERT_TRUE(users.table().findKey({QStringLiteral("001")}));
    users.selectRowId(users.table().rowId());
    // No comes first and must leave the row alone. It also leaves the row selected, so the second
    // click on Delete needs no new selection.
    messages.expect(MsgKind::Confirmation, QStringLiteral("Do you want to delete Jo?"), MsgAnswer::No);
    users.BtnDeleteClick();
    EXPECT_EQ(userRows(data, QStringLiteral("001")), 1);
    messages.expect(MsgKind::Confirmation, QStringLiteral("Do you want to delete Jo?"), MsgAnswer::Yes);
    users.BtnDeleteClick();
    messages.verify();
    EXPECT_EQ(userRows(data, QStringLiteral("001")), 0);
}

TEST(UsersWindow, DoubleClickAndEnterOpenPropertiesOnce)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    // Gives the shown window time to lay out its grid before a cell in it is double-clicked.
    QTest::qWait(50);
    auto* grid = users.findChild<QTableView*>(QStringLiteral("GridUsers"));
    ASSERT_NE(grid, nullptr);
    // Both the double click and Enter work on the current cell, so one has to be set first.
    grid->setCurrentIndex(grid->model()->index(0, 0));

    // Counts every opening and cancels it at once; a dialog left open would hold up the call that
    // opened it.
    ModalCounter props(QStringLiteral("FrmUserProps"), [](QWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    });
    doubleClickCurrentCell(grid);
    // Exactly one: a double click that reached Properties by two routes would count 2 here.
    EXPECT_EQ(props.count(), 1);
    // Enter is a shortcut of the grid, which acts in the active window only.
    users.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&users));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    // Leaves time for a late second opening to be counted. The count runs on from the double
    // click, so 2 means one opening for each.
    QTest::qWait(200);
    EXPECT_EQ(props.count(), 2);
}

TEST(UsersWindow, LevelTenWithoutPasswordIsMarked)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    auto* grid = users.findChild<QTableView*>(QStringLiteral("GridUsers"));
    auto* note = users.findChild<QLabel*>(QStringLiteral("LblNoPassword"));
    ASSERT_TRUE(grid && note);
    // A row is marked only if its first cell has both an icon and a tooltip; one without the other
    // gives false. An unknown number is reported as a failure as well, otherwise the EXPECT_FALSE
    // checks would pass for a row that is not there.
    const auto marked = [&](const QString& no) {
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex cell = grid->model()->index(row, 0);
            if (cell.data().toString() == no)
                return !cell.data(Qt::DecorationRole).isNull() && !cell.data(Qt::ToolTipRole).isNull();
        }
        ADD_FAILURE() << "no row " << no.toStdString();
        return false;
    };
    EXPECT_FALSE(marked(QStringLiteral("000"))) << "alone, the administrator starts without a password";
    EXPECT_FALSE(note->isVisible());

    // The first other user, at level 3 with a password: nobody at level 10 can sign in now.
    ScriptedMessages messages;
    messages.expect(MsgKind::Warning, kNoAdministratorWarning);
    onModal(QStringLiteral("FrmNewUser"), [](QWidget* d) {
        fillNewUser(d, QStringLiteral("001"), QStringLiteral("Jo"));
        onModal(QStringLiteral("FrmUserProps"), [](QWidget* props) {
            // The index counts from 0, so 2 picks level 3.
            props->findChild<QComboBox*>(QStringLiteral("CmBxLevel"))->setCurrentIndex(2);
            auto* password = props->findChild<QLineEdit*>(QStringLiteral("EdPassword"));
            password->setFocus();
            QTest::keyClicks(password, QStringLiteral("clerk"));
            props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        });
    });
    users.BtnNewClick();
    messages.verify();
    // The administrator's own row has not changed since the first check; it is marked now because
    // another user exists.
    EXPECT_TRUE(marked(QStringLiteral("000")));
    // Jo has a password and is below level 10, so neither half of the condition applies.
    EXPECT_FALSE(marked(QStringLiteral("001")));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Marked users have access level 10 and no password, so they cannot sign in "
                                           "while other users exist.  Give each of them a password in Properties."));

    // A password for the administrator takes the mark away; no warning.
    ASSERT_TRUE(users.table().findKey({QStringLiteral("000")}));
    users.selectRowId(users.table().rowId());
    onModal(QStringLiteral("FrmUserProps"), [](QWidget* props) {
        auto* password = props->findChild<QLineEdit*>(QStringLiteral("EdPassword"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("admin"));
        props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    users.BtnPropertiesClick();
    // Nothing new was expected since the last verify(), so this save has to go through without a
    // message.
    messages.verify();
    EXPECT_FALSE(marked(QStringLiteral("000")));
    EXPECT_FALSE(note->isVisible());
}

// A save that meets another workstation's change keeps the dialog and what was typed, as
// the message says; OK again saves it, and the field changed there keeps their value.
TEST(UsersWindow, ChangedElsewhereKeepsTheEditsForTheSecondOk)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    ASSERT_TRUE(users.table().findKey({QStringLiteral("000")}));
    users.selectRowId(users.table().rowId());

    ScriptedMessages messages;
    messages.expect(MsgKind::Error, QStringLiteral("This record was changed at another workstation while you were "
                                                   "editing it. Post again to save your changes over theirs, or "
                                                   "cancel to discard yours."));
    bool stayed = false;
    onModal(QStringLiteral("FrmUserProps"), [&](QWidget* props) {
        // Edits the title only, while the other change below goes to the phone; that way the final
        // row can show both.
        props->findChild<QLineEdit*>(QStringLiteral("EdTitle"))->setText(QStringLiteral("Office Manager"));
        {
            // A second table on the same connection plays the other workstation. Its post has to
            // come after Properties opened and before OK, and the block ends its use of the file
            // before the save.
            Table other(&data.connection());
            ASSERT_TRUE(OpenUsersTable(other, QStringLiteral("EMPMSNUM")));
            ASSERT_TRUE(other.findKey({QStringLiteral("000")}));
            ASSERT_TRUE(other.edit() && other["EMPPHONE"].setValue(QStringLiteral("555-0142")) && other.post());
        }
        // This OK runs into the changed record: the error appears, and the dialog must still be
        // open with the typed title.
        props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        stayed = props->isVisible();
        EXPECT_EQ(props->findChild<QLineEdit*>(QStringLiteral("EdTitle"))->text(), QStringLiteral("Office Manager"));
        // The second OK, with nothing retyped, is the one that saves.
        props->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    users.BtnPropertiesClick();
    messages.verify();
    EXPECT_TRUE(stayed);
    // The title is stored in EMPLOC. Had the second save written back every field as the dialog
    // loaded it, the phone would have lost 555-0142.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("users.adt")),
                       QStringLiteral("SELECT EMPLOC || '/' || EMPPHONE FROM Users WHERE EMPMSNUM='000'"))
                  .toString(),
              QStringLiteral("Office Manager/555-0142"));
}

// Tab leaves the list and walks the window in reading order.
TEST(UsersWindow, TabWalksTheWindowInReadingOrder)
{
    TestDataFolder data;
    TFrmUsers users(data.connection());
    users.show();
    users.activateWindow();
    // Keyboard focus moves only in the active window, so the walk cannot start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&users));
    auto* find = users.findChild<QWidget*>(QStringLiteral("EdFindUser"));
    // The list begins with the starting field itself and ends at the last stop before the walk
    // would come round again.
    EXPECT_EQ(tabWalk(find),
              (QStringList{"EdFindUser", "GridUsers", "BtnNew", "BtnDelete", "BtnProperties", "BtnClose"}));
}
