// Start-up and exit of the main window over fresh data folders: locating the data
// folder, the maintenance lock of another process, the single-administrator start, the
// setup wizard, the settings written at exit and read back at the next start, and the
// main window's size under Tile and Cascade.
#include "app/main_form.h"
#include "app/program_run.h"
#include "app/startup.h"
#include "resources/ui/resource_center.h"

#include <QTabWidget>

#include "admin/passwords.h"
#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "core/data_module.h"
#include "core/process_state.h"
#include "core/settings/ini_file.h"
#include "core/storage/share_check.h"
#include "core/storage/table_files.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"
#include "support/window_test_util.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace qvr;
using namespace qvr::test;

namespace {

// The child that plays another user's maintenance. It prints "ready" only once it holds the table
// lock and then sleeps to keep it, so the parent can start the program as soon as it reads
// something. If the lock cannot be had it ends with 1 and prints nothing, and the parent's wait
// fails. The 60 seconds are an upper limit; the test kills the child earlier.
const bool regHoldMaintenance = registerChild("hold-maintenance-lock", [](const QStringList& args) {
    Connection conn(args.value(0), QStringLiteral(QVR_PROGRAM_DIR));
    Table marker(&conn);
    if (!OpenDBLocked(marker) || !marker.lockTable())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
});

// Writes a user straight into the users table, with the password stored as its hash, as sign-in
// expects it. A failed ASSERT in here leaves only this function and not the calling test, so the
// caller goes on without the user.
void addUser(Connection& conn, const QString& no, const QString& name, int level, const QString& password)
{
    Table users(&conn);
    ASSERT_TRUE(OpenUsersTable(users, QStringLiteral("EMPMSNUM")));
    ASSERT_TRUE(users.append());
    users["EMPMSNUM"].setValue(no);
    users["EMPNAME"].setValue(name);
    users["EMPLEVEL"].setValue(level);
    users["EMPPASS"].setValue(HashPassword(password));
    ASSERT_TRUE(users.post());
}

// Answers the next sign-in dialog as this user.
void signInAs(const QString& name, const QString& password)
{
    // Name and password are captured by value because the handler runs later, when the sign-in
    // dialog opens during a start and this function has long returned. It must be set up before
    // the ProgramRun it is meant for.
    onModal(QStringLiteral("FrmLogin"), [name, password](QWidget* login) {
        auto* user = login->findChild<QComboBox*>(QStringLiteral("LupUser"));
        // findText gives -1 for a name that is not in the list, which leaves the box without a
        // choice, so the user has to exist before the start.
        user->setCurrentIndex(user->findText(name));
        login->findChild<QLineEdit*>(QStringLiteral("EdPassword"))->setText(password);
        login->findChild<QPushButton*>(QStringLiteral("BtnSignIn"))->click();
    });
}

// Fills the setup wizard so that it would make a level-10 user "HAX", and finishes it.
void makeUserWithWizard(QWidget* wizard)
{
    wizard->findChild<QLineEdit*>(QStringLiteral("EdInitials"))->setText(QStringLiteral("HAX"));
    wizard->findChild<QLineEdit*>(QStringLiteral("EdName"))->setText(QStringLiteral("Taken Over"));
    wizard->findChild<QLineEdit*>(QStringLiteral("EdPassword"))->setText(QStringLiteral("mine"));
    auto* next = wizard->findChild<QPushButton*>(QStringLiteral("BtnNext"));
    // The first click leaves the page with the user's data, and the second finishes the wizard
    // with the next page as it stands.
    next->click();
    next->click();
}

} // namespace

TEST(Startup, LocateDataFolder)
{
    ProgramFolder program;
    TestDataFolder elsewhere;
    Table groups(&elsewhere.connection());
    ASSERT_TRUE(OpenAccountGroups(groups)); // makes AccountGroups.ADT there
    groups.close();
    const QString question = QStringLiteral("Unable to locate the Quorvane database.  The path setting in QVRSettings.cfg "
                                            "may be incorrect.  Do you want to locate the folder where your Quorvane "
                                            "database is located?");
    const QString caption = QStringLiteral("Locate Path to AccountGroups.ADT");
    const QString missing = program.path() + QStringLiteral("Data/");

    // A program folder without settings falls back to its own Data folder. This is the missing
    // folder that the cases below start from.
    EXPECT_EQ(DataFolderFromSettings(program.path()), missing) << "no [Path] DataPath";
    {
        // The folder is both input and output: it comes in as the place to look and is changed
        // only when another one is found. Here it already holds AccountGroups.ADT, so it is
        // accepted without a question.
        QString folder = elsewhere.path();
        ScriptedMessages messages;
        EXPECT_TRUE(LocateDataFolder(program.path(), &folder)) << "found: nothing asked";
    }
    // One row for each way through the question: the answer, the file picked after Yes, and
    // whether a folder is found. The row that succeeds stands last because it writes the path into
    // the program's settings, and the check after the loop reads it there.
    struct Case {
        MsgAnswer answer;
        QString picked;
        bool located;
    } cases[] = {
        {MsgAnswer::No, {}, false},
        {MsgAnswer::Cancel, {}, false},
        {MsgAnswer::Yes, {}, false}, // dialog cancelled
        {MsgAnswer::Yes, elsewhere.file(QStringLiteral("AccountGroups.ADT")), true},
    };
    for (const Case& c : cases) {
        QString folder = missing;
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        messages.expect(MsgKind::Confirmation, question, c.answer);
        // The file dialog is expected after Yes alone. After No or Cancel an expectation left open
        // would make verify fail.
        if (c.answer == MsgAnswer::Yes)
            dialogs.expect(ScriptedDialogs::OpenFile, caption, c.picked);
        EXPECT_EQ(LocateDataFolder(program.path(), &folder), c.located);
        // The user picks the file, but what comes back is the folder that holds it, in the same
        // form as the data folder's own path. Every refusal leaves the folder as it came in.
        EXPECT_EQ(folder, c.located ? elsewhere.path() : missing);
        messages.verify();
        dialogs.verify();
    }
    EXPECT_EQ(DataFolderFromSettings(program.path()), elsewhere.path()) << "written to [Path] DataPath";
}

