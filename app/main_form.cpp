#include "app/main_form.h"

#include "app/about.h"
#include "letters/ui/batch_letters_window.h"
#include "letters/ui/editor.h"
#include "letters/ui/letter_file_windows.h"
#include "letters/ui/master_letters.h"
#include "letters/ui/print_forms.h"

#include "accounts/account_editing.h"
#include "accounts/account_groups.h"
#include "accounts/ui/account_center.h"
#include "accounts/ui/account_commands.h"
#include "accounts/ui/account_groups_window.h"
#include "accounts/ui/open_group.h"
#include "admin/backup.h"
#include "admin/in_use.h"
#include "admin/maintenance.h"
#include "admin/menu_access.h"
#include "admin/passwords.h"
#include "admin/session_user.h"
#include "admin/setup_rules.h"
#include "admin/sign_in.h"
#include "admin/staff_notes_engine.h"
#include "admin/ui/audit_trail.h"
#include "admin/ui/backup_window.h"
#include "admin/ui/carriers.h"
#include "admin/ui/govt_info.h"
#include "admin/ui/inactive_msg.h"
#include "admin/ui/login.h"
#include "admin/ui/numbered_list.h"
#include "admin/ui/options.h"
#include "admin/ui/security.h"
#include "admin/ui/setup.h"
#include "admin/ui/staff_notes.h"
#include "admin/ui/users.h"
#include "imports/ui/export_wizard.h"
#include "imports/ui/import_log.h"
#include "imports/ui/import_wizard.h"
#include "imports/ui/maintain_cas02.h"
#include "reports/ui/dashboard.h"
#include "reports/ui/print_labels.h"
#include "reports/ui/report_center.h"
#include "resources/resource_rules.h"
#include "resources/ui/resource_center.h"

#include "core/data_module.h"
#include "core/helpers/date_helpers.h"
#include "core/process_signals.h"
#include "core/process_state.h"
#include "core/services/desktop_service.h"
#include "core/services/message_service.h"
#include "core/storage/demo_data.h"
#include "core/storage/locks.h"
#include "core/storage/share_check.h"
#include "core/storage/table_files.h"
#include "ui/mdi_arrange.h"
#include "ui/qvr_place.h"
#include "ui/status_window.h"
#include "ui/wait_cursor.h"
#include "updates/update_settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QString kRootText = QStringLiteral("Account Groups");
QDateTime g_lastActivity;

} // namespace

bool OpenSharedTables(TDM1& dm)
{
    using Opener = bool (*)(Table&);
    const std::pair<Table*, Opener> order[] = {
        {dm.TblAccountGroups, OpenAccountGroups}, {dm.TblCarriers, OpenCarriers},     {dm.TblLabels, OpenLabels},
        {dm.TblConfig, OpenConfig},               {dm.TblMenu, OpenMenu},             {dm.TblUsers, OpenUsers},
        {dm.TblDenialTypes, OpenDenialTypes},     {dm.TblPayerGroups, OpenPayerGroups}, {dm.TblAuditTrail, OpenAuditTrail},
        {dm.TblStatusType, OpenStatusTypes},      {dm.TblPLevels, OpenPriorityLevels}, {dm.TblAnsiCLP02, OpenAnsiCLP02},
    };
    for (const auto& [table, open] : order) {
        if (!open(*table)) {
            OpenFailed = true;
            return false;
        }
    }
    OpenFailed = false;
    return true;
}

void CloseSharedTables(TDM1& dm) { dm.closeSharedTables(); }

TMainFormQVR::TMainFormQVR(const StartOptions& options, QWidget* parent) : QMainWindow(parent), m_options(options)
{
    setObjectName(QStringLiteral("MainFormQVR"));
    setWindowTitle(QStringLiteral("Quorvane"));
    resize(1000, 700);
    // Configuration and account groups edit their letter headers and footers in it.
    InstallLetterEditor();

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    // Tab moves on to the next control; the arrow keys move within the list.
    TreeView1->setTabKeyNavigation(false);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setToolTip(QStringLiteral("Double click to open an account group"));
    TreeView1->setStatusTip(TreeView1->toolTip());
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(TreeView1);
    m_splitter->addWidget(m_mdi);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({161, 839});
    setCentralWidget(m_splitter);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    const int widths[] = {300, 100, 250, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i < 3)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        bar->addWidget(panel, i == 3 ? 1 : 0);
        m_panels.append(panel);
    }
    setStatusBar(bar);

    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setEntry(QString::fromLatin1(placemententry::MainForm));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TMainFormQVR::Timer1Timer);
    PnlLogin = new QFrame(this);
    PnlLogin->setObjectName(QStringLiteral("PnlLogin"));
    PnlLogin->setFrameShape(QFrame::StyledPanel);
    PnlLogin->setAutoFillBackground(true);
    {
        auto* layout = new QVBoxLayout(PnlLogin);
        auto* title = new QLabel(QStringLiteral("Quorvane User Sign In"), PnlLogin);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto* text = new QLabel(QStringLiteral("Your session has been terminated due to inactivity.  Please enter your "
                                               "password to sign in."),
                                PnlLogin);
        text->setWordWrap(true);
        EdLoginPassword = new QLineEdit(PnlLogin);
        EdLoginPassword->setObjectName(QStringLiteral("EdLoginPassword"));
        EdLoginPassword->setEchoMode(QLineEdit::Password);
        connect(EdLoginPassword, &QLineEdit::textEdited, this, [this](const QString& typed) {
            const int at = EdLoginPassword->cursorPosition();
            EdLoginPassword->setText(typed.toUpper());
            EdLoginPassword->setCursorPosition(at);
        });
        auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), PnlLogin);
        passwordLabel->setBuddy(EdLoginPassword);
        auto* signIn = new QPushButton(QStringLiteral("Sign In"), PnlLogin);
        signIn->setObjectName(QStringLiteral("BtnSignIn"));
        signIn->setDefault(true);
        auto* closeButton = new QPushButton(QStringLiteral("Close"), PnlLogin);
        closeButton->setObjectName(QStringLiteral("BtnLoginClose"));
        connect(signIn, &QPushButton::clicked, this, &TMainFormQVR::BtnSignInClick);
        connect(EdLoginPassword, &QLineEdit::returnPressed, this, &TMainFormQVR::BtnSignInClick);
        connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
        auto* row = new QHBoxLayout;
        row->addWidget(passwordLabel);
        row->addWidget(EdLoginPassword, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(signIn);
        buttons->addWidget(closeButton);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addLayout(row);
        layout->addLayout(buttons);
        PnlLogin->setFixedSize(380, 170);
        PnlLogin->hide();
    }

    createActions();
    // Assigning an account to another user tells that user through a staff note.
    SetAssignmentNoteSender([](const QString& toUser, const QString& description, const QString& text,
                               const QString& accountNo) {
        return bool(SendStaffNote(DM1()->AdsConnection1, toUser, description, text, CurrentGroupName, accountNo,
                                  SessionUser.UserNo));
    });
    connect(&accountGroupNotices(), &AccountGroupNotices::groupsChanged, this, [this] {
        FillGroupTree();
        setGroupPanel();
    });
    createMenusAndToolbars();

    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &TMainFormQVR::OpenSelectedGroupClick);
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = TreeView1->itemAt(pos))
            TreeView1->setCurrentItem(item); // right-click selects
        PupMenuGroups->popup(TreeView1->viewport()->mapToGlobal(pos));
    });

    // Creation step 1: activity time for the inactivity lock, date panel, Window menu rule.
    g_lastActivity = QDateTime::currentDateTime();
    qApp->installEventFilter(this);
    m_panels[1]->setText(QStringLiteral("Date: ") + DisplayDate(Today()));
    // 100 pixels is too narrow for some locales' short dates; never cut the date.
    m_panels[1]->setFixedWidth(qMax(100, m_panels[1]->sizeHint().width() + 8));
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TMainFormQVR::updateWindowMenu);
    updateWindowMenu();
    setUserPanel();
    setGroupPanel();

    if (!runCreationSteps(options))
        OpenFailed = true;
}

