// The sign-in dialog: its refusals, level-10 users without a password, and the end after
// the third wrong password.
#include "admin/ui/login.h"

#include "admin/admin_test_util.h"
#include "admin/in_use.h"
#include "admin/passwords.h"
#include "admin/session_user.h"
#include "core/storage/table_files.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

TEST(SignIn, DialogRefusalsAndThirdWrongPassword)
{
    TestDataFolder data;
    addUser(data.connection(), QStringLiteral("001"), QStringLiteral("Jo Smith"), 4, HashPassword(QStringLiteral("right")));
    addUser(data.connection(), QStringLiteral("002"), QStringLiteral("Al Busy"), 4, QString());
    TInUseSession elsewhere(&data.connection());
    ASSERT_TRUE(elsewhere.claim(QStringLiteral("002")));

    TInUseSession session(&data.connection());
    TFrmLogin login(data.connection(), session);
    auto* user = login.findChild<QComboBox*>(QStringLiteral("LupUser"));
    auto* password = login.findChild<QLineEdit*>(QStringLiteral("EdPassword"));
    ASSERT_TRUE(user && password);
    EXPECT_EQ(user->currentText(), QStringLiteral("Administrator"));
    login.show();

    ScriptedMessages messages;
    user->setCurrentIndex(-1);
    messages.expect(MsgKind::Information, QStringLiteral("Please select a user."));
    login.BtnSignInClick();

    user->setCurrentIndex(user->findText(QStringLiteral("Al Busy")));
    messages.expect(MsgKind::Information, QStringLiteral("Al Busy is already signed in.  Please select another user."));
    login.BtnSignInClick();

    user->setCurrentIndex(user->findText(QStringLiteral("Jo Smith")));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        password->setText(QStringLiteral("wrong"));
        messages.expect(MsgKind::Information, QStringLiteral("Incorrect user password."));
        login.BtnSignInClick();
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(login.isVisible(), attempt < 3) << "attempt " << attempt;
    }
    messages.verify();
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(SessionUser.UserNo, QStringLiteral("000"));
}

TEST(SignIn, LevelTenWithoutPasswordOnlyWhileAlone)
{
    TestDataFolder data;
    const auto refusal = [](const QString& name) {
        return name +
               QStringLiteral(" has access level 10 and no password, and cannot sign in while other users exist.  "
                              "Sign in as a level-10 user who has a password and give ") +
               name + QStringLiteral(" one in File, Administrator Security, Maintain Users, Properties.");
    };
    const struct {
        const char* addNo; // added before the attempt (empty: nobody)
        const char* addName;
        int addLevel;
        const char* addPassword;
        const char* signInAs;
        const char* typed;
        bool refused;
    } cases[] = {
        {"", "", 0, "", "Administrator", "", false}, // alone: as the start without a dialog
        {"001", "Jo Smith", 4, "right", "Administrator", "", true},
        {"", "", 0, "", "Jo Smith", "right", false},
        {"002", "Lee Clerk", 9, "", "Lee Clerk", "", false}, // below level 10 a blank password is allowed
        {"003", "Ada Chief", 10, "", "Ada Chief", "", true},
        {"004", "Max Head", 10, "boss", "Max Head", "BOSS", false},
    };
    for (const auto& c : cases) {
        if (*c.addNo)
            addUser(data.connection(), QString::fromLatin1(c.addNo), QString::fromLatin1(c.addName), c.addLevel,
                    *c.addPassword ? HashPassword(QString::fromLatin1(c.addPassword)) : QString());
        SessionUser = TSessionUser();
        TInUseSession session(&data.connection());
        TFrmLogin login(data.connection(), session);
        login.show();
        auto* user = login.findChild<QComboBox*>(QStringLiteral("LupUser"));
        user->setCurrentIndex(user->findText(QString::fromLatin1(c.signInAs)));
        login.findChild<QLineEdit*>(QStringLiteral("EdPassword"))->setText(QString::fromLatin1(c.typed));
        ScriptedMessages messages;
        if (c.refused)
            messages.expect(MsgKind::Information, refusal(QString::fromLatin1(c.signInAs)));
        login.BtnSignInClick();
        messages.verify();
        EXPECT_EQ(session.isActive(), !c.refused) << c.signInAs;
        EXPECT_EQ(login.isVisible(), c.refused) << "a refusal leaves the dialog open for another user";
        EXPECT_EQ(SessionUser.UserName, c.refused ? QString() : QString::fromLatin1(c.signInAs));
        EXPECT_EQ(login.wrongPasswords(), 0) << "not a wrong password";
        session.release();
    }
    SessionUser = TSessionUser();
}
