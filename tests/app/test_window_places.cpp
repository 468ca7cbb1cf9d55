// Where the main window's children open and how the keyboard gets around them: a window
// opened for the first time lies fully inside the MDI area with every button in sight.
#include "app/program_run.h"

#include "core/settings/settings.h"
#include "resources/ui/resource_center.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"

#include <QDir>
#include <QMdiArea>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// The windows the menus open, by command and form name.
const std::pair<const char*, const char*> kWindows[] = {
    {"MnuMaintainGroups", "FrmAccountGroups"},
    {"MnuStaffNotes", "FrmStaffNotes"},
    {"MnuPayerGroups", "FrmPayorGroups"},
    {"MnuMaintainUsers", "FrmUsers"},
    {"MnuPayers", "FrmCarriers"},
    {"MnuDenialTypes", "FrmDenialTypes"},
    {"MnuAgencies", "FrmGovtInfo"},
    {"MnuMenuSecurity", "FrmSecurity"},
};

// A later start of the administrator whose main window was left at 1000 by 700 (what a
// first start keeps where nothing maximizes it): its MDI area is lower than the Account
// Center's smallest size, and no child window has a saved place.
struct PlacesFixture : ::testing::Test {
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    std::unique_ptr<ProgramRun> run;

    void SetUp() override
    {
        ASSERT_TRUE(GlobalSettings(data.path()).setIntroScreenDate(QDateTime(QDate(2026, 1, 5), QTime(9, 0))));
        // The program makes the users' settings folder when it starts; the earlier start did.
        ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("Users")));
        QString error;
        ASSERT_TRUE(UserSettings(data.path(), QStringLiteral("000"))
                        .setPlacement(QStringLiteral("MainForm"), QStringLiteral("0,1,-1,-1,-1,-1,0,0,1000,700"), &error))
            << error.toStdString();
        run = std::make_unique<ProgramRun>(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(run->form.get()));
    }
    void TearDown() override
    {
        if (run)
            run->form->close();
    }
    QWidget* open(const char* command, const char* form)
    {
        QAction* action = run->action(command);
        EXPECT_TRUE(action && action->isEnabled()) << command;
        if (action)
            action->trigger();
        QCoreApplication::processEvents();
        return run->form->findChildForm(QString::fromLatin1(form));
    }
};

} // namespace

TEST_F(PlacesFixture, WindowsOpenedFirstLieInsideTheMdiArea)
{
    const QRect workspace = run->form->mdiArea()->viewport()->rect();
    ASSERT_LT(workspace.height(), 630) << "the Account Center's smallest size does not fit";

    QWidget* center = run->form->findChildForm(QStringLiteral("FrmPatientCenter"));
    ASSERT_TRUE(center);
    EXPECT_TRUE(workspace.contains(center->parentWidget()->geometry()));
    EXPECT_EQ(buttonsOutOfSight(center), QStringList());

    for (const auto& [command, name] : kWindows) {
        SCOPED_TRACE(name);
        QWidget* form = open(command, name);
        ASSERT_TRUE(form);
        EXPECT_TRUE(workspace.contains(form->parentWidget()->geometry()))
            << ::testing::PrintToString(form->parentWidget()->geometry());
        EXPECT_EQ(buttonsOutOfSight(form), QStringList());
    }

    // The Resource Center opens wide enough for the whole of its Welcome page.
    auto* resources = qobject_cast<TFrmResourceCenter*>(open("MnuResourceCenter", "FrmResourceCenter"));
    ASSERT_TRUE(resources);
    EXPECT_TRUE(workspace.contains(resources->parentWidget()->geometry()));
    const QWidget* welcome = resources->welcomePanel();
    EXPECT_TRUE(welcome->parentWidget()->rect().contains(welcome->geometry()))
        << ::testing::PrintToString(welcome->geometry()) << " in "
        << ::testing::PrintToString(welcome->parentWidget()->rect());
}
