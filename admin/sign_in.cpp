#include "admin/sign_in.h"

#include "admin/passwords.h"

#include "core/storage/table_files.h"

namespace qvr {

bool OpenUsersTable(Table& users, const QString& indexName)
{
    users.setIndexName(indexName);
    return OpenUsers(users);
}

bool IsSingleAdministratorStart(Table& users)
{
    // Only the administrator row itself: a lone ordinary user must not start at level 10.
    return users.recordCount() == 1 && users.first() && users["EMPPASS"].asString().isEmpty()
        && users["EMPMSNUM"].asString() == QLatin1String(kAdministratorNo);
}

bool IsPasswordRequired(int level, const QString& storedPassword, qint64 userCount)
{
    return level >= kAdministratorLevel && storedPassword.isEmpty() && userCount > 1;
}

bool SignInCurrentUser(Table& users, TInUseSession& session, QString* errorText)
{
    const QString userNo = users["EMPMSNUM"].asString();
    if (!session.claim(userNo, errorText))
        return false;
    SessionUser.UserNo = userNo;
    SessionUser.UserLevel = int(users["EMPLEVEL"].asInteger());
    SessionUser.UserName = users["EMPNAME"].asString();
    SessionUser.UserTitle = users["EMPLOC"].asString();
    return true;
}

void IncreaseLogins(Table& users)
{
    if (!users.isOpen() || users.isEmpty() || !users.edit())
        return;
    users["EMPLOGINS"].setValue(users["EMPLOGINS"].asInteger() + 1);
    if (!users.post())
        users.cancel();
}

TSignInCheck::Result TSignInCheck::signIn(Table* users, const QString& password)
{
    m_failure.clear();
    if (!users || !users->isOpen() || users->isEmpty())
        return Result::NoUser;
    users->refresh();
    const QString userNo = users->fieldByName("EMPMSNUM").asString();
    if (IsUserSignedIn(m_connection, userNo))
        return Result::AlreadySignedIn;
    if (IsPasswordRequired(int(users->fieldByName("EMPLEVEL").asInteger()), users->fieldByName("EMPPASS").asString(),
                           users->recordCount()))
        return Result::PasswordRequired;
    const PasswordMatch match = CheckPassword(password, users->fieldByName("EMPPASS").asString());
    if (match == PasswordMatch::Mismatch) {
        ++m_wrong;
        return m_wrong >= kMaxWrongPasswords ? Result::TooManyWrongPasswords : Result::WrongPassword;
    }
    if (match == PasswordMatch::MatchClearText) {
        bool hashed = false;
        const QString stored = HashPassword(password, &hashed);
        // A failed rewrite keeps the old value; the sign-in itself still succeeds.
        if (hashed && users->edit()) {
            users->fieldByName("EMPPASS").setValue(stored);
            if (!users->post())
                users->cancel();
        }
    }
    if (!SignInCurrentUser(*users, m_session, &m_failure))
        return Result::Failed;
    return Result::Ok;
}

QString TSignInCheck::message(Result result, const QString& userName) const
{
    switch (result) {
    case Result::Ok:
        return QString();
    case Result::NoUser:
        return QStringLiteral("Please select a user.");
    case Result::AlreadySignedIn:
        return userName + QStringLiteral(" is already signed in.  Please select another user.");
    case Result::PasswordRequired:
        return userName +
               QStringLiteral(" has access level 10 and no password, and cannot sign in while other users "
                              "exist.  Sign in as a level-10 user who has a password and give ") +
               userName + QStringLiteral(" one in File, Administrator Security, Maintain Users, Properties.");
    case Result::WrongPassword:
    case Result::TooManyWrongPasswords:
        return QStringLiteral("Incorrect user password.");
    case Result::Failed:
        return QStringLiteral("The sign-in could not be recorded.  %1").arg(m_failure);
    }
    return QString();
}

} // namespace qvr
