#pragma once

#include "ui/qvr_dialog.h"

class AccountGroupsModel;
class QPushButton;
class QTableView;

namespace qvr {
class Table;
}

// Open Account Group: the group names of the caller's group table (the data module's
// shared one when the main window opens a group). OK, or a double-click, ends with the
// table on the chosen group; "&New" ends with NewGroupResult.
class TFrmOpenFile : public TQVRDialog {
    Q_OBJECT
public:
    static constexpr int NewGroupResult = 2;

    explicit TFrmOpenFile(qvr::Table& groups, QWidget* parent = nullptr);

    // The form Move Account uses: "Select Group to Move Account to", no "&New".
    void setMoveMode();
    // Puts the grid on this group when it is listed.
    void selectGroup(const QString& name);
    QString groupName() const { return m_name; }
    double groupNo() const { return m_number; }

public Q_SLOTS:
    void BtnOKClick();
    void BtnNewClick();

private:
    qvr::Table& m_groups;
    AccountGroupsModel* m_model;
    QTableView* DBGrid1;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BtnNew;
    QString m_name;
    double m_number = 0;
};

enum class OpenGroupChoice { Cancelled, Chosen, NewGroup };

// Shows Open Account Group over `groups` (open on any index), starting on the open group.
// Chosen: `groups` stands on the chosen group, whose name and number are handed back; the
// caller makes it the open group (CurrentGroupName, CurrentGroupNo) and opens the Account
// Center. NewGroup: the user asked for a new group instead (RunNewAccountGroup).
OpenGroupChoice RunOpenAccountGroup(qvr::Table& groups, QWidget* parent, QString* chosenName,
                                    double* chosenNo = nullptr);
// The same over the data module's shared group table.
OpenGroupChoice RunOpenAccountGroup(QWidget* parent, QString* chosenName, double* chosenNo = nullptr);
