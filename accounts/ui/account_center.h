#pragma once

#include "accounts/account_filter.h"
#include "accounts/account_lookups.h"
#include "accounts/account_type_ahead.h"
#include "accounts/audit_trail.h"
#include "accounts/ui/account_window.h"

#include "core/storage/table.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class ElidedLabel;
class TQVRPlace;

namespace qvr {
class AccountGridModel;
class DetailListModel;

// The number of the account on which an Account Center last wrote "Record Viewed" in this
// run (up to 80 characters); staying on it again writes nothing.
extern QString LastViewedAccount;
} // namespace qvr

// The Account Center: the current group's accounts in a list that pages through any
// number of them, with its View filter, sorting by column title and type-ahead search,
// and a summary of the current account with its notes and letters. An MDI child of the
// main window, one per open group.
//
// The main window creates it with the group's name and number, puts it into a sub-window
// and, while it is the active child, shows accountsMenu() after its "&File" menu.
// Commands that belong to other work are reached through setDeleteAccountHandler and
// setMoveAccountHandler; their actions stay disabled until a handler is set.
class TFrmPatientCenter : public QWidget {
    Q_OBJECT
public:
    using AccountCommand = std::function<void(TFrmPatientCenter&)>;

    TFrmPatientCenter(qvr::Connection& connection, const QString& groupName, double groupNo,
                      QWidget* parent = nullptr);
    ~TFrmPatientCenter() override;

    // A table failed to open (the opener told the user); the window closes once shown.
    bool failed() const { return m_failed; }
    QString groupName() const { return m_groupName; }
    double groupNo() const { return m_groupNo; }

    // The "&Accounts" menu; the same actions make the list's popup menu.
    QMenu* accountsMenu() const { return MnuAccounts; }
    QAction* deleteAccountAction() const { return MnuDeleteAccount; }
    QAction* moveAccountAction() const { return MnuMoveAccount; }
    void setDeleteAccountHandler(AccountCommand handler);
    void setMoveAccountHandler(AccountCommand handler);
    void setAddLabelHandler(AccountCommand handler);
    // Commands present but waiting for the windows of later work (disabled).
    QStringList unavailableCommands() const;

    // The window's tables, for the commands that work on the current account.
    qvr::Table& TblAccount() { return m_account; }
    qvr::Table& TblLetters() { return m_letters; }
    qvr::Table& TblNotes() { return m_notes; }
    qvr::Table& TblFields() { return m_fields; }
    qvr::Table& TblLinks() { return m_links; }
    qvr::Connection& connection() const { return m_connection; }
    // The letters table stands on a letter of the current account.
    bool onAccountLetter();
    const qvr::AccountLookups& lookups() const { return m_lookups; }
    qvr::AccountGridModel* accountModel() const { return m_model; }
    QTableView* accountGrid() const { return GridPatients; }

    // The current account's fields as text, taken when the list last moved to it (what
    // "Record Changed" compares the edited account with).
    const qvr::AccountSnapshot& accountSnapshot() const { return m_snapshot; }
    qvr::AccountView view() const { return m_view; }

public Q_SLOTS:
    // Rereads everything, keeping the current account: when the window becomes the active
    // child, and after other commands changed accounts.
    void FormActivate();
    // Configuration Options saved: names, labels and custom fields shown again.
    void RefreshDisplay();
    void CmBxFilterTypeChange(int entry);
    void GridPatientsTitleButtonClick(int column);
    void TimerViewTimer();
    // Edit Account on one of its pages, New Account and New Note for the current account.
    void EditAccount(EditAccountPage page);
    void ClaimDetail();
    void NewAccount();
    void NewNote();
    // The letters pane: New makes a letter and opens it, Edit (a double-click too) opens
    // the current letter, Print prints it, Delete deletes it after asking.
    void BtnNewLetterClick();
    void GridLettersDblClick();
    void BtnPrintLetterClick();
    void BtnDeleteLetterClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool openTables();
    void buildWindow();
    QWidget* buildSummary();
    QWidget* buildNotesAndLetters();
    void buildMenus();
    void applyView(qvr::AccountView view, const qvr::AccountFilterChoices* choices = nullptr);
    void applyFilter(const qvr::Filter& filter);
    void setAccountIndex(const QString& indexName);
    void reloadList();
    void syncGridToTable();
    void GridPatientsRowChanged(int row);
    void TblAccountAfterScroll();
    void showSummary();
    void loadCustomFieldLabels();
    void showCustomFields();
    void updateCommands();
    // Reads the current account's letters again and shows the letter `rowId` (the first
    // when it is gone or 0) as the current one.
    void showLetters(qint64 rowId = 0);
    void GridLettersRowChanged(int row);
    bool typeAhead(int key, bool keypad);
    void saveState();
    void closeWindow();
    QString userSettingsFile() const;

    qvr::Connection& m_connection;
    QString m_groupName;
    double m_groupNo;
    bool m_failed = false;
    bool m_saved = false;
    bool m_shown = false;
    bool m_syncing = false;
    bool m_activated = false;
    std::pair<qint64, qint64> m_listStamp{-1, -1}; // the file's state when the list was read
    qvr::AccountView m_view = qvr::AccountView::All;

    qvr::Table m_account;
    qvr::Table m_letters;
    qvr::Table m_notes;
    qvr::Table m_fields;
    qvr::Table m_links;
    qvr::Table m_config;
    qvr::AccountLookups m_lookups;
    qvr::AccountTypeAhead m_typeAhead;
    qvr::AccountSnapshot m_snapshot;
    QStringList m_customFields; // the custom-field columns shown, Display1..3
    AccountCommand m_deleteHandler;
    AccountCommand m_addLabelHandler;
    AccountCommand m_moveHandler;

    qvr::AccountGridModel* m_model;
    int m_rowWaiting = -1; // a row chosen while its page waited for the count
    qvr::DetailListModel* m_notesModel;
    qvr::DetailListModel* m_lettersModel;
    TQVRPlace* Placement1;
    QToolBar* ToolBar1;
    QToolButton* TbMaintainAccounts;
    QComboBox* CmBxFilterType;
    QTableView* GridPatients;
    QTableView* GridNotes;
    QTableView* GridLetters;
    QLabel* LblInactive;
    ElidedLabel* UserFieldText[3];
    ElidedLabel* DBUserField[3];
    QHash<QString, ElidedLabel*> m_valueLabels; // summary values by field or calculated name
    QPushButton* BtnEditNotes;
    QPushButton* BtnNewLetter;
    QPushButton* BtnEditLetter;
    QPushButton* BtnDeleteLetter;
    QPushButton* BtnPrintLetter;
    QPushButton* BtnEditAccount;
    QPushButton* BtnClaimDetail;
    QMenu* MnuAccounts;
    QMenu* PopupMenu1;
    QAction* MnuEditAccount;
    QAction* MnuNewAccount;
    QAction* MnuDeleteAccount;
    QAction* MnuMoveAccount;
    QAction* MnuNewLetter;
    QAction* MnuEditLetter;
    QAction* MnuPrintLetter;
    QAction* MnuDeleteLetter;
    QAction* MnuEditAccountNotes;
    QAction* MnuAddLabel;
    QAction* TbNewAccount;
    QAction* TbNewLetter;
    QAction* TbNewNote;
    QAction* TbEditAccount;
    QTimer* TimerView;
};