TMainFormQVR::~TMainFormQVR()
{
    ExitSequence();
    qApp->removeEventFilter(this);
}

bool TMainFormQVR::runCreationSteps(const StartOptions& options)
{
    TDM1* dm = DM1();
    if (!dm)
        return false;
    m_programFolder = withTrailingSlash(options.programFolder);
    QString dataFolder;
    const bool ownFolder = !options.dataFolder.isEmpty();
    if (ownFolder) {
        dataFolder = withTrailingSlash(QDir(options.dataFolder).absolutePath());
    } else {
        const QString settingsFolder = ProgramSettingsFolder(m_programFolder);
        dataFolder = DataFolderFromSettings(settingsFolder);
        switch (OfferNewDataFolder(settingsFolder, DefaultNewDataFolder(), &dataFolder)) {
        case FirstStartChoice::Created:
        case FirstStartChoice::Located:
            break;
        case FirstStartChoice::Refused:
            return false;
        case FirstStartChoice::NotAsked:
            if (!LocateDataFolder(settingsFolder, &dataFolder))
                return false;
            break;
        }
    }
    const bool newFolder = options.sampleAccounts && IsNewDataFolder(dataFolder);
    // A folder that cannot be made is refused below with the start-up's own message.
    PrepareDataFolder(dataFolder);
    if (newFolder && QFileInfo(dataFolder).isWritable()) {
        QString failure;
        // Without them the folder is still a good, empty one.
        if (!InstallDemoData(dataFolder, m_programFolder + QStringLiteral("StartFiles/"), Today(), &failure))
            warn(QStringLiteral("The sample accounts could not be added.  %1").arg(failure));
    }
    m_global = ReadGlobalStart(dataFolder, QDateTime::currentDateTime());
    ApplyHipaaSettings({GlobalSettings(dataFolder).get(globalkey::AuditTrailOn), m_global.MaxInactiveTime,
                        m_global.AutoTerminate});

    dm->closeSharedTables();
    dm->AdsConnection1 = Connection();
    if (!QDir(dataFolder).exists() || !QFileInfo(dataFolder).isWritable()) {
        warn(QStringLiteral("Unable to Initialize the Quorvane database."));
        return false;
    }
    dm->AdsConnection1.setProgramFolder(m_programFolder);
    dm->AdsConnection1.setDataFolder(dataFolder);
    // On a network share a second process must see our locks, or workstations would write
    // over each other. The program itself is that second process (its lock-probe mode).
    const ShareLockCheck share =
        CheckShareLocking(dataFolder, QCoreApplication::applicationFilePath(), {QString::fromLatin1(kLockProbeOption)});
    if (!share.reliable())
        warn(ShareLockWarning(dataFolder, share));
    m_session.setConnection(&dm->AdsConnection1);

    if (isMaintenanceLockHeld(dm->AdsConnection1)) {
        warn(QStringLiteral("Another user has Quorvane Locked for Maintenance.  Please retry."));
        return false;
    }
    // Left by a maintenance run that has ended.
    QFile::remove(dm->AdsConnection1.resolveDataPath(QStringLiteral("DBLocked.adt")));
    ReplaceUpdater(m_programFolder);
    if (!InUseHousekeeping(dm->AdsConnection1))
        return false;
    if (m_global.UpgradeDetected) {
        // The release's library and notices go into the live tables under the maintenance
        // lock, which keeps other workstations from starting meanwhile.
        TFrmStatus status(this);
        status.setWindowTitle(QStringLiteral("Updating QVR"));
        status.setText(QStringLiteral("Updating QVR"));
        status.showStatus();
        const ReleaseMergeResult merged =
            RunReleaseMerge(dm->AdsConnection1, [&status](const QString& stage, qint64 position, qint64 maximum) {
                status.setStatus(stage, maximum > 0 ? int(position * 100 / maximum) : 0);
            });
        status.hide();
        if (!merged.ran) {
            warn(merged.message);
            return false;
        }
        if (!merged.ok) {
            error(QStringLiteral("The library and notices of this version could not be added to the data files.  %1")
                      .arg(merged.message));
            return false;
        }
    }
    if (!OpenSharedTables(*dm))
        return false;
    FillGroupTree();
    return true;
}

