#pragma once

#include "ui/qvr_dialog.h"

class QLabel;
class QLineEdit;

namespace qvr {
class Connection;
}

// Create New Account Group: asks for the name and keeps the dialog open until the name
// passes the rules of CheckNewGroupName. Creating the group is the caller's.
class TFrmNewGroup : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmNewGroup(QWidget* parent = nullptr);

    // The trimmed name, once OK accepted it.
    QString groupName() const;

public Q_SLOTS:
    void BtnOKClick();

private:
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
};

// The New command of account groups: the access check (menu security number 1), the
// dialog, the duplicate check and the creation with the hourglass; every refusal and
// failure is shown. True when a group was created (its name in `createdName`);
// accountGroupNotices() has then announced it, so the group tree can be refilled.
bool RunNewAccountGroup(qvr::Connection& connection, QWidget* parent, QString* createdName = nullptr);
// The same on the data module's connection.
bool RunNewAccountGroup(QWidget* parent, QString* createdName = nullptr);
