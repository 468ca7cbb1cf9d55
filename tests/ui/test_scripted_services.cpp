/*
 * Checks the scripted responders that take over the message and file dialog services while they
 * live. A test queues the calls it expects with expect(), the code then calls the service as
 * usual, and a mismatch is reported as a test failure. A message that never came is reported when
 * the responder goes out of scope.
 */
#include "support/qt_print.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_messages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace qvr;
using qvr::test::ScriptedDialogs;
using qvr::test::ScriptedMessages;

namespace {

// The responders are what every window test relies on to notice a wrong message, so
// their own failures are checked here.
TEST(ScriptedMessages, AnswersInOrderAndPutsThePreviousServiceBack)
{
    MessageService* before = &messageService();
    {
        ScriptedMessages messages;
        messages.expect(MsgKind::Information, "Backup Complete.")
            .expect(MsgKind::Confirmation, "Would you like to make a backup of your data now?", MsgAnswer::Yes);
        inform("Backup Complete.");
        EXPECT_EQ(confirm("Would you like to make a backup of your data now?"), MsgAnswer::Yes);
        EXPECT_EQ(messages.pending(), 0);
    }
    EXPECT_EQ(&messageService(), before);
}

TEST(ScriptedMessages, FailsOnAnythingNotScripted)
{
    // EXPECT_NONFATAL_FAILURE wants exactly one failure holding the given text, and its statement
    // cannot use local variables of the test, so each block builds its own responder. The
    // destructor runs inside the block too, so what it reports is caught.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            warn("Unable to Initialize the Advantage Database Server.");
        },
        "Unexpected warning message");
    // The text matches but the kind does not. The unmet expectation must not be reported as well,
    // or there would be two failures.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.expect(MsgKind::Warning, "Backup Complete.");
            EXPECT_EQ(confirm("Backup Complete."), MsgAnswer::No); // wrong kind: the safe answer
        },
        "got confirmation message");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.expect(MsgKind::Error, "Import failed.");
        },
        "never came");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessages messages;
            messages.expect(MsgKind::Information, "Done.", MsgAnswer::Yes);
            inform("Done.");
        },
        "not a button");
}

TEST(ScriptedDialogs, AnswersByCaptionAndFailsOtherwise)
{
    {
        ScriptedDialogs dialogs;
        dialogs.expect(ScriptedDialogs::OpenFile, "Locate Path to AccountGroups.ADT", "/data/AccountGroups.ADT");
        EXPECT_EQ(fileDialogService().openFile("Locate Path to AccountGroups.ADT", "/data", "All Files|*.*"),
                  "/data/AccountGroups.ADT");
        EXPECT_EQ(dialogs.lastFilter(), "All Files|*.*");
    }
    // The caption matches here, so the failure comes from the kind of dialog alone.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expect(ScriptedDialogs::ChooseFolder, "Select Folder", "/tmp");
            EXPECT_EQ(fileDialogService().saveFile("Select Folder", "", ""), "");
        },
        "got save-file dialog");
}

} // namespace
