#pragma once

#include "admin/sign_in.h"

#include "ui/qvr_dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The sign-in dialog of start-up. Accepted once a user is signed in (SessionUser set and
// the in-use row claimed); rejected by Close or after the third wrong password.
class TFrmLogin : public TQVRDialog {
    Q_OBJECT
public:
    TFrmLogin(qvr::Connection& connection, qvr::TInUseSession& session, QWidget* parent = nullptr);

    // False when users.adt could not be opened: the caller treats it as cancelled.
    bool isTableOpen() const;
    int wrongPasswords() const { return m_check.wrongPasswords(); }

public Q_SLOTS:
    void BtnSignInClick();

private:
    void fillUsers();

    qvr::Table TblUsers;
    qvr::TSignInCheck m_check;
    QComboBox* LupUser;
    QLineEdit* EdPassword;
    QPushButton* BtnSignIn;
    QPushButton* BtnClose;
};
