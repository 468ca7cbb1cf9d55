#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QComboBox;
class QLineEdit;

// User Properties: edits the current row of the caller's users table, which is in edit
// or insert state. OK writes the boxes into the row and posts it; the stored
// password is never shown.
class TFrmUserProps : public TQVRDialog {
    Q_OBJECT
public:
    TFrmUserProps(qvr::Table& users, QWidget* parent = nullptr);

public Q_SLOTS:
    void BtnOKClick();

private:
    qvr::Table& m_users;
    bool m_passwordEdited = false;
    QLineEdit* EdUserNo;
    QLineEdit* EdUserName;
    QLineEdit* EdTitle;
    QLineEdit* EdPhone;
    QLineEdit* EdExt;
    QLineEdit* EdFax;
    QComboBox* CmBxLevel;
    QLineEdit* EdPassword;
    QLineEdit* EdEmail;
};
