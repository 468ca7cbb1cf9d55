#include "imports/ui/maintain_cas02.h"

#include "admin/session_user.h"
#include "core/services/message_service.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"
#include "core/storage/table_files.h"
#include "ui/grid_layout.h"
#include "ui/qvr_place.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace qvr;

namespace {

const QStringList kGridFields{QStringLiteral("Code"), QStringLiteral("Desc"), QStringLiteral("DenialType")};

// The denial type chosen from a drop-down, saved as soon as it is picked.
class DenialTypeDelegate : public QStyledItemDelegate {
public:
    DenialTypeDelegate(const ReasonCodesModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("CbDenialType"));
        box->setAccessibleName(QStringLiteral("Denial Type"));
        box->addItem(QString(), 0); // no denial type
        for (const auto& [no, text] : m_model->denialTypes())
            box->addItem(text, no);
        connect(box, &QComboBox::activated, this, [this, box] {
            auto* self = const_cast<DenialTypeDelegate*>(this);
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const int at = box->findData(index.data(Qt::EditRole).toInt());
        box->setCurrentIndex(at < 0 ? 0 : at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        if (box->currentData().toInt() != index.data(Qt::EditRole).toInt())
            model->setData(index, box->currentData(), Qt::EditRole);
    }

private:
    const ReasonCodesModel* m_model;
};

} // namespace

ReasonCodesModel::ReasonCodesModel(Table& table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {}

void ReasonCodesModel::setDenialTypes(QList<std::pair<int, QString>> types)
{
    m_types = std::move(types);
    m_typeText.clear();
    for (const auto& [no, text] : m_types)
        m_typeText.insert(no, text);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, DenialType), index(rowCount() - 1, DenialType));
}

void ReasonCodesModel::reload()
{
    beginResetModel();
    m_rows.clear();
    m_code = m_table.fieldIndex("Code");
    m_desc = m_table.fieldIndex("Desc");
    m_denial = m_table.fieldIndex("DenialType");
    m_atEnd = !m_table.isOpen();
    endResetModel();
    fetchMore({});
}

bool ReasonCodesModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void ReasonCodesModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<Table::Row> rows;
    m_table.readRows(m_rows.empty() ? nullptr : &m_rows.back(), false, 0, kBatch, &rows);
    if (rows.size() < size_t(kBatch))
        m_atEnd = true;
    if (rows.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
    for (Table::Row& r : rows)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

int ReasonCodesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReasonCodesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReasonCodesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Table::Row& r = m_rows[size_t(index.row())];
    switch (index.column()) {
    case Code:
        return role == Qt::DisplayRole ? r.values[size_t(m_code)] : QVariant();
    case Desc:
        if (role == Qt::DisplayRole)
            return r.values[size_t(m_desc)];
        if (role == Qt::ToolTipRole)
            return r.values[size_t(m_desc)];
        return {};
    case DenialType: {
        const int no = r.values[size_t(m_denial)].toInt();
        if (role == Qt::EditRole)
            return no;
        if (role == Qt::DisplayRole)
            return m_typeText.value(no);
        return {};
    }
    default:
        return {};
    }
}

bool ReasonCodesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.column() != DenialType || role != Qt::EditRole)
        return false;
    Table::Row& r = m_rows[size_t(index.row())];
    const int no = value.toInt();
    if (!m_table.locateRowId(r.rowId) || !m_table.edit()) {
        error(QStringLiteral("The reason code could not be changed.  ") + m_table.lastError());
        return false;
    }
    m_table["DenialType"].setValue(no);
    if (!m_table.post()) {
        error(QStringLiteral("The denial type of reason code %1 could not be saved.  ")
                  .arg(r.values[size_t(m_code)].toString()) +
              m_table.lastError());
        m_table.cancel();
        return false;
    }
    r.values[size_t(m_denial)] = no;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ReasonCodesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == DenialType ? base | Qt::ItemIsEditable : base;
}

