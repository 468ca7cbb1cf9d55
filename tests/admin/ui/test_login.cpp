// The sign-in dialog: its refusals and the end after the third wrong password.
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