TEST(Startup, RefusedLocateEndsTheStart)
{
    ProgramFolder program;
    // A data folder was set up once and is gone now (a first start offers a new one instead).
    ASSERT_TRUE(ProgramSettings(program.path()).setDataPath(program.path() + QStringLiteral("Data/")));
    ScriptedMessages messages;
    messages.expect(MsgKind::Confirmation, QStringLiteral("Unable to locate the Quorvane database.  The path setting in "
                                                          "QVRSettings.cfg may be incorrect.  Do you want to locate the "
                                                          "folder where your Quorvane database is located?"),
                    MsgAnswer::No);
    ProgramRun run(program.path(), QString());
    EXPECT_TRUE(OpenFailed);
    // The form object is made even when the start fails, so the test can ask it; it just must not
    // have been shown.
    EXPECT_FALSE(run.form->isVisible());
}

// A first start on a computer (no [Path] DataPath, no database in the default folder)
// offers a new data folder; No still locates an existing one.
TEST(Startup, FirstStartOffersANewDataFolder)
{
    TestDataFolder elsewhere;
    Table groups(&elsewhere.connection());
    ASSERT_TRUE(OpenAccountGroups(groups));
    groups.close();
    QTemporaryDir documents;
    const QString offered = documents.path() + QStringLiteral("/Quorvane Data/");
    const QString caption = QStringLiteral("Locate Path to AccountGroups.ADT");
    // The field dialog says whether a file dialog follows the question. Here Yes accepts the
    // offered folder without one, while No leads on to choosing an existing database, which can
    // still be cancelled; Cancel stops at once.
    struct Case {
        MsgAnswer answer;
        bool dialog;
        QString picked;
        FirstStartChoice choice;
        QString folder; // empty: unchanged
    } cases[] = {
        {MsgAnswer::Yes, false, {}, FirstStartChoice::Created, offered},
        {MsgAnswer::No, true, elsewhere.file(QStringLiteral("AccountGroups.ADT")), FirstStartChoice::Located,
         elsewhere.path()},
        {MsgAnswer::No, true, {}, FirstStartChoice::Refused, {}},
        {MsgAnswer::Cancel, false, {}, FirstStartChoice::Refused, {}},
    };
    for (const Case& c : cases) {
        // Every case gets a program folder of its own. A path stored by the case before would turn
        // the next one into an ordinary start, and no question would come.
        ProgramFolder program;
        const QString missing = DataFolderFromSettings(program.path());
        QString folder = missing;
        ScriptedMessages messages;
        ScriptedDialogs dialogs;
        messages.expect(MsgKind::Confirmation, NewDataFolderQuestion(offered), c.answer);
        if (c.dialog)
            dialogs.expect(ScriptedDialogs::OpenFile, caption, c.picked);
        EXPECT_EQ(OfferNewDataFolder(program.path(), offered, &folder), c.choice);
        EXPECT_EQ(folder, c.folder.isEmpty() ? missing : c.folder);
        // Checks the settings file itself: an accepted or located folder is written there, and a
        // refusal leaves nothing behind, so the next start is a first start again.
        EXPECT_EQ(IniFile(program.path() + QStringLiteral("QVRSettings.cfg"))
                      .readString(QStringLiteral("Path"), QStringLiteral("DataPath")),
                  c.folder);
        // Holds for all four cases. After a refusal the settings still lead to the default folder,
        // which is also what the variable kept.
        EXPECT_EQ(DataFolderFromSettings(program.path()), folder);
        messages.verify();
        dialogs.verify();
    }
    // The folder is passed with a slash at its end, but the question shows it without one,
    // directly before the question mark.
    EXPECT_TRUE(NewDataFolderQuestion(offered).contains(documents.path() + QStringLiteral("/Quorvane Data?  ")));

    ProgramFolder program;
    ScriptedMessages silent; // neither case asks anything
    QString folder = DataFolderFromSettings(program.path());
    // A database already where the offer would make one is taken as it is.
    EXPECT_EQ(OfferNewDataFolder(program.path(), elsewhere.path(), &folder), FirstStartChoice::Located);
    EXPECT_EQ(folder, elsewhere.path());
    // Once a folder is set, the usual start (and its question when it is gone) applies.
    folder = offered;
    // This relies on the call before it, which stored a path in this program folder's settings.
    // The folder offered here does not exist, and still nothing is offered.
    EXPECT_EQ(OfferNewDataFolder(program.path(), offered, &folder), FirstStartChoice::NotAsked);
    EXPECT_EQ(ProgramSettingsFolder(program.path()), program.path()) << "a program folder the user may write";
}

