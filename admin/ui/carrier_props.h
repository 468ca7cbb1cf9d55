#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Payer Properties: edits the current row of the caller's payer table, which is in edit
// or insert state. OK writes the boxes into the row and posts it.
class TFrmCarrierProps : public TQVRDialog {
    Q_OBJECT
public:
    TFrmCarrierProps(qvr::Table& payers, QWidget* parent = nullptr);

public Q_SLOTS:
    void BtnOKClick();

private:
    qvr::Table& m_payers;
    QLineEdit* EdPayerId;
    QLineEdit* EdPayerName;
    QComboBox* CmBxPayerGroup;
    QPlainTextEdit* MemoAddress;
    QLineEdit* EdContact;
    QLineEdit* EdPhone;
    QLineEdit* EdFax;
    QLineEdit* EdEmail;
    QLineEdit* EdUserField1;
};

// Runs Payer Properties over the payer row in edit or insert state: OK posts (a failure
// is shown and the dialog stays), Cancel cancels. True when the row was posted. Also
// the way to finish a payer begun elsewhere (BeginTypedPayer).
bool RunPayerProperties(qvr::Table& payers, QWidget* parent);
