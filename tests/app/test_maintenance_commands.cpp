// The main window's maintenance commands: Backup/Restore and Repair refused while another
// session runs, Repair from the menu, and the release merge of an upgrade start.
#include "app/program_run.h"

#include "admin/in_use.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "resources/ui/resource_center.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/qt_print.h"
#include "support/scripted_messages.h"
#include "support/signed_in_session.h"

#include <QDialog>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

using namespace qvr;
using namespace qvr::test;

namespace {

const QString kOtherUsers = QStringLiteral("Another user is currently logged into Quorvane.  All users other than "
                                           "yourself must be logged out before this option can be performed.");
const QString kRepairQuestion = QStringLiteral("This option will repair damage to the database files that may have "
                                               "been caused by a system crash, or power outage.  Pressing Yes will "
                                               "attempt to repair the files.");

// Runs while the program's static objects are set up, so the name is registered before any test
// asks startChild for it.
const bool regSession = registerChild("signed-in-session", SignedInSession);

TEST(MaintenanceCommands, RefusedWhileAnotherSessionRuns)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    // The second session must belong to another process, since the check is about other users of
    // the same data folder. Its first output is taken as the sign that it is signed in; a command
    // triggered earlier could find nobody else there.
    std::unique_ptr<QProcess> other(
        startChild(QStringLiteral("signed-in-session"), {data.path(), QStringLiteral("001")}));
    ASSERT_TRUE(other->waitForReadyRead(20000));
    for (const char* command : {"MnuBackup", "MnuRepair"}) {
        int dialogs = 0;
        // No backup dialog should appear. If one does, it is turned away at once, so the failure
        // shows as a count of 1 instead of a test that hangs in a modal loop.
        ModalCounter backup(QStringLiteral("FrmBackup"), [&dialogs](QWidget* w) {
            ++dialogs;
            qobject_cast<QDialog*>(w)->reject();
        });
        messages.expect(MsgKind::Warning, kOtherUsers);
        run.action(command)->trigger();
        messages.verify();
        EXPECT_EQ(dialogs, 0) << command;
        // A refused command must leave the user's work alone: the Account Center is still open
        // afterwards.
        EXPECT_FALSE(run.form->findChildForm(QStringLiteral("FrmPatientCenter")) == nullptr) << command;
    }
    other->kill();
    // Waits for the process to be gone, so that the QProcess is not destroyed while its child
    // still runs.
    other->waitForFinished();
    run.form->close();
}

TEST(MaintenanceCommands, RepairRebuildsADroppedIndexAndReopensTheWindows)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    const QString payers = data.file(QStringLiteral("Carriers.adt"));
    // A dropped index serves as the damage because it can be seen from outside: the row for
    // CARRIER disappears from sqlite_master and must be back after the repair.
    ASSERT_TRUE(sqlExec(payers, QStringLiteral("DROP INDEX CARRIER")));

    // First the answer No, which must change nothing: the index is still missing after the
    // command. The same command with Yes then shows that the answer decides.
    messages.expect(MsgKind::Warning, kRepairQuestion, MsgAnswer::No);
    run.action("MnuRepair")->trigger();
    messages.verify();
    EXPECT_EQ(sqlValue(payers, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'CARRIER'")).toInt(), 0);

    messages.expect(MsgKind::Warning, kRepairQuestion, MsgAnswer::Yes);
    messages.expectStartsWith(MsgKind::Information, QString());
    run.action("MnuRepair")->trigger();
    messages.verify();
    EXPECT_EQ(sqlValue(payers, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'CARRIER'")).toInt(), 1);
    // The repair closes the windows to reach the files, so finding the Account Center here means
    // that it was opened again.
    EXPECT_NE(run.form->findChildForm(QStringLiteral("FrmPatientCenter")), nullptr);
    run.form->close();
}

TEST(MaintenanceCommands, UpgradeStartMergesTheReleaseNotices)
{
    ProgramFolder program;
    TestDataFolder data;
    {
        ScriptedMessages messages;
        // A complete first start and exit, so that the later start finds a folder already in use
        // and its welcome and setup wizard are out of the way.
        ProgramRun first(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        first.form->close();
    }
    data.restart();
    int before = 0;
    {
        Table live(&data.connection()), release(&data.connection());
        ASSERT_TRUE(OpenNotices(live));
        before = int(live.recordCount());
        live.close();
        ASSERT_TRUE(OpenTableFile(release, QStringLiteral("MergeNotices"), QStringLiteral("Notices"),
                                  QStringLiteral("adt, adi, adm")));
        // Zero deleted rows is fine here, since the file may be empty to begin with; a negative
        // result means that the deletion failed.
        ASSERT_GE(release.deleteAll(), 0);
        Transaction tx({&release});
        // The numbers overlap the live notices on purpose. With 3 live notices numbered from 1,
        // this writes 1 to 5, and the merged table must hold 5 rows: the two new ones are added
        // and the known ones are not doubled to make 8.
        for (int n = 1; n <= before + 2; ++n) {
            ASSERT_TRUE(release.append());
            release["NOTICENO"].setValue(n);
            ASSERT_TRUE(release.post());
        }
        ASSERT_TRUE(tx.commit());
    }
    // Puts the stored version below the program's own, which makes the next start an upgrade
    // start.
    ASSERT_TRUE(GlobalSettings(data.path()).setProgramVersion(QStringLiteral("1.00")));
    ScriptedMessages messages;
    messages.expect(MsgKind::Confirmation,
                    QStringLiteral("An updated has been installed, would you like to view the most recent update notices?"),
                    MsgAnswer::Yes);
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    messages.verify();
    auto* center = run.form->findChild<TFrmResourceCenter*>(QStringLiteral("FrmResourceCenter"));
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->tabs()->tabText(center->tabs()->currentIndex()), QStringLiteral("Notices"));
    EXPECT_EQ(
        sqlValue(data.file(QStringLiteral("Notices.adt")), QStringLiteral("SELECT count(*) FROM Notices")).toInt(),
        before + 2);
    // The release file is gone after the merge, so a later start has nothing to merge again.
    EXPECT_FALSE(QFileInfo::exists(data.file(QStringLiteral("MergeNotices.adt"))));
    run.form->close();
}

} // namespace
