// File, Import/Export, "Import Data...": the wizard from the menu imports a text file, and
// an Account Center open on the target group shows the new accounts without reopening.
// "View Import Logs..." opens for every user; "ANSI Reason Codes..." for those allowed.
#include "app/program_run.h"

#include "accounts/account_model.h"
#include "accounts/ui/account_center.h"
#include "admin/session_user.h"
#include "core/settings/ini_file.h"
#include "imports/config_set.h"
#include "imports/ui/import_wizard.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

TEST(ImportCommand, ImportedAccountsShowInTheOpenAccountCenter)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    run.form->AccountCenterClick();
    auto* center = qobject_cast<TFrmPatientCenter*>(run.form->findChildForm(QStringLiteral("FrmPatientCenter")));
    ASSERT_TRUE(center);
    // Counts the group's accounts in the table file itself, apart from the window's model, so that
    // the two can be compared before and after the import.
    const auto inGroup = [&] {
        return sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                        QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE ACTGRPORD = %1").arg(center->groupNo()))
            .toInt();
    };
    const int before = inGroup();
    // Lets the event loop run until the window shows what the file holds. Without a settled start,
    // reaching before + 2 rows later would not prove that the import refreshed the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return center->accountModel()->rowCount() == before; }, 5000));

    const QString file = data.file(QStringLiteral("in.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("W1,Ames\nW2,Burke\n");
    // Closing flushes the two lines to disk before the wizard reads the file.
    f.close();
    const QString setPath = data.file(QStringLiteral("ImportExport/In.set"));
    ASSERT_TRUE(QDir().mkpath(data.file(QStringLiteral("ImportExport"))));
    ConfigSet set;
    set.FieldDelimiter = QStringLiteral("Comma");
    set.InputFile = file;
    set.GroupName = center->groupName();
    ASSERT_TRUE(SaveConfigSetSettings(setPath, set));
    // The fields stand in the order of the columns in the text file: in the line "W1,Ames", W1
    // becomes the account number and Ames the patient name.
    ASSERT_TRUE(
        SaveConfigSetFields(setPath, {QStringLiteral("Account Number,0,0,"), QStringLiteral("Patient Name,0,0,")}));
    ImportWizardState state;
    state.ConfigSet = setPath;
    state.ImportType = ImportWizardState::TextFile;
    // The wizard takes its configuration set and import type from this saved state, which is why
    // the handler below fills in nothing and just moves forward.
    ASSERT_TRUE(SaveImportWizardState(data.connection(), state));

    bool finished = false;
    // This must be in place before the menu command, because the modal wizard does not give
    // control back until it is closed. The loop clicks up to step 6, and one more click there runs
    // the import. The result is read before Cancel closes the wizard, and finished stays false if
    // the wizard never appears.
    onModal(QStringLiteral("FrmImport"), [&](QWidget* dialog) {
        auto* wizard = static_cast<TFrmImport*>(dialog);
        while (wizard->step() < 6)
            wizard->BtnNext->click();
        wizard->BtnNext->click();
        finished = wizard->result().added == 2;
        wizard->BtnCancel->click();
    });
    run.action("MnuImport")->trigger();
    EXPECT_TRUE(finished);
    ASSERT_EQ(inGroup(), before + 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return center->accountModel()->rowCount() == before + 2; }, 5000))
        << center->accountModel()->rowCount();
    run.form->close();
}

TEST(ImportCommand, ImportLogsOpenForEveryoneReasonCodesForThoseAllowed)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    // The order of the two updates matters: the first sets every entry to 10 and would wipe out
    // the 4 given to entry 21 if it ran second. With the user at level 4, an entry that asks for
    // exactly 4 is open and one that asks for 10 is not.
    ASSERT_TRUE(sqlExec(data.file(QStringLiteral("Menu.adt")),
                        QStringLiteral("UPDATE Menu SET MENU_ACCES = 10; UPDATE Menu SET MENU_ACCES = 4 WHERE "
                                       "MENU_KEY = '21'")));
    SessionUser.UserLevel = 4;
    // Each counter closes its dialog as soon as it appears, so that trigger can return, and keeps
    // the number of times it was shown.
    ModalCounter log(QStringLiteral("Frm835Log"), [](QWidget* d) { d->close(); });
    ModalCounter codes(QStringLiteral("FrmMaintainCAS02"), [](QWidget* d) { d->close(); });
    for (const char* name : {"MnuImportLogs", "MnuReasonCodes"}) {
        EXPECT_TRUE(run.action(name)->isEnabled()) << name;
        run.action(name)->trigger();
    }
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(codes.count(), 1);
    run.form->close();
}
