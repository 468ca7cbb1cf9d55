#include "admin/ui/users.h"

#include "admin/session_user.h"
#include "admin/sign_in.h"
#include "admin/ui/new_user.h"
#include "admin/ui/user_props.h"
#include "admin/user_rules.h"

#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "ui/line_edits.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace qvr;

namespace {

const QString kNeedsPasswordTip =
    QStringLiteral("Access level 10 without a password: cannot sign in while other users exist.");

} // namespace

void UsersModel::reload(Table& users)
{
    beginResetModel();
    m_rows.clear();
    const qint64 here = users.rowId();
    const qint64 count = users.recordCount();
    bool levelTenWithPassword = false;
    for (users.first(); !users.isEmpty() && !users.eof(); users.next()) {
        const int level = int(users["EMPLEVEL"].asInteger());
        const QString password = users["EMPPASS"].asString();
        levelTenWithPassword = levelTenWithPassword || (level >= kAdministratorLevel && !password.isEmpty());
        m_rows.append({users.rowId(),
                       {users["EMPMSNUM"].asString(), users["EMPNAME"].asString(), users["EMPLEVEL"].asString(),
                        users["EMPLOC"].asString(), users["EMPPHONE"].asString(), users["EMPEXT"].asString(),
                        users["EMPFAX"].asString()},
                       IsPasswordRequired(level, password, count)});
    }
    m_administratorCanSignIn = count <= 1 || levelTenWithPassword;
    if (here != 0)
        users.locateRowId(here);
    else
        users.first();
    endResetModel();
}

qint64 UsersModel::rowIdAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].rowId : 0; }

int UsersModel::rowOf(qint64 rowId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].rowId == rowId)
            return i;
    }
    return -1;
}

bool UsersModel::anyNeedsPassword() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.needsPassword; });
}

int UsersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int UsersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant UsersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.values.value(index.column());
    case Qt::DecorationRole:
        if (row.needsPassword && index.column() == UserNo)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ToolTipRole:
        if (row.needsPassword)
            return kNeedsPasswordTip;
        return {};
    default:
        return {};
    }
}

QVariant UsersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case UserNo: return QStringLiteral("User No.");
    case UserName: return QStringLiteral("User Name");
    case AccessLevel: return QStringLiteral("Access Level");
    case Title: return QStringLiteral("Title");
    case Phone: return QStringLiteral("Phone No.");
    case Extension: return QStringLiteral("Extension");
    case Fax: return QStringLiteral("Fax No.");
    default: return {};
    }
}

TFrmUsers::TFrmUsers(Connection& connection, QWidget* parent) : QWidget(parent), TblUsers(&connection)
{
    setObjectName(QStringLiteral("FrmUsers"));
    setWindowTitle(QStringLiteral("Users"));
    setMinimumSize(365, 200);
    setAttribute(Qt::WA_DeleteOnClose);
    TblUsers.setObjectName(QStringLiteral("TblUsers"));
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    Placement1->setEntry(QStringLiteral("Users"));

    auto* findLabel = new QLabel(QStringLiteral("&Find User Number:"), this);
    EdFindUser = new QLineEdit(this);
    EdFindUser->setObjectName(QStringLiteral("EdFindUser"));
    EdFindUser->setMaxLength(3);
    findLabel->setBuddy(EdFindUser);
    UpperCaseAsTyped(EdFindUser);
    connect(EdFindUser, &QLineEdit::textChanged, this, &TFrmUsers::EdFindUserChange);

    m_model = new UsersModel(this);
    GridUsers = new QTableView(this);
    GridUsers->setObjectName(QStringLiteral("GridUsers"));
    // Tab moves on to the next control; the arrow keys move within the list.
    GridUsers->setTabKeyNavigation(false);
    GridUsers->setModel(m_model);
    GridUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    GridUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridUsers->setAlternatingRowColors(true);
    GridUsers->verticalHeader()->hide();
    GridUsers->horizontalHeader()->setStretchLastSection(true);
    connect(GridUsers, &QTableView::doubleClicked, this, &TFrmUsers::BtnPropertiesClick);
    // Enter opens Properties too. Not through QTableView::activated: a double-click
    // emits that as well, and the dialog would open twice.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), GridUsers);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &TFrmUsers::BtnPropertiesClick);
    }

    LblNoPassword =
        new QLabel(QStringLiteral("Marked users have access level 10 and no password, so they cannot sign in "
                                  "while other users exist.  Give each of them a password in Properties."),
                   this);
    LblNoPassword->setObjectName(QStringLiteral("LblNoPassword"));
    LblNoPassword->setWordWrap(true);
    LblNoPassword->hide();

    BtnNew = new QPushButton(QStringLiteral("&New..."), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    BtnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnProperties = new QPushButton(QStringLiteral("&Properties..."), this);
    BtnProperties->setObjectName(QStringLiteral("BtnProperties"));
    BtnClose = new QPushButton(QStringLiteral("&Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnNew, &QPushButton::clicked, this, &TFrmUsers::BtnNewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmUsers::BtnDeleteClick);
    connect(BtnProperties, &QPushButton::clicked, this, &TFrmUsers::BtnPropertiesClick);
    connect(BtnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });

    auto* top = new QHBoxLayout;
    top->addWidget(findLabel);
    top->addWidget(EdFindUser);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnNew);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnProperties);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GridUsers, 1);
    layout->addWidget(LblNoPassword);
    layout->addLayout(buttons);

    if (OpenUsersTable(TblUsers, QStringLiteral("EMPMSNUM")))
        reload();
    updateButtons();
}

