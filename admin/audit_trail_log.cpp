#include "admin/audit_trail_log.h"

#include "core/helpers/date_helpers.h"
#include "core/storage/filter.h"

#include <QDir>
#include <QSaveFile>

namespace qvr {
namespace {

const char* const kFieldNames[AuditTrailModel::ColumnCount] = {"TRUSER", "TRDATE",     "TRACCOUNT",
                                                               "TRDESC", "TRACTGROUP", "TRDESCL"};

// Fixed-width columns: the field sizes, a date's display width, and 255 for the long text.
constexpr int kFixedWidths[AuditTrailModel::ColumnCount] = {3, 10, 80, 50, 80, 255};

QString cellText(const QVariant& value, bool isDate)
{
    return isDate ? DisplayDate(value.toDate()) : value.toString();
}

} // namespace

QStringList AuditTrailModel::fieldNames()
{
    QStringList names;
    for (const char* name : kFieldNames)
        names << QString::fromLatin1(name);
    return names;
}

AuditTrailModel::AuditTrailModel(QObject* parent) : QAbstractTableModel(parent) {}

void AuditTrailModel::reload(Table& table)
{
    beginResetModel();
    m_table = &table;
    for (int c = 0; c < ColumnCount; ++c)
        m_fields[c] = table.fieldIndex(kFieldNames[c]);
    m_rows.clear();
    m_atEnd = !table.isOpen();
    endResetModel();
    fetchMore({});
}

bool AuditTrailModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_table && m_table->isOpen() && !m_atEnd;
}

void AuditTrailModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<Table::Row> page;
    if (!m_table->readRows(m_rows.empty() ? nullptr : &m_rows.back(), false, 0, kPage, &page))
        page.clear();
    if (int(page.size()) < kPage)
        m_atEnd = true;
    if (page.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

qint64 AuditTrailModel::rowIdAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].rowId : 0;
}

void AuditTrailModel::removeRowAt(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

int AuditTrailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AuditTrailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant AuditTrailModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int field = m_fields[index.column()];
    if (field < 0)
        return {};
    const QVariant value = m_rows[size_t(index.row())].values.value(field);
    switch (role) {
    case Qt::DisplayRole:
        return cellText(value, index.column() == Date);
    case Qt::EditRole:
        return value;
    default:
        return {};
    }
}

QVariant AuditTrailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case User:
        return QStringLiteral("User");
    case Date:
        return QStringLiteral("Date");
    case AccountNo:
        return QStringLiteral("Account No.");
    case Type:
        return QStringLiteral("Type");
    case AccountGroup:
        return QStringLiteral("Account Group");
    case Description:
        return QStringLiteral("Description");
    default:
        return {};
    }
}

AuditPurgeResult PurgeAuditTrail(Table& auditTrail, std::optional<QDate> before,
                                 const std::function<bool(qint64)>& progress)
{
    // Each step deletes this many records in one short commit: a few dozen milliseconds
    // of write lock on a table of millions.
    constexpr qint64 kStep = 2000;
    AuditPurgeResult result;
    if (before)
        auditTrail.setFilter(Filter::where(QStringLiteral("TRDATE"), Filter::Op::IsEmpty) ||
                             Filter::where(QStringLiteral("TRDATE"), Filter::Op::Less, *before));
    else
        auditTrail.clearFilter();
    for (;;) {
        const qint64 n = auditTrail.deleteAll(kStep);
        if (n < 0) {
            result.error = auditTrail.lastError();
            break;
        }
        result.deleted += n;
        if (n < kStep)
            break;
        if (progress && !progress(result.deleted)) {
            result.cancelled = true;
            break;
        }
    }
    auditTrail.clearFilter();
    auditTrail.first();
    return result;
}

bool ExportAuditTrail(Table& auditTrail, const QString& fileName, QString* errorText, GridExportType type)
{
    const auto cannotWrite = [&] {
        *errorText = QStringLiteral("The file %1 cannot be written.").arg(QDir::toNativeSeparators(fileName));
        return false;
    };
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return cannotWrite();
    AuditTrailModel titles;
    QList<GridExportColumn> columns;
    int fields[AuditTrailModel::ColumnCount];
    for (int c = 0; c < AuditTrailModel::ColumnCount; ++c) {
        columns.append({titles.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), kFixedWidths[c]});
        fields[c] = auditTrail.fieldIndex(kFieldNames[c]);
    }
    GridExportWriter writer(&out, type, columns);
    writer.begin();
    std::vector<Table::Row> page;
    const Table::Row* last = nullptr;
    std::vector<Table::Row> held;
    QStringList cells;
    for (;;) {
        page.clear();
        if (!auditTrail.readRows(last, false, 0, 1000, &page)) {
            *errorText = auditTrail.lastError();
            return false;
        }
        for (const Table::Row& r : page) {
            cells.clear();
            for (int c = 0; c < AuditTrailModel::ColumnCount; ++c)
                cells << cellText(r.values.value(fields[c]), c == AuditTrailModel::Date);
            writer.row(cells);
        }
        if (page.size() < 1000)
            break;
        held.swap(page);
        last = &held.back();
    }
    if (!writer.end() || !out.commit())
        return cannotWrite();
    return true;
}

} // namespace qvr
