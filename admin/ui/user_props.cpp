#include "admin/ui/user_props.h"

#include "admin/user_rules.h"

#include "core/services/message_service.h"

#include "ui/qvr_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvr;

namespace {
// Stands for "has a password" in the masked box; never derived from the stored value.
const QString kPasswordPlaceholder = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLength, const QString& value)
{
    auto* edit = new QLineEdit(value, parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}
} // namespace

TFrmUserProps::TFrmUserProps(Table& users, QWidget* parent) : TQVRDialog(parent), m_users(users)
{
    setObjectName(QStringLiteral("FrmUserProps"));
    setWindowTitle(QStringLiteral("User Properties"));
    const auto width = [&](const char* field) { return m_users.fieldDef(m_users.fieldIndex(field)).width; };
    EdUserNo = makeEdit(this, "EdUserNo", 3, users["EMPMSNUM"].asString());
    EdUserNo->setReadOnly(true);
    EdUserName = makeEdit(this, "EdUserName", 80, users["EMPNAME"].asString());
    EdTitle = makeEdit(this, "EdTitle", 80, users["EMPLOC"].asString());
    EdPhone = makeEdit(this, "EdPhone", width("EMPPHONE"), users["EMPPHONE"].asString());
    EdExt = makeEdit(this, "EdExt", width("EMPEXT"), users["EMPEXT"].asString());
    EdFax = makeEdit(this, "EdFax", width("EMPFAX"), users["EMPFAX"].asString());
    CmBxLevel = new QComboBox(this);
    CmBxLevel->setObjectName(QStringLiteral("CmBxLevel"));
    for (int level = 1; level <= 10; ++level)
        CmBxLevel->addItem(QString::number(level));
    const int level = int(users["EMPLEVEL"].asInteger());
    CmBxLevel->setCurrentIndex(level >= 1 && level <= 10 ? level - 1 : 0);
    const bool hasPassword = !users["EMPPASS"].asString().isEmpty();
    EdPassword = makeEdit(this, "EdPassword", 0, hasPassword ? kPasswordPlaceholder : QString());
    EdPassword->setEchoMode(QLineEdit::Password);
    connect(EdPassword, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    EdEmail = makeEdit(this, "EdEmail", width("EMPEMAIL"), users["EMPEMAIL"].asString());

    if (IsAdministratorRow(EdUserNo->text())) {
        EdUserName->setEnabled(false);
        CmBxLevel->setEnabled(false);
    }

    auto* form = new QFormLayout;
    const auto row = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("User Number:"), EdUserNo);
    row(QStringLiteral("User &Name:"), EdUserName);
    row(QStringLiteral("&Title:"), EdTitle);
    auto* phoneRow = new QHBoxLayout;
    phoneRow->addWidget(EdPhone, 1);
    auto* extLabel = new QLabel(QStringLiteral("E&xt"), this);
    extLabel->setBuddy(EdExt);
    phoneRow->addWidget(extLabel);
    phoneRow->addWidget(EdExt);
    auto* phoneLabel = new QLabel(QStringLiteral("&Phone:"), this);
    phoneLabel->setBuddy(EdPhone);
    form->addRow(phoneLabel, phoneRow);
    row(QStringLiteral("&Fax:"), EdFax);
    row(QStringLiteral("&Access Level:"), CmBxLevel);
    row(QStringLiteral("Pass&word:"), EdPassword);
    row(QStringLiteral("&E-Mail:"), EdEmail);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setTabOrder(EdUserName, EdTitle);
    setTabOrder(EdTitle, EdPhone);
    setTabOrder(EdPhone, EdExt);
    setTabOrder(EdExt, EdFax);
    setTabOrder(EdFax, CmBxLevel);
    setTabOrder(CmBxLevel, EdPassword);
    setTabOrder(EdPassword, EdEmail);
}

void TFrmUserProps::BtnOKClick()
{
    const QString userNo = EdUserNo->text();
    const bool admin = IsAdministratorRow(userNo);
    if (!admin) {
        m_users["EMPNAME"].setValue(EdUserName->text());
        m_users["EMPLEVEL"].setValue(CmBxLevel->currentIndex() + 1);
    }
    m_users["EMPLOC"].setValue(EdTitle->text());
    m_users["EMPPHONE"].setValue(EdPhone->text());
    m_users["EMPEXT"].setValue(EdExt->text());
    m_users["EMPFAX"].setValue(EdFax->text());
    m_users["EMPEMAIL"].setValue(EdEmail->text());
    if (!ApplyPasswordEntry(m_users, m_passwordEdited, EdPassword->text())) {
        error(QStringLiteral("The password could not be stored.  It was left unchanged."));
        return;
    }
    postAndAccept(m_users);
}