TFrmUsers::~TFrmUsers() { Placement1->SavePlacement(); }

void TFrmUsers::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!TblUsers.isOpen()) {
        QTimer::singleShot(0, this, [this] { BtnClose->click(); });
        return;
    }
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TFrmUsers::closeEvent(QCloseEvent* event)
{
    Placement1->SavePlacement();
    QWidget::closeEvent(event);
}

void TFrmUsers::reload()
{
    const qint64 here = TblUsers.rowId();
    m_model->reload(TblUsers);
    LblNoPassword->setVisible(m_model->anyNeedsPassword());
    selectRowId(here);
}

void TFrmUsers::checkAdministratorSignIn(bool couldSignInBefore)
{
    if (couldSignInBefore && !m_model->administratorCanSignIn())
        warn(QStringLiteral("No user with access level 10 has a password now.  Once other users exist, a level-10 "
                            "user needs one to sign in: give one of them a password in Properties, or nobody will "
                            "be able to maintain users after this session."));
}

void TFrmUsers::selectRowId(qint64 rowId)
{
    const int row = m_model->rowOf(rowId);
    if (row >= 0) {
        TblUsers.locateRowId(rowId);
        GridUsers->selectRow(row);
        GridUsers->scrollTo(m_model->index(row, 0));
    } else if (m_model->rowCount() > 0) {
        GridUsers->selectRow(0);
        TblUsers.locateRowId(m_model->rowIdAt(0));
    }
}

bool TFrmUsers::syncTableToGrid()
{
    const QModelIndex current = GridUsers->currentIndex();
    const qint64 rowId = m_model->rowIdAt(current.isValid() ? current.row() : -1);
    return rowId != 0 && TblUsers.locateRowId(rowId);
}

void TFrmUsers::EdFindUserChange(const QString& text)
{
    if (!TblUsers.isOpen())
        return;
    if (TblUsers.findNearest({text}))
        selectRowId(TblUsers.rowId());
}

void TFrmUsers::updateButtons()
{
    const bool hasRows = TblUsers.isOpen() && TblUsers.recordCount() > 0;
    BtnDelete->setEnabled(hasRows);
    BtnProperties->setEnabled(hasRows);
    BtnNew->setEnabled(TblUsers.isOpen());
}

bool TFrmUsers::runProperties()
{
    const bool couldSignIn = m_model->administratorCanSignIn();
    TFrmUserProps props(TblUsers, this);
    if (props.exec() != QDialog::Accepted) {
        TblUsers.cancel();
        return false;
    }
    // The signed-in user's own changes take effect at once.
    if (TblUsers["EMPMSNUM"].asString() == SessionUser.UserNo) {
        if (!IsAdministratorRow(SessionUser.UserNo))
            SessionUser.UserLevel = int(TblUsers["EMPLEVEL"].asInteger());
        SessionUser.UserName = TblUsers["EMPNAME"].asString();
        SessionUser.UserTitle = TblUsers["EMPLOC"].asString();
    }
    reload();
    checkAdministratorSignIn(couldSignIn);
    return true;
}

void TFrmUsers::BtnNewClick()
{
    TFrmNewUser dialog(TblUsers, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!BeginNewUser(TblUsers, dialog.userNumber(), dialog.userName())) {
        error(TblUsers.lastError());
        return;
    }
    runProperties();
    updateButtons();
}

void TFrmUsers::BtnDeleteClick()
{
    if (!syncTableToGrid())
        return;
    if (IsAdministratorRow(TblUsers["EMPMSNUM"].asString())) {
        inform(QStringLiteral("The Administrator user cannot be removed."));
        return;
    }
    const QString name = TblUsers["EMPNAME"].asString();
    if (confirm(QStringLiteral("Do you want to delete ") + name + QStringLiteral("?")) != MsgAnswer::Yes)
        return;
    const bool couldSignIn = m_model->administratorCanSignIn();
    if (!TblUsers.deleteRecord())
        error(TblUsers.lastError());
    reload();
    checkAdministratorSignIn(couldSignIn);
    updateButtons();
}

void TFrmUsers::BtnPropertiesClick()
{
    if (!syncTableToGrid())
        return;
    if (!TblUsers.edit()) {
        error(TblUsers.lastError());
        return;
    }
    runProperties();
}
