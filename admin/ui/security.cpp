/*
 * Lists the menu options with their access levels and writes a changed level straight to the
 * shared menu table. The model works on a copy of the rows, each with its row id; the delegate's
 * drop-down commits a choice to setData, which finds the record again, compares it with the copy
 * and only then posts. The window holds grid and model together and, on closing, settles an edit
 * that is still open. Table and model are tied by reference, so the table must outlive the window.
 */
#include "admin/ui/security.h"

#include "core/services/message_service.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace qvr;

MenuSecurityModel::MenuSecurityModel(Table& menu, QObject* parent) : QAbstractTableModel(parent), m_menu(menu) { reload(); }

// Rebuilds the whole copy inside a model reset, so views drop their old indexes. A closed table
// gives an empty list.
void MenuSecurityModel::reload()
{
    beginResetModel();
    m_rows.clear();
    if (m_menu.isOpen()) {
        // The keys are numbers kept as text, so the index puts "10" before "2"; the options
        // are listed in the order of their numbers.
        QList<std::pair<int, Row>> keyed;
        for (m_menu.first(); !m_menu.isEmpty() && !m_menu.eof(); m_menu.next()) {
            keyed.append({m_menu["MENU_KEY"].asString().trimmed().toInt(),
                          {m_menu.rowId(), m_menu["MENU_DESC"].asString(), int(m_menu["MENU_ACCES"].asInteger())}});
        }
        // The walk ends past the last record; the table is shared, so its cursor is put back at
        // the start.
        m_menu.first();
        // A key that is not a number converts to 0 and comes first. Equal numbers keep their index
        // order, because the sort is stable.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_rows.reserve(keyed.size());
        for (const auto& k : keyed)
            m_rows.append(k.second);
    }
    endResetModel();
}

// A valid parent is a cell, and cells of a flat table have no children.
int MenuSecurityModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int MenuSecurityModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MenuSecurityModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row& row = m_rows[index.row()];
    if (index.column() == Description)
        return row.description;
    // The edit role gives the number the drop-down computes with, the display role its text.
    return role == Qt::EditRole ? QVariant(row.level) : QVariant(QString::number(row.level));
}

// Returns true only when the new level has been posted. The copy in m_rows follows the table,
// never the other way round, so after a failed post the grid still shows the old level.
bool MenuSecurityModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != AccessLevel || role != Qt::EditRole)
        return false;
    const int level = value.toInt();
    // Text that is not a number converts to 0 and is refused here too, before the table is
    // touched.
    if (level < 1 || level > 10)
        return false;
    Row& row = m_rows[index.row()];
    // The cursor of the shared table may stand anywhere, so the record is found by its id first.
    if (!m_menu.locateRowId(row.rowId) || !m_menu.edit()) {
        error(m_menu.lastError());
        return false;
    }
    // The grid shows what it read when it filled; a level changed at another workstation
    // since then is theirs to keep. A choice made over a level it never showed is not
    // worth a second try, so it is dropped and said so rather than offered again.
    const int onFile = int(m_menu["MENU_ACCES"].asInteger());
    if (onFile != row.level) {
        // Ends the edit begun above, so that the shared table is not left in edit state.
        m_menu.cancel();
        row.level = onFile;
        // Needed for more than display: leaving the cell commits the box again, and since
        // row.level now matches the file, a box still on the dropped choice would get it written
        // after all.
        Q_EMIT dataChanged(index, index); // the open drop-down shows it too
        // Say the grid showed 3 and the user picks 5. If the file now holds 7, the message names 7
        // as kept and 5 as not saved; if it already holds 5, both agree and nothing is said.
        if (onFile != level)
            inform(QStringLiteral("The access level of \"") + row.description +
                   QStringLiteral("\" was changed to %1 at another workstation.  That change was kept; your choice "
                                  "of %2 was not saved.")
                       .arg(onFile)
                       .arg(level));
        return false;
    }
    m_menu["MENU_ACCES"].setValue(level);
    if (!m_menu.post()) {
        // The error is shown before cancel, which could replace it.
        error(m_menu.lastError());
        m_menu.cancel();
        return false;
    }
    row.level = level;
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags MenuSecurityModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The views open an editor only where this flag is set, which keeps the description read-only.
    if (index.column() == AccessLevel)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant MenuSecurityModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == Description ? QStringLiteral("Program Option Description") : QStringLiteral("Access Level");
}

