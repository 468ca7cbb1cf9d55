#include "accounts/ui/new_group.h"

#include "accounts/account_groups.h"
#include "accounts/group_list_model.h"
#include "ui/wait_cursor.h"

#include "admin/menu_access.h"
#include "core/data_module.h"
#include "core/services/message_service.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace qvr;

TFrmNewGroup::TFrmNewGroup(QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmNewGroup"));
    setWindowTitle(QStringLiteral("Create New Account Group"));
    Label1 =
        new QLabel(QStringLiteral("Account Groups are used by the system to separate different groups of accounts or "
                                  "patients.  You can define as many different Account Groups as you desire.  Enter "
                                  "the name for the new Account Group."),
                   this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(kMaxNewGroupNameLength);
    Label2 = new QLabel(QStringLiteral("Account Group Name:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(Edit1);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });
    Label1->setFixedWidth(360);
    auto* nameLine = new QHBoxLayout;
    nameLine->addWidget(Label2);
    nameLine->addWidget(Edit1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addSpacing(8);
    layout->addLayout(nameLine);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Edit1->setFocus();
}

QString TFrmNewGroup::groupName() const
{
    return Edit1->text();
}

void TFrmNewGroup::BtnOKClick()
{
    QString name = Edit1->text();
    const QString problem = CheckNewGroupName(name);
    Edit1->setText(name);
    if (!problem.isEmpty()) {
        inform(problem);
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    accept();
}

bool RunNewAccountGroup(Connection& connection, QWidget* parent, QString* createdName)
{
    if (!HasMenuAccess(QStringLiteral("1")))
        return false;
    TFrmNewGroup dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString name = dialog.groupName();
    QString problem;
    CreateGroupResult result;
    {
        WaitCursor wait;
        result = CreateAccountGroup(connection, name, nullptr, &problem);
    }
    switch (result) {
    case CreateGroupResult::Duplicate:
        inform(QString::fromLatin1(kDuplicateGroupMessage));
        return false;
    case CreateGroupResult::Failed:
        if (!problem.isEmpty())
            error(problem);
        return false;
    case CreateGroupResult::Created:
        break;
    }
    if (createdName)
        *createdName = name;
    return true;
}

bool RunNewAccountGroup(QWidget* parent, QString* createdName)
{
    TDM1* dm = DM1();
    return dm && RunNewAccountGroup(dm->AdsConnection1, parent, createdName);
}
