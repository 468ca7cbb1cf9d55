#include "admin/ui/audit_trail.h"

#include "admin/audit_trail_log.h"
#include "core/helpers/date_helpers.h"
#include "core/helpers/file_helpers.h"
#include "core/process_state.h"
#include "core/services/desktop_service.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings.h"
#include "core/storage/table_files.h"
#include "ui/date_edit.h"
#include "ui/export_grid.h"
#include "ui/grid_layout.h"
#include "ui/mdi_child.h"
#include "ui/wait_cursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

using namespace qvr;

TFrmDeleteAuditTrail::TFrmDeleteAuditTrail(QWidget* parent) : TQVRDialog(parent)
{
    setObjectName(QStringLiteral("FrmDeleteAuditTrail"));
    setWindowTitle(QStringLiteral("Delete Audit Trail Records"));
    RbDeleteAll = new QRadioButton(QStringLiteral("Delete All Audit Trail Records"), this);
    RbDeleteAll->setObjectName(QStringLiteral("RbDeleteAll"));
    RbDeletePrior = new QRadioButton(QStringLiteral("Delete All Audit Trail Records Prior to:"), this);
    RbDeletePrior->setObjectName(QStringLiteral("RbDeletePrior"));
    RbDeletePrior->setChecked(true);
    EdPriorDate = new DateEdit(this);
    EdPriorDate->setObjectName(QStringLiteral("EdPriorDate"));
    EdPriorDate->setValue(Today());
    connect(RbDeletePrior, &QRadioButton::toggled, EdPriorDate, &QWidget::setEnabled);
    auto* layout = new QGridLayout(this);
    layout->addWidget(RbDeleteAll, 0, 0, 1, 2);
    layout->addWidget(RbDeletePrior, 1, 0);
    layout->addWidget(EdPriorDate, 1, 1);
    QDialogButtonBox* buttons = okCancelButtons(this, [this] {
        if (RbDeletePrior->isChecked() && (!DateEdit::checkAll(this) || EdPriorDate->isEmpty()))
            return;
        accept();
    });
    if (auto* ok = buttons->findChild<QAbstractButton*>(QStringLiteral("BtnOK")))
        ok->setText(QStringLiteral("Ok"));
    layout->addWidget(buttons, 2, 0, 1, 2);
}

bool TFrmDeleteAuditTrail::deleteEverything() const
{
    return RbDeleteAll->isChecked();
}
QDate TFrmDeleteAuditTrail::priorTo() const
{
    return EdPriorDate->value();
}

TFrmAuditTrail::TFrmAuditTrail(Connection& connection, QWidget* parent) : QWidget(parent), TblAuditTrail(&connection)
{
    setObjectName(QStringLiteral("FrmAuditTrail"));
    setWindowTitle(QStringLiteral("User Audit Trail Log"));
    setAttribute(Qt::WA_DeleteOnClose);
    TblAuditTrail.setIndexName(QStringLiteral("TRUSER"));
    OpenAuditTrail(TblAuditTrail);

    m_model = new AuditTrailModel(this);
    GridAuditTrail = new QTableView(this);
    GridAuditTrail->setObjectName(QStringLiteral("GridAuditTrail"));
    GridAuditTrail->setModel(m_model);
    GridAuditTrail->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAuditTrail->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAuditTrail->setWordWrap(true);
    GridAuditTrail->horizontalHeader()->setStretchLastSection(true);
    GridAuditTrail->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    GridAuditTrail->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GridAuditTrail);

    PupAuditTrail = new QMenu(this);
    PupAuditTrail->setObjectName(QStringLiteral("PupAuditTrail"));
    QAction* exportAction = PupAuditTrail->addAction(QStringLiteral("Export Audit Trail..."));
    exportAction->setObjectName(QStringLiteral("MnuExportAuditTrail"));
    QAction* purge = PupAuditTrail->addAction(QStringLiteral("Delete Audit Trail Records..."));
    purge->setObjectName(QStringLiteral("MnuDeleteAuditTrail"));
    QAction* closeAction = PupAuditTrail->addAction(QStringLiteral("Close"));
    closeAction->setObjectName(QStringLiteral("MnuClose"));
    connect(exportAction, &QAction::triggered, this, &TFrmAuditTrail::ExportClick);
    connect(purge, &QAction::triggered, this, &TFrmAuditTrail::DeleteRecordsClick);
    connect(closeAction, &QAction::triggered, this, [this] { CloseMdiChild(this); });
    connect(GridAuditTrail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PupAuditTrail->popup(GridAuditTrail->viewport()->mapToGlobal(pos)); });
    auto* deleteCurrent = new QAction(this);
    deleteCurrent->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    deleteCurrent->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteCurrent, &QAction::triggered, this, &TFrmAuditTrail::DeleteCurrentClick);
    addAction(deleteCurrent);

    m_model->reload(TblAuditTrail);
    resize(760, 420);
    const IniFile ini(QString::fromUtf8(kQvrIniFile));
    RestoreGridLayout(GridAuditTrail->horizontalHeader(), AuditTrailModel::fieldNames(), ini,
                      QString::fromLatin1(gridsection::Grids));
}

TFrmAuditTrail::~TFrmAuditTrail()
{
    // The layout is the workstation's, kept for every data folder alike.
    IniFile ini(QString::fromUtf8(kQvrIniFile));
    SaveGridLayout(GridAuditTrail->horizontalHeader(), AuditTrailModel::fieldNames(), ini,
                   QString::fromLatin1(gridsection::Grids));
}

void TFrmAuditTrail::ExportClick()
{
    TFrmExportGrid dialog(TblAuditTrail.connection()->resolveDataPath(QStringLiteral("ImportExport")), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString file = QDir::fromNativeSeparators(dialog.fileName());
    QString why;
    {
        WaitCursor wait;
        if (!ExportAuditTrail(TblAuditTrail, file, &why, dialog.type())) {
            warn(why);
            return;
        }
    }
    if (dialog.openAfterExport() && !desktopService().openUrl(QUrl::fromLocalFile(file)))
        warn(QStringLiteral("No program is set up on this computer to open %1.").arg(QDir::toNativeSeparators(file)));
}

void TFrmAuditTrail::DeleteRecordsClick()
{
    TFrmDeleteAuditTrail dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    AuditPurgeResult result;
    {
        WaitCursor wait;
        GridAuditTrail->setUpdatesEnabled(false);
        EventThrottle throttle(50);
        result = PurgeAuditTrail(TblAuditTrail,
                                 dialog.deleteEverything() ? std::nullopt : std::optional<QDate>(dialog.priorTo()),
                                 [&throttle](qint64) {
                                     throttle.tick();
                                     // The lock or the program's end stops the purge; what
                                     // was deleted stays deleted.
                                     return !ClosingDown;
                                 });
        m_model->reload(TblAuditTrail);
        GridAuditTrail->setUpdatesEnabled(true);
    }
    if (!result.error.isEmpty())
        warn(result.error);
}

void TFrmAuditTrail::DeleteCurrentClick()
{
    const int row = GridAuditTrail->currentIndex().row();
    const qint64 rowId = m_model->rowIdAt(row);
    if (rowId == 0 || confirm(QStringLiteral("Delete record?")) != MsgAnswer::Yes)
        return;
    if (!TblAuditTrail.locateRowId(rowId) || !TblAuditTrail.deleteRecord()) {
        warn(TblAuditTrail.lastError());
        return;
    }
    m_model->removeRowAt(row);
}
