#pragma once

#include "imports/data_export.h"
#include "ui/qvr_dialog.h"

#include "core/storage/table.h"

class AccountGroupsModel;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

// Export Wizard: a group's accounts or notes to a text file, in six steps (welcome, group
// and database, fields, records and type, output file, finish). The choices are kept in
// the data folder's export settings for the next run and for qvr-batch export.
class TFrmExport : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmExport(qvr::Connection& connection, QWidget* parent = nullptr);

    int step() const { return m_step; }
    const qvr::ExportResult& result() const { return m_result; }
    // The wizard's choices as they stand.
    qvr::ExportSettings settings() const;
    double groupNo() const;

    void reject() override;

public Q_SLOTS:
    void BtnNextClick();
    void BtnBackClick();
    void BtnBrowseClick();
    void BtnResetClick();

public:
    QStackedWidget* Notebook1;
    QTableView* GridGroups;
    QRadioButton* RdBtnAccount;
    QRadioButton* RdBtnNotes;
    QListWidget* LBAccounts;
    QListWidget* LBNotes;
    QRadioButton* RdAll;
    QRadioButton* RdExported;
    QRadioButton* RdNotExported;
    QRadioButton* RdComma;
    QRadioButton* RdFixed;
    QLabel* ExportFile;
    QLabel* LblFinish;
    QLabel* LblExporting;
    QLabel* LblStatus;
    QProgressBar* ProgressBar1;
    QPushButton* BtnBack;
    QPushButton* BtnNext;
    QPushButton* BtnCancel;

private:
    void showPage();
    void runExport();
    void loadSettings();

    qvr::Connection& m_connection;
    qvr::Table m_groups;
    AccountGroupsModel* m_groupsModel;
    int m_step = 1;
    bool m_exported = false;
    bool m_exporting = false;
    qvr::ExportResult m_result;
};
