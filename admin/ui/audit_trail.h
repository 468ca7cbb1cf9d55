#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <QDate>
#include <QWidget>

class DateEdit;
class QMenu;
class QRadioButton;
class QTableView;

namespace qvr {
class AuditTrailModel;
}

// Delete Audit Trail Records: every record, or those dated before a chosen day.
class TFrmDeleteAuditTrail : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmDeleteAuditTrail(QWidget* parent = nullptr);
    bool deleteEverything() const;
    QDate priorTo() const;

private:
    QRadioButton* RbDeleteAll;
    QRadioButton* RbDeletePrior;
    DateEdit* EdPriorDate;
};

// The User Audit Trail Log: the audit records in a grid read page by page, with export,
// purge and deleting the current record (Ctrl+Delete).
class TFrmAuditTrail : public QWidget {
    Q_OBJECT
public:
    explicit TFrmAuditTrail(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmAuditTrail() override;

    bool isTableOpen() const { return TblAuditTrail.isOpen(); }
    QTableView* grid() const { return GridAuditTrail; }
    QMenu* contextMenu() const { return PupAuditTrail; }

public Q_SLOTS:
    void ExportClick();
    void DeleteRecordsClick();
    void DeleteCurrentClick();

private:
    qvr::Table TblAuditTrail;
    qvr::AuditTrailModel* m_model;
    QTableView* GridAuditTrail;
    QMenu* PupAuditTrail;
};
