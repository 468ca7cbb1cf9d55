/*
 * Shows the list of account groups and runs the commands on it. The window keeps its own table
 * open on the group file and copies it into a grid model, and the commands address a group by the
 * name in the current row. Deletion is a free function, so it can also run without this window: it
 * checks access, refusals and the user's answer, then deletes while a status window shows the
 * progress. After a change the model is read again and the selection is put back by name.
 */
#include "accounts/ui/account_groups_window.h"

#include "accounts/group_list_model.h"
#include "accounts/ui/group_properties.h"
#include "accounts/ui/new_group.h"
#include "ui/wait_cursor.h"

#include "admin/menu_access.h"
#include "admin/session_user.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"
#include "ui/status_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

bool AccountCenterShowsGroup(const QString& groupName)
{
    // The caption carries the open group's name, which is kept to 50 characters.
    const QString caption = QStringLiteral("Account Center: ") + groupName;
    // For a name of 60 characters the caption holds the first 50, so the comparison with the whole
    // name fails and this one matches. For names of up to 50 characters both strings are the same.
    const QString cutCaption = QStringLiteral("Account Center: ") + groupName.left(50);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QMdiArea* area : top->findChildren<QMdiArea*>()) {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                QWidget* form = sub->widget();
                if (!form || !form->objectName().startsWith(u"FrmPatientCenter"))
                    continue;
                const QString shown = form->windowTitle();
                if (shown == caption || shown == cutCaption)
                    return true;
            }
        }
    }
    return false;
}

bool RunDeleteAccountGroup(Connection& connection, const QString& name, QWidget* parent, const GroupOpenCheck& isOpen)
{
    if (!HasMenuAccess(QStringLiteral("2")))
        return false;
    // An empty function means that the caller has no test of its own. The same check serves the
    // refusal here and the deletion below, which may still answer Refused after the user has said
    // Yes.
    const GroupOpenCheck check = isOpen ? isOpen : GroupOpenCheck(AccountCenterShowsGroup);
    // Comes before the question, so the user is not asked about a group that cannot be deleted
    // anyway.
    const QString refusal = DeleteGroupRefusal(name, check);
    if (!refusal.isEmpty()) {
        inform(refusal);
        return false;
    }
    if (confirm(QStringLiteral("Delete Account Group Titled, ") + name.trimmed() + QStringLiteral("?"),
                MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return false;

    QString message;
    DeleteGroupResult result;
    {
        // The block closes the status window and ends the wait cursor before the result is turned
        // into a message box.
        WaitCursor wait;
        TFrmStatus status(parent);
        const QString text = QStringLiteral("Deleting ") + name + QStringLiteral("...");
        status.setText(text);
        status.setPosition(0);
        status.showStatus();
        result = DeleteAccountGroup(
            connection, name, check, [&](int percent) { status.setStatus(text, percent); }, &message);
        status.close();
    }
    switch (result) {
    case DeleteGroupResult::Deleted:
        return true;
    case DeleteGroupResult::Refused:
        inform(message);
        return false;
    case DeleteGroupResult::Failed:
        error(message);
        return false;
    }
    return false;
}

TFrmAccountGroups::TFrmAccountGroups(Connection& connection, QWidget* parent)
    : QWidget(parent), m_connection(connection), TblAccountGroups(&connection)
{
    setObjectName(QStringLiteral("FrmAccountGroups"));
    setWindowTitle(QStringLiteral("Maintain Account Groups"));
    setMinimumSize(414, 318);
    // The window deletes itself when it closes, so it must be created with new, and a pointer kept
    // to it is dangling after that.
    setAttribute(Qt::WA_DeleteOnClose);
    TblAccountGroups.setObjectName(QStringLiteral("TblAccountGroups"));
    TblAccountGroups.setIndexName(QStringLiteral("ACTGRPNAME"));
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    Placement1->setEntry(QStringLiteral("FrmAccountGroups"));

    m_model = new AccountGroupsModel(AccountGroupsModel::ColumnCount, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(AccountGroupsModel::GroupName, 160);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmAccountGroups::BtnPropertiesClick);
    // Enter runs Properties too; not through QTableView::activated, which a double-click
    // also emits, so the dialog would open twice.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), DBGrid1);
        // With this context the shortcut works while the grid itself has the focus. Enter on one
        // of the buttons is not taken over.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &TFrmAccountGroups::BtnPropertiesClick);
    }

    BtnNew = new QPushButton(QStringLiteral("&New"), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    BtnDelete = new QPushButton(QStringLiteral("Delete"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnProperties = new QPushButton(QStringLiteral("Properties..."), this);
    BtnProperties->setObjectName(QStringLiteral("BtnProperties"));
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnNew, &QPushButton::clicked, this, &TFrmAccountGroups::BtnNewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmAccountGroups::BtnDeleteClick);
    connect(BtnProperties, &QPushButton::clicked, this, &TFrmAccountGroups::BtnPropertiesClick);
    connect(BtnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BtnNew);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnProperties);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    // Changes announced by any source arrive here, including those made by this window's own
    // buttons, so reload() may run twice for one command. Qt drops the connection when the window
    // is destroyed.
    connect(&accountGroupNotices(), &AccountGroupNotices::groupsChanged, this, &TFrmAccountGroups::reload);

    // A constructor cannot return a failure. The window therefore still comes into being with a
    // closed table and the flag set, and showEvent() sees to its closing.
    if (OpenAccountGroups(TblAccountGroups))
        reload();
    else
        OpenFailed = true;
    updateButtons();
}

// Covers a window that is destroyed without a close event, for instance together with its parent.
// A table that did not open means the window was never placed, so there is nothing worth saving.
TFrmAccountGroups::~TFrmAccountGroups()
{
    if (TblAccountGroups.isOpen())
        Placement1->SavePlacement();
}

void TFrmAccountGroups::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!TblAccountGroups.isOpen()) {
        // A window whose table failed to open gets out of the way and closes.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->showMinimized();
        // The close is put off until control is back in the event loop, because closing deletes
        // the window and this code still runs inside its show event.
        QTimer::singleShot(0, this, [this] { BtnClose->click(); });
        return;
    }
    // Show events come again after the window was hidden. Placing it each time would undo what the
    // user has moved or resized since.
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TFrmAccountGroups::closeEvent(QCloseEvent* event)
{
    if (TblAccountGroups.isOpen())
        Placement1->SavePlacement();
    QWidget::closeEvent(event);
}

QString TFrmAccountGroups::currentGroupName() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    return m_model->nameAt(current.isValid() ? current.row() : -1);
}

