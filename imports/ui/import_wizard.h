#pragma once

#include "imports/config_set.h"
#include "imports/practice_import.h"
#include "imports/text_import.h"
#include "imports/x12_835_import.h"
#include "ui/qvr_dialog.h"

#include "core/storage/table.h"

class AccountGroupsModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class Remit835PreviewModel;
class TFrmConfigSet;

namespace qvr {
class Connection;
}

// Import Wizard: the one way accounts and notes come in from outside. Six pages: the kind
// of import, the configuration set, the target group, the file, the 835 preview and the
// finish page, where the import runs with a progress bar and what it did is shown. Text
// files, the practice system's table exports and 835 remittance files are imported here.
class TFrmImport : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmImport(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmImport() override;

    int step() const { return m_step; }
    int importKind() const; // ImportWizardState::Kind
    // The group chosen on the group page (0 and empty without one).
    double targetGroupNo() const;
    QString targetGroupName() const;
    // An import ran (and so the target group's accounts or notes may have changed).
    bool imported() const { return m_imported; }
    const qvr::TextImportResult& result() const { return m_result; }
    const qvr::Remit835ImportResult& remitResult() const { return m_remitResult; }
    const qvr::PracticeImportResult& practiceResult() const { return m_practiceResult; }
    Remit835PreviewModel* previewModel() const { return m_preview; }
    TFrmConfigSet* configSetEditor() const { return m_editor; }

    void done(int result) override;
    void reject() override;

public Q_SLOTS:
    void BtnNextClick();
    void BtnBackClick();
    void BtnCancelClick();
    void BtnBrowseClick();
    void BtnSelectSetClick();
    void BtnEditSetClick();
    // The set named in the ConfigSet box into the editor and the wizard.
    void LoadSet();
    // The set's "Settings" keys from the editor and the wizard as they stand.
    bool SaveSetSettings();
    // The editor shown modally; OK writes the set, Cancel drops the edits. True on OK.
    bool EditSet();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    QStackedWidget* Notebook1;
    QRadioButton* rdImportASCII;
    QRadioButton* rdImportMedisoft;
    QRadioButton* rdImport835Trans;
    QLineEdit* ConfigSet;
    QPushButton* BtnSelectSet;
    QPushButton* BtnEditSet;
    QLineEdit* EdStartClaimNumber;
    QCheckBox* CkBxRefreshExisting;
    QTableView* GridGroups;
    QGroupBox* GroupOverwrite;
    QRadioButton* RbOverwrite[3]; // always, never, ask (the set's Overwrite 1, 2, 3)
    QLabel* LblStep3;
    QGroupBox* GroupBox1;
    QLineEdit* ImportFile;
    QPushButton* BtnBrowse;
    QLabel* LblDate;
    QLabel* LblPayer;
    QTableView* Grid835List;
    QLabel* LblWarnings; // what the reader noticed in the 835 file, hidden when nothing
    QLabel* LblFinish;
    QProgressBar* ProgressBar1;
    QLabel* LblImporting;
    QLabel* LblStatus;
    QPlainTextEdit* MemoResult;
    QPushButton* BtnBack;
    QPushButton* BtnNext;
    QPushButton* BtnCancel;

private:
    QWidget* buildWelcome();
    QWidget* buildSelect();
    QWidget* buildGroups();
    QWidget* buildFile();
    QWidget* buildPreview();
    QWidget* buildFinish();
    void showPage();
    void selectGroup(const QString& name);
    QString& fileOfKind();
    void finish();
    void importText();
    // Arrival at the preview: the file checked and read. False sends the wizard back to
    // the file page.
    bool read835();
    void import835();
    void importPractice();
    // The failures and payers lines that the remittance and practice imports share.
    static QStringList failureLines(qint64 failed, const QString& firstFailure, qint64 payersAdded);
    // The finish page after a run that did something: its text, what was done, and why it
    // stopped early (shown and warned of), if it did.
    void showResult(const QString& finishText, QStringList lines, const QString& error);
    void enterImporting();
    void leaveImporting();
    bool saveState();
    QString userSettingsFile() const;

    qvr::Connection& m_connection;
    qvr::ImportWizardState m_state;
    qvr::Table m_groups;
    qvr::Table m_payers;
    qvr::Table m_ansiLQ02;
    qvr::Table m_ansiCLP02;
    AccountGroupsModel* m_groupsModel;
    TFrmConfigSet* m_editor;
    QWidget* m_selectText;
    QWidget* m_selectMedisoft;
    QWidget* m_step1;
    int m_step = 1;
    bool m_cancel = false;
    bool m_importing = false;
    bool m_finished = false;
    bool m_imported = false;
    bool m_shown = false;
    QString m_textFile; // the file box of each kind
    QString m_medisoftFolder;
    QString m_file835;
    qvr::TextImportResult m_result;
    qvr::Remit835File m_remit;
    qvr::Remit835ImportResult m_remitResult;
    qvr::PracticeImportResult m_practiceResult;
    Remit835PreviewModel* m_preview;
    bool m_reading = false;
};
