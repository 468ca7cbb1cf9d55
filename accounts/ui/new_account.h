#pragma once

#include "accounts/account_editing.h"
#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <functional>

class QCheckBox;
class QLineEdit;

// Add New Account: the patient name and account number of a new account, and whether to
// copy the current patient's data. OK refuses a blank name or number.
class TFrmNewAccount : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmNewAccount(QWidget* parent = nullptr);

    QString patientName() const;
    QString accountNumber() const;
    bool copyCurrent() const;
    void setEntry(const QString& name, const QString& number, bool copy);

public Q_SLOTS:
    void BtnOKClick();

private:
    QLineEdit* EdPatName;
    QLineEdit* EdAccountNo;
    QCheckBox* CkBxCopy;
};

// The Account Center's New Account. `accounts` is the Account Center's account table,
// standing on the current patient (the source of "Copy Information from current
// patient"). Asks for the name and number until they are accepted or the dialog is
// cancelled, adds the account with its custom-field row in the open account group, moves
// `accounts` to it when its filter shows it, and opens Edit Account on it. `snapshot`
// gives the audit snapshot of an account row (see RunEditAccount). True when an
// account was added.
bool RunNewAccount(qvr::Table& accounts, const qvr::AccountSnapshotFn& snapshot, QWidget* parent);