void TMainFormQVR::createActions()
{
    [[maybe_unused]] const auto later = false; // for commands whose windows are still to come
    // File
    // Commands that have a Click function make their access check there, so that every way
    // to them checks: the menu, the toolbar, the tree popup, Open Account Group's New and
    // the windows reopened at start. The others are checked here.
    command("MnuNewGroup", QStringLiteral("&New Account Group..."), QString(), [this] { NewGroupClick(); });
    command("MnuOpenGroup", QStringLiteral("&Open Account Group..."), QString(), [this] { OpenGroupClick(); });
    command("MnuMaintainGroups", QStringLiteral("Maintain Account Groups..."), QString(),
            [this] { MaintainGroupsClick(); });
    command("MnuBackup", QStringLiteral("Backup/Restore..."), QStringLiteral("16"), [this] { BackupClick(true); });
    command("MnuImport", QStringLiteral("Import Data..."), QStringLiteral("3"), [this] { ImportClick(); });
    command("MnuExport", QStringLiteral("Export Data..."), QStringLiteral("4"), [this] { ExportClick(); });
    command("MnuImportLogs", QStringLiteral("View Import Logs..."), QString(), [this] { ImportLogsClick(); });
    command("MnuRepair", QStringLiteral("Repair Database Files..."), QStringLiteral("5"), [this] { RepairClick(); });
    command("MnuMaintainUsers", QStringLiteral("Maintain Users..."), QString(), [this] { MaintainUsersClick(); });
    command("MnuMenuSecurity", QStringLiteral("Maintain Menu Security..."), QString(), [this] { MenuSecurityClick(); });
    command("MnuAuditTrail", QStringLiteral("View Audit Trail Log..."), QString(), [this] { AuditTrailClick(); });
    command("MnuConfiguration", QStringLiteral("&System Configuration..."), QString(),
            [this] { ConfigurationClick(); });
    command("MnuExit", QStringLiteral("E&xit"), QString(), [this] { close(); });
    // View
    command("MnuMasterLetters", QStringLiteral("&Master Appeal Letters..."), QStringLiteral("7"), [this] {
        OpenSingleChild(QStringLiteral("FrmMasterLetter"), [] { return new TFrmMasterLetter(DM1()->AdsConnection1); });
    });
    command("MnuAgencies", QStringLiteral("&Government Agencies..."), QString(), [this] { AgenciesClick(); });
    command("MnuStaffNotes", QStringLiteral("Staff Notes..."), QString(), [this] { StaffNotesClick(); });
    command("MnuDashboard", QStringLiteral("Denial Dashboard..."), QStringLiteral("18"), [this] { DashboardClick(); });
    command("MnuResourceCenter", QStringLiteral("&Resource Center..."), QString(), [this] { ResourceCenterClick(); });
    command("MnuPayers", QStringLiteral("Payers..."), QString(), [this] { PayersClick(); });
    command("MnuDenialTypes", QStringLiteral("Denial Types..."), QString(), [this] { DenialTypesClick(); });
    command("MnuPayerGroups", QStringLiteral("Payer Groups..."), QString(), [this] { PayerGroupsClick(); });
    command("MnuReasonCodes", QStringLiteral("ANSI Reason Codes..."), QString(), [this] { ReasonCodesClick(); });
    command("MnuBatchLetters", QStringLiteral("Process Batch Letters..."), QString(), [this] { BatchLettersClick(); });
    command("MnuViewGroups", QStringLiteral("Account Groups..."), QString(), [this] { MaintainGroupsClick(); });
    QAction* toolbar = command("MnuToolbar", QStringLiteral("&Toolbar"), QString(), [] {});
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    QAction* selector = command("MnuGroupSelector", QStringLiteral("Group &Selector"), QString(), [] {});
    selector->setCheckable(true);
    selector->setChecked(true);
    connect(toolbar, &QAction::toggled, this, [this](bool on) { ToolBarMain->setVisible(on); });
    connect(selector, &QAction::toggled, this, [this](bool on) { TreeView1->setVisible(on); });
    // Reports
    command("MnuReportCenter", QStringLiteral("Report Center..."), QString(), [this] { ReportCenterClick(); });
    command("MnuPrintForms", QStringLiteral("Print Forms..."), QString(), [this] {
        OpenSingleChild(QStringLiteral("FrmForms"), [] { return new TFrmForms(DM1()->AdsConnection1); });
    });
    command("MnuLabels", QStringLiteral("Labels && Envelopes..."), QStringLiteral("9"), [this] {
        TFrmPrintLabels labels(DM1()->AdsConnection1, SessionSettingsNo(), this);
        if (labels.isReady())
            labels.exec();
    });
    command("TbAccountCenter", QStringLiteral("Account Center"), QString(), [this] { AccountCenterClick(); });
    // Window
    m_windowActions = {
        // Not the platform's own: its Tile grows the main window past the screen when a child's
        // minimum is larger than a tile, and that size is then saved for the next start.
        command("MnuCascade", QStringLiteral("&Cascade"), QString(), [this] { CascadeSubWindows(m_mdi); }),
        command("MnuTile", QStringLiteral("&Tile"), QString(), [this] { TileSubWindows(m_mdi); }),
        command("MnuArrangeIcons", QStringLiteral("&Arrange Icons"), QString(),
                [this] {
                    // Minimized children line up along the bottom, as icons do.
                    int x = 0;
                    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
                        if (sub->isMinimized()) {
                            sub->move(x, m_mdi->viewport()->height() - sub->height());
                            x += sub->width();
                        }
                    }
                }),
        command("MnuMinimizeAll", QStringLiteral("&Minimize All"), QString(),
                [this] {
                    for (QMdiSubWindow* sub : m_mdi->subWindowList())
                        sub->showMinimized();
                }),
    };
    // Help
    QAction* help = command("MnuHelp", QStringLiteral("Quorvane Help"), QString(), [this] { HelpClick(); });
    help->setShortcut(Qt::Key_F1);
    help->setShortcutContext(Qt::ApplicationShortcut);
    command("MnuManual", QStringLiteral("Quorvane Manual..."), QString(),
            [this] { ShowResourcePage(QStringLiteral("Manual")); });
    command("MnuTutorial", QStringLiteral("Quick Start Tutorial..."), QString(),
            [this] { ShowResourcePage(QStringLiteral("QuickStart")); });
    command("MnuWelcome", QStringLiteral("Show Welcome Screen"), QString(),
            [this] { ShowResourcePage(QStringLiteral("Welcome")); });
    command("MnuNotices", QStringLiteral("Show Important Notices..."), QString(),
            [this] { ShowResourcePage(QStringLiteral("Notices")); });
    command("MnuWebSites", QStringLiteral("Corvenna Web Sites..."), QString(), [this] { ResourceCenterClick(); });
    command("MnuCheckUpdates", QStringLiteral("Check For Updates..."), QString(), [this] { CheckForUpdates(); });
    command("MnuAbout", QStringLiteral("&About..."), QString(), [this] { AboutClick(); });
    QAction* letterFile = command("KeyCreateLetterFile", QStringLiteral("Create Letter File"), QString(), [this] {
        TFrmCreateLetterFile dialog(DM1()->AdsConnection1, this);
        dialog.exec();
    });
    letterFile->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F10));
    addAction(letterFile);
    // Group tree popup
    command("PupOpenGroup", QStringLiteral("&Open Selected Group"), QString(), [this] { OpenSelectedGroupClick(); });
    command("PupDeleteGroup", QStringLiteral("&Delete Selected Group"), QString(), [this] { MaintainGroupsClick(); });
    command("PupMaintainGroups", QStringLiteral("Maintain Account Groups..."), QString(),
            [this] { MaintainGroupsClick(); });
}

