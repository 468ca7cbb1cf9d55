#include "accounts/ui/account_center.h"

#include "accounts/ui/new_account.h"
#include "accounts/ui/notes.h"

#include "accounts/account_model.h"
#include "accounts/account_snapshot.h"
#include "accounts/ui/account_filter_dialog.h"
#include "accounts/ui/claim_details.h"
#include "accounts/ui/detail_list_model.h"
#include "accounts/ui/letter_commands.h"

#include "admin/menu_access.h"
#include "admin/session_user.h"
#include "core/helpers/date_helpers.h"
#include "core/process_signals.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "ui/elided_label.h"
#include "ui/grid_layout.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"
#include "ui/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qvr;

namespace qvr {
QString LastViewedAccount;
}

namespace {

// A new group's placeholder account is named "[Default Account]"; older data may hold it
// as "[Default Patient Account]". Looking at it is not looking at a patient.
bool isDefaultAccount(const QString& patientName)
{
    return patientName == u"[Default Account]" || patientName == u"[Default Patient Account]";
}
const QString kAccountsMaster = QStringLiteral("ACTGRPORD;ACTNUMBER");

QStringList accountGridFields()
{
    QStringList fields;
    for (int c = 0; c < AccountGridModel::ColumnCount; ++c)
        fields << AccountGridModel::columnField(c);
    return fields;
}

const QList<DetailListModel::ColumnDef> kLetterColumns{
    {QStringLiteral("Date Created"), QStringLiteral("DATECREATE"), DetailListModel::Kind::Date},
    {QStringLiteral("Description"), QStringLiteral("DESC")},
    {QStringLiteral("Letter Name"), QStringLiteral("LETTERNAME")},
    {QStringLiteral("First Printed"), QStringLiteral("DATEFPRINT"), DetailListModel::Kind::Date},
    {QStringLiteral("Last Printed"), QStringLiteral("DATELPRINT"), DetailListModel::Kind::Date},
};

QStringList letterFields()
{
    QStringList fields;
    for (const auto& c : kLetterColumns)
        fields << c.field;
    return fields;
}

void setUpGrid(QTableView* grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    // Tab moves on to the next control; the arrow keys move within the grid.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    // Fixed row heights: the view never measures rows it does not show.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() + 3 * grid->verticalHeader()->defaultSectionSize() + 4);
}

} // namespace

TFrmPatientCenter::TFrmPatientCenter(Connection& connection, const QString& groupName, double groupNo, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_groupName(groupName), m_groupNo(groupNo), m_account(&connection),
      m_letters(&connection), m_notes(&connection), m_fields(&connection), m_links(&connection), m_config(&connection),
      m_lookups(connection)
{
    setObjectName(QStringLiteral("FrmPatientCenter"));
    setWindowTitle(QStringLiteral("Account Center: ") + groupName);
    setMinimumSize(808, 600);
    setAttribute(Qt::WA_DeleteOnClose);
    m_account.setObjectName(QStringLiteral("TblAccount"));
    m_letters.setObjectName(QStringLiteral("TblLetters"));
    m_notes.setObjectName(QStringLiteral("TblNotes"));
    m_fields.setObjectName(QStringLiteral("TblFields"));
    m_links.setObjectName(QStringLiteral("TblLinks"));

    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(userSettingsFile());
    Placement1->setEntry(QStringLiteral("FrmAccountCenter"));

    TimerView = new QTimer(this);
    TimerView->setObjectName(QStringLiteral("TimerView"));
    TimerView->setSingleShot(true);
    TimerView->setInterval(5000);
    connect(TimerView, &QTimer::timeout, this, &TFrmPatientCenter::TimerViewTimer);

    m_model = new AccountGridModel(m_account, m_lookups, this);
    m_notesModel = new DetailListModel({{QStringLiteral("Date"), QStringLiteral("DATE"), DetailListModel::Kind::Date},
                                        {QStringLiteral("Note"), QStringLiteral("NOTE"), DetailListModel::Kind::RichText}},
                                       this);
    m_lettersModel = new DetailListModel(kLetterColumns, this);
    buildMenus();
    buildWindow();

    m_failed = !openTables();
    if (m_failed)
        return;

    const UserSettings settings(connection.dataFolder(), SessionSettingsNo());
    m_view = AccountViewFromSetting(settings.get(userkey::FilterType));
    {
        const QSignalBlocker block(CmBxFilterType);
        CmBxFilterType->setCurrentIndex(int(m_view));
    }
    setAccountIndex(settings.get(userkey::AccountIndex));
    {
        const IniFile ini(userSettingsFile());
        RestoreGridLayout(GridPatients->horizontalHeader(), accountGridFields(), ini,
                          QString::fromLatin1(gridsection::GridPatients));
        RestoreGridLayout(GridLetters->horizontalHeader(), letterFields(), ini,
                          QString::fromLatin1(gridsection::GridLetters));
    }
    loadCustomFieldLabels();
    connect(&m_account, &Table::afterScroll, this, &TFrmPatientCenter::TblAccountAfterScroll);
    connect(GridPatients->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { GridPatientsRowChanged(current.row()); });
    // A row chosen while it still waited for the count becomes the current account when
    // it shows.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        const int row = GridPatients->currentIndex().row();
        if (m_rowWaiting >= 0 && row == m_rowWaiting && row >= from.row() && row <= to.row())
            GridPatientsRowChanged(row);
    });
    connect(&processSignals(), &ProcessSignals::configurationSaved, this, &TFrmPatientCenter::RefreshDisplay);
    // A jump ahead of the idle count shows its rows at an estimated place; once counted
    // they move to their right place, and the list keeps showing them.
    connect(m_model, &AccountGridModel::rowsRenumbered, this, [this](int first, int delta) {
        const int top = GridPatients->rowAt(0);
        if (top < first)
            return;
        // The scroll bar takes rows just counted only at the view's next layout.
        GridPatients->doItemsLayout();
        GridPatients->scrollTo(m_model->index(top + delta, 0), QAbstractItemView::PositionAtTop);
    });
    // The view's filter moves the table to its first account and fills the list.
    applyView(m_view);
}

