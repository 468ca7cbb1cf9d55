#include "imports/ui/import_log.h"

#include "accounts/ui/detail_list_model.h"
#include "admin/session_user.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "richtext/ui/text_detail.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

TFrm835Log::TFrm835Log(Connection& connection, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_log(&connection)
{
    setObjectName(QStringLiteral("Frm835Log"));
    setWindowTitle(QStringLiteral("835 Import Transaction Log"));
    setSizeGripEnabled(true);
    using K = DetailListModel::Kind;
    m_model = new DetailListModel({{QStringLiteral("File Name"), QStringLiteral("FILENAME"), K::Text},
                                   {QStringLiteral("Date Imported"), QStringLiteral("DATEIMPORTED"), K::Date},
                                   {QStringLiteral("835 Date"), QStringLiteral("DATEPRODUCTION"), K::Date},
                                   {QStringLiteral("Payer Name"), QStringLiteral("PAYERNAME"), K::Text},
                                   {QStringLiteral("Log Data"), QStringLiteral("DETAILMEMO"), K::Memo},
                                   {QStringLiteral("Imported By"), QStringLiteral("USER"), K::Text}},
                                  this);
    GridLog = new QTableView(this);
    GridLog->setObjectName(QStringLiteral("GridLog"));
    GridLog->setAccessibleName(QStringLiteral("Files imported"));
    GridLog->setModel(m_model);
    GridLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridLog->setSelectionMode(QAbstractItemView::SingleSelection);
    GridLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridLog->setTabKeyNavigation(false);
    GridLog->setWordWrap(false);
    GridLog->verticalHeader()->hide();
    GridLog->horizontalHeader()->setStretchLastSection(true);
    connect(GridLog, &QTableView::doubleClicked, this, &TFrm835Log::GridLogDblClick);
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), GridLog, nullptr, nullptr, Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, &TFrm835Log::GridLogDblClick);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("BtnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GridLog, 1);
    layout->addWidget(buttons);
    setMinimumSize(480, 260);
    resize(760, 420);

    // In the order the files came in: the table's own order without an index.
    if (OpenTransImport(m_log)) {
        m_model->reload(m_log);
        GridLog->resizeColumnsToContents();
        GridLog->setColumnWidth(4, qMin(GridLog->columnWidth(4), 240));
        if (m_model->rowCount() > 0)
            GridLog->setCurrentIndex(m_model->index(0, 0));
    }
}

QString TFrm835Log::currentDetail()
{
    const QModelIndex current = GridLog->currentIndex();
    const qint64 rowId = m_model->rowIdAt(current.isValid() ? current.row() : -1);
    if (rowId == 0 || !m_log.locateRowId(rowId))
        return {};
    return m_log["DETAILMEMO"].asString();
}

void TFrm835Log::GridLogDblClick()
{
    if (!GridLog->currentIndex().isValid())
        return;
    TFrmRTFDetail viewer(UserSettings::filePath(m_log.connection()->dataFolder(), SessionSettingsNo()), this);
    viewer.setWindowTitle(QStringLiteral("Log Detail"));
    viewer.setWordWrap(true);
    viewer.setText(currentDetail());
    viewer.exec();
}