QAction* TMainFormQVR::command(const char* name, const QString& text, const QString& number, std::function<void()> run,
                               bool available)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(available);
    if (!available)
        m_unavailable.append(QString(text).remove(u'&').replace(QStringLiteral("&&"), QStringLiteral("&")));
    connect(action, &QAction::triggered, this, [number, run = std::move(run)] {
        if (!number.isEmpty() && !HasMenuAccess(number))
            return;
        run();
    });
    m_actions.insert(action->objectName(), action);
    return action;
}

void TMainFormQVR::createMenusAndToolbars()
{
    const auto a = [this](const char* name) { return m_actions.value(QString::fromLatin1(name)); };
    QMenuBar* menus = menuBar();
    menus->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    file->addActions({a("MnuNewGroup"), a("MnuOpenGroup"), a("MnuMaintainGroups")});
    file->addSeparator();
    file->addAction(a("MnuBackup"));
    QMenu* io = file->addMenu(QStringLiteral("&Import/Export"));
    io->setObjectName(QStringLiteral("MnuImportExport"));
    io->addActions({a("MnuImport"), a("MnuExport"), a("MnuImportLogs")});
    file->addAction(a("MnuRepair"));
    m_adminMenu = file->addMenu(QStringLiteral("A&dministrator Security"));
    m_adminMenu->setObjectName(QStringLiteral("MnuAdminSecurity"));
    m_adminMenu->addActions({a("MnuMaintainUsers"), a("MnuMenuSecurity"), a("MnuAuditTrail")});
    file->addAction(a("MnuConfiguration"));
    file->addSeparator();
    file->addAction(a("MnuExit"));

    QMenu* view = menus->addMenu(QStringLiteral("&View"));
    m_viewMenu = view;
    view->setObjectName(QStringLiteral("MnuView"));
    view->addActions({a("MnuMasterLetters"), a("MnuAgencies"), a("MnuStaffNotes"), a("MnuDashboard"),
                      a("MnuResourceCenter")});
    view->addSeparator();
    view->addActions({a("MnuViewGroups"), a("MnuPayers"), a("MnuDenialTypes"), a("MnuPayerGroups"),
                      a("MnuReasonCodes"), a("MnuBatchLetters")});
    view->addSeparator();
    view->addActions({a("MnuToolbar"), a("MnuGroupSelector")});

    QMenu* reports = menus->addMenu(QStringLiteral("&Reports"));
    reports->setObjectName(QStringLiteral("MnuReports"));
    reports->addActions({a("MnuReportCenter"), a("MnuPrintForms"), a("MnuLabels")});

    m_windowMenu = menus->addMenu(QStringLiteral("&Window"));
    m_windowMenu->setObjectName(QStringLiteral("MnuWindow"));
    m_windowMenu->addActions(m_windowActions);

    QMenu* help = menus->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MnuHelpMenu"));
    help->addActions({a("MnuHelp"), a("MnuManual"), a("MnuTutorial"), a("MnuWelcome"), a("MnuNotices")});
    help->addSeparator();
    help->addActions({a("MnuWebSites"), a("MnuCheckUpdates")});
    help->addSeparator();
    help->addAction(a("MnuAbout"));

    PupMenuGroups = new QMenu(this);
    PupMenuGroups->setObjectName(QStringLiteral("PupMenuGroups"));
    PupMenuGroups->addActions({a("PupOpenGroup"), a("PupDeleteGroup"), a("PupMaintainGroups")});

    // Toolbar buttons share the menu commands, so each carries its access check once.
    const auto button = [this](QToolBar* bar, QAction* action, const QString& caption, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setDefaultAction(action);
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setObjectName(QStringLiteral("Btn") + QString(caption).remove(u' '));
        b->setStatusTip(caption);
        bar->addWidget(b);
        return b;
    };
    ToolBarMain = addToolBar(QStringLiteral("Toolbar"));
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarGroups = new QToolBar(ToolBarMain);
    ToolBarGroups->setObjectName(QStringLiteral("ToolBarGroups"));
    ToolBarCenters = new QToolBar(ToolBarMain);
    ToolBarCenters->setObjectName(QStringLiteral("ToolBarCenters"));
    ToolBarHelp = new QToolBar(ToolBarMain);
    ToolBarHelp->setObjectName(QStringLiteral("ToolBarHelp"));
    button(ToolBarGroups, a("MnuOpenGroup"), QStringLiteral("Open Group"), QStyle::SP_DirOpenIcon);
    button(ToolBarGroups, a("MnuNewGroup"), QStringLiteral("New Group"), QStyle::SP_FileDialogNewFolder);
    button(ToolBarGroups, a("MnuMaintainGroups"), QStringLiteral("Groups"), QStyle::SP_FileDialogDetailedView);
    button(ToolBarCenters, a("TbAccountCenter"), QStringLiteral("Account Center"), QStyle::SP_FileDialogListView);
    button(ToolBarCenters, a("MnuResourceCenter"), QStringLiteral("Resource Center"), QStyle::SP_DriveNetIcon);
    button(ToolBarCenters, a("MnuDashboard"), QStringLiteral("Dashboard"), QStyle::SP_ComputerIcon);
    button(ToolBarCenters, a("MnuMasterLetters"), QStringLiteral("Master Letters"), QStyle::SP_FileIcon);
    QToolButton* reportButton =
        button(ToolBarCenters, a("MnuReportCenter"), QStringLiteral("Report Center"), QStyle::SP_FileDialogContentsView);
    auto* reportMenu = new QMenu(reportButton);
    reportMenu->setObjectName(QStringLiteral("PupReportCenter"));
    reportMenu->addActions({a("MnuReportCenter"), a("MnuPrintForms"), a("MnuLabels"), a("MnuMasterLetters")});
    reportButton->setMenu(reportMenu);
    reportButton->setPopupMode(QToolButton::MenuButtonPopup);
    button(ToolBarHelp, a("MnuConfiguration"), QStringLiteral("Settings"), QStyle::SP_FileDialogInfoView);
    button(ToolBarHelp, a("MnuBackup"), QStringLiteral("Backup"), QStyle::SP_DialogSaveButton);
    button(ToolBarHelp, a("MnuTutorial"), QStringLiteral("Tutorial"), QStyle::SP_MediaPlay);
    button(ToolBarHelp, a("MnuManual"), QStringLiteral("Docs"), QStyle::SP_DialogHelpButton);
    ToolBarMain->addWidget(ToolBarGroups);
    ToolBarMain->addSeparator();
    ToolBarMain->addWidget(ToolBarCenters);
    ToolBarMain->addSeparator();
    ToolBarMain->addWidget(ToolBarHelp);
}