TFrmPatientCenter::~TFrmPatientCenter()
{
    saveState();
    // The list model reads the tables, which go before the child widgets do.
    GridPatients->setModel(nullptr);
    delete m_model;
}

QString TFrmPatientCenter::userSettingsFile() const
{
    return UserSettings::filePath(m_connection.dataFolder(), SessionSettingsNo());
}

bool TFrmPatientCenter::openTables()
{
    for (Table* t : {&m_letters, &m_notes, &m_links, &m_fields, &m_account})
        t->setIndexName(QStringLiteral("ORDACTNUMBER"));
    const std::pair<Table*, GroupTable> order[] = {
        {&m_letters, GroupTable::Letters}, {&m_notes, GroupTable::Notes},      {&m_links, GroupTable::Links},
        {&m_fields, GroupTable::Fields},   {&m_account, GroupTable::Accounts},
    };
    for (const auto& [table, which] : order) {
        if (!OpenGroupTable(*table, which, m_groupNo))
            return false;
    }
    for (Table* detail : {&m_letters, &m_notes, &m_fields, &m_links})
        detail->setMasterSource(&m_account, kAccountsMaster);
    return true;
}

// ---------------------------------------------------------------------------------
// The window

void TFrmPatientCenter::buildMenus()
{
    const auto action = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    MnuEditAccount = action("MnuEditAccount", QStringLiteral("Edit Account..."));
    MnuNewAccount = action("MnuNewAccount", QStringLiteral("&New Account..."));
    MnuDeleteAccount = action("MnuDeleteAccount", QStringLiteral("&Delete Account"));
    MnuMoveAccount = action("MnuMoveAccount", QStringLiteral("&Move Account..."));
    MnuNewLetter = action("MnuNewLetter", QStringLiteral("Ne&w Letter..."));
    MnuEditLetter = action("MnuEditLetter", QStringLiteral("Edit &Letter"));
    MnuPrintLetter = action("MnuPrintLetter", QStringLiteral("&Print Letter..."));
    MnuDeleteLetter = action("MnuDeleteLetter", QStringLiteral("Delete Letter"));
    MnuEditAccountNotes = action("MnuEditAccountNotes", QStringLiteral("&Edit Account Notes..."));
    MnuAddLabel = action("MnuAddLabel", QStringLiteral("Add Label to Print Queue..."));
    connect(MnuDeleteAccount, &QAction::triggered, this, [this] {
        if (m_deleteHandler && !m_account.isEmpty())
            m_deleteHandler(*this);
    });
    connect(MnuAddLabel, &QAction::triggered, this, [this] {
        if (m_addLabelHandler && !m_account.isEmpty())
            m_addLabelHandler(*this);
    });
    connect(MnuMoveAccount, &QAction::triggered, this, [this] {
        if (m_moveHandler && !m_account.isEmpty())
            m_moveHandler(*this);
    });

    MnuAccounts = new QMenu(QStringLiteral("&Accounts"), this);
    MnuAccounts->setObjectName(QStringLiteral("MnuAccounts"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (QMenu* menu : {MnuAccounts, PopupMenu1}) {
        menu->addActions({MnuEditAccount, MnuNewAccount, MnuDeleteAccount, MnuMoveAccount});
        menu->addSeparator();
        menu->addActions({MnuNewLetter, MnuEditLetter, MnuPrintLetter, MnuDeleteLetter});
        menu->addSeparator();
        menu->addActions({MnuEditAccountNotes, MnuAddLabel});
        connect(menu, &QMenu::aboutToShow, this, &TFrmPatientCenter::updateCommands);
    }

    TbNewAccount = action("TbNewAccount", QStringLiteral("New Account"));
    TbNewLetter = action("TbNewLetter", QStringLiteral("New Letter"));
    TbNewNote = action("TbNewNote", QStringLiteral("New Note"));
    TbEditAccount = action("TbEditAccount", QStringLiteral("Edit Account"));
    for (QAction* edit : {MnuEditAccount, TbEditAccount})
        connect(edit, &QAction::triggered, this, [this] { EditAccount(EditAccountPage::AccountInformation); });
    connect(MnuEditAccountNotes, &QAction::triggered, this, [this] { EditAccount(EditAccountPage::Notes); });
    for (QAction* add : {MnuNewAccount, TbNewAccount})
        connect(add, &QAction::triggered, this, &TFrmPatientCenter::NewAccount);
    for (QAction* add : {MnuNewLetter, TbNewLetter})
        connect(add, &QAction::triggered, this, &TFrmPatientCenter::BtnNewLetterClick);
    connect(MnuEditLetter, &QAction::triggered, this, &TFrmPatientCenter::GridLettersDblClick);
    connect(MnuPrintLetter, &QAction::triggered, this, &TFrmPatientCenter::BtnPrintLetterClick);
    connect(MnuDeleteLetter, &QAction::triggered, this, &TFrmPatientCenter::BtnDeleteLetterClick);
    connect(TbNewNote, &QAction::triggered, this, &TFrmPatientCenter::NewNote);
}

void TFrmPatientCenter::buildWindow()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TbMaintainAccounts = new QToolButton(ToolBar1);
    TbMaintainAccounts->setObjectName(QStringLiteral("TbMaintainAccounts"));
    TbMaintainAccounts->setText(QStringLiteral("Maintain Accounts"));
    TbMaintainAccounts->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    TbMaintainAccounts->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TbMaintainAccounts->setPopupMode(QToolButton::InstantPopup);
    TbMaintainAccounts->setMenu(PopupMenu1);
    ToolBar1->addWidget(TbMaintainAccounts);
    ToolBar1->addSeparator();
    TbNewAccount->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    TbNewLetter->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    TbNewNote->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    TbEditAccount->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    ToolBar1->addActions({TbNewAccount, TbNewLetter, TbNewNote, TbEditAccount});

    auto* lblView = new QLabel(QStringLiteral("View:"), this);
    lblView->setObjectName(QStringLiteral("LblView"));
    CmBxFilterType = new QComboBox(this);
    CmBxFilterType->setObjectName(QStringLiteral("CmBxFilterType"));
    CmBxFilterType->addItems(AccountViewNames());
    lblView->setBuddy(CmBxFilterType);
    connect(CmBxFilterType, &QComboBox::activated, this, &TFrmPatientCenter::CmBxFilterTypeChange);
    BtnEditAccount = new QPushButton(QStringLiteral("Edit Account..."), this);
    BtnEditAccount->setObjectName(QStringLiteral("BtnEditAccount"));
    BtnClaimDetail = new QPushButton(QStringLiteral("Claim Detail..."), this);
    BtnClaimDetail->setObjectName(QStringLiteral("BtnClaimDetail"));
    auto* top = new QHBoxLayout;
    top->addWidget(lblView);
    top->addWidget(CmBxFilterType);
    top->addStretch(1);
    top->addWidget(BtnEditAccount);
    top->addWidget(BtnClaimDetail);

    GridPatients = new QTableView(this);
    GridPatients->setObjectName(QStringLiteral("GridPatients"));
    GridPatients->setModel(m_model);
    setUpGrid(GridPatients);
    GridPatients->horizontalHeader()->setSectionsClickable(true);
    GridPatients->horizontalHeader()->setSectionsMovable(true);
    GridPatients->horizontalHeader()->setStretchLastSection(true);
    const int widths[AccountGridModel::ColumnCount] = {125, 180, 100, 105, 110, 105, 130, 150, 110, 95};
    for (int c = 0; c < AccountGridModel::ColumnCount; ++c)
        GridPatients->setColumnWidth(c, widths[c]);
    connect(GridPatients->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrmPatientCenter::GridPatientsTitleButtonClick);
    GridPatients->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridPatients, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(GridPatients->viewport()->mapToGlobal(at)); });
    GridPatients->installEventFilter(this);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PnlBottom"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(buildSummary(), 3);
    bottomLayout->addWidget(buildNotesAndLetters(), 2);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(GridPatients);
    splitter->addWidget(bottom);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The list gets the room; the summary keeps what its rows need.
    splitter->setSizes({400, bottom->minimumSizeHint().height()});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(ToolBar1);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    // Reading order: the toolbar, the row above the list, the list, then notes and letters.
    setTabOrder(TbMaintainAccounts, CmBxFilterType);
    setTabOrder(CmBxFilterType, BtnEditAccount);
    setTabOrder(BtnEditAccount, BtnClaimDetail);
    setTabOrder(BtnClaimDetail, GridPatients);
    setTabOrder(GridPatients, GridNotes);
    setTabOrder(GridNotes, BtnEditNotes);
    setTabOrder(BtnEditNotes, GridLetters);
    setTabOrder(GridLetters, BtnNewLetter);
    setTabOrder(BtnNewLetter, BtnEditLetter);
    setTabOrder(BtnEditLetter, BtnDeleteLetter);
    setTabOrder(BtnDeleteLetter, BtnPrintLetter);

    connect(BtnEditAccount, &QPushButton::clicked, this, [this] { EditAccount(EditAccountPage::AccountInformation); });
    connect(BtnEditNotes, &QPushButton::clicked, this, [this] { EditAccount(EditAccountPage::Notes); });
    connect(BtnClaimDetail, &QPushButton::clicked, this, &TFrmPatientCenter::ClaimDetail);
    connect(GridPatients, &QAbstractItemView::doubleClicked, this,
            [this] { EditAccount(EditAccountPage::AccountInformation); });
    connect(GridNotes, &QAbstractItemView::doubleClicked, this, [this] { EditAccount(EditAccountPage::Notes); });
    connect(BtnNewLetter, &QPushButton::clicked, this, &TFrmPatientCenter::BtnNewLetterClick);
    connect(BtnEditLetter, &QPushButton::clicked, this, &TFrmPatientCenter::GridLettersDblClick);
    connect(BtnPrintLetter, &QPushButton::clicked, this, &TFrmPatientCenter::BtnPrintLetterClick);
    connect(BtnDeleteLetter, &QPushButton::clicked, this, &TFrmPatientCenter::BtnDeleteLetterClick);
    connect(GridLetters, &QAbstractItemView::doubleClicked, this, &TFrmPatientCenter::GridLettersDblClick);
    connect(GridLetters->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { GridLettersRowChanged(current.row()); });

    updateCommands();
}

