// qvr's part in updates: Help > Check For Updates and the scheduled check start the
// updater from the program folder, and a waiting new updater replaces the old one at start.
#include "app/program_run.h"
#include "app/startup.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "updates/update_settings.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// A file that does not exist yet reads as empty, the same as an empty one, so a test can poll for
// the updater's notes before the script has written any.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that; a failure there leaves this helper but does not
// stop the calling test. The 0755 mode is what lets the script be started as a program.
void writeProgram(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

} // namespace

TEST(UpdateCommands, TheDueCheckAndTheHelpCommandStartTheUpdaterMissingItSaysNothing)
{
    ProgramFolder program;
    // An updater that notes how it was started.
    writeProgram(program.path() + QStringLiteral("qvrupd"),
                 "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/started\"\n");
    TestDataFolder data;
    // Must be stored before the ProgramRun below, so that the start finds a check that is overdue.
    GlobalSettings(data.path()).set(globalkey::LastCheckDate, QDate::currentDate().addDays(-30));
    ScriptedMessages messages; // any message would fail here

    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);
    const QString started = program.path() + QStringLiteral("started");
    // The script's echo joins its arguments with single spaces and ends the line, so this is one
    // start with the user number, --data and the folder as the running program spells it.
    const QByteArray line = "000 --data " + QFile::encodeName(run.dm.AdsConnection1.dataFolder()) + '\n';
    // The updater is a process of its own, so its note turns up some time after the start; polling
    // ends as soon as the text matches.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(started), line, 10000);
    EXPECT_EQ(GlobalSettings(data.path()).get(globalkey::LastCheckDate), QDate::currentDate());

    QAction* command = run.action("MnuCheckUpdates");
    ASSERT_TRUE(command->isEnabled());
    EXPECT_EQ(command->text(), QStringLiteral("Check For Updates..."));
    command->trigger();
    // The script appends, so the file counts the starts: two equal lines mean the command started
    // the updater once more with the same arguments.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(started), line + line, 10000);

    QFile::remove(program.path() + QStringLiteral("qvrupd"));
    command->trigger();
    // No change is expected, so there is nothing to poll for; the wait gives a late start or
    // message time to show itself.
    QTest::qWait(200);
    EXPECT_EQ(readFile(started), line + line);
    run.form->close();
}

TEST(UpdateCommands, AWaitingUpdaterReplacesTheOldOneAtStart)
{
    ProgramFolder program;
    // The two texts differ so that the content of qvrupd tells afterwards which file is in place.
    writeProgram(program.path() + QStringLiteral("qvrupd"), "old updater");
    writeProgram(program.path() + QStringLiteral("qvrupd.upd"), "new updater");
    EXPECT_TRUE(ReplaceUpdater(program.path(), 0));
    EXPECT_EQ(readFile(program.path() + QStringLiteral("qvrupd")), QByteArray("new updater"));
    EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("qvrupd.upd")));
    EXPECT_TRUE(QFileInfo(program.path() + QStringLiteral("qvrupd")).isExecutable());
    EXPECT_FALSE(ReplaceUpdater(program.path(), 0)) << "nothing waits any more";
}
