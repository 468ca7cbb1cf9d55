#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QLineEdit;

// Create New Payer: asks for the payer ID. A blank ID is refused; an existing one is
// accepted only when the user confirms the duplicate. The caller makes the row.
class TFrmNewCarrier : public TQVRDialog {
    Q_OBJECT
public:
    TFrmNewCarrier(qvr::Table& payers, QWidget* parent = nullptr);

    QString payerId() const;

public Q_SLOTS:
    void BtnOKClick();

private:
    qvr::Table& m_payers;
    QLineEdit* EdPayerId;
};