// The program's new data folder starts with the sample accounts, once; a folder made for
// anything else starts empty.
TEST(Startup, NewDataFolderStartsWithTheSampleAccounts)
{
    ProgramFolder program;
    QTemporaryDir parent;
    // Neither folder exists yet; each start makes the one it is given. The two differ in whether
    // the run asks for the sample accounts.
    const QString fresh = parent.path() + QStringLiteral("/fresh");
    const QString plain = parent.path() + QStringLiteral("/plain");
    // Counts the accounts in group 3 whose numbers begin with DEMO, read from the file after the
    // program has closed, so accounts of any other kind would not blur the result.
    const auto sampleAccounts = [](const QString& folder) {
        return sqlValue(folder + QStringLiteral("/Accounts.ADT"),
                        QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTGRPORD = 3 AND ACTNUMBER LIKE 'DEMO%'"))
            .toLongLong();
    };
    {
        ScriptedMessages messages;
        // The last argument asks for the sample accounts. The run over the plain folder further
        // down leaves it out and must end with none.
        ProgramRun run(program.path(), fresh, cancelWizard, true);
        ASSERT_FALSE(OpenFailed);
        run.form->close();
    }
    EXPECT_EQ(sampleAccounts(fresh), 200);
    // Removing one account makes a second filling visible: if the next start added the samples
    // again, the count would be back at 200 instead of 199.
    ASSERT_TRUE(sqlExec(fresh + QStringLiteral("/Accounts.ADT"),
                        QStringLiteral("DELETE FROM Accounts WHERE ACTNUMBER = 'DEMO10001'")));
    {
        ScriptedMessages messages; // a second start adds nothing and asks nothing
        ProgramRun run(program.path(), fresh, cancelWizard, true);
        ASSERT_FALSE(OpenFailed);
        run.form->close();
    }
    EXPECT_EQ(sampleAccounts(fresh), 199);
    {
        ScriptedMessages messages;
        ProgramRun run(program.path(), plain);
        ASSERT_FALSE(OpenFailed);
        run.form->close();
    }
    EXPECT_EQ(sampleAccounts(plain), 0);
}

// `qvr` itself is the second process of the data folder's lock check.
TEST(Startup, ProgramAnswersTheLockProbe)
{
    QTemporaryDir folder;
    const QString qvr = QStringLiteral(QVR_PROGRAM_DIR "/qvr");
    const QStringList mode = {QString::fromLatin1(kLockProbeOption)};
    EXPECT_EQ(ProbeLockAcrossProcesses(folder.path(), qvr, mode), LockProbeResult::Seen);
    // The counterpart to the line above: with false as the last argument the same probe must come
    // out as NotSeen, which shows that Seen is a real finding and not the answer to every probe.
    EXPECT_EQ(ProbeLockAcrossProcesses(folder.path(), qvr, mode, false), LockProbeResult::NotSeen);
}

TEST(Startup, MaintenanceLockOfAnotherProcessStopsTheStart)
{
    ProgramFolder program;
    TestDataFolder data;
    std::unique_ptr<QProcess> holder(startChild(QStringLiteral("hold-maintenance-lock"), {data.path()}));
    // The start below must meet a lock that is already held, so the test waits for the child's
    // first output, which comes after the lock was taken.
    ASSERT_TRUE(holder->waitForReadyRead(20000));
    ScriptedMessages messages;
    messages.expect(MsgKind::Warning, QStringLiteral("Another user has Quorvane Locked for Maintenance.  Please retry."));
    ProgramRun run(program.path(), data.path());
    EXPECT_TRUE(OpenFailed);
    messages.verify();
    holder->kill();
    holder->waitForFinished();
}

TEST(Startup, SingleAdministratorStartsWithoutDialog)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages; // any message would fail here
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    EXPECT_EQ(run.wizards->count(), 1) << "the first start's setup wizard is the only dialog";
    // The date has no leading zeros and a fixed order, whatever the system's locale: the seventh
    // of March 2025 reads 3/7/2025.
    EXPECT_EQ(run.form->panelText(1), QStringLiteral("Date: ") + QDate::currentDate().toString(u"M/d/yyyy"));
    EXPECT_EQ(run.form->panelText(2), QStringLiteral("User: Administrator"));
    EXPECT_EQ(SessionUser.UserNo, QStringLiteral("000"));
    EXPECT_EQ(SessionUser.UserLevel, 10);
    EXPECT_EQ(run.form->panelText(3), QStringLiteral("Account Group: ") + CurrentGroupName);
    EXPECT_TRUE(run.form->session().isActive());
    EXPECT_TRUE(run.action("MnuMaintainUsers")->isEnabled());
    EXPECT_EQ(CurrentGroupName, QStringLiteral("Sample")) << "the last group of a new profile";
    EXPECT_TRUE(run.form->findChildForm(QStringLiteral("FrmPatientCenter"))) << "the Account Center opens at start";
    EXPECT_TRUE(run.action("MnuCascade")->isEnabled());
    // A new profile's first start also shows the Resource Center's Welcome page, in front.
    TFrmResourceCenter* welcome =
        qobject_cast<TFrmResourceCenter*>(run.form->findChildForm(QStringLiteral("FrmResourceCenter")));
    ASSERT_TRUE(welcome) << "a new profile is welcomed";
    EXPECT_EQ(welcome->tabs()->tabText(welcome->tabs()->currentIndex()), QStringLiteral("Welcome"));
    // The menu bar follows the active child window. The welcome page is in front after a first
    // start, so the Account Center is brought forward before the menus are read.
    run.form->AccountCenterClick();
    QStringList menus;
    for (QAction* menu : run.form->menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus.mid(0, 3), (QStringList{QStringLiteral("&File"), QStringLiteral("&Accounts"), QStringLiteral("&View")}))
        << "the active Account Center's menu after File";
    QTreeWidget* tree = run.form->groupTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Account Groups"));
    run.form->close();
    // Read after the form has closed, because the session's row stays in the table for as long as
    // the program runs.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("InUse.adt")), QStringLiteral("SELECT COUNT(*) FROM InUse")).toInt(), 0)
        << "in-use row released at exit";
}