// Falls back to the first row when the name is gone, for example after its deletion, so the
// buttons keep a group to work on. An empty list selects nothing.
void TFrmAccountGroups::selectGroup(const QString& name)
{
    int row = m_model->rowOfName(name);
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    if (row >= 0) {
        DBGrid1->selectRow(row);
        DBGrid1->scrollTo(m_model->index(row, 0));
    }
}

void TFrmAccountGroups::reload()
{
    if (!TblAccountGroups.isOpen())
        return;
    // The name is remembered, not the row number: a group added or removed above the current one
    // shifts the rows, and the same number would then mean another group.
    const QString here = currentGroupName();
    m_model->reload(TblAccountGroups);
    selectGroup(here);
    updateButtons();
}

void TFrmAccountGroups::updateButtons()
{
    const bool hasGroups = m_model->rowCount() > 0;
    // New needs just an open table, so it works on an empty list. The other two need a group to
    // act on.
    BtnNew->setEnabled(TblAccountGroups.isOpen());
    BtnDelete->setEnabled(hasGroups);
    BtnProperties->setEnabled(hasGroups);
}

void TFrmAccountGroups::BtnNewClick()
{
    QString name;
    if (RunNewAccountGroup(m_connection, this, &name)) {
        // The model must hold the new group before it can be selected; without the reload
        // selectGroup() would settle on the first row.
        reload();
        selectGroup(name);
    }
}

void TFrmAccountGroups::BtnDeleteClick()
{
    const QString name = currentGroupName();
    if (name.isEmpty())
        return;
    RunDeleteAccountGroup(m_connection, name, this, m_isOpen);
    // Done even when nothing was deleted. The list then also catches up with changes to the group
    // file that were not announced here.
    reload();
}

void TFrmAccountGroups::BtnPropertiesClick()
{
    const QString name = currentGroupName();
    if (name.isEmpty())
        return;
    if (RunGroupProperties(m_connection, name, this))
        reload();
}