QWidget* TFrmPatientCenter::buildSummary()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PnlSummary"));
    const auto value = [this, panel](const QString& key, bool wrap = false) {
        // Long values are cut short with an ellipsis, the whole value in the tooltip, so
        // that a narrow window keeps every row readable.
        auto* l = new ElidedLabel(panel);
        l->setObjectName(QStringLiteral("DB") + key);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(wrap);
        l->setMinimumWidth(60);
        m_valueLabels.insert(key, l);
        return l;
    };
    const auto row = [](QFormLayout* form, const QString& caption, QLabel* field) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        form->addRow(label, field);
    };

    auto* info = new QGroupBox(QStringLiteral("Account Information"), panel);
    info->setObjectName(QStringLiteral("GrpAccountInformation"));
    auto* infoForm = new QFormLayout(info);
    infoForm->setVerticalSpacing(2);
    row(infoForm, QStringLiteral("Account #:"), value(QStringLiteral("ACTNUMBER")));
    row(infoForm, QStringLiteral("Patient Name:"), value(QStringLiteral("PATNAME")));
    QLabel* address = value(QStringLiteral("PATADDRESS"), true);
    address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    address->setMinimumHeight(2 * fontMetrics().height());
    row(infoForm, QStringLiteral("Address:"), address);
    row(infoForm, QStringLiteral("Total Charges:"), value(QStringLiteral("TOTALCHGS")));
    row(infoForm, QStringLiteral("Other Adj.:"), value(QStringLiteral("TOTALADJ")));
    row(infoForm, QStringLiteral("Patient Resp:"), value(QStringLiteral("TOTALPATIENT")));
    row(infoForm, QStringLiteral("Total Paid:"), value(QStringLiteral("TOTALPAID")));
    for (int i = 0; i < 3; ++i) {
        UserFieldText[i] = new ElidedLabel(info);
        UserFieldText[i]->setObjectName(QStringLiteral("UserFieldText%1").arg(i + 1));
        DBUserField[i] = new ElidedLabel(info);
        DBUserField[i]->setObjectName(QStringLiteral("DBUserField%1").arg(i + 1));
        DBUserField[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        UserFieldText[i]->setBuddy(DBUserField[i]);
        infoForm->addRow(UserFieldText[i], DBUserField[i]);
    }

    auto* status = new QGroupBox(QStringLiteral("Account Status"), panel);
    status->setObjectName(QStringLiteral("GrpAccountStatus"));
    auto* statusForm = new QFormLayout(status);
    statusForm->setVerticalSpacing(2);
    row(statusForm, QStringLiteral("Account Status:"), value(QStringLiteral("CalcStatType")));
    row(statusForm, QStringLiteral("Follow-up Date:"), value(QStringLiteral("FUDATE")));
    row(statusForm, QStringLiteral("Assigned To:"), value(QStringLiteral("CalcUser")));
    row(statusForm, QStringLiteral("Placement Date:"), value(QStringLiteral("PLACEDATE")));
    row(statusForm, QStringLiteral("Priority Level:"), value(QStringLiteral("CalcPriority")));
    row(statusForm, QStringLiteral("Denial Type:"), value(QStringLiteral("CalcDenialType")));
    row(statusForm, QStringLiteral("Recovered:"), value(QStringLiteral("MISCNUM1")));

    auto* claim = new QGroupBox(QStringLiteral("Claim Information"), panel);
    claim->setObjectName(QStringLiteral("GrpClaimInformation"));
    auto* claimForm = new QFormLayout(claim);
    claimForm->setVerticalSpacing(2);
    row(claimForm, QStringLiteral("Claim Number:"), value(QStringLiteral("CLAIMNUMBER")));
    row(claimForm, QStringLiteral("Claim Status:"), value(QStringLiteral("CalcCLP02String"), true));

    // Amounts and dates are short, and cut they would read as other values: they ask for
    // room for all their text, with no fixed smallest width that would let the layout
    // cut them to it.
    for (const char* key : {"TOTALCHGS", "TOTALADJ", "TOTALPATIENT", "TOTALPAID", "MISCNUM1", "FUDATE", "PLACEDATE"}) {
        ElidedLabel* l = m_valueLabels.value(QString::fromLatin1(key));
        l->setElidable(false);
        l->setMinimumWidth(0);
    }

    LblInactive = new QLabel(QStringLiteral("(Inactive)"), panel);
    LblInactive->setObjectName(QStringLiteral("LblInactive"));
    QFont bold = LblInactive->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    LblInactive->setFont(bold);
    LblInactive->setStyleSheet(QStringLiteral("color: #b00000"));
    LblInactive->setAlignment(Qt::AlignCenter);
    LblInactive->hide();

    auto* right = new QVBoxLayout;
    right->addWidget(status);
    right->addWidget(claim);
    right->addWidget(LblInactive);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(info, 1);
    layout->addLayout(right, 1);
    return panel;
}

