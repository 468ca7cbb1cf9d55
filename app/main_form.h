#pragma once

#include "app/startup.h"

#include "admin/in_use.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class TFrmResourceCenter;
class TQVRPlace;

namespace qvr {
class TDM1;
}

// The data module's shared tables, opened in start-up order; stops at the first that
// fails (its opener has shown the message) and sets OpenFailed.
bool OpenSharedTables(qvr::TDM1& dm);
void CloseSharedTables(qvr::TDM1& dm);

// The main window: MDI parent with menus, toolbars, the group tree and the status bar,
// and the owner of start-up (construction and first show) and of the exit sequence.
// The hidden command-line mode in which `qvr` only answers the data folder's lock check
// (RunLockProbe) and ends, before any window or display is touched.
inline constexpr const char* kLockProbeOption = "--lock-probe";

class TMainFormQVR : public QMainWindow {
    Q_OBJECT
public:
    struct StartOptions {
        QString programFolder;
        // A data folder for this run only ("--data"); created from StartFiles/ when empty,
        // and QVRSettings.cfg is neither read for it nor written.
        QString dataFolder;
        // A new data folder (one without tables yet) starts with the sample accounts of
        // StartFiles/Demo/. The program sets it; the tests' folders stay empty.
        bool sampleAccounts = false;
    };

    // Runs the creation steps; check OpenFailed afterwards. The data module must exist.
    explicit TMainFormQVR(const StartOptions& options, QWidget* parent = nullptr);
    ~TMainFormQVR() override;

    // Operations other windows call.
    void OpenAccountCenter(const QString& groupName);
    void FillGroupTree();
    void ShowResourcePage(const QString& page);
    // Starts the updater for the signed-in user, without waiting for it.
    void CheckForUpdates();
    void ReopenScreens();
    void setUserPanel();
    void setGroupPanel();

    // Opens the single-instance MDI child `formName`, or brings the open one to the front.
    QWidget* OpenSingleChild(const QString& formName, const std::function<QWidget*()>& create);
    QWidget* findChildForm(const QString& formName) const;

    QMdiArea* mdiArea() const { return m_mdi; }
    QTreeWidget* groupTree() const { return TreeView1; }
    QString panelText(int panel) const;
    qvr::TInUseSession& session() { return m_session; }
    const qvr::GlobalStartState& globalState() const { return m_global; }
    const qvr::UserScreenSettings& userScreens() const { return m_userScreens; }
    QString userSettingsFile() const;
    // Commands waiting for the windows of later work: present, disabled.
    QStringList unavailableCommands() const;
    // Runs the exit sequence now (closing does it too; it runs once).
    void ExitSequence();
    // The inactivity lock: the 10-second check, the sign-in panel of a locked session.
    QTimer* inactivityTimer() const { return Timer1; }
    QFrame* signInPanel() const { return PnlLogin; }
    // The time of the last keyboard or mouse input (set by the input watch).
    static void setLastActivity(const QDateTime& when);

public Q_SLOTS:
    void MaintainUsersClick();
    // Backup/Restore (menu security number 16 is checked by the command): refused while
    // another session runs; closes every child window and the shared tables around the
    // dialog and, when `reopen`, opens them again afterwards.
    void BackupClick(bool reopen);
    // Repair Database Files (menu security number 5): refused while another session runs.
    void RepairClick();
    // The User Audit Trail Log (its menu is enabled at level 10 only).
    void AuditTrailClick();
    void MenuSecurityClick();
    // Commands: each makes its own access check first (menu security number), whichever
    // way it was reached; the guarded ones then open or raise their window.
    void PayersClick();
    void DenialTypesClick();
    void PayerGroupsClick();
    void AgenciesClick();
    void StaffNotesClick();
    QWidget* MaintainGroupsClick();
    void NewGroupClick();
    void OpenGroupClick();
    void AccountCenterClick();
    void ConfigurationClick();
    // The Import Wizard (its menu-security check is the command's).
    void ImportClick();
    void ExportClick();
    void ImportLogsClick();
    void ReportCenterClick();
    void DashboardClick();
    void ReasonCodesClick();
    void BatchLettersClick();
    void AboutClick();
    void HelpClick();
    // Opens the Resource Center (or brings it forward); null when menu security refuses it.
    TFrmResourceCenter* ResourceCenterClick();
    void OpenSelectedGroupClick();
    // Every 10 seconds while AutoTerminate is on: after more idle minutes than allowed,
    // the Inactive Session countdown, and the lock when it runs out.
    void Timer1Timer();
    // Closes every other window (dialogs end as cancelled, child windows are deleted
    // later), disables every command but Exit and asks for the user's password.
    void LockSession();
    void BtnSignInClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenusAndToolbars();
    bool runCreationSteps(const StartOptions& options);
    void FormShow();
    bool StartUpSignIn();
    void RestoreLastGroup();
    void updateWindowMenu();
    void failStart();
    // Puts a new child window into the MDI area.
    QWidget* addChild(const std::function<QWidget*()>& create);
    QAction* command(const char* name, const QString& text, const QString& number, std::function<void()> run,
                     bool available = true);

    StartOptions m_options;
    QString m_programFolder;
    qvr::GlobalStartState m_global;
    qvr::UserScreenSettings m_userScreens;
    qvr::TInUseSession m_session;
    bool m_shown = false;
    bool m_exited = false;

    QMdiArea* m_mdi;
    QSplitter* m_splitter;
    QTreeWidget* TreeView1;
    QToolBar* ToolBarMain;
    QToolBar* ToolBarGroups;
    QToolBar* ToolBarCenters;
    QToolBar* ToolBarHelp;
    QMenu* PupMenuGroups;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_adminMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QPointer<QAction> m_childMenu; // the active child's own menu on the menu bar
    QList<QLabel*> m_panels;
    TQVRPlace* Placement1;
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_windowActions;
    QStringList m_unavailable;
    QTimer* Timer1;
    QFrame* PnlLogin;
    QLineEdit* EdLoginPassword;
    // Each command's enabled state before the lock, given back after the sign-in.
    QList<QPair<QPointer<QAction>, bool>> m_lockedActions;
};
