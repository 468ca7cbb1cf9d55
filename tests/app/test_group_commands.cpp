// The main window's account-group commands over a fresh data folder: New runs the
// group window's New at once, a new group shows in the tree, Open makes a group current,
// and every way to a guarded window makes its access check.
#include "app/program_run.h"

#include "accounts/ui/account_center.h"
#include "admin/menu_access.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qvr;
using namespace qvr::test;

namespace {

// Runs the whole main window through ProgramRun and triggers its account-group commands by action
// name or click method, as menu, toolbar and tree would. One test follows a new group from its
// dialog to the tree, the current-group globals, the status panel and the Account Center; the
// other raises the required levels in Menu.adt and tries ten ways in as a user below them. Dialog
// handlers are in place before the command that opens the dialog. The helper here lists the names
// under the tree's first top-level item, and returns an empty list if the tree has none.
QStringList treeGroups(QTreeWidget* tree)
{
    QStringList names;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        names.append(root->child(i)->text(0));
    return names;
}

} // namespace

TEST(GroupCommands, NewGroupFillsTheTreeAndOpenMakesItCurrent)
{
    // The order of these four matters: locals are destroyed in reverse, so the run ends before its
    // folders are removed, and the message script is already in place while the program starts.
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    // Fresh data brings three groups. The whole list is compared, so their order in the tree
    // counts too.
    EXPECT_EQ(treeGroups(run.form->groupTree()),
              (QStringList{QStringLiteral("Resolved"), QStringLiteral("Sample"), QStringLiteral("Working")}));

    // Counts how often the New dialog was answered, to tell a window that opens from one that is
    // only brought forward.
    int asked = 0;
    onModal(QStringLiteral("FrmNewGroup"), [&](QWidget* dialog) {
        ++asked;
        dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Appeals"));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    run.action("MnuNewGroup")->trigger();
    EXPECT_EQ(asked, 1) << "a new group window runs New at once";
    EXPECT_TRUE(run.form->findChildForm(QStringLiteral("FrmAccountGroups")));
    EXPECT_TRUE(treeGroups(run.form->groupTree()).contains(QStringLiteral("Appeals")));

    run.action("MnuNewGroup")->trigger(); // already open: brought to the front, no New
    EXPECT_EQ(asked, 1);

    // The row is found by name, so the test does not depend on where the list puts the new group.
    // It must be selected before OK, which takes the selected row.
    onModal(QStringLiteral("FrmOpenFile"), [](QWidget* dialog) {
        auto* grid = dialog->findChild<QTableView*>();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            if (grid->model()->index(row, 0).data().toString() == QLatin1String("Appeals"))
                grid->selectRow(row);
        }
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    run.action("MnuOpenGroup")->trigger();
    EXPECT_EQ(CurrentGroupName, QStringLiteral("Appeals"));
    EXPECT_EQ(CurrentGroupNo, 4.0) << "one above the highest of the three shipped groups";
    EXPECT_EQ(run.form->panelText(3), QStringLiteral("Account Group: Appeals"));
    // Counts the Account Centers among all the child windows; the group window opened earlier is
    // one of them too, and the cast gives null for it.
    const QList<QMdiSubWindow*> subs = run.form->mdiArea()->subWindowList();
    const auto centers = std::count_if(subs.begin(), subs.end(), [](QMdiSubWindow* sub) {
        return qobject_cast<TFrmPatientCenter*>(sub->widget()) != nullptr;
    });
    EXPECT_EQ(centers, 1) << "the Account Center of the old group made way";
    auto* center = qobject_cast<TFrmPatientCenter*>(run.form->findChildForm(QStringLiteral("FrmPatientCenter")));
    ASSERT_TRUE(center);
    EXPECT_EQ(center->groupName(), QStringLiteral("Appeals"));
    EXPECT_TRUE(center->moveAccountAction()->isEnabled()) << "the main window gave the move command its work";
    EXPECT_TRUE(center->deleteAccountAction()->isEnabled());
    run.form->close();
}

TEST(GroupCommands, EveryWayToAGuardedWindowChecksAccess)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    // Raises five menu entries to level 5 after the program has started, so the checks have to go
    // by what the table holds when the command is chosen.
    ASSERT_TRUE(
        sqlExec(data.file(QStringLiteral("Menu.adt")),
                QStringLiteral("UPDATE Menu SET MENU_ACCES = 5 WHERE MENU_KEY IN ('3', '8', '14', '20', '21')")));
    // Set after ProgramRun, whose constructor replaces SessionUser with a new one.
    SessionUser.UserLevel = 3; // below 5; System Configuration (1) is shipped at 10
    // These four close their dialog if it does open. A missing check then shows as a count above 0
    // instead of a test that hangs.
    ModalCounter newGroup(QStringLiteral("FrmNewGroup"), [](QWidget* d) { d->close(); });
    ModalCounter options(QStringLiteral("FrmOptions"), [](QWidget* d) { d->close(); });
    ModalCounter importWizard(QStringLiteral("FrmImport"), [](QWidget* d) { d->close(); });
    ModalCounter reasonCodes(QStringLiteral("FrmMaintainCAS02"), [](QWidget* d) { d->close(); });
    // Presses New in the group list. Called again for each way that goes through that list, just
    // before its command.
    const auto chooseNew = [] {
        onModal(QStringLiteral("FrmOpenFile"),
                [](QWidget* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("BtnNew"))->click(); });
    };
    const struct {
        const char* way;
        std::function<void()> go;
        const char* form; // the window that must not open
    } ways[] = {
        {"Open Account Group, New",
         [&] {
             chooseNew();
             run.action("MnuOpenGroup")->trigger();
         },
         "FrmAccountGroups"},
        {"toolbar Account Center with no group open, New",
         [&] {
             // With no current group the Account Center button asks for one first, which leads to
             // the same New button. The name stays empty for the ways after this one.
             CurrentGroupName.clear();
             chooseNew();
             run.action("TbAccountCenter")->trigger();
         },
         "FrmAccountGroups"},
        {"New Account Group", [&] { run.action("MnuNewGroup")->trigger(); }, "FrmAccountGroups"},
        {"tree popup", [&] { run.action("PupMaintainGroups")->trigger(); }, "FrmAccountGroups"},
        {"Payers", [&] { run.form->PayersClick(); }, "FrmCarriers"},
        {"Denial Types", [&] { run.form->DenialTypesClick(); }, "FrmDenialTypes"},
        {"Payer Groups", [&] { run.form->PayerGroupsClick(); }, "FrmPayorGroups"},
        {"System Configuration", [&] { run.form->ConfigurationClick(); }, "FrmOptions"},
        {"Import Data", [&] { run.action("MnuImport")->trigger(); }, "FrmImport"},
        {"ANSI Reason Codes", [&] { run.action("MnuReasonCodes")->trigger(); }, "FrmMaintainCAS02"},
    };
    // Each way must give the no-access message once. Verifying inside the loop keeps one way's
    // missing message from being made up for by the next.
    for (const auto& w : ways) {
        messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
        w.go();
        messages.verify();
        EXPECT_FALSE(run.form->findChildForm(QString::fromLatin1(w.form))) << w.way;
    }
    // Modal dialogs are gone again by the time a command returns, so looking for an open child
    // window would miss them; the counters cover all ten ways together.
    EXPECT_EQ(newGroup.count(), 0);
    EXPECT_EQ(options.count(), 0);
    EXPECT_EQ(importWizard.count(), 0);
    EXPECT_EQ(reasonCodes.count(), 0);
    run.form->close();
}