void TMainFormQVR::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TMainFormQVR::failStart()
{
    OpenFailed = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void TMainFormQVR::FormShow()
{
    if (OpenFailed) {
        failStart();
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("SplashForm")) {
            w->hide();
            w->deleteLater();
        }
    }
    if (!StartUpSignIn()) {
        failStart();
        return;
    }
    TDM1* dm = DM1();
    const QString dataFolder = dm->AdsConnection1.dataFolder();
    SessionUser.SettingsNo = SessionUser.UserNo;
    UserSettings user(dataFolder, SessionSettingsNo());
    m_userScreens = LoadUserSettings(user, userkey::GroupViewWidth.defaultValue);
    m_splitter->setSizes({m_userScreens.GroupViewWidth, qMax(100, width() - m_userScreens.GroupViewWidth)});
    m_actions.value(QStringLiteral("MnuToolbar"))->setChecked(m_userScreens.Toolbar);
    m_actions.value(QStringLiteral("MnuGroupSelector"))->setChecked(m_userScreens.GroupList);
    TreeView1->setVisible(m_userScreens.GroupList);

    // The login counter follows the user who signed in.
    if (dm->TblUsers->findKey({SessionUser.UserNo}))
        IncreaseLogins(*dm->TblUsers);
    m_adminMenu->setEnabled(SessionUser.UserLevel == kAdministratorLevel);

    Placement1->setIniFileName(UserSettings::filePath(dataFolder, SessionSettingsNo()));
    if (m_userScreens.NewUserProfile || m_global.FirstRun)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        Placement1->RestorePlacement();
    QCoreApplication::processEvents();
    ToolBarMain->show();
    ToolBarMain->setVisible(m_userScreens.Toolbar);

    if (IsSetupWizardDue(m_global.FirstRun, *dm->TblUsers, SessionUser.UserLevel)) {
        TFrmSetup setup(*dm->TblConfig, *dm->TblUsers, this);
        setup.exec();
        if (OpenFailed) {
            failStart();
            return;
        }
        setUserPanel();
        m_adminMenu->setEnabled(SessionUser.UserLevel == kAdministratorLevel);
    }

    RestoreLastGroup();
    OpenAccountCenter(CurrentGroupName);
    ReopenScreens();
    if (m_userScreens.NewUserProfile)
        ShowResourcePage(QStringLiteral("Welcome"));
    if (m_global.UpgradeDetected &&
        confirm(QStringLiteral("An updated has been installed, would you like to view the most recent update notices?")) ==
            MsgAnswer::Yes)
        ShowResourcePage(QStringLiteral("Notices"));

    GlobalSettings global(dataFolder);
    if (AuditSizeWarningDue(global, SessionUser.UserNo, dm->TblAuditTrail->isOpen() ? dm->TblAuditTrail->recordCount() : 0))
        inform(QString::fromLatin1(kAuditSizeMessage));
    global.setProgramVersion(QString::fromLatin1(kProgramVersion));
    if (global.get(globalkey::AutoTerminate))
        Timer1->start();
    if (ScheduledCheckDue(global, SessionUser.UserNo, QDate::currentDate()))
        CheckForUpdates();
}

void TMainFormQVR::CheckForUpdates()
{
    // Nothing to say when the updater is missing: the command simply does nothing.
    StartUpdater(m_programFolder, SessionUser.UserNo, DM1()->AdsConnection1.dataFolder());
}

bool TMainFormQVR::StartUpSignIn()
{
    TDM1* dm = DM1();
    Table& users = *dm->TblUsers;
    if (IsSingleAdministratorStart(users)) {
        QString why;
        if (!SignInCurrentUser(users, m_session, &why)) {
            error(QStringLiteral("The sign-in could not be recorded.  %1").arg(why));
            return false;
        }
        setUserPanel();
        return true;
    }
    TFrmLogin login(dm->AdsConnection1, m_session, this);
    if (!login.isTableOpen() || login.exec() != QDialog::Accepted)
        return false;
    setUserPanel();
    return true;
}

void TMainFormQVR::RestoreLastGroup()
{
    TDM1* dm = DM1();
    UserSettings user(dm->AdsConnection1.dataFolder(), SessionSettingsNo());
    const QString name = user.get(userkey::LastOpenGroup);
    CurrentGroupName.clear();
    CurrentGroupNo = 0;
    dm->TblAccountGroups->setIndexName(QStringLiteral("ACTGRPNAME"));
    if (dm->TblAccountGroups->findKey({name})) {
        CurrentGroupName = dm->TblAccountGroups->fieldByName("ACTGRPNAME").asString();
        CurrentGroupNo = dm->TblAccountGroups->fieldByName("ACTGRPORD").asFloat();
    }
    setGroupPanel();
}

void TMainFormQVR::setUserPanel() { m_panels[2]->setText(QStringLiteral("User: ") + SessionUser.UserName); }
void TMainFormQVR::setGroupPanel() { m_panels[3]->setText(QStringLiteral("Account Group: ") + CurrentGroupName); }
QString TMainFormQVR::panelText(int panel) const { return m_panels.value(panel) ? m_panels[panel]->text() : QString(); }

QString TMainFormQVR::userSettingsFile() const
{
    TDM1* dm = DM1();
    return dm ? UserSettings::filePath(dm->AdsConnection1.dataFolder(), SessionSettingsNo()) : QString();
}

QStringList TMainFormQVR::unavailableCommands() const { return m_unavailable; }

void TMainFormQVR::FillGroupTree()
{
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {kRootText});
    Table& groups = *DM1()->TblAccountGroups;
    if (groups.isOpen()) {
        for (groups.first(); !groups.isEmpty() && !groups.eof(); groups.next())
            new QTreeWidgetItem(root, {groups["ACTGRPNAME"].asString()});
    }
    TreeView1->expandAll();
}

void TMainFormQVR::OpenSelectedGroupClick()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item || !item->parent())
        return;
    CurrentGroupName = item->text(0).left(50);
    Table& groups = *DM1()->TblAccountGroups;
    groups.setIndexName(QStringLiteral("ACTGRPNAME"));
    if (groups.findKey({CurrentGroupName}))
        CurrentGroupNo = groups["ACTGRPORD"].asFloat();
    OpenAccountCenter(CurrentGroupName);
    setGroupPanel();
}

void TMainFormQVR::OpenAccountCenter(const QString&)
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == QLatin1String("FrmPatientCenter")) {
            sub->close();
            QCoreApplication::processEvents();
        }
    }
    // Without a group (the last one was deleted) it opens all the same, empty.
    QWidget* form = addChild([] {
        return new TFrmPatientCenter(DM1()->AdsConnection1, CurrentGroupName, CurrentGroupNo);
    });
    auto* center = qobject_cast<TFrmPatientCenter*>(form);
    if (!center)
        return;
    center->setDeleteAccountHandler([](TFrmPatientCenter& c) {
        if (DeleteAccountCommand(c.TblAccount(), &c))
            c.FormActivate();
    });
    center->setAddLabelHandler([](TFrmPatientCenter& c) {
        TFrmAddLabel add(DM1()->AdsConnection1, c.TblAccount(), &c);
        add.exec();
    });
    center->setMoveAccountHandler([](TFrmPatientCenter& c) {
        if (MoveAccountCommand(c.TblAccount(), &c))
            c.FormActivate();
    });
    updateWindowMenu();
}