// A users file of which nothing can be read any more ends the start with a message: its
// template in its place would let anyone in as the administrator without signing in.
TEST(Startup, UnreadableUsersFileStopsTheStartInsteadOfDroppingTheSignIn)
{
    ProgramFolder program;
    TestDataFolder data;
    const QString users = data.file(QStringLiteral("users.adt"));
    {
        // Opening the table makes a proper users file, and the end of the block closes it again
        // before its content is overwritten.
        Table t(&data.connection());
        ASSERT_TRUE(OpenUsers(t));
    }
    QByteArray junk(3 * 4096, '\0');
    // Fills three blocks of 4096 bytes with a fixed pattern in place of the table. The bytes are
    // 13, 151, 38 and so on, each below 251, and they come out the same in every run, so the file
    // can be compared with them at the end.
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + 13) % 251);
    {
        QFile f(users);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(junk);
    }
    ScriptedMessages messages;
    messages.expect(MsgKind::Error,
                    QStringLiteral("The file %1 is damaged, and none of its users could be read. It was "
                                   "left as it is rather than replaced by a new file, so that nobody "
                                   "gets in without signing in: restore the file from a backup.")
                        .arg(data.connection().dataFolder() + QStringLiteral("users.adt")));
    ProgramRun run(program.path(), data.path());
    EXPECT_TRUE(OpenFailed);
    EXPECT_FALSE(run.form->isVisible());
    EXPECT_FALSE(run.form->session().isActive()) << "nobody signed in";
    messages.verify();
    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file is compared byte by byte: a start that repaired, emptied or replaced it would
    // show here even though the message was right.
    EXPECT_EQ(f.readAll(), junk);
}

