#pragma once

#include "ui/qvr_dialog.h"

#include "core/storage/table.h"

class QTableView;

namespace qvr {
class Connection;
class DetailListModel;
} // namespace qvr

// The log of the 835 files imported: one row per file, with who imported it and when, and
// its log lines (the claims imported or modified), shown whole by a double-click.
class TFrm835Log : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrm835Log(qvr::Connection& connection, QWidget* parent = nullptr);

    // False when the log table cannot be opened (the opener has said why).
    bool isReady() const { return m_log.isOpen(); }
    // The log lines of the grid's current row; empty without one.
    QString currentDetail();

public Q_SLOTS:
    void GridLogDblClick();

public:
    QTableView* GridLog;

private:
    qvr::Table m_log;
    qvr::DetailListModel* m_model;
};