void TMainFormQVR::AccountCenterClick()
{
    if (CurrentGroupName.isEmpty()) {
        OpenGroupClick();
        return; // a chosen group has opened its Account Center already
    }
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (qobject_cast<TFrmPatientCenter*>(sub->widget())) {
            sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
            return;
        }
    }
    OpenAccountCenter(CurrentGroupName);
}

void TMainFormQVR::ShowResourcePage(const QString& page)
{
    if (auto* center = ResourceCenterClick())
        center->ShowResourcePage(page);
}

TFrmResourceCenter* TMainFormQVR::ResourceCenterClick()
{
    if (!HasMenuAccess(QStringLiteral("19")))
        return nullptr;
    QWidget* window = OpenSingleChild(QStringLiteral("FrmResourceCenter"), [this] {
        auto* center = new TFrmResourceCenter(DM1()->AdsConnection1, m_programFolder, SessionSettingsNo());
        center->setHelpHandler([this] { HelpClick(); });
        center->setAccountCenterHandler([this] { AccountCenterClick(); });
        return center;
    });
    return qobject_cast<TFrmResourceCenter*>(window);
}

QWidget* TMainFormQVR::findChildForm(const QString& formName) const
{
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if ((*it)->widget() && (*it)->widget()->objectName() == formName)
            return (*it)->widget();
    }
    return nullptr;
}

QWidget* TMainFormQVR::OpenSingleChild(const QString& formName, const std::function<QWidget*()>& create)
{
    QWidget* found = nullptr;
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if ((*it)->widget() && (*it)->widget()->objectName() == formName) {
            (*it)->showNormal();
            m_mdi->setActiveSubWindow(*it);
            (*it)->raise();
            found = (*it)->widget();
        }
    }
    if (found)
        return found;
    return addChild(create);
}

QWidget* TMainFormQVR::addChild(const std::function<QWidget*()>& create)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget* form = create();
    QMdiSubWindow* sub = m_mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setMinimumSize(form->minimumSize() + QSize(8, 30));
    sub->resize(qMax(sub->minimumWidth(), 560), qMax(sub->minimumHeight(), 360));
    sub->show();
    QApplication::restoreOverrideCursor();
    updateWindowMenu();
    return form;
}

void TMainFormQVR::MaintainUsersClick()
{
    // The submenu's level-10 gate holds for every way in (reopened windows included).
    if (SessionUser.UserLevel != kAdministratorLevel)
        return;
    OpenSingleChild(QStringLiteral("FrmUsers"), [] { return new TFrmUsers(DM1()->AdsConnection1); });
}

void TMainFormQVR::MenuSecurityClick()
{
    if (SessionUser.UserLevel != kAdministratorLevel)
        return;
    OpenSingleChild(QStringLiteral("FrmSecurity"),
                    [this] { return new TFrmSecurity(*DM1()->TblMenu, userSettingsFile()); });
}

void TMainFormQVR::PayersClick()
{
    if (!HasMenuAccess(QStringLiteral("8")))
        return;
    OpenSingleChild(QStringLiteral("FrmCarriers"), [] { return new TFrmCarriers(DM1()->AdsConnection1); });
}

void TMainFormQVR::DenialTypesClick()
{
    if (!HasMenuAccess(QStringLiteral("14")))
        return;
    OpenSingleChild(QStringLiteral("FrmDenialTypes"), [] { return new TFrmDenialTypes(DM1()->AdsConnection1); });
}

void TMainFormQVR::PayerGroupsClick()
{
    if (!HasMenuAccess(QStringLiteral("20")))
        return;
    OpenSingleChild(QStringLiteral("FrmPayorGroups"), [] { return new TFrmPayorGroups(DM1()->AdsConnection1); });
}

QWidget* TMainFormQVR::MaintainGroupsClick()
{
    if (!HasMenuAccess(QStringLiteral("8")))
        return nullptr;
    return OpenSingleChild(QStringLiteral("FrmAccountGroups"),
                           [] { return new TFrmAccountGroups(DM1()->AdsConnection1); });
}

void TMainFormQVR::NewGroupClick()
{
    const bool wasOpen = findChildForm(QStringLiteral("FrmAccountGroups")) != nullptr;
    auto* groups = qobject_cast<TFrmAccountGroups*>(MaintainGroupsClick());
    if (groups && !wasOpen)
        groups->BtnNewClick();
}

void TMainFormQVR::OpenGroupClick()
{
    QString name;
    double no = 0;
    switch (RunOpenAccountGroup(this, &name, &no)) {
    case OpenGroupChoice::Chosen:
        CurrentGroupName = name.left(50);
        CurrentGroupNo = no;
        OpenAccountCenter(CurrentGroupName);
        break;
    case OpenGroupChoice::NewGroup:
        NewGroupClick();
        break;
    case OpenGroupChoice::Cancelled:
        break;
    }
    setGroupPanel();
}

void TMainFormQVR::StaffNotesClick()
{
    OpenSingleChild(QStringLiteral("FrmStaffNotes"), [] { return new TFrmStaffNotes(DM1()->AdsConnection1); });
}

void TMainFormQVR::AgenciesClick()
{
    OpenSingleChild(QStringLiteral("FrmGovtInfo"), [] { return new TFrmGovtInfo(DM1()->AdsConnection1); });
}

void TMainFormQVR::ConfigurationClick()
{
    if (!HasMenuAccess(QStringLiteral("1")))
        return;
    TFrmOptions options(this);
    options.exec();
}

void TMainFormQVR::ImportLogsClick()
{
    TFrm835Log log(DM1()->AdsConnection1, this);
    if (log.isReady())
        log.exec();
}

void TMainFormQVR::ReportCenterClick()
{
    if (!HasMenuAccess(QStringLiteral("17")))
        return;
    if (CurrentGroupName.isEmpty()) {
        OpenGroupClick();
        if (CurrentGroupName.isEmpty())
            return;
    }
    OpenSingleChild(QStringLiteral("FrmReportCenter"),
                    [] { return new TFrmReportCenter(DM1()->AdsConnection1, SessionUser.UserNo); });
}

void TMainFormQVR::BatchLettersClick()
{
    if (!HasMenuAccess(QStringLiteral("22")))
        return;
    if (CurrentGroupName.isEmpty()) {
        OpenGroupClick();
        if (CurrentGroupName.isEmpty())
            return;
    }
    TFrmBatchLetters window(DM1()->AdsConnection1, this);
    if (!window.isReady())
        return;
    window.exec();
    if (!window.finalised())
        return;
    // An open Account Center of the batch's group shows the new accounts and letters.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (auto* center = qobject_cast<TFrmPatientCenter*>(sub->widget());
            center && center->groupNo() == window.batch().groupNo())
            center->FormActivate();
    }
}

