#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

class QLineEdit;

// Create New User: asks for a number that is not yet taken and a name. The caller makes
// the row.
class TFrmNewUser : public TQVRDialog {
    Q_OBJECT
public:
    TFrmNewUser(qvr::Table& users, QWidget* parent = nullptr);

    QString userNumber() const;
    QString userName() const;

public Q_SLOTS:
    void BtnOKClick();

private:
    qvr::Table& m_users;
    QLineEdit* EdUserNo;
    QLineEdit* EdUserName;
};
