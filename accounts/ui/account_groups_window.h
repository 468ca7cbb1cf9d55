#pragma once

#include "accounts/account_groups.h"

#include "core/storage/table.h"

#include <QWidget>

class AccountGroupsModel;
class QPushButton;
class QTableView;
class TQVRPlace;

// Whether an Account Center child of any main window on this workstation shows the group:
// a child whose form name begins with "FrmPatientCenter" and whose caption is
// "Account Center: " followed by the name.
bool AccountCenterShowsGroup(const QString& groupName);

// The Delete command of account groups for the group `name`: the access check (menu
// security number 2), the refusals, the question, and the deletion under the status
// window; every refusal and failure is shown. True when the group was deleted, which
// accountGroupNotices() has then announced. `isOpen` defaults to AccountCenterShowsGroup.
bool RunDeleteAccountGroup(qvr::Connection& connection, const QString& name, QWidget* parent,
                           const qvr::GroupOpenCheck& isOpen = {});

// Maintain Account Groups: the group list with New, Delete and Properties. An MDI child
// (form name "FrmAccountGroups"); it follows accountGroupNotices(), so groups made or
// removed elsewhere show at once.
class TFrmAccountGroups : public QWidget {
    Q_OBJECT
public:
    explicit TFrmAccountGroups(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmAccountGroups() override;

    // Replaces the test for an open Account Center (AccountCenterShowsGroup by default).
    void setGroupOpenCheck(qvr::GroupOpenCheck check) { m_isOpen = std::move(check); }
    qvr::Table& table() { return TblAccountGroups; }
    QString currentGroupName() const;
    void selectGroup(const QString& name);

public Q_SLOTS:
    void BtnNewClick();
    void BtnDeleteClick();
    void BtnPropertiesClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reload();
    void updateButtons();

    qvr::Connection& m_connection;
    qvr::Table TblAccountGroups;
    qvr::GroupOpenCheck m_isOpen;
    AccountGroupsModel* m_model;
    TQVRPlace* Placement1;
    QTableView* DBGrid1;
    QPushButton* BtnNew;
    QPushButton* BtnDelete;
    QPushButton* BtnProperties;
    QPushButton* BtnClose;
    bool m_placed = false;
};
