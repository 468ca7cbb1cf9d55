/*
 * Lets a user be chosen by name and passes that user's row with the typed password to
 * TSignInCheck, which decides. The dialog turns the result into its own outcome: accepted on
 * success, rejected after too many wrong passwords or on Close, and otherwise still open for
 * another try. The combo keeps each user's row id, by which BtnSignInClick brings TblUsers back to
 * the chosen row.
 */
#include "admin/ui/login.h"

#include "core/services/message_service.h"
#include "ui/line_edits.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvr;

TFrmLogin::TFrmLogin(Connection& connection, TInUseSession& session, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      TblUsers(&connection),
      m_check(connection, session)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Quorvane User Sign In"));
    TblUsers.setObjectName(QStringLiteral("TblUsers"));

    auto* text = new QLabel(QStringLiteral("Please select a user to Sign In as and enter your password."), this);
    text->setWordWrap(true);
    LupUser = new QComboBox(this);
    LupUser->setObjectName(QStringLiteral("LupUser"));
    LupUser->setEditable(false);
    LupUser->setMinimumWidth(220);
    EdPassword = new QLineEdit(this);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdPassword->setEchoMode(QLineEdit::Password);
    UpperCaseAsTyped(EdPassword);

    auto* form = new QFormLayout;
    auto* userLabel = new QLabel(QStringLiteral("&User:"), this);
    userLabel->setBuddy(LupUser);
    auto* passLabel = new QLabel(QStringLiteral("&Password:"), this);
    passLabel->setBuddy(EdPassword);
    form->addRow(userLabel, LupUser);
    form->addRow(passLabel, EdPassword);

    auto* buttons = new QDialogButtonBox(this);
    BtnSignIn = buttons->addButton(QStringLiteral("&Sign In"), QDialogButtonBox::AcceptRole);
    BtnSignIn->setObjectName(QStringLiteral("BtnSignIn"));
    BtnSignIn->setDefault(true);
    BtnClose = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // Enter goes to Sign In even while Close has the focus, because Close is not an auto-default
    // button.
    BtnSignIn->setAutoDefault(true);
    BtnClose->setAutoDefault(false);
    connect(BtnSignIn, &QPushButton::clicked, this, &TFrmLogin::BtnSignInClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setTabOrder(LupUser, EdPassword);
    setTabOrder(EdPassword, BtnSignIn);
    setTabOrder(BtnSignIn, BtnClose);

    // If the table does not open, the list stays empty, and isTableOpen lets the caller find out.
    if (OpenUsersTable(TblUsers, QStringLiteral("EMPNAME")))
        fillUsers();
    EdPassword->setFocus();
}

bool TFrmLogin::isTableOpen() const { return TblUsers.isOpen(); }

void TFrmLogin::fillUsers()
{
    LupUser->clear();
    // The row id is stored with the name, so two users of the same name still lead to their own
    // rows.
    for (TblUsers.first(); !TblUsers.isEmpty() && !TblUsers.eof(); TblUsers.next())
        LupUser->addItem(TblUsers["EMPNAME"].asString(), TblUsers.rowId());
    // findText gives -1 when there is no such user, which leaves nobody selected.
    LupUser->setCurrentIndex(LupUser->findText(QStringLiteral("Administrator"), Qt::MatchExactly));
}

void TFrmLogin::BtnSignInClick()
{
    // Stays null when nobody is selected or the row can no longer be found; signIn is called all
    // the same, and its result chooses the message.
    Table* chosen = nullptr;
    if (LupUser->currentIndex() >= 0 && TblUsers.locateRowId(LupUser->currentData().toLongLong()))
        chosen = &TblUsers;
    const QString name = LupUser->currentText();
    const TSignInCheck::Result result = m_check.signIn(chosen, EdPassword->text());
    switch (result) {
    case TSignInCheck::Result::Ok:
        accept();
        return;
    case TSignInCheck::Result::Failed:
        error(m_check.message(result, name));
        return;
    case TSignInCheck::Result::WrongPassword:
    case TSignInCheck::Result::TooManyWrongPasswords:
        inform(m_check.message(result, name));
        EdPassword->clear();
        EdPassword->setFocus();
        // The message comes first and reject last, so the user can read why the window closes.
        if (result == TSignInCheck::Result::TooManyWrongPasswords)
            reject();
        return;
    default:
        inform(m_check.message(result, name));
        return;
    }
}
