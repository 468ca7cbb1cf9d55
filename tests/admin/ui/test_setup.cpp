// The first-start wizard over fresh data folders: the user it makes or promotes, the
// facility it stores, its page navigation and refusals, and a save that fails.
#include "admin/passwords.h"
#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "admin/ui/setup.h"

#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "support/write_fault.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// Gives each test its own data folder with the config and users tables already open on it. The
// folder is declared first because both tables take its connection, so it is built before them and
// destroyed after them.
struct SetupFixture : ::testing::Test {
    TestDataFolder data;
    Table config{&data.connection()};
    Table users{&data.connection()};

    void SetUp() override
    {
        // SessionUser and the process state are globals that outlive a test, so both are reset
        // before and after each one.
        ResetProcessState();
        SessionUser = TSessionUser();
        ASSERT_TRUE(OpenConfig(config));
        ASSERT_TRUE(OpenUsersTable(users, QStringLiteral("EMPMSNUM")));
    }
    void TearDown() override
    {
        ResetProcessState();
        SessionUser = TSessionUser();
    }

    // The ASSERT macros only leave this helper when they fail; the calling test carries on and
    // shows the consequences in its own checks.
    void addUser(const QString& no, int level)
    {
        ASSERT_TRUE(users.append());
        users["EMPMSNUM"].setValue(no);
        users["EMPNAME"].setValue(QStringLiteral("Old Name"));
        users["EMPLEVEL"].setValue(level);
        ASSERT_TRUE(users.post());
    }
    // Fills both pages as a user would and presses Next, then Finish.
    int runWizard(const QString& initials, const QString& password)
    {
        TFrmSetup wizard(config, users);
        wizard.show();
        // The boxes are looked up by object name, so these strings must match the names the wizard
        // gives its widgets.
        const auto type = [&](const char* box, const QString& text) {
            wizard.findChild<QLineEdit*>(QString::fromLatin1(box))->setText(text);
        };
        type("EdInitials", initials);
        type("EdName", QStringLiteral("Jane D. Smith"));
        type("EdPassword", password);
        type("EdEmail", QStringLiteral("jds@example.org"));
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("BtnNext"));
        // The same button is Next on the first page and Finish on the second. If the first page
        // refuses its input, the second click presses Next again and the wizard is never accepted.
        next->click();
        type("EdFacility", QStringLiteral("St. Elsewhere Hospital"));
        type("EdCity", QStringLiteral("Springfield"));
        next->click();
        // A dialog that was never finished also reports Rejected, because that is the starting
        // value of a QDialog result.
        return wizard.result();
    }
};

} // namespace

TEST_F(SetupFixture, InitialsDecideTheUser)
{
    // Level 1 is deliberately below 10, so the level checked later can only come from the wizard's
    // promotion.
    addUser(QStringLiteral("ABC"), 1);
    const struct {
        const char* initials;
        qint64 usersAfter; // the seeded administrator and ABC are there before
        const char* sessionUser;
    } cases[] = {
        {"", 2, "000"},     // no user made
        {"jds", 3, "JDS"},  // a new level-10 user, initials upper-cased
        {"ABC", 3, "ABC"},  // the existing user promoted
    };
    // The cases share one users table, so their order matters: the count stays at 2, rises to 3
    // when JDS is added, and stays at 3 for ABC, which already has a row.
    for (const auto& c : cases) {
        // Clears what the previous case left, so that the session user checked below was set by
        // this run.
        SessionUser = TSessionUser();
        EXPECT_EQ(runWizard(QString::fromLatin1(c.initials), QStringLiteral("Secret")), QDialog::Accepted) << c.initials;
        EXPECT_FALSE(OpenFailed);
        EXPECT_EQ(users.recordCount(), c.usersAfter) << c.initials;
        EXPECT_EQ(SessionUser.UserNo, QLatin1String(c.sessionUser));
        ASSERT_TRUE(config.first());
        EXPECT_EQ(config["NAME"].asString(), QStringLiteral("St. Elsewhere Hospital"));
        EXPECT_EQ(config["CITY"].asString(), QStringLiteral("Springfield"));
        if (*c.initials == 0)
            continue;
        // findKey also moves the table to the row found, and the field checks below read that row.
        // The key is upper-cased because "jds" is stored as "JDS".
        ASSERT_TRUE(users.findKey({QString::fromLatin1(c.initials).toUpper()}));
        EXPECT_EQ(users["EMPLEVEL"].asInteger(), 10);
        // For ABC this shows that promotion also replaces the "Old Name" the row started with.
        EXPECT_EQ(users["EMPNAME"].asString(), QStringLiteral("Jane D. Smith"));
        EXPECT_EQ(users["EMPEMAIL"].asString(), QStringLiteral("jds@example.org"));
        EXPECT_TRUE(IsPasswordHash(users["EMPPASS"].asString())) << "never stored in the clear";
        // The wizard was given "Secret" and the check passes "secret", so the comparison must
        // ignore case.
        EXPECT_EQ(CheckPassword(QStringLiteral("secret"), users["EMPPASS"].asString()), PasswordMatch::Match);
        EXPECT_EQ(SessionUser.UserLevel, 10);
        EXPECT_EQ(SessionUser.UserName, QStringLiteral("Jane D. Smith"));
    }
}

