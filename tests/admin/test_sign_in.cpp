// Passwords, the sign-in checks, menu access and the register of running sessions,
// the last with child processes as other workstations.
#include "admin/in_use.h"
#include "admin/menu_access.h"
#include "admin/passwords.h"
#include "admin/sign_in.h"

#include "admin/admin_test_util.h"
#include "core/data_module.h"
#include "core/storage/table_files.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "support/signed_in_session.h"

#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace qvr;
using namespace qvr::test;

namespace {

QString storedPassword(Connection& conn, const QString& no)
{
    Table users(&conn);
    OpenUsersTable(users, QStringLiteral("EMPMSNUM"));
    return users.findKey({no}) ? users["EMPPASS"].asString() : QStringLiteral("<no row>");
}

const bool regSession = registerChild("session", SignedInSession);

std::unique_ptr<QProcess> startSession(const QString& data, const QString& userNo)
{
    std::unique_ptr<QProcess> p(startChild(QStringLiteral("session"), {data, userNo}));
    p->waitForReadyRead(20000);
    EXPECT_EQ(p->readLine().trimmed(), QByteArray("ready"));
    return p;
}

} // namespace

TEST(Passwords, StoredHashedAndComparedWithoutCase)
{
    const QString stored = HashPassword(QStringLiteral("Secret9"));
    EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$")));
    EXPECT_FALSE(stored.contains(QLatin1String("SECRET9"), Qt::CaseInsensitive));
    EXPECT_EQ(CheckPassword(QStringLiteral("sEcReT9"), stored), PasswordMatch::Match);
    EXPECT_EQ(CheckPassword(QStringLiteral("Secret"), stored), PasswordMatch::Mismatch);
    EXPECT_EQ(CheckPassword(QString(), stored), PasswordMatch::Mismatch);
    // No password accepts only an empty entry; clear text of an older folder matches once.
    EXPECT_EQ(CheckPassword(QString(), QString()), PasswordMatch::Match);
    EXPECT_EQ(CheckPassword(QStringLiteral("x"), QString()), PasswordMatch::Mismatch);
    EXPECT_EQ(CheckPassword(QStringLiteral("old"), QStringLiteral("OLD")), PasswordMatch::MatchClearText);
    EXPECT_EQ(CheckPassword(QStringLiteral("olds"), QStringLiteral("OLD")), PasswordMatch::Mismatch);
}

TEST(SignIn, SingleAdministratorOnlyWhenAloneAndWithoutPassword)
{
    TestDataFolder data;
    Table users(&data.connection());
    ASSERT_TRUE(OpenUsersTable(users, QStringLiteral("EMPMSNUM")));
    EXPECT_TRUE(IsSingleAdministratorStart(users));
    addUser(data.connection(), QStringLiteral("001"), QStringLiteral("Jo"), 3, QString());
    EXPECT_FALSE(IsSingleAdministratorStart(users));
}

TEST(SignIn, LegacyClearTextSignsInAndIsRehashed)
{
    TestDataFolder data;
    addUser(data.connection(), QStringLiteral("001"), QStringLiteral("Jo Smith"), 4, QStringLiteral("MyPass"));
    Table users(&data.connection());
    ASSERT_TRUE(OpenUsersTable(users, QStringLiteral("EMPMSNUM")));
    ASSERT_TRUE(users.findKey({QStringLiteral("001")}));
    TInUseSession session(&data.connection());
    TSignInCheck check(data.connection(), session);
    EXPECT_EQ(check.signIn(&users, QStringLiteral("mypass")), TSignInCheck::Result::Ok);
    EXPECT_EQ(SessionUser.UserNo, QStringLiteral("001"));
    EXPECT_EQ(SessionUser.UserLevel, 4);
    EXPECT_EQ(SessionUser.UserName, QStringLiteral("Jo Smith"));
    const QString stored = storedPassword(data.connection(), QStringLiteral("001"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_EQ(CheckPassword(QStringLiteral("MYPASS"), stored), PasswordMatch::Match);
    EXPECT_TRUE(IsUserSignedIn(data.connection(), QStringLiteral("001")));
    session.release();
    EXPECT_FALSE(IsUserSignedIn(data.connection(), QStringLiteral("001")));
    SessionUser = TSessionUser();
}

TEST(MenuAccess, LevelsAgainstOptionLevels)
{
    TestDataFolder data;
    Table menu(&data.connection());
    menu.setIndexName(QStringLiteral("KEY"));
    ASSERT_TRUE(OpenMenu(menu));
    for (int optionLevel = 1; optionLevel <= 10; ++optionLevel) {
        ASSERT_TRUE(menu.findKey({QStringLiteral("3")}));
        ASSERT_TRUE(menu.edit());
        menu["MENU_ACCES"].setValue(optionLevel);
        ASSERT_TRUE(menu.post());
        EXPECT_EQ(MenuAccessAllowed(menu, 5, QStringLiteral("3")), optionLevel <= 5) << "option level " << optionLevel;
        EXPECT_TRUE(MenuAccessAllowed(menu, 10, QStringLiteral("3")));
    }
    EXPECT_TRUE(MenuAccessAllowed(menu, 1, QStringLiteral("6"))) << "number without a row";
}

TEST(MenuAccess, RefusalIsShownOnce)
{
    TestDataFolder data;
    TDM1 dm;
    dm.AdsConnection1 = Connection(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
    SessionUser.UserLevel = 1;
    ScriptedMessages messages;
    messages.expect(MsgKind::Information, QString::fromLatin1(kNoAccessMessage));
    EXPECT_FALSE(HasMenuAccess(QStringLiteral("16"))); // shipped at level 10
    EXPECT_TRUE(HasMenuAccess(QStringLiteral("3")));   // shipped at level 1
    messages.verify();
    SessionUser = TSessionUser();
}

TEST(InUse, StaleRowOfKilledSessionGoesLiveRowStays)
{
    TestDataFolder data;
    auto live = startSession(data.path(), QStringLiteral("001"));
    auto doomed = startSession(data.path(), QStringLiteral("002"));
    EXPECT_EQ(LiveSessionCount(data.connection()), 2);
    ::kill(pid_t(doomed->processId()), SIGKILL);
    doomed->waitForFinished(10000);

    // The killed session's row is still there until the next start's housekeeping.
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("InUse.adt")), QStringLiteral("SELECT COUNT(*) FROM InUse")).toInt(), 2);
    EXPECT_FALSE(IsUserSignedIn(data.connection(), QStringLiteral("002")));
    ASSERT_TRUE(InUseHousekeeping(data.connection()));
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("InUse.adt")), QStringLiteral("SELECT COUNT(*) FROM InUse")).toInt(), 1);
    EXPECT_TRUE(IsUserSignedIn(data.connection(), QStringLiteral("001")));

    TInUseSession mine(&data.connection());
    ASSERT_TRUE(mine.claim(QStringLiteral("000")));
    EXPECT_TRUE(OtherSessionsRunning(data.connection()));
    live->kill();
    live->waitForFinished(10000);
    EXPECT_FALSE(OtherSessionsRunning(data.connection()));
}
