/*
 * Shares the work of a list window between a table cursor, a model holding the rows to show, and a
 * grid over that model. A derived window calls openTable, which opens the table and fills the
 * model through reload. Grid and cursor move separately and are tied only by row id: selectRowId
 * sets both, and syncTableToGrid brings the cursor to the grid's row, so it has to run before code
 * that reads the current record. Enter, double-click and the button all end in BtnPropertiesClick.
 */
#include "admin/ui/reference_window.h"

#include "admin/session_user.h"

#include "core/settings/settings.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

// Only binds the table to the connection; it stays closed until a derived window calls openTable.
TReferenceListWindow::TReferenceListWindow(Connection& connection, const Setup& setup, QWidget* parent)
    : QWidget(parent), m_table(&connection)
{
    setObjectName(setup.formName);
    setWindowTitle(setup.caption);
    setMinimumSize(365, 200);
    setAttribute(Qt::WA_DeleteOnClose);
    m_table.setObjectName(setup.tableName);
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(UserSettings::filePath(connection.dataFolder(), SessionSettingsNo()));
    Placement1->setEntry(setup.placementEntry);

    m_model = new ReferenceListModel(setup.columns, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(setup.gridName);
    // Tab moves on to the next control; the arrow keys move within the list.
    m_grid->setTabKeyNavigation(false);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Double-click and Enter only: `activated` also fires on a double-click, and on a
    // single click under some styles, which would open Properties twice or by accident.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { BtnPropertiesClick(); });
    m_grid->installEventFilter(this);

    BtnProperties = new QPushButton(QStringLiteral("&Properties..."), this);
    BtnProperties->setObjectName(QStringLiteral("BtnProperties"));
    BtnClose = new QPushButton(QStringLiteral("&Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnProperties, &QPushButton::clicked, this, [this] { BtnPropertiesClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });

    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(BtnProperties);
    m_buttons->addStretch(1);
    m_buttons->addWidget(BtnClose);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_grid, 1);
    m_layout->addLayout(m_buttons);
}

// Covers a window destroyed without a close event. Placement1 is a child object, so it still
// exists while this body runs.
TReferenceListWindow::~TReferenceListWindow()
{
    Placement1->SavePlacement();
}

// The index name is set before the opener runs, so the table opens in that order. On failure the
// grid is left unfilled.
bool TReferenceListWindow::openTable(bool (*opener)(Table&), const QString& indexName)
{
    m_table.setIndexName(indexName);
    if (!opener(m_table))
        return false;
    reload();
    return true;
}

void TReferenceListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_table.isOpen()) {
        // Closing waits for the event loop, so the show event finishes first. With this window as
        // context, the timer is dropped if the window dies earlier.
        QTimer::singleShot(0, this, [this] { BtnClose->click(); });
        return;
    }
    // Show events can come again later; the stored placement is applied to the first one only.
    if (!m_placed) {
        m_placed = true;
        Placement1->PlaceOnOpen();
    }
}

void TReferenceListWindow::closeEvent(QCloseEvent* event)
{
    Placement1->SavePlacement();
    QWidget::closeEvent(event);
}

bool TReferenceListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnPropertiesClick();
            // Stops the key here, so the grid does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TReferenceListWindow::reload()
{
    // Read before the model goes through the table, which may leave the cursor on another record.
    const qint64 here = m_table.rowId();
    m_model->reload(m_table);
    selectRowId(here);
}

void TReferenceListWindow::selectRowId(qint64 rowId)
{
    // Row id 0 stands for no row. It takes the same path as an id that is no longer listed: the
    // first row is chosen, or nothing in an empty list.
    const int row = rowId != 0 ? m_model->rowOf(rowId) : -1;
    if (row >= 0) {
        m_table.locateRowId(rowId);
        m_grid->selectRow(row);
        m_grid->scrollTo(m_model->index(row, 0));
    } else if (m_model->rowCount() > 0) {
        m_grid->selectRow(0);
        m_table.locateRowId(m_model->rowIdAt(0));
    }
}

bool TReferenceListWindow::syncTableToGrid()
{
    const QModelIndex current = m_grid->currentIndex();
    const qint64 rowId = m_model->rowIdAt(current.isValid() ? current.row() : -1);
    // Also false when the table cannot find the row the grid still lists.
    return rowId != 0 && m_table.locateRowId(rowId);
}

void TReferenceListWindow::updateButtons()
{
    BtnProperties->setEnabled(m_table.isOpen() && m_table.recordCount() > 0);
}