TEST_F(SetupFixture, PagesAndButtons)
{
    // The ZIP is stored before the wizard is built, so that its second page has something to show.
    config.first();
    ASSERT_TRUE(config.edit());
    config["ZIP"].setValue(QStringLiteral("62704"));
    ASSERT_TRUE(config.post());
    TFrmSetup wizard(config, users);
    wizard.show();
    auto* back = wizard.findChild<QPushButton*>(QStringLiteral("BtnBack"));
    auto* next = wizard.findChild<QPushButton*>(QStringLiteral("BtnNext"));
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Quorvane Setup Wizard"));
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(next->text(), QStringLiteral("&Next  >"));
    // The initials are still blank here, which the first page accepts because no user is to be
    // made.
    next->click();
    EXPECT_EQ(wizard.pageIndex(), 1);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(next->text(), QStringLiteral("&Finish"));
    EXPECT_EQ(wizard.findChild<QLineEdit*>(QStringLiteral("EdZip"))->text(), QStringLiteral("62704"))
        << "the boxes show the stored facility";
    back->click();
    EXPECT_EQ(wizard.pageIndex(), 0);
    EXPECT_EQ(next->text(), QStringLiteral("&Next  >"));
    auto* initials = wizard.findChild<QLineEdit*>(QStringLiteral("EdInitials"));
    initials->setText(QStringLiteral("../"));
    {
        ScriptedMessages messages;
        messages.expect(MsgKind::Warning,
                        QStringLiteral("Your Initials may not begin with a period or hold any of / \\ : * ? \" < > |."));
        next->click();
    }
    EXPECT_EQ(wizard.pageIndex(), 0) << "initials that would name a path elsewhere stay on the first page";
    initials->setText(QStringLiteral("ZZZ"));
    {
        ScriptedMessages messages;
        messages.expect(MsgKind::Information, QStringLiteral("Please enter a login password.  A user with access level "
                                                             "10 needs one to sign in once other users exist."));
        next->click();
    }
    EXPECT_EQ(wizard.pageIndex(), 0) << "the level-10 user it makes needs a password";
    wizard.findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    // Neither the refused attempts nor the cancel may leave a user row behind.
    EXPECT_FALSE(users.findKey({QStringLiteral("ZZZ")}));
    EXPECT_FALSE(OpenFailed);
}

TEST_F(SetupFixture, FailedSaveEndsTheStartAndKeepsBothFiles)
{
    ScriptedMessages messages;
    messages.expectStartsWith(MsgKind::Error, QStringLiteral("The setup information could not be saved."));
    int result = 0;
    {
        // The limit covers the wizard run only; the block ends before the files are read back.
        FileSizeLimit full(1); // the disk fills before anything is written
        result = runWizard(QStringLiteral("NEW"), QStringLiteral("pw"));
    }
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(OpenFailed);
    messages.verify();
    EXPECT_EQ(SessionUser.UserNo, QStringLiteral("000"));
    // Asks the file itself instead of the open table. The one row is the seeded administrator, so
    // NEW was not kept.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("users.adt")), QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("config.adt")), QStringLiteral("SELECT NAME FROM Config")).toString(),
              QString());
}
