#include "accounts/ui/new_account.h"

#include "accounts/account_editing.h"
#include "accounts/ui/account_window.h"

#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvr;

namespace {
// The patient name box stops at what the account can hold, so nothing typed is cut off.
constexpr int kPatientNameLength = 60;
constexpr int kAccountNumberLength = 80;
} // namespace

TFrmNewAccount::TFrmNewAccount(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmNewAccount"));
    setWindowTitle(QStringLiteral("Add New Account"));

    auto* intro =
        new QLabel(QStringLiteral("Enter the Patient Name and Account Number for the new Patient Account."), this);
    intro->setWordWrap(true);
    EdPatName = new QLineEdit(this);
    EdPatName->setObjectName(QStringLiteral("EdPatName"));
    EdPatName->setMaxLength(kPatientNameLength);
    EdAccountNo = new QLineEdit(this);
    EdAccountNo->setObjectName(QStringLiteral("EdAccountNo"));
    EdAccountNo->setMaxLength(kAccountNumberLength);
    CkBxCopy = new QCheckBox(QStringLiteral("Copy Information from current patient"), this);
    CkBxCopy->setObjectName(QStringLiteral("CkBxCopy"));

    auto* form = new QFormLayout;
    auto* lblName = new QLabel(QStringLiteral("Patient Name:"), this);
    lblName->setBuddy(EdPatName);
    auto* lblNumber = new QLabel(QStringLiteral("Account No.:"), this);
    lblNumber->setBuddy(EdAccountNo);
    form->addRow(lblName, EdPatName);
    form->addRow(lblNumber, EdAccountNo);
    form->addRow(QString(), CkBxCopy);

    QDialogButtonBox* buttons = okCancelButtons(this, [this] { BtnOKClick(); });
    buttons->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->setText(QStringLiteral("&Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(480);
    EdPatName->setFocus();
}

QString TFrmNewAccount::patientName() const
{
    return EdPatName->text().trimmed();
}

QString TFrmNewAccount::accountNumber() const
{
    return EdAccountNo->text().trimmed();
}

bool TFrmNewAccount::copyCurrent() const
{
    return CkBxCopy->isChecked();
}

void TFrmNewAccount::setEntry(const QString& name, const QString& number, bool copy)
{
    EdPatName->setText(name);
    EdAccountNo->setText(number);
    CkBxCopy->setChecked(copy);
}

void TFrmNewAccount::BtnOKClick()
{
    if (patientName().isEmpty()) {
        inform(QString::fromLatin1(kBlankPatientName));
        EdPatName->setFocus();
        return;
    }
    if (accountNumber().isEmpty()) {
        inform(QString::fromLatin1(kBlankAccountNumber));
        EdAccountNo->setFocus();
        return;
    }
    accept();
}

bool RunNewAccount(Table& accounts, const AccountSnapshotFn& snapshot, QWidget* parent)
{
    Table shadow(accounts.connection());
    shadow.setIndexName(QStringLiteral("ORDACTNUMBER"));
    Table fields(accounts.connection());
    fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(shadow, GroupTable::Accounts, CurrentGroupNo) ||
        !OpenGroupTable(fields, GroupTable::Fields, CurrentGroupNo))
        return false;

    QString name;
    QString number;
    bool copy = false;
    for (;;) {
        TFrmNewAccount dialog(parent);
        dialog.setEntry(name, number, copy);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.patientName();
        number = dialog.accountNumber();
        copy = dialog.copyCurrent();
        const NewAccountCheck check = CheckNewAccount(shadow, CurrentGroupNo, number, name);
        if (check == NewAccountCheck::NumberExists) {
            inform(QString::fromLatin1(kDuplicateAccountNumber));
            continue;
        }
        // The user has just declined the second account of that name; telling him the
        // number is taken would be wrong, so the dialog simply comes back.
        if (check == NewAccountCheck::NameExists && confirm(DuplicateNameQuestion(name)) != MsgAnswer::Yes)
            continue;
        break;
    }

    QString failure;
    if (!AppendNewAccount(shadow, fields, CurrentGroupNo, number, name, copy ? &accounts : nullptr, &failure)) {
        error(failure);
        return false;
    }
    // The list's filter may hide the new account; it is then edited through the second view.
    accounts.refresh();
    if (accounts.locateRowId(shadow.rowId()))
        RunEditAccount(accounts, EditAccountPage::AccountInformation, snapshot, parent);
    else
        RunEditAccount(shadow, EditAccountPage::AccountInformation, {}, parent);
    return true;
}