QWidget* AccessLevelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("CmBxAccessLevel"));
    for (int level = 1; level <= 10; ++level)
        box->addItem(QString::number(level));
    box->setMaxVisibleItems(9);
    // `activated` comes from a choice by the user, not from setCurrentIndex, so filling the box in
    // setEditorData commits nothing. The signal is not const but this method is, hence the cast.
    // The editor stays open after the commit.
    connect(box, &QComboBox::activated, this, [this, box] {
        Q_EMIT const_cast<AccessLevelDelegate*>(this)->commitData(box);
    });
    return box;
}

// Entries count from 0 and levels from 1, so level 3 is entry 2. A stored level of 0 gives -1, an
// empty box; setModelData turns that back into 0, which setData refuses, so the record is left
// alone.
void AccessLevelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QComboBox*>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt() - 1);
}

void AccessLevelDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QComboBox*>(editor)->currentIndex() + 1, Qt::EditRole);
}

TFrmSecurity::TFrmSecurity(Table& menu, const QString& userSettingsFile, QWidget* parent)
    : QWidget(parent), m_menu(menu)
{
    setObjectName(QStringLiteral("FrmSecurity"));
    setWindowTitle(QStringLiteral("Menu Security"));
    setMinimumSize(400, 200);
    setAttribute(Qt::WA_DeleteOnClose);
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(userSettingsFile);
    Placement1->setEntry(QStringLiteral("Security"));

    auto* text = new QLabel(QStringLiteral("Select an access level for each Quorvane option.  The user must have the same "
                                           "or higher access level as the option being performed."),
                            this);
    text->setWordWrap(true);
    m_model = new MenuSecurityModel(m_menu, this);
    GridSecurity = new QTableView(this);
    GridSecurity->setObjectName(QStringLiteral("GridSecurity"));
    // Tab moves on to the next control; the arrow keys move within the list.
    GridSecurity->setTabKeyNavigation(false);
    GridSecurity->setModel(m_model);
    // A view does not own its delegate; the grid is made its parent so that it is deleted with the
    // grid.
    GridSecurity->setItemDelegateForColumn(MenuSecurityModel::AccessLevel, new AccessLevelDelegate(GridSecurity));
    // Includes the change of current cell, so the drop-down opens on arriving at a level by mouse
    // or arrow key.
    GridSecurity->setEditTriggers(QAbstractItemView::AllEditTriggers);
    GridSecurity->setSelectionBehavior(QAbstractItemView::SelectItems);
    GridSecurity->verticalHeader()->hide();
    GridSecurity->setColumnWidth(MenuSecurityModel::Description, GridSecurity->fontMetrics().averageCharWidth() * 43);
    GridSecurity->horizontalHeader()->setStretchLastSection(true);

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &TFrmSecurity::BtnCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(GridSecurity, 1);
    layout->addLayout(buttons);
}

// Placement1 is a child object and is deleted only after this body has run.
TFrmSecurity::~TFrmSecurity() { Placement1->SavePlacement(); }

void TFrmSecurity::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_menu.isOpen()) {
        // Deferred so that the show event is over before the window closes.
        QTimer::singleShot(0, this, &TFrmSecurity::BtnCloseClick);
        return;
    }
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TFrmSecurity::closeEvent(QCloseEvent* event)
{
    // An open drop-down is a pending edit: moving off the cell commits it.
    GridSecurity->setCurrentIndex({});
    // Runs after the commit above. An edit still open is posted, or cancelled if that fails, so
    // the shared table does not stay in edit state once the window is gone.
    if (m_menu.state() == Table::State::Edit && !m_menu.post())
        m_menu.cancel();
    Placement1->SavePlacement();
    QWidget::closeEvent(event);
}

void TFrmSecurity::BtnCloseClick()
{
    CloseMdiChild(this);
}