void TMainFormQVR::DashboardClick()
{
    // The dashboard opens also when no group was chosen: it can still sum all groups.
    if (CurrentGroupName.isEmpty())
        OpenGroupClick();
    OpenSingleChild(QStringLiteral("FrmDashboard"),
                    [] { return new TFrmDashboard(DM1()->AdsConnection1, SessionSettingsNo()); });
}

void TMainFormQVR::ReasonCodesClick()
{
    if (!HasMenuAccess(QStringLiteral("21")))
        return;
    TFrmMaintainCAS02 codes(DM1()->AdsConnection1, this);
    if (codes.isReady())
        codes.exec();
}

void TMainFormQVR::ImportClick()
{
    TFrmImport wizard(DM1()->AdsConnection1, this);
    wizard.exec();
    if (!wizard.imported())
        return;
    // An open Account Center of the target group shows the new accounts and notes at once.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (auto* center = qobject_cast<TFrmPatientCenter*>(sub->widget());
            center && center->groupNo() == wizard.targetGroupNo())
            center->FormActivate();
    }
}

void TMainFormQVR::ExportClick()
{
    TFrmExport wizard(DM1()->AdsConnection1, this);
    wizard.exec();
}

void TMainFormQVR::BackupClick(bool reopen)
{
    TDM1* dm = DM1();
    if (!dm)
        return;
    if (OtherSessionsRunning(dm->AdsConnection1)) {
        warn(QString::fromLatin1(kOtherUsersMessage));
        return;
    }
    // No table of this session may be open while its file is archived or replaced.
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->close();
    QCoreApplication::processEvents();
    CloseSharedTables(*dm);
    {
        TFrmBackup dialog(dm->AdsConnection1, SessionSettingsNo(), this);
        dialog.exec();
    }
    if (!reopen)
        return;
    if (!OpenSharedTables(*dm))
        return;
    // A restore may have brought other groups back.
    FillGroupTree();
    OpenAccountCenter(CurrentGroupName);
    ReopenScreens();
}

void TMainFormQVR::setLastActivity(const QDateTime& when)
{
    g_lastActivity = when;
}

void TMainFormQVR::Timer1Timer()
{
    TDM1* dm = DM1();
    if (!dm || PnlLogin->isVisible())
        return;
    const GlobalSettings global(dm->AdsConnection1.dataFolder());
    const QDateTime now = QDateTime::currentDateTime();
    if (g_lastActivity.secsTo(now) / 60 <= global.get(globalkey::MaxInactiveTime))
        return;
    g_lastActivity = now;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    Timer1->stop();
    bool stayed = false;
    {
        TFrmInactiveMsg dialog(this);
        stayed = dialog.exec() == QDialog::Accepted;
    }
    if (stayed) {
        g_lastActivity = QDateTime::currentDateTime();
        Timer1->start();
        return;
    }
    LockSession();
}

void TMainFormQVR::LockSession()
{
    ClosingDown = true;
    // Every other window goes: a dialog's loop ends as cancelled when control returns to
    // it, and child windows are deleted later, so no loop runs on a deleted window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        (*it)->hide();
        (*it)->close();
    }
    m_lockedActions.clear();
    QList<QAction*> locked = m_actions.values();
    locked << m_adminMenu->menuAction() << m_viewMenu->menuAction() << m_windowMenu->menuAction();
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        if (menu->objectName() != QLatin1String("MnuFile"))
            locked << menu->menuAction();
    }
    for (QAction* action : std::as_const(locked)) {
        if (!action || action->objectName() == QLatin1String("MnuExit"))
            continue;
        m_lockedActions.append({action, action->isEnabled()});
        action->setEnabled(false);
    }
    TreeView1->setEnabled(false);
    ToolBarMain->setEnabled(false);
    PnlLogin->move((width() - PnlLogin->width()) / 2, (height() - PnlLogin->height()) / 2);
    PnlLogin->raise();
    PnlLogin->show();
    EdLoginPassword->clear();
    EdLoginPassword->setFocus();
}

void TMainFormQVR::BtnSignInClick()
{
    TDM1* dm = DM1();
    if (!dm || !PnlLogin->isVisible())
        return;
    Table& users = *dm->TblUsers;
    // One attempt: a wrong password ends the program, a user no longer on file too.
    if (!users.isOpen() || !users.findKey({SessionUser.UserNo})) {
        close();
        return;
    }
    if (CheckPassword(EdLoginPassword->text(), users["EMPPASS"].asString()) == PasswordMatch::Mismatch) {
        warn(QStringLiteral("Incorrect user password.  Terminating application."));
        close();
        return;
    }
    PnlLogin->hide();
    EdLoginPassword->clear();
    TreeView1->setEnabled(true);
    ToolBarMain->setEnabled(true);
    for (const auto& [action, enabled] : std::as_const(m_lockedActions)) {
        if (action)
            action->setEnabled(enabled);
    }
    m_lockedActions.clear();
    updateWindowMenu();
    if (GlobalSettings(dm->AdsConnection1.dataFolder()).get(globalkey::AutoTerminate))
        Timer1->start();
    g_lastActivity = QDateTime::currentDateTime();
    ClosingDown = false;
}

void TMainFormQVR::AuditTrailClick()
{
    OpenSingleChild(QStringLiteral("FrmAuditTrail"), [] { return new TFrmAuditTrail(DM1()->AdsConnection1); });
}

void TMainFormQVR::RepairClick()
{
    TDM1* dm = DM1();
    if (!dm)
        return;
    if (OtherSessionsRunning(dm->AdsConnection1)) {
        warn(QString::fromLatin1(kOtherUsersMessage));
        return;
    }
    if (messageService().show(MsgKind::Warning,
                              QStringLiteral("This option will repair damage to the database files that may have been "
                                             "caused by a system crash, or power outage.  Pressing Yes will attempt to "
                                             "repair the files."),
                              MsgButtons::YesNoCancel, QString()) != MsgAnswer::Yes)
        return;
    RepairResult result;
    {
        WaitCursor wait;
        TFrmStatus status(this);
        status.showStatus();
        status.setStatus(QStringLiteral("Stage 1 of 4..."), 0);
        const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            (*it)->close();
        QCoreApplication::processEvents();
        status.setPosition(33);
        CloseSharedTables(*dm);
        status.setPosition(100);
        result = RepairDatabaseFiles(dm->AdsConnection1, CurrentGroupName.isEmpty() ? 0 : CurrentGroupNo,
                                     [&status](const QString& stage, qint64 position, qint64 maximum) {
                                         status.setStatus(stage, maximum > 0 ? int(position * 100 / maximum) : 0);
                                     });
        status.setStatus(QStringLiteral("Stage 3 of 4..."), 50);
        InUseHousekeeping(dm->AdsConnection1);
        // Opening the shared tables builds any index still missing.
        OpenSharedTables(*dm);
        status.hide();
    }
    if (!result.ran)
        warn(result.message);
    else if (!result.failures.isEmpty() || !result.salvaged.isEmpty())
        warn(result.summary());
    else
        inform(result.summary());
    if (OpenFailed)
        return;
    FillGroupTree();
    OpenAccountCenter(CurrentGroupName);
    ReopenScreens();
}