QWidget* TFrmPatientCenter::buildNotesAndLetters()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PnlNotesLetters"));
    const auto button = [panel](const char* name, const QString& text) {
        auto* b = new QPushButton(text, panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    auto* notes = new QGroupBox(QStringLiteral("Notes"), panel);
    notes->setObjectName(QStringLiteral("GrpNotes"));
    GridNotes = new QTableView(notes);
    GridNotes->setObjectName(QStringLiteral("GridNotes"));
    GridNotes->setModel(m_notesModel);
    setUpGrid(GridNotes);
    GridNotes->setColumnWidth(0, 80);
    GridNotes->horizontalHeader()->setStretchLastSection(true);
    BtnEditNotes = button("BtnEditNotes", QStringLiteral("Edit Notes..."));
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->addWidget(GridNotes, 1);
    auto* notesButtons = new QHBoxLayout;
    notesButtons->addStretch(1);
    notesButtons->addWidget(BtnEditNotes);
    notesLayout->addLayout(notesButtons);

    auto* letters = new QGroupBox(QStringLiteral("Appeal Letters"), panel);
    letters->setObjectName(QStringLiteral("GrpAppealLetters"));
    GridLetters = new QTableView(letters);
    GridLetters->setObjectName(QStringLiteral("GridLetters"));
    GridLetters->setModel(m_lettersModel);
    setUpGrid(GridLetters);
    // Widths in characters of the grid's font, widened where a date or a column's title
    // would not fit, so that neither is cut.
    const int chars[] = {10, 20, 21, 10, 10};
    const QFontMetrics cells = GridLetters->fontMetrics();
    const QFontMetrics titles = GridLetters->horizontalHeader()->fontMetrics();
    const int dateWidth = cells.horizontalAdvance(DisplayDate(QDate(2026, 12, 31)));
    for (int c = 0; c < 5; ++c) {
        int width = chars[c] * cells.averageCharWidth();
        if (kLetterColumns[c].kind == DetailListModel::Kind::Date)
            width = std::max(width, dateWidth);
        width = std::max(width, titles.horizontalAdvance(kLetterColumns[c].header) + 8);
        GridLetters->setColumnWidth(c, width + 12);
    }
    BtnNewLetter = button("BtnNewLetter", QStringLiteral("New..."));
    BtnEditLetter = button("BtnEditLetter", QStringLiteral("Edit..."));
    BtnDeleteLetter = button("BtnDeleteLetter", QStringLiteral("Delete"));
    BtnPrintLetter = button("BtnPrintLetter", QStringLiteral("Print"));
    auto* lettersLayout = new QVBoxLayout(letters);
    lettersLayout->addWidget(GridLetters, 1);
    auto* letterButtons = new QHBoxLayout;
    letterButtons->addWidget(BtnNewLetter);
    letterButtons->addWidget(BtnEditLetter);
    letterButtons->addWidget(BtnDeleteLetter);
    letterButtons->addWidget(BtnPrintLetter);
    letterButtons->addStretch(1);
    lettersLayout->addLayout(letterButtons);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(notes, 1);
    layout->addWidget(letters, 1);
    return panel;
}

// ---------------------------------------------------------------------------------
// Commands

void TFrmPatientCenter::setDeleteAccountHandler(AccountCommand handler)
{
    m_deleteHandler = std::move(handler);
    updateCommands();
}

void TFrmPatientCenter::setAddLabelHandler(AccountCommand handler)
{
    m_addLabelHandler = std::move(handler);
    updateCommands();
}

void TFrmPatientCenter::setMoveAccountHandler(AccountCommand handler)
{
    m_moveHandler = std::move(handler);
    updateCommands();
}

QStringList TFrmPatientCenter::unavailableCommands() const
{
    return {}; // every command of the window has its work now
}

void TFrmPatientCenter::updateCommands()
{
    const bool hasAccount = m_account.isOpen() && !m_account.isEmpty();
    MnuDeleteAccount->setEnabled(hasAccount && bool(m_deleteHandler));
    MnuMoveAccount->setEnabled(hasAccount && bool(m_moveHandler));
    MnuAddLabel->setEnabled(hasAccount && bool(m_addLabelHandler));
    for (QAction* a : {MnuEditAccount, TbEditAccount, MnuEditAccountNotes, TbNewNote})
        a->setEnabled(hasAccount);
    BtnEditAccount->setEnabled(hasAccount);
    BtnEditNotes->setEnabled(hasAccount);
    BtnClaimDetail->setEnabled(hasAccount);
    // Opened without a group (the last one is gone), a new account would belong to none.
    const bool open = m_account.isOpen() && !m_groupName.isEmpty();
    MnuNewAccount->setEnabled(open);
    TbNewAccount->setEnabled(open);
    const bool editor = hasAccountLetterCommands();
    const bool letter = onAccountLetter();
    for (QObject* c : std::initializer_list<QObject*>{MnuNewLetter, TbNewLetter, BtnNewLetter})
        c->setProperty("enabled", hasAccount && editor);
    for (QObject* c : std::initializer_list<QObject*>{MnuEditLetter, BtnEditLetter, MnuPrintLetter, BtnPrintLetter})
        c->setProperty("enabled", letter && editor);
    MnuDeleteLetter->setEnabled(letter);
    BtnDeleteLetter->setEnabled(letter);
}

bool TFrmPatientCenter::onAccountLetter()
{
    return !m_failed && m_account.isOpen() && !m_account.isEmpty() && m_letters.isOpen() && !m_letters.isEmpty() &&
           m_letters["ACTNUMBER"].asString() == m_account["ACTNUMBER"].asString();
}

void TFrmPatientCenter::showLetters(qint64 rowId)
{
    m_lettersModel->reload(m_letters);
    if (rowId == 0 || !m_letters.locateRowId(rowId))
        m_letters.first();
    const qint64 current = m_letters.isEmpty() ? 0 : m_letters.rowId();
    int row = -1;
    for (int i = 0; current != 0 && row < 0; ++i) {
        if (i >= m_lettersModel->rowCount()) {
            if (!m_lettersModel->canFetchMore({}))
                break;
            m_lettersModel->fetchMore({});
        }
        if (i < m_lettersModel->rowCount() && m_lettersModel->rowIdAt(i) == current)
            row = i;
    }
    const QSignalBlocker block(GridLetters->selectionModel());
    if (row >= 0) {
        const QModelIndex at = m_lettersModel->index(row, 0);
        GridLetters->selectionModel()->setCurrentIndex(at,
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        GridLetters->scrollTo(at);
    } else {
        GridLetters->selectionModel()->clear();
    }
    // The blocked selection model told the view nothing: it paints the new selection now.
    GridLetters->viewport()->update();
}

void TFrmPatientCenter::GridLettersRowChanged(int row)
{
    const qint64 rowId = row < 0 ? 0 : m_lettersModel->rowIdAt(row);
    if (rowId != 0 && rowId != m_letters.rowId() && !m_letters.locateRowId(rowId))
        showLetters(); // deleted at another workstation
    updateCommands();
}

void TFrmPatientCenter::BtnNewLetterClick()
{
    if (m_failed || m_account.isEmpty() || !hasAccountLetterCommands())
        return;
    accountLetterCommands().newLetter(*this);
    showLetters(m_letters.isEmpty() ? 0 : m_letters.rowId());
    updateCommands();
}

void TFrmPatientCenter::GridLettersDblClick()
{
    if (!onAccountLetter() || !hasAccountLetterCommands())
        return;
    const qint64 rowId = m_letters.rowId();
    accountLetterCommands().openLetter(*this, false);
    showLetters(rowId);
    updateCommands();
}

void TFrmPatientCenter::BtnPrintLetterClick()
{
    if (!onAccountLetter() || !hasAccountLetterCommands())
        return;
    const qint64 rowId = m_letters.rowId();
    accountLetterCommands().openLetter(*this, true);
    showLetters(rowId);
    updateCommands();
}

void TFrmPatientCenter::BtnDeleteLetterClick()
{
    if (!HasMenuAccess(QStringLiteral("11")) || !onAccountLetter())
        return;
    if (confirm(QStringLiteral("Delete Letter titled, ") + m_letters["DESC"].asString() + u'?',
                MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return;
    if (!m_letters.deleteRecord())
        error(QStringLiteral("The letter could not be deleted: %1").arg(m_letters.lastError()));
    showLetters();
    updateCommands();
}

void TFrmPatientCenter::EditAccount(EditAccountPage page)
{
    if (m_failed || m_account.isEmpty())
        return;
    RunEditAccount(
        m_account, page, [this](const Table& row) { return TakeAccountSnapshot(row, m_lookups); }, this, m_snapshot);
    // Notes and attachments were saved by their own dialogs whatever the window's answer.
    FormActivate();
}

void TFrmPatientCenter::ClaimDetail()
{
    if (m_failed || m_account.isEmpty())
        return;
    TFrmViewClaim viewer(m_account, this);
    if (viewer.tablesOpen())
        viewer.exec();
}

void TFrmPatientCenter::NewAccount()
{
    if (m_failed || !m_account.isOpen() || m_groupName.isEmpty())
        return;
    if (RunNewAccount(
            m_account, [this](const Table& row) { return TakeAccountSnapshot(row, m_lookups); }, this))
        FormActivate();
}

void TFrmPatientCenter::NewNote()
{
    if (m_failed || m_account.isEmpty())
        return;
    if (RunNewNote(m_account, this))
        FormActivate();
}

// ---------------------------------------------------------------------------------
// View, order and search

void TFrmPatientCenter::CmBxFilterTypeChange(int entry)
{
    if (m_failed)
        return;
    const AccountView chosen = AccountViewFromSetting(entry);
    if (chosen != AccountView::Custom) {
        applyView(chosen);
        return;
    }
    UserSettings settings(m_connection.dataFolder(), SessionSettingsNo());
    TFrmAccountFilter dialog(m_connection, m_lookups, AccountFilterChoices::read(settings), this);
    if (dialog.exec() == QDialog::Accepted) {
        const AccountFilterChoices choices = dialog.choices();
        QString err;
        if (!choices.write(settings, &err))
            error(QStringLiteral("The filter choices could not be saved: ") + err);
        // Applied as chosen, also when they could not be stored.
        applyView(AccountView::Custom, &choices);
    } else {
        // The list keeps its filter; the View entry goes back to the one in force.
        const QSignalBlocker block(CmBxFilterType);
        CmBxFilterType->setCurrentIndex(int(m_view));
    }
}

void TFrmPatientCenter::applyView(AccountView view, const AccountFilterChoices* choices)
{
    m_view = view;
    {
        const QSignalBlocker block(CmBxFilterType);
        CmBxFilterType->setCurrentIndex(int(view));
    }
    if (view == AccountView::Custom) {
        const UserSettings settings(m_connection.dataFolder(), SessionSettingsNo());
        applyFilter(BuildCustomFilter(choices ? *choices : AccountFilterChoices::read(settings), m_lookups));
    } else {
        applyFilter(AccountViewFilter(view, SessionUser.UserNo));
    }
}

void TFrmPatientCenter::applyFilter(const Filter& filter)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GridPatients->setUpdatesEnabled(false);
    if (!m_account.setFilter(filter))
        error(m_account.lastError());
    reloadList();
    GridPatients->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TFrmPatientCenter::setAccountIndex(const QString& indexName)
{
    // Only an index that leads with the group number can show one group.
    QString name = indexName;
    const TableDef* def = m_account.definition();
    if (!name.startsWith(u"ORD", Qt::CaseInsensitive) || !def || !def->index(name))
        name = QStringLiteral("ORDACTNUMBER");
    if (!m_account.setIndexName(name))
        m_account.setIndexName(QStringLiteral("ORDACTNUMBER"));
    m_account.setRange({m_groupNo}, {m_groupNo});
    QHeaderView* header = GridPatients->horizontalHeader();
    const int column = AccountGridModel::columnOfIndex(m_account.indexName());
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, Qt::AscendingOrder);
}

void TFrmPatientCenter::GridPatientsTitleButtonClick(int column)
{
    const QString field = AccountGridModel::columnSortField(column);
    if (m_failed || field.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GridPatients->setUpdatesEnabled(false);
    m_typeAhead.clear();
    setAccountIndex(QStringLiteral("ORD") + field);
    reloadList();
    GridPatients->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

bool TFrmPatientCenter::typeAhead(int key, bool keypad)
{
    QString sortField = m_account.indexName();
    if (sortField.startsWith(u"ORD", Qt::CaseInsensitive))
        sortField.remove(0, 3);
    QString text;
    if (!m_typeAhead.keyPressed(sortField.toUpper(), key, keypad, &text))
        return false;
    if (m_account.findNearest({m_groupNo, text}))
        syncGridToTable();
    return true;
}

bool TFrmPatientCenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GridPatients && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        if (text.isEmpty() || !text.front().isPrint())
            return false; // arrows, page keys and the like move the list as usual
        // Every printable key belongs to the type-ahead, also the ones it ignores: the
        // view's own search by the current column must not move the list.
        typeAhead(key->key(), key->modifiers() & Qt::KeypadModifier);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------
// The list and the current account

void TFrmPatientCenter::reloadList()
{
    m_listStamp = m_account.changeStamp();
    m_model->reload();
    syncGridToTable();
}

void TFrmPatientCenter::syncGridToTable()
{
    m_syncing = true;
    if (m_account.isEmpty()) {
        GridPatients->selectionModel()->clear();
    } else {
        const int row = m_model->positionOf(AccountGridModel::currentRow(m_account));
        if (row >= 0) {
            const int column = std::max(0, GridPatients->currentIndex().column());
            const QModelIndex at = m_model->index(row, column);
            GridPatients->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            GridPatients->scrollTo(at);
        }
    }
    m_syncing = false;
}

void TFrmPatientCenter::GridPatientsRowChanged(int row)
{
    if (m_syncing || row < 0)
        return;
    const qint64 rowId = m_model->rowIdAt(row);
    m_rowWaiting = rowId == 0 ? row : -1;
    if (rowId != 0 && rowId != m_account.rowId() && !m_account.locateRowId(rowId)) {
        // Deleted at another workstation: show the list as it is now.
        FormActivate();
    }
}

void TFrmPatientCenter::TblAccountAfterScroll()
{
    const bool hasAccount = !m_account.isEmpty();
    LblInactive->setVisible(hasAccount && !m_account["ACTIVE"].asBoolean());
    m_snapshot = hasAccount ? TakeAccountSnapshot(m_account, m_lookups) : AccountSnapshot();
    if (hasAccount && !isDefaultAccount(m_account["PATNAME"].asString()) && !TimerView->isActive())
        TimerView->start();
    showSummary();
    showCustomFields();
    m_notesModel->reload(m_notes);
    showLetters();
    updateCommands();
}

void TFrmPatientCenter::TimerViewTimer()
{
    TimerView->stop();
    if (m_account.isEmpty())
        return;
    const QString number = m_account["ACTNUMBER"].asString();
    if (number == LastViewedAccount)
        return;
    LastViewedAccount = number.left(80);
    WriteAuditTrail(AuditEvent::RecordViewed, number);
}

void TFrmPatientCenter::showSummary()
{
    const bool has = !m_account.isEmpty();
    const auto text = [this](const char* field) { return m_account[field].asString(); };
    const auto money = [this](const char* field) {
        return QLocale().toCurrencyString(m_account[field].asMoney().toDouble());
    };
    const auto date = [this](const char* field) { return DisplayDate(m_account[field].asDate()); };
    QHash<QString, QString> values;
    if (has) {
        values = {
            {QStringLiteral("ACTNUMBER"), text("ACTNUMBER")},
            {QStringLiteral("PATNAME"), text("PATNAME")},
            {QStringLiteral("PATADDRESS"), text("PATADDRESS").replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
            {QStringLiteral("TOTALCHGS"), money("TOTALCHGS")},
            {QStringLiteral("TOTALADJ"), money("TOTALADJ")},
            {QStringLiteral("TOTALPATIENT"), money("TOTALPATIENT")},
            {QStringLiteral("TOTALPAID"), money("TOTALPAID")},
            {QStringLiteral("CalcStatType"), m_lookups.statusName(m_account["STATTYPE"].asInteger())},
            {QStringLiteral("FUDATE"), date("FUDATE")},
            {QStringLiteral("CalcUser"), m_lookups.userName(text("USER"))},
            {QStringLiteral("PLACEDATE"), date("PLACEDATE")},
            {QStringLiteral("CalcPriority"), m_lookups.priorityName(m_account["PRIORITY"].asInteger())},
            {QStringLiteral("CalcDenialType"), m_lookups.denialDescription(m_account["DENIALTYPE"].asInteger())},
            {QStringLiteral("MISCNUM1"), money("MISCNUM1")},
            {QStringLiteral("CLAIMNUMBER"), text("CLAIMNUMBER")},
            {QStringLiteral("CalcCLP02String"), m_lookups.claimStatusText(text("CLP02STATUS"))},
        };
    }
    for (auto it = m_valueLabels.cbegin(); it != m_valueLabels.cend(); ++it)
        it.value()->setText(values.value(it.key()));
}

void TFrmPatientCenter::loadCustomFieldLabels()
{
    const GlobalSettings global(m_connection.dataFolder());
    m_customFields = {global.get(globalkey::UserFieldsDisplay1), global.get(globalkey::UserFieldsDisplay2),
                      global.get(globalkey::UserFieldsDisplay3)};
    // The labels live in the configuration row under the custom fields' own names.
    m_config.close();
    OpenConfig(m_config);
    m_config.first();
    for (int i = 0; i < 3; ++i) {
        const int field = m_config.fieldIndex(m_customFields[i]);
        const QString text = field >= 0 && !m_config.isEmpty() ? m_config.value(field).toString() : QString();
        UserFieldText[i]->setText(text.isEmpty() ? QString() : text + u':');
    }
    showCustomFields();
}

void TFrmPatientCenter::showCustomFields()
{
    for (int i = 0; i < 3; ++i) {
        QString text;
        if (m_fields.isOpen() && !m_fields.isEmpty() && i < m_customFields.size()) {
            const FieldRef f = m_fields.fieldByName(m_customFields[i]);
            if (f.isValid())
                text = f.type() == FieldType::Logical ? (f.asBoolean() ? QStringLiteral("Yes") : QStringLiteral("No"))
                                                      : f.asString();
        }
        DBUserField[i]->setText(text);
    }
}

void TFrmPatientCenter::FormActivate()
{
    if (m_failed)
        return;
    // Everything is read afresh: rows other workstations posted show now. The account
    // list is read again only when its file changed, as rereading a long filtered list
    // means counting it again.
    m_lookups.refresh();
    for (Table* t : {&m_account, &m_letters, &m_notes, &m_fields, &m_links})
        t->refresh();
    loadCustomFieldLabels();
    if (m_account.changeStamp() != m_listStamp)
        reloadList();
    else
        GridPatients->viewport()->update();
    TblAccountAfterScroll();
}

void TFrmPatientCenter::RefreshDisplay()
{
    if (m_failed)
        return;
    m_lookups.refresh();
    loadCustomFieldLabels();
    m_model->dropPages();
    TblAccountAfterScroll();
}

// ---------------------------------------------------------------------------------
// Showing and closing

void TFrmPatientCenter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_failed) {
        QTimer::singleShot(0, this, &TFrmPatientCenter::closeWindow);
        return;
    }
    Placement1->PlaceOnOpen();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // The first activation is the opening itself, which has just read everything.
                    if ((now & Qt::WindowActive) && !(before & Qt::WindowActive)) {
                        if (m_activated)
                            FormActivate();
                        m_activated = true;
                    }
                });
        m_activated = sub->isActiveWindow() || sub->windowState().testFlag(Qt::WindowActive);
    }
}

void TFrmPatientCenter::closeWindow()
{
    CloseMdiChild(this);
}

void TFrmPatientCenter::closeEvent(QCloseEvent* event)
{
    saveState();
    QWidget::closeEvent(event);
}

void TFrmPatientCenter::saveState()
{
    if (m_saved)
        return;
    m_saved = true;
    TimerView->stop();
    if (!m_failed) {
        Placement1->SavePlacement();
        UserSettings settings(m_connection.dataFolder(), SessionSettingsNo());
        settings.set(userkey::AccountIndex, m_account.indexName());
        settings.set(userkey::FilterType, int(m_view));
        IniFile ini(userSettingsFile());
        SaveGridLayout(GridPatients->horizontalHeader(), accountGridFields(), ini,
                       QString::fromLatin1(gridsection::GridPatients));
        SaveGridLayout(GridLetters->horizontalHeader(), letterFields(), ini,
                       QString::fromLatin1(gridsection::GridLetters));
    }
    for (Table* t : {&m_letters, &m_notes, &m_links, &m_fields, &m_account, &m_config})
        t->close();
}
