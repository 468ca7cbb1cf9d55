/*
 * Collects a number and a name for a new user and closes with OK only when the number passes
 * CheckNewUserNumber(). The number is normalised in userNumber(), which serves the check, the
 * messages and the caller alike, while the name is handed over exactly as typed, blank included.
 * The users table is held by reference and must outlive the dialog.
 */
#include "admin/ui/new_user.h"

#include "admin/user_rules.h"

#include "core/services/message_service.h"

#include "ui/line_edits.h"
#include "ui/qvr_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace qvr;

TFrmNewUser::TFrmNewUser(Table& users, QWidget* parent) : TQVRDialog(parent), m_users(users)
{
    setObjectName(QStringLiteral("FrmNewUser"));
    setWindowTitle(QStringLiteral("Create New User "));
    EdUserNo = new QLineEdit(this);
    EdUserNo->setObjectName(QStringLiteral("EdUserNo"));
    EdUserNo->setMaxLength(3);
    UpperCaseAsTyped(EdUserNo);
    EdUserName = new QLineEdit(this);
    EdUserName->setObjectName(QStringLiteral("EdUserName"));
    EdUserName->setMaxLength(80);

    auto* form = new QFormLayout;
    auto* noLabel = new QLabel(QStringLiteral("User &Number:"), this);
    noLabel->setBuddy(EdUserNo);
    auto* nameLabel = new QLabel(QStringLiteral("User N&ame:"), this);
    nameLabel->setBuddy(EdUserName);
    form->addRow(noLabel, EdUserNo);
    form->addRow(nameLabel, EdUserName);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Whatever the box holds, " a1" is read as "A1", and that is the form checked and reported.
QString TFrmNewUser::userNumber() const { return EdUserNo->text().trimmed().toUpper(); }
QString TFrmNewUser::userName() const { return EdUserName->text(); }

void TFrmNewUser::BtnOKClick()
{
    // Each refusal puts the focus back on the number with the dialog still open; only Ok reaches
    // accept(). The switch has no default, so a new NewUserCheck value needs its own case, or OK
    // would do nothing for it.
    switch (CheckNewUserNumber(m_users, userNumber())) {
    case NewUserCheck::Blank:
        inform(QStringLiteral("The User Number cannot be blank."));
        EdUserNo->setFocus();
        return;
    case NewUserCheck::Exists:
        warn(QStringLiteral("A User named ") + userNumber() + QStringLiteral(" already exists."));
        EdUserNo->setFocus();
        return;
    case NewUserCheck::Unusable:
        // The number names the user's own files in Users/, so it must stay a plain name.
        warn(QStringLiteral("The User Number ") + userNumber() +
             QStringLiteral(" cannot be used.  It may not begin with a period or hold any of / \\ : * ? \" < > |."));
        EdUserNo->setFocus();
        return;
    case NewUserCheck::Ok:
        accept();
        return;
    }
}