void TMainFormQVR::ReopenScreens()
{
    const QHash<QString, QString> commands{
        {QStringLiteral("FrmUsers"), QStringLiteral("MnuMaintainUsers")},
        {QStringLiteral("FrmSecurity"), QStringLiteral("MnuMenuSecurity")},
        {QStringLiteral("FrmAccountGroups"), QStringLiteral("MnuMaintainGroups")},
        {QStringLiteral("FrmAuditTrail"), QStringLiteral("MnuAuditTrail")},
        {QStringLiteral("FrmMasterLetter"), QStringLiteral("MnuMasterLetters")},
        {QStringLiteral("FrmCarriers"), QStringLiteral("MnuPayers")},
        {QStringLiteral("FrmDenialTypes"), QStringLiteral("MnuDenialTypes")},
        {QStringLiteral("FrmPayorGroups"), QStringLiteral("MnuPayerGroups")},
        {QStringLiteral("FrmForms"), QStringLiteral("MnuPrintForms")},
        {QStringLiteral("FrmReportCenter"), QStringLiteral("MnuReportCenter")},
        {QStringLiteral("FrmResourceCenter"), QStringLiteral("MnuResourceCenter")},
        {QStringLiteral("FrmDashboard"), QStringLiteral("MnuDashboard")},
        {QStringLiteral("FrmStaffNotes"), QStringLiteral("MnuStaffNotes")},
        {QStringLiteral("FrmGovtInfo"), QStringLiteral("MnuAgencies")},
    };
    for (const QString& form : ReopenForms(m_userScreens.ReopenList)) {
        QAction* action = m_actions.value(commands.value(form));
        if (action && action->isEnabled())
            action->trigger();
    }
}

void TMainFormQVR::AboutClick()
{
    TFrmAbout about(this);
    about.exec();
}

void TMainFormQVR::HelpClick()
{
    // The page of the window in use: a dialog over everything, another top-level window,
    // or else the active child of the main window.
    QWidget* active = QApplication::activeModalWidget();
    if (!active && QApplication::activeWindow() != this)
        active = QApplication::activeWindow();
    if (!active && m_mdi->activeSubWindow())
        active = m_mdi->activeSubWindow()->widget();
    const QString page = ManualPageForWindow(active ? active->objectName() : QString());
    const QString file = ManualFolder(m_programFolder) + page;
    if (!QFileInfo::exists(file)) {
        inform(QStringLiteral("The user manual was not found: %1 is missing.").arg(QDir::toNativeSeparators(file)));
        return;
    }
    // Outside a dialog the page shows in the Resource Center; a dialog in front would
    // block that window, so there the desktop's own browser shows it.
    const QUrl url = QUrl::fromLocalFile(file);
    if (!QApplication::activeModalWidget()) {
        if (auto* center = ResourceCenterClick()) {
            center->showTarget(url);
            return;
        }
    }
    if (!desktopService().openUrl(url))
        inform(QStringLiteral("The manual page %1 could not be opened: no program on this computer shows web pages.")
                   .arg(QDir::toNativeSeparators(file)));
}

void TMainFormQVR::updateWindowMenu()
{
    const bool any = !m_mdi->subWindowList().isEmpty();
    for (QAction* action : m_windowActions)
        action->setEnabled(any);
    // The active Account Center's "&Accounts" menu stands after "&File" while it is active.
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    auto* center = active ? qobject_cast<TFrmPatientCenter*>(active->widget()) : nullptr;
    QAction* wanted = center ? center->accountsMenu()->menuAction() : nullptr;
    if (m_childMenu == wanted)
        return;
    if (m_childMenu)
        menuBar()->removeAction(m_childMenu);
    m_childMenu = wanted;
    if (wanted)
        menuBar()->insertAction(m_viewMenu->menuAction(), wanted);
}

bool TMainFormQVR::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        m_panels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainFormQVR::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        g_lastActivity = QDateTime::currentDateTime();
        // A modal dialog shadows the main window's shortcuts, F1 included; help is still
        // wanted there, for the dialog in front.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == QApplication::activeModalWidget()) {
            HelpClick();
            return true;
        }
        break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        g_lastActivity = QDateTime::currentDateTime();
        break;
    case QEvent::ChildRemoved:
        if (watched == m_mdi->viewport())
            QTimer::singleShot(0, this, &TMainFormQVR::updateWindowMenu);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFormQVR::closeEvent(QCloseEvent* event)
{
    ExitSequence();
    event->accept();
}

void TMainFormQVR::ExitSequence()
{
    if (m_exited)
        return;
    m_exited = true;
    disconnect(m_mdi, &QMdiArea::subWindowActivated, this, &TMainFormQVR::updateWindowMenu);
    TDM1* dm = DM1();
    const bool save = !OpenFailed && dm && m_session.isActive();
    int lastBackup = 0;
    if (save) {
        ExitState state;
        state.Toolbar = m_actions.value(QStringLiteral("MnuToolbar"))->isChecked();
        state.GroupList = m_actions.value(QStringLiteral("MnuGroupSelector"))->isChecked();
        state.LastOpenGroup = CurrentGroupName;
        for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
            if (sub->widget())
                state.OpenForms.append(sub->widget()->objectName());
        }
        UserSettings user(dm->AdsConnection1.dataFolder(), SessionSettingsNo());
        lastBackup = SaveExitSettings(user, state);
    }
    m_session.release();

    ClosingDown = true;
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->close();
    QCoreApplication::processEvents();
    ClosingDown = false;

    if (save && BackupReminderDue(lastBackup)) {
        if (confirm(QStringLiteral("Would you like to make a backup of your data now?")) == MsgAnswer::Yes &&
            HasMenuAccess(QStringLiteral("16")))
            BackupClick(false); // the program is ending: nothing is reopened
        // The count starts again whatever the answer.
        UserSettings(dm->AdsConnection1.dataFolder(), SessionSettingsNo()).set(userkey::LastBackup, 0);
    }
    if (save)
        Placement1->SavePlacement();
    if (dm)
        CloseSharedTables(*dm);
}
