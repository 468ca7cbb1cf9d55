#pragma once

#include "admin/reference_model.h"

#include "core/storage/table.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;
class TQVRPlace;

// What the reference-list windows share: their own cursor on one table, a read-only
// grid over it, placement in the user settings file, Properties (button, double-click,
// Enter) and Close; a window whose table fails to open closes itself once shown.
class TReferenceListWindow : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString formName;
        QString caption;
        QString placementEntry;
        QString tableName;
        QString gridName;
        QList<ReferenceListModel::ColumnDef> columns;
    };

    ~TReferenceListWindow() override;

    qvr::Table& table() { return m_table; }
    QTableView* grid() const { return m_grid; }
    // Moves the grid and the table to this row (the first row when it is not there).
    void selectRowId(qint64 rowId);

public Q_SLOTS:
    virtual void BtnPropertiesClick() = 0;

protected:
    TReferenceListWindow(qvr::Connection& connection, const Setup& setup, QWidget* parent);

    // Opens the table in the given index order and fills the grid; the opener shows the
    // message when it fails.
    bool openTable(bool (*opener)(qvr::Table&), const QString& indexName);
    void reload();
    // Puts the table on the grid's current row; false when there is none.
    bool syncTableToGrid();
    virtual void updateButtons();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    qvr::Table m_table;
    ReferenceListModel* m_model;
    TQVRPlace* Placement1;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_buttons; // Properties and Close; windows add theirs in front
    QTableView* m_grid;
    QPushButton* BtnProperties;
    QPushButton* BtnClose;

private:
    bool m_placed = false;
};