TEST(Startup, SettingsWrittenAtExitAndReadBack)
{
    ProgramFolder program;
    TestDataFolder data;
    {
        ScriptedMessages messages;
        ProgramRun run(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        EXPECT_TRUE(run.form->globalState().FirstRun);
        EXPECT_EQ(run.wizards->count(), 1);
        // The toolbar and the group selector are shown in a new profile, so one trigger switches
        // each of them off. That makes the stored value differ from the default.
        run.action("MnuToolbar")->trigger();
        run.action("MnuGroupSelector")->trigger();
        run.form->MaintainUsersClick();
        run.form->MaintainUsersClick(); // single instance: brought to the front only
        run.form->MenuSecurityClick();
        EXPECT_EQ(run.form->mdiArea()->subWindowList().size(), 4)
            << "the Account Center, the Resource Center's welcome and two windows";
        // The name of the current group is shared state that the exit writes to the user's
        // settings. No such group exists, so the second start has to deal with a stored name that
        // leads nowhere.
        CurrentGroupName = QStringLiteral("Gone Group");
        run.form->close();
    }
    UserSettings user(data.path(), QStringLiteral("000"));
    EXPECT_FALSE(user.get(userkey::Toolbar));
    EXPECT_FALSE(user.get(userkey::GroupList));
    EXPECT_EQ(user.get(userkey::LastOpenGroup), QStringLiteral("Gone Group"));
    // Each exit adds one to this counter: it is 2 after the first exit of a new profile and 3
    // after the second, as the last line of the test checks.
    EXPECT_EQ(user.get(userkey::LastBackup), 2);
    EXPECT_TRUE(user.get(userkey::OpenMaintainUsers));
    EXPECT_TRUE(user.get(userkey::OpenMenuSecurity));
    // The payers window was not open at exit. Its flag shows that the windows are recorded one by
    // one and not as a group.
    EXPECT_FALSE(user.get(userkey::OpenCarriers));
    EXPECT_FALSE(user.placement(QStringLiteral("MainForm")).isEmpty());
    EXPECT_EQ(GlobalSettings(data.path()).programVersion(), QStringLiteral("7.50"));

    ScriptedMessages messages;
    // The second start uses the same program and data folders, so whatever it restores can only
    // come from the settings written by the first exit.
    ProgramRun again(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    EXPECT_FALSE(again.form->globalState().FirstRun);
    EXPECT_EQ(again.wizards->count(), 0) << "the wizard belongs to the first start only";
    EXPECT_FALSE(again.action("MnuToolbar")->isChecked());
    EXPECT_FALSE(again.action("MnuGroupSelector")->isChecked());
    EXPECT_FALSE(again.form->groupTree()->isVisible());
    EXPECT_TRUE(again.form->findChildForm(QStringLiteral("FrmUsers")));
    EXPECT_TRUE(again.form->findChildForm(QStringLiteral("FrmSecurity")));
    EXPECT_TRUE(CurrentGroupName.isEmpty()) << "a group no longer in the table is not opened";
    QWidget* center = again.form->findChildForm(QStringLiteral("FrmPatientCenter"));
    ASSERT_TRUE(center) << "the Account Center opens all the same, without a group";
    EXPECT_EQ(center->windowTitle(), QStringLiteral("Account Center: "));
    EXPECT_FALSE(center->findChild<QAction*>(QStringLiteral("MnuNewAccount"))->isEnabled())
        << "no account can be made outside a group";
    again.form->close();
    EXPECT_EQ(UserSettings(data.path(), QStringLiteral("000")).get(userkey::LastBackup), 3);
}

TEST(Startup, ReopenOrderAndAuditWarning)
{
    // The stored text is a run of names without separators, and the result follows a fixed order
    // instead of the text's own: StaffNotes comes first in the text and last in the list.
    EXPECT_EQ(ReopenForms(QStringLiteral("StaffNotesMaintainUsersCarriers")),
              (QStringList{QStringLiteral("FrmUsers"), QStringLiteral("FrmCarriers"), QStringLiteral("FrmStaffNotes")}));
    TestDataFolder data;
    GlobalSettings global(data.path());
    EXPECT_FALSE(AuditSizeWarningDue(global, QStringLiteral("000"), 200000)) << "audit trail off";
    global.set(globalkey::AuditTrailOn, true);
    global.set(globalkey::AuditWarnSize, QStringLiteral("10"));
    // The limit is 10 and must be exceeded: 11 brings the warning, 10 does not. The same 11 brings
    // none for user 001.
    EXPECT_TRUE(AuditSizeWarningDue(global, QStringLiteral("000"), 11));
    EXPECT_FALSE(AuditSizeWarningDue(global, QStringLiteral("000"), 10));
    EXPECT_FALSE(AuditSizeWarningDue(global, QStringLiteral("001"), 11)) << "only user 000";
    EXPECT_TRUE(IsVersionLower(QStringLiteral("7.0"), QStringLiteral("7.50")));
    // Versions are compared as decimal numbers, so 7.5 equals 7.50. A comparison part by part
    // would take 5 as less than 50 and see an upgrade here.
    EXPECT_FALSE(IsVersionLower(QStringLiteral("7.5"), QStringLiteral("7.50")));
}

TEST(Startup, ReferenceListsOpenOnceAndReopen)
{
    ProgramFolder program;
    TestDataFolder data;
    const QStringList forms{QStringLiteral("FrmCarriers"), QStringLiteral("FrmPayorGroups"),
                            QStringLiteral("FrmDenialTypes"), QStringLiteral("FrmGovtInfo"),
                            QStringLiteral("FrmStaffNotes")};
    {
        ScriptedMessages messages;
        ProgramRun run(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        // MnuPayers comes twice, at the start and at the end. The second call must bring the open
        // window forward, or the count below would be 8.
        for (const char* command : {"MnuPayers", "MnuPayerGroups", "MnuDenialTypes", "MnuAgencies", "MnuStaffNotes",
                                    "MnuPayers"}) {
            ASSERT_TRUE(run.action(command)->isEnabled()) << command;
            run.action(command)->trigger();
        }
        // Five lists plus the Account Center and the Resource Center make 7.
        EXPECT_EQ(run.form->mdiArea()->subWindowList().size(), 7)
            << "the Account Center, the Resource Center reopened and single instances";
        for (const QString& form : forms)
            EXPECT_TRUE(run.form->findChildForm(form)) << form.toStdString();
        EXPECT_FALSE(run.form->unavailableCommands().contains(QStringLiteral("Payer Groups...")));
        // System Configuration is a modal dialog, behind menu security number 1.
        int optionsShown = 0;
        // The dialog is modal, so the handler that cancels it is set up before the command. The
        // counter proves that the dialog really came, since a command that did nothing would also
        // return.
        onModal(QStringLiteral("FrmOptions"), [&](QWidget* options) {
            ++optionsShown;
            options->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
        });
        run.action("MnuConfiguration")->trigger();
        EXPECT_EQ(optionsShown, 1);
        run.form->close();
    }
    UserSettings user(data.path(), QStringLiteral("000"));
    // One flag for each list that was open at exit; the next start reads them to decide which
    // windows to open again.
    EXPECT_TRUE(user.get(userkey::OpenCarriers));
    EXPECT_TRUE(user.get(userkey::OpenDenialTypes));
    EXPECT_TRUE(user.get(userkey::OpenPayerGroups));
    EXPECT_TRUE(user.get(userkey::OpenGovtAgencies));
    EXPECT_TRUE(user.get(userkey::OpenStaffNotes));
    EXPECT_FALSE(user.placement(QStringLiteral("PayorGroups")).isEmpty());

    ScriptedMessages messages;
    ProgramRun again(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    for (const QString& form : forms)
        EXPECT_TRUE(again.form->findChildForm(form)) << form.toStdString();
    again.form->close();
}

TEST(Startup, FirstStartWizardMakesTheAdministrator)
{
    ProgramFolder program;
    TestDataFolder data;
    ScriptedMessages messages;
    // The first click moves from the user's data to the page with the facility, which is filled in
    // only then; the second click finishes the wizard and lets the start go on.
    ProgramRun run(program.path(), data.path(), [](QWidget* wizard) {
        wizard->findChild<QLineEdit*>(QStringLiteral("EdInitials"))->setText(QStringLiteral("JDS"));
        wizard->findChild<QLineEdit*>(QStringLiteral("EdName"))->setText(QStringLiteral("Jane Smith"));
        wizard->findChild<QLineEdit*>(QStringLiteral("EdPassword"))->setText(QStringLiteral("Jane1"));
        auto* next = wizard->findChild<QPushButton*>(QStringLiteral("BtnNext"));
        next->click();
        wizard->findChild<QLineEdit*>(QStringLiteral("EdFacility"))->setText(QStringLiteral("Mercy Clinic"));
        next->click();
    });
    ASSERT_FALSE(OpenFailed);
    EXPECT_EQ(run.wizards->count(), 1);
    // The session passes to the new user at once, without a sign-in dialog in between.
    EXPECT_EQ(SessionUser.UserNo, QStringLiteral("JDS"));
    EXPECT_EQ(run.form->panelText(2), QStringLiteral("User: Jane Smith"));
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("config.adt")), QStringLiteral("SELECT NAME FROM Config")).toString(),
              QStringLiteral("Mercy Clinic"));
    run.form->close();
    // The session kept the settings file of the user who signed in.
    EXPECT_EQ(UserSettings(data.path(), QStringLiteral("000")).get(userkey::LastBackup), 2);
    EXPECT_FALSE(QFile::exists(UserSettings::filePath(data.path(), QStringLiteral("JDS"))));

    // From now on the administrator, still without a password, is refused; Jane signs in.
    messages.expect(MsgKind::Information,
                    QStringLiteral("Administrator has access level 10 and no password, and cannot sign in while other "
                                   "users exist.  Sign in as a level-10 user who has a password and give Administrator "
                                   "one in File, Administrator Security, Maintain Users, Properties."));
    // One handler does both attempts in the same dialog. The first click is refused with the
    // message expected above, and the dialog stays open, so the second user can be chosen in it.
    onModal(QStringLiteral("FrmLogin"), [](QWidget* login) {
        login->findChild<QPushButton*>(QStringLiteral("BtnSignIn"))->click(); // Administrator is chosen at first
        auto* user = login->findChild<QComboBox*>(QStringLiteral("LupUser"));
        user->setCurrentIndex(user->findText(QStringLiteral("Jane Smith")));
        // The password was set as "Jane1" and is given here as "jane1": upper and lower case do
        // not matter at sign-in.
        login->findChild<QLineEdit*>(QStringLiteral("EdPassword"))->setText(QStringLiteral("jane1"));
        login->findChild<QPushButton*>(QStringLiteral("BtnSignIn"))->click();
    });
    ProgramRun again(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    messages.verify();
    EXPECT_EQ(again.wizards->count(), 0);
    EXPECT_EQ(SessionUser.UserNo, QStringLiteral("JDS"));
    again.form->close();
}

TEST(Startup, LostGlobalSettingsBringNoWizardToAFolderInUse)
{
    ProgramFolder program;
    TestDataFolder data;
    // With the Administrator that a new users table already holds, these two make three users. The
    // check at the end of each case counts on that number.
    addUser(data.connection(), QStringLiteral("001"), QStringLiteral("Lee Clerk"), 1, QStringLiteral("one"));
    addUser(data.connection(), QStringLiteral("002"), QStringLiteral("Ada Chief"), 10, QStringLiteral("two"));
    const struct {
        QByteArray globalFile; // what is left of QVRGlobal.cfg
        const char* user;
        const char* password;
        int level;
    } cases[] = {
        {QByteArray(), "Lee Clerk", "one", 1}, // emptied
        {QByteArray("\xff\xfe\x01[Scre"), "Ada Chief", "two", 10}, // damaged
    };
    for (const auto& c : cases) {
        QFile global(data.file(QStringLiteral("QVRGlobal.cfg")));
        // Truncating first leaves the file with exactly the bytes of the case: none at all, or a
        // few that do not form a settings file.
        ASSERT_TRUE(global.open(QIODevice::WriteOnly | QIODevice::Truncate));
        global.write(c.globalFile);
        global.close();
        ScriptedMessages messages;
        // Must come before the run, because the sign-in dialog opens while ProgramRun is still
        // starting the program.
        signInAs(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
        // If the wizard did open, this handler would complete it and create a level-10 user. The
        // test would then see a wizard count of 1 and a fourth row in the users table.
        ProgramRun run(program.path(), data.path(), makeUserWithWizard);
        ASSERT_FALSE(OpenFailed) << c.user;
        // The lost settings do make this look like a first run, so FirstRun alone must not bring
        // up the wizard: the users already in the table have to keep it away.
        EXPECT_TRUE(run.form->globalState().FirstRun) << "no first-start date was found";
        EXPECT_EQ(run.wizards->count(), 0) << c.user;
        EXPECT_EQ(SessionUser.UserName, QLatin1String(c.user));
        EXPECT_EQ(SessionUser.UserLevel, c.level);
        run.form->close();
        EXPECT_EQ(
            sqlValue(data.file(QStringLiteral("users.adt")), QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 3)
            << c.user;
    }
}

TEST(Startup, BackupCounterStartsAgainAfterTheTenthExit)
{
    ProgramFolder program;
    TestDataFolder data;
    {
        // Gets the first start over with, so that the wizard and the welcome do not mix with the
        // exits measured below.
        ScriptedMessages messages;
        ProgramRun first(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        first.form->close();
    }
    // The stored value decides at exit. With 0 or 9 it goes up by one and nothing is asked, so Ok
    // is just a filler there. From 10 on the question comes and the counter returns to 0, whether
    // the answer is No or Yes; 57 shows that any larger value counts as due too.
    const struct {
        int stored;
        int after;
        MsgAnswer answer; // to the question, when it comes
    } cases[] = {{0, 1, MsgAnswer::Ok}, {9, 10, MsgAnswer::Ok}, {10, 0, MsgAnswer::No}, {57, 0, MsgAnswer::Yes}};
    for (const auto& c : cases) {
        UserSettings(data.path(), QStringLiteral("000")).set(userkey::LastBackup, c.stored);
        ScriptedMessages messages;
        if (c.stored > 9)
            messages.expect(MsgKind::Confirmation, QStringLiteral("Would you like to make a backup of your data now?"),
                            c.answer);
        int dialogs = 0;
        // After Yes the backup dialog opens and is turned away at once. The counter must still be
        // back at 0, so it is the question that resets it and not a finished backup.
        ModalCounter backup(QStringLiteral("FrmBackup"), [&dialogs](QWidget* w) {
            ++dialogs;
            qobject_cast<QDialog*>(w)->reject();
        });
        ProgramRun run(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        run.form->close();
        messages.verify();
        EXPECT_EQ(dialogs, c.answer == MsgAnswer::Yes ? 1 : 0) << c.stored;
        EXPECT_EQ(UserSettings(data.path(), QStringLiteral("000")).get(userkey::LastBackup), c.after) << c.stored;
    }
}

TEST(InactivityLock, TimerRunsExactlyWithAutoTerminate)
{
    ProgramFolder program;
    TestDataFolder data;
    for (const bool on : {false, true}) {
        // Set before the program starts, since the timer is switched on or left off according to
        // this setting.
        ASSERT_TRUE(GlobalSettings(data.path()).set(globalkey::AutoTerminate, on));
        ScriptedMessages messages;
        ProgramRun run(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        QStringList running;
        // Looks at the form's direct children only, which leaves out timers that belong to windows
        // or controls further down.
        for (QTimer* timer : run.form->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (timer->isActive())
                running.append(timer->objectName());
        }
        EXPECT_EQ(running, on ? QStringList{QStringLiteral("Timer1")} : QStringList()) << on;
        run.form->close();
    }
}

TEST(InactivityLock, StayActiveKeepsTheWindowsAndTheLockAsksForThePassword)
{
    ProgramFolder program;
    TestDataFolder data;
    {
        ScriptedMessages messages;
        // A start and an exit without any other user, so that the wizard is done before a second
        // user is added and the sign-in dialog becomes necessary.
        ProgramRun first(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        first.form->close();
    }
    data.restart();
    addUser(data.connection(), QStringLiteral("001"), QStringLiteral("Lee Clerk"), 5, QStringLiteral("one"));
    ASSERT_TRUE(GlobalSettings(data.path()).set(globalkey::AutoTerminate, true));
    ScriptedMessages messages;
    signInAs(QStringLiteral("Lee Clerk"), QStringLiteral("one"));
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    TMainFormQVR& form = *run.form;
    run.action("MnuPayers")->trigger();
    ASSERT_NE(form.findChildForm(QStringLiteral("FrmCarriers")), nullptr);
    // Moves the last activity into the past instead of waiting. The 5 extra seconds keep the
    // figure clear of the minute's edge: 15 becomes 905 seconds and 16 becomes 965. As 905 brings
    // no warning, full minutes are what counts.
    const auto idle = [](int minutes) {
        TMainFormQVR::setLastActivity(QDateTime::currentDateTime().addSecs(-60 * minutes - 5));
    };
    int warnings = 0;
    // Each call prepares the answer to one warning, so it has to come again before every tick that
    // should bring one. The choice is captured by value because the handler outlives this call;
    // the counter is shared by reference with the test.
    const auto answerWarning = [&warnings](bool stay) {
        onModal(QStringLiteral("FrmInactiveMsg"), [&warnings, stay](QWidget* w) {
            ++warnings;
            if (stay)
                w->findChild<QPushButton*>(QStringLiteral("BtnStayActive"))->click();
            else
                qobject_cast<QDialog*>(w)->reject(); // as when the count runs out
        });
    };

    // Fifteen idle minutes are allowed; the sixteenth brings the warning.
    idle(15);
    // The timer's handler is called directly, so the test does not depend on when the real timer
    // fires.
    form.Timer1Timer();
    EXPECT_EQ(warnings, 0);
    idle(16);
    answerWarning(true);
    form.Timer1Timer();
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(form.findChildForm(QStringLiteral("FrmCarriers")), nullptr);
    // Staying active keeps the session as it was: the windows are open, no sign-in is asked for
    // and the timer goes on watching.
    EXPECT_TRUE(form.inactivityTimer()->isActive());
    EXPECT_FALSE(form.signInPanel()->isVisible());

    idle(16);
    answerWarning(false);
    form.Timer1Timer();
    // Windows that close themselves with a deferred delete go away only when such events are
    // handled. Without an event loop running here they are delivered by hand, before the list of
    // windows is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(form.signInPanel()->isVisible());
    // While the session is locked this shared flag is set and the timer rests. Both are put back
    // by a successful sign-in.
    EXPECT_TRUE(ClosingDown);
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(run.action("MnuPayers")->isEnabled());
    // Exit is still open to a user who cannot sign in again, while commands that reach the data
    // are not.
    EXPECT_TRUE(run.action("MnuExit")->isEnabled());
    EXPECT_FALSE(form.inactivityTimer()->isActive());

    // The password was stored as "one"; capitals are accepted in the panel as in the sign-in
    // dialog.
    form.findChild<QLineEdit*>(QStringLiteral("EdLoginPassword"))->setText(QStringLiteral("ONE"));
    form.findChild<QPushButton*>(QStringLiteral("BtnSignIn"))->click();
    EXPECT_FALSE(form.signInPanel()->isVisible());
    EXPECT_FALSE(ClosingDown);
    EXPECT_TRUE(run.action("MnuPayers")->isEnabled());
    // The lock gives back what the user's level allowed, no more.
    EXPECT_FALSE(form.findChild<QMenu*>(QStringLiteral("MnuAdminSecurity"))->menuAction()->isEnabled());
    EXPECT_TRUE(form.inactivityTimer()->isActive());
    // The windows closed by the lock do not come back with the sign-in; the user opens them again.
    EXPECT_TRUE(form.mdiArea()->subWindowList().isEmpty());

    // One attempt only: a wrong password ends the program.
    form.LockSession();
    form.findChild<QLineEdit*>(QStringLiteral("EdLoginPassword"))->setText(QStringLiteral("TWO"));
    messages.expect(MsgKind::Warning, QStringLiteral("Incorrect user password.  Terminating application."));
    form.findChild<QPushButton*>(QStringLiteral("BtnSignIn"))->click();
    messages.verify();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(ClosingDown);
}

TEST(Startup, TileAndCascadeKeepTheMainWindowOnTheScreen)
{
    ProgramFolder program;
    TestDataFolder data;
    // The available geometry leaves out the space taken by panels and docks, so the window has to
    // fit into what is really free.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        ScriptedMessages messages;
        ProgramRun run(program.path(), data.path());
        ASSERT_FALSE(OpenFailed);
        run.form->MaintainUsersClick();
        run.form->PayersClick();
        run.form->StaffNotesClick();
        ASSERT_EQ(run.form->mdiArea()->subWindowList().size(), 5)
            << "with the Account Center and the welcome, larger than a tile";
        // Gives the window system time to settle the layout; a size read too early could differ
        // from the one that the commands are compared with.
        QTest::qWait(50);
        const QSize size = run.form->size();
        // Tile is run again after Cascade, so that both changes of arrangement are covered, each
        // against the size the window had before the first.
        for (const char* command : {"MnuTile", "MnuCascade", "MnuTile"}) {
            run.action(command)->trigger();
            QTest::qWait(50);
            EXPECT_EQ(run.form->size(), size) << command;
            EXPECT_TRUE(screen.contains(run.form->frameGeometry())) << command;
            const QRect workspace = run.form->mdiArea()->viewport()->rect();
            for (QMdiSubWindow* sub : run.form->mdiArea()->subWindowList()) {
                // Inside; a child larger than the workspace starts at its left or top.
                const QRect r = sub->geometry();
                // The workspace rectangle starts at 0,0. In one that is 800 wide, a child 900 wide
                // passes only with its left edge at 0, while a child 300 wide may stand anywhere
                // from 0 to 500.
                EXPECT_TRUE(r.left() >= 0 && r.top() >= 0 && (r.right() <= workspace.right() || r.left() == 0) &&
                            (r.bottom() <= workspace.bottom() || r.top() == 0))
                    << command << " " << sub->widget()->objectName().toStdString();
            }
        }
        run.form->close();
    }
    // A main window saved larger than the screen (as the platform's Tile used to leave it)
    // comes back inside the screen.
    ASSERT_TRUE(IniFile(UserSettings::filePath(data.path(), QStringLiteral("000")))
                    .writeString(QStringLiteral("Screens"), QStringLiteral("MainForm"),
                                 QStringLiteral("0,1,-1,-1,-1,-1,0,0,1707,1368")));
    ScriptedMessages messages;
    ProgramRun again(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    // The window must fit by being made smaller; a maximized window would also lie inside the
    // screen and hide a wrong size.
    EXPECT_FALSE(again.form->isMaximized());
    EXPECT_TRUE(screen.contains(again.form->frameGeometry()));
    again.form->close();
}
