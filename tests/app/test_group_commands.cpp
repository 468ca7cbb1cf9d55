// The main window's account-group commands over a fresh data folder: New runs the
// group window's New at once, a new group shows in the tree, Open makes a group current.
#include "app/program_run.h"

#include "accounts/ui/account_center.h"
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

using namespace qvr;
using namespace qvr::test;

namespace {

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
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    EXPECT_EQ(treeGroups(run.form->groupTree()),
              (QStringList{QStringLiteral("Resolved"), QStringLiteral("Sample"), QStringLiteral("Working")}));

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