QVariant ReasonCodesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Code:
        return QStringLiteral("Ansi\nCode");
    case Desc:
        return QStringLiteral("ANSI\nCARC Description");
    case DenialType:
        return QStringLiteral("Quorvane\nDenial Type");
    default:
        return {};
    }
}

TFrmMaintainCAS02::TFrmMaintainCAS02(Connection& connection, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_connection(connection), m_codes(&connection)
{
    setObjectName(QStringLiteral("FrmMaintainCAS02"));
    setWindowTitle(QStringLiteral("Claim Adjustment Reason Codes"));
    setSizeGripEnabled(true);
    Placement1 = new TQVRPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));
    Placement1->setIniFileName(userSettingsFile());
    Placement1->setEntry(QStringLiteral("MaintainCAS02"));

    m_model = new ReasonCodesModel(m_codes, this);
    GridCAS02 = new QTableView(this);
    GridCAS02->setObjectName(QStringLiteral("GridCAS02"));
    GridCAS02->setAccessibleName(QStringLiteral("Reason codes"));
    GridCAS02->setModel(m_model);
    GridCAS02->setItemDelegateForColumn(ReasonCodesModel::DenialType, new DenialTypeDelegate(m_model, GridCAS02));
    GridCAS02->setSelectionBehavior(QAbstractItemView::SelectItems);
    GridCAS02->setSelectionMode(QAbstractItemView::SingleSelection);
    GridCAS02->setEditTriggers(QAbstractItemView::AllEditTriggers);
    GridCAS02->setTabKeyNavigation(false);
    GridCAS02->setWordWrap(false);
    GridCAS02->verticalHeader()->hide();
    // The code and its description stay in sight: the description takes what the denial
    // type leaves, so the grid never scrolls sideways.
    GridCAS02->horizontalHeader()->setSectionResizeMode(ReasonCodesModel::Desc, QHeaderView::Stretch);
    GridCAS02->setColumnWidth(ReasonCodesModel::Code, 60);
    GridCAS02->setColumnWidth(ReasonCodesModel::DenialType, 200);
    GridCAS02->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* hint =
        new QLabel(QStringLiteral("Pick the denial type that an imported claim gets for each reason code."), this);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("BtnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(GridCAS02, 1);
    layout->addWidget(buttons);
    setMinimumSize(480, 300);
    resize(720, 480);

    Table types(&connection);
    types.setIndexName(QStringLiteral("DENIALNO"));
    if (OpenDenialTypes(types)) {
        QList<std::pair<int, QString>> list;
        for (bool ok = types.first(); ok && !types.eof(); ok = types.next())
            list.append({int(types["DENIALNO"].asInteger()), types["DENIALDESC"].asString()});
        m_model->setDenialTypes(std::move(list));
    }
    m_codes.setIndexName(QStringLiteral("CODE"));
    if (OpenAnsiCAS02(m_codes)) {
        m_model->reload();
        if (m_model->rowCount() > 0)
            GridCAS02->setCurrentIndex(m_model->index(0, ReasonCodesModel::DenialType));
    }
    const IniFile ini(userSettingsFile());
    RestoreGridLayout(GridCAS02->horizontalHeader(), kGridFields, ini,
                      QString::fromLatin1(gridsection::GridMaintainCAS02));
}

TFrmMaintainCAS02::~TFrmMaintainCAS02() = default;

QString TFrmMaintainCAS02::userSettingsFile() const
{
    return UserSettings::filePath(m_connection.dataFolder(), SessionSettingsNo());
}

void TFrmMaintainCAS02::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    Placement1->PlaceOnOpen();
}

void TFrmMaintainCAS02::done(int result)
{
    Placement1->SavePlacement();
    IniFile ini(userSettingsFile());
    SaveGridLayout(GridCAS02->horizontalHeader(), kGridFields, ini,
                   QString::fromLatin1(gridsection::GridMaintainCAS02));
    TQVRDialog::done(result);
}
