#include "imports/ui/remit835_preview_model.h"

#include "imports/x12_835_import.h"

#include <algorithm>

using namespace qvr;

Remit835PreviewModel::Remit835PreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void Remit835PreviewModel::reset(const Remit835File* file, QHash<QString, QString> statusTexts)
{
    beginResetModel();
    m_file = file;
    m_status = std::move(statusTexts);
    m_ticks = file ? DefaultRemit835Ticks(*file) : std::vector<bool>{};
    endResetModel();
}

void Remit835PreviewModel::clear()
{
    reset(nullptr, {});
}

qint64 Remit835PreviewModel::tickedCount() const
{
    return std::count(m_ticks.begin(), m_ticks.end(), true);
}

void Remit835PreviewModel::toggle(int row)
{
    if (row < 0 || size_t(row) >= m_ticks.size())
        return;
    m_ticks[size_t(row)] = !m_ticks[size_t(row)];
    const QModelIndex cell = index(row, Import);
    Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
}

int Remit835PreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_file ? 0 : int(m_file->claims.size());
}

int Remit835PreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant Remit835PreviewModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Remit835Claim& c = m_file->claims[size_t(index.row())];
    switch (role) {
    case Qt::CheckStateRole:
        if (index.column() == Import)
            return m_ticks[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        switch (index.column()) {
        case ClaimNumber:
            return c.CLP01;
        case TotalCharged:
            return c.CLP03;
        case TotalPaid:
            return c.CLP04;
        case ClaimStatus:
            return m_status.value(c.CLP02);
        case PatientName:
            return c.PATIENTNAME;
        case PatientNo:
            return c.PATIENTNUMBER;
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (index.column() == TotalCharged || index.column() == TotalPaid)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ToolTipRole:
        // A claim the reader had doubts about says why where it is shown.
        return c.warnings.isEmpty() ? QVariant() : QVariant(c.warnings.join(u'\n'));
    default:
        return {};
    }
}

bool Remit835PreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.column() != Import || role != Qt::CheckStateRole)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    if (m_ticks[size_t(index.row())] != on)
        toggle(index.row());
    return true;
}

Qt::ItemFlags Remit835PreviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The tick is not user-checkable through the delegate: the grid toggles it on any click
    // in its cell (and on Space), so a click on the box does not toggle it twice.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant Remit835PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Import:
        return QStringLiteral("Import");
    case ClaimNumber:
        return QStringLiteral("Claim Number");
    case TotalCharged:
        return QStringLiteral("Total Charged");
    case TotalPaid:
        return QStringLiteral("Total Paid");
    case ClaimStatus:
        return QStringLiteral("Claim Status");
    case PatientName:
        return QStringLiteral("Patient Name");
    case PatientNo:
        return QStringLiteral("Patient No.");
    default:
        return {};
    }
}
