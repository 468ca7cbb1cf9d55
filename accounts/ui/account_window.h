#pragma once

#include "accounts/account_editing.h"
#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <functional>

class AccountDetailModel;
class DateEdit;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QWidget;
class TQVRPlace;

namespace qvr {
class RichTextBox;
}

enum class EditAccountPage {
    AccountInformation = 0,
    InsuranceMedical = 1,
    Notes = 2,
    Attachments = 3,
    CustomFields = 4
};

// Edit Account: one account's patient, working state, claim, three policies, medical data,
// notes, attachments and custom fields. The account row (the caller's table, standing on
// the account) and its custom-field row are written together by OK; notes and attachments
// are saved as each of their dialogs closes with OK.
class TFrmAccounts : public TQVRDialog {
    Q_OBJECT
public:
    // `snapshot` gives the audit snapshot of an account row (fields as text with their
    // labels); `before` is the snapshot the change is measured against, taken here when
    // empty.
    TFrmAccounts(qvr::Table& accounts, qvr::AccountSnapshotFn snapshot, qvr::AccountSnapshot before,
                 QWidget* parent = nullptr);
    ~TFrmAccounts() override;

    // False when a table of the window could not be opened (the opener has told the user).
    bool tablesOpen() const { return m_tablesOpen; }
    void showPage(EditAccountPage page);
    // Whether the boxes hold anything that OK would save.
    bool hasChanges();

public Q_SLOTS:
    void BtnOKClick();
    void BtnPolicyClick(int policy);
    void CmBxPayerActivated(int row);
    // The payer box was left: a typed payer is looked up by name, or offered for adding.
    bool CmBxPayerExit();
    void BtnNewNoteClick();
    void BtnEditNoteClick();
    void BtnDeleteNoteClick();
    void BtnNewLinkClick();
    void BtnEditLinkClick();
    void BtnDeleteLinkClick();
    void BtnOpenLinkClick();

protected:
    void reject() override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildAccountPage(QWidget* page);
    void buildInsurancePage(QWidget* page);
    void buildNotesPage(QWidget* page);
    void buildAttachmentsPage(QWidget* page);
    void buildCustomPage(QWidget* page);
    void openTables();
    void loadAccount();
    void fillStatusList();
    void fillPriorityList();
    void showPolicy(const qvr::PolicyValues& values);
    qvr::PolicyValues policyOnScreen() const;
    void showPayerDetails();
    // Puts the account (and when needed its custom-field row) into edit state holding the
    // boxes' values. False, with the reason, when a box holds what cannot be stored.
    bool stageAll(QString* problem, QWidget** where, bool* fieldsStaged);
    void cancelEdits();
    void reloadNotes(qint64 keepRow = 0);
    void reloadLinks(qint64 keepRow = 0);
    void noteRowChanged();
    void linkRowChanged();
    bool noteBelongs();
    bool linkBelongs();
    void saveGridLayouts();
    void restoreGridLayouts();

    qvr::Table& m_accounts;
    qvr::AccountSnapshotFn m_snapshot;
    qvr::AccountSnapshot m_before;
    double m_group = 0;
    QString m_number;
    QString m_userAtOpen;
    qvr::PolicySet m_policies;
    QString m_payerShown; // the payer ID of the policy shown, as stored
    bool m_checkingPayer = false;
    bool m_tablesOpen = false;
    bool m_placed = false;
    bool m_finished = false;
    QString m_settingsFile;

    qvr::Table TblNotes;
    qvr::Table TblLinks;
    qvr::Table TblFields;
    qvr::Table TblCarriers;    // look-ups by ID and creating payers
    qvr::Table TblCarrierList; // the payer drop-down, in name order
    TQVRPlace* Placement1;

    QTabWidget* PageControl1;
    // Account Information
    QLabel* LblAccountNumber;
    QLineEdit* EdPatName;
    QLineEdit* EdSSN;
    QPlainTextEdit* MemoAddress;
    QLineEdit* EdPhone;
    QComboBox* CmBxStatus;
    DateEdit* DtFollowUp;
    QComboBox* CmBxUser;
    DateEdit* DtPlacement;
    QComboBox* CmBxPriority;
    QComboBox* CmBxDenial;
    QPlainTextEdit* MemoStatNote;
    QLineEdit* EdRecovered;
    DateEdit* DtRecovered;
    QCheckBox* CkBxActive;
    QLineEdit* EdClaimNumber;
    QComboBox* CmBxClaimStatus;
    QLineEdit* EdTotalChgs;
    QLineEdit* EdTotalPatient;
    QLineEdit* EdTotalAdj;
    QLineEdit* EdTotalPaid;
    QPushButton* BtnClaimDetails;
    // Insurance/Medical
    QButtonGroup* GrpPolicies;
    QPushButton* BtnPrimary;
    QPushButton* BtnSecondary;
    QPushButton* BtnTertiary;
    QLineEdit* EdPolicy;
    QLineEdit* EdEmployer;
    QLineEdit* EdInsured;
    DateEdit* DtEffective;
    DateEdit* DtFiling;
    QComboBox* CmBxPayer;
    AccountDetailModel* m_payerModel;
    QPlainTextEdit* MemoPayerDetails;
    DateEdit* DtAdmit;
    DateEdit* DtDischarge;
    QLineEdit* EdProcCode;
    QLineEdit* EdDRG;
    QLineEdit* EdAttendPhy;
    // Notes
    QTableView* GridNotes;
    AccountDetailModel* m_notesModel;
    qvr::RichTextBox* EdNoteBody;
    QPushButton* BtnNewNote;
    QPushButton* BtnEditNote;
    QPushButton* BtnDeleteNote;
    QAction* ActNewNote;
    QAction* ActEditNote;
    QAction* ActDeleteNote;
    // Attachments
    QTableView* GridAttachments;
    AccountDetailModel* m_linksModel;
    QPushButton* BtnNewLink;
    QPushButton* BtnEditLink;
    QPushButton* BtnDeleteLink;
    QPushButton* BtnOpenLink;
    QAction* ActNewLink;
    QAction* ActEditLink;
    QAction* ActDeleteLink;
    // Custom Fields
    QScrollArea* ScrollCustom;
    QList<qvr::CustomFieldDef> m_customDefs;
    QList<QWidget*> m_customEdits;
};

// Opens Edit Account modally on the account on which `accounts` stands, on the given page.
// `snapshot` gives the audit snapshot of an account row (empty: the row's own fields);
// `before` is what the change is measured against (empty: taken at opening). OK saves the
// account and, when something changed, writes "Record Changed"; when the assigned user
// changed, the new user is sent a note. True when closed with OK. Notes and attachments may
// have changed either way, so callers refresh their detail lists.
bool RunEditAccount(qvr::Table& accounts, EditAccountPage page, const qvr::AccountSnapshotFn& snapshot, QWidget* parent,
                    const qvr::AccountSnapshot& before = {});
