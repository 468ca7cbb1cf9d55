#pragma once

#include "admin/in_use.h"
#include "admin/session_user.h"

namespace qvr {

// Opens users.adt on the given index ("EMPMSNUM" or "EMPNAME").
bool OpenUsersTable(Table& users, const QString& indexName);

// A data folder whose only user is the administrator "000" without a password starts
// signed in without a dialog. `users` is open; its cursor is left on that row.
bool IsSingleAdministratorStart(Table& users);

// Once users.adt holds more than one row, a level-10 user needs a password to sign in:
// otherwise anyone could pick him in the sign-in list and run at level 10. The single
// administrator of a new folder starts without the dialog and is not affected.
bool IsPasswordRequired(int level, const QString& storedPassword, qint64 userCount);

// Makes the user on the current row of `users` this session's user: claims the in-use
// row and fills SessionUser. False (with a user-fit reason) when the row cannot be claimed.
bool SignInCurrentUser(Table& users, TInUseSession& session, QString* errorText = nullptr);

// EMPLOGINS of the current row of `users` plus one; failures are ignored.
void IncreaseLogins(Table& users);

// The checks of one sign-in dialog, in order, with its count of wrong passwords.
class TSignInCheck {
public:
    enum class Result { Ok, NoUser, AlreadySignedIn, PasswordRequired, WrongPassword, TooManyWrongPasswords, Failed };
    static constexpr int kMaxWrongPasswords = 3;

    TSignInCheck(Connection& connection, TInUseSession& session) : m_connection(connection), m_session(session) {}

    // `users` is positioned on the chosen user, or null when none is chosen. A clear-text
    // password of an older data folder that matches is stored hashed on success.
    Result signIn(Table* users, const QString& password);
    int wrongPasswords() const { return m_wrong; }
    // The message to show for a refusal (empty for Ok).
    QString message(Result result, const QString& userName) const;

private:
    Connection& m_connection;
    TInUseSession& m_session;
    int m_wrong = 0;
    QString m_failure;
};

} // namespace qvr
