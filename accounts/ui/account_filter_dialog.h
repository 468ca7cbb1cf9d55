#pragma once

#include "accounts/account_filter.h"

#include "ui/qvr_dialog.h"

class QCheckBox;
class QComboBox;
class DateEdit;
class QLineEdit;

namespace qvr {
class AccountLookups;
class Connection;
} // namespace qvr

// The Patient Account Filter dialog: the custom filter's criteria, each with a tick box
// except the balance, which always applies. It shows and checks the choices; the
// Account Center stores them and applies the filter.
class TFrmAccountFilter : public TQVRDialog {
    Q_OBJECT
public:
    TFrmAccountFilter(qvr::Connection& connection, const qvr::AccountLookups& lookups,
                      const qvr::AccountFilterChoices& choices, QWidget* parent = nullptr);

    qvr::AccountFilterChoices choices() const;

public Q_SLOTS:
    void BtnOKClick();

private:
    QCheckBox* tickBox(const char* name);

    QCheckBox* ChkbxFUDate;
    DateEdit* DtFUDate;
    QLineEdit* EdBalance;
    QCheckBox* ChkbxUsers;
    QComboBox* LupUsers;
    QCheckBox* ChkbxCarriers;
    QComboBox* LupCarriers;
    QCheckBox* ChkbxStatus;
    QComboBox* CmbxStatus;
    QCheckBox* ChkbxPLevel;
    QComboBox* CmBxPLevel;
    QCheckBox* ChkbxDenial;
    QComboBox* LupDenial;
};
