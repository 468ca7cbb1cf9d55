#include "reports/ui/report_center.h"

#include "core/services/message_service.h"
#include "reports/report_store.h"
#include "reports/ui/report_settings.h"
#include "ui/mdi_child.h"
#include "ui/qvr_place.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace qvr;

TFrmReportCenter::TFrmReportCenter(Connection& connection, const QString& userNo, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_userNo(userNo)
{
    setObjectName(QStringLiteral("FrmReportCenter"));
    setWindowTitle(QStringLiteral("Report Center"));
    setMinimumSize(360, 300);
    m_place = new TQVRPlace(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    const auto makeGrid = [this](const char* name) {
        auto* g = new QTableWidget(0, 1, this);
        g->setObjectName(QString::fromLatin1(name));
        g->setHorizontalHeaderLabels({QStringLiteral("Report Name")});
        g->horizontalHeader()->setStretchLastSection(true);
        g->verticalHeader()->hide();
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(g, &QTableWidget::cellDoubleClicked, this, [this] { selectReport(); });
        connect(g, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
        return g;
    };
    m_standard = makeGrid("GridStandard");
    m_memorized = makeGrid("GridMemorized");
    m_tabs->addTab(m_standard, QStringLiteral("Standard Reports"));
    m_tabs->addTab(m_memorized, QStringLiteral("Memorized Reports"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { updateButtons(); });

    m_select = new QPushButton(QStringLiteral("&Select..."), this);
    m_select->setObjectName(QStringLiteral("BtnSelect"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("BtnDelete"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(m_select, &QPushButton::clicked, this, [this] { selectReport(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteReport(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_select);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    DeleteWorkingCopy(m_connection, m_userNo);
    if (QPrinterInfo::defaultPrinterName().isEmpty())
        warn(QStringLiteral("No default printer defined on this computer.  Please set a default printer in the "
                            "system's printer settings."));
    refresh();
    m_tabs->setCurrentIndex(0);
}

void TFrmReportCenter::fill(QTableWidget* grid, const QString& type)
{
    const QString current = grid->currentItem() ? grid->currentItem()->text() : QString();
    QList<ReportListEntry> list;
    ListReports(m_connection, type, &list);
    grid->setRowCount(int(list.size()));
    int keep = list.isEmpty() ? -1 : 0;
    for (int r = 0; r < list.size(); ++r) {
        auto* item = new QTableWidgetItem(list[r].name);
        item->setData(Qt::UserRole, list[r].unique);
        grid->setItem(r, 0, item);
        if (list[r].name == current)
            keep = r;
    }
    if (keep >= 0)
        grid->setCurrentCell(keep, 0);
}

void TFrmReportCenter::refresh()
{
    fill(m_standard, QStringLiteral("S"));
    fill(m_memorized, QStringLiteral("M"));
    updateButtons();
}

void TFrmReportCenter::updateButtons()
{
    const bool memorized = m_tabs->currentIndex() == 1;
    QTableWidget* g = grid(memorized);
    m_select->setEnabled(g->currentItem() != nullptr);
    m_delete->setEnabled(memorized && g->currentItem() != nullptr);
}

void TFrmReportCenter::selectReport()
{
    QTableWidget* g = grid(m_tabs->currentIndex() == 1);
    if (!g->currentItem())
        return;
    ReportDefinition def;
    if (!LoadReport(m_connection, g->currentItem()->data(Qt::UserRole).toLongLong(), &def)) {
        warn(QStringLiteral("The report \"%1\" is no longer on file.").arg(g->currentItem()->text()));
        refresh();
        return;
    }
    if (!WriteWorkingCopy(m_connection, m_userNo, def))
        return;
    {
        TFrmReportSettings settings(m_connection, def, m_userNo, this);
        settings.exec();
    }
    refresh();
}

void TFrmReportCenter::deleteReport()
{
    if (m_tabs->currentIndex() != 1 || !m_memorized->currentItem())
        return;
    const QString name = m_memorized->currentItem()->text();
    if (confirm(QStringLiteral("Delete the Memorized Report titled, %1?").arg(name)) != MsgAnswer::Yes)
        return;
    QString error;
    if (!DeleteMemorizedReport(m_connection, m_memorized->currentItem()->data(Qt::UserRole).toLongLong(), &error))
        warn(error);
    refresh();
}

void TFrmReportCenter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowMdiChild(this, m_place, true, &m_placed);
}

void TFrmReportCenter::closeEvent(QCloseEvent* event)
{
    m_place->SavePlacement();
    QWidget::closeEvent(event);
}
