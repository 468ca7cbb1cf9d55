#include "admin/reference_model.h"

#include "core/helpers/date_helpers.h"

using namespace qvr;

ReferenceListModel::ReferenceListModel(QList<ColumnDef> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void ReferenceListModel::reload(Table& table)
{
    beginResetModel();
    m_table = &table;
    m_fields.clear();
    for (const ColumnDef& c : m_columns)
        m_fields.append(table.fieldIndex(c.field));
    m_rows.clear();
    m_atEnd = !table.isOpen();
    endResetModel();
    fetchMore({});
}

std::vector<Table::Row> ReferenceListModel::readBatch()
{
    Table& t = *m_table;
    // A row being edited or inserted must not be posted by moving the cursor; the
    // window reloads once the edit is over.
    if (t.state() != Table::State::Browse)
        return {};
    const qint64 here = t.rowId();
    std::vector<Table::Row> rows;
    if (m_rows.isEmpty()) {
        if (t.first())
            rows = t.readAhead(kBatch);
        else
            m_atEnd = true;
    } else if (t.locateRowId(m_rows.last().rowId)) {
        rows = t.readAhead(kBatch + 1);
        if (!rows.empty())
            rows.erase(rows.begin());
    } else {
        m_atEnd = true; // the last row held was deleted elsewhere; a reload picks up the rest
    }
    if (int(rows.size()) < kBatch)
        m_atEnd = true;
    if (here != 0)
        t.locateRowId(here);
    return rows;
}

bool ReferenceListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_table && !m_atEnd;
}

void ReferenceListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const std::vector<Table::Row> rows = readBatch();
    if (rows.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + qsizetype(rows.size())) - 1);
    for (const Table::Row& r : rows) {
        QStringList values;
        for (int field : m_fields)
            values.append(cellText(*m_table, field, r.values.value(field)));
        m_rows.append({r.rowId, values});
    }
    endInsertRows();
}

QString ReferenceListModel::cellText(const Table& table, int field, const QVariant& value) const
{
    if (field < 0)
        return {};
    if (table.fieldDef(field).type == FieldType::Date)
        return DisplayDate(value.toDate());
    return value.toString();
}

qint64 ReferenceListModel::rowIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].rowId : 0;
}

int ReferenceListModel::rowOf(qint64 rowId)
{
    for (int i = 0;; ++i) {
        if (i == m_rows.size()) {
            const qsizetype before = m_rows.size();
            fetchMore({});
            if (m_rows.size() == before)
                return -1;
        }
        if (m_rows[i].rowId == rowId)
            return i;
    }
}

int ReferenceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReferenceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReferenceListModel::data(const QModelIndex& index, int role) const
{
    // Combo boxes ask about "no entry" (an invalid index) as a matter of course.
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    const QString& value = m_rows[index.row()].values[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        // Multi-line values (addresses) read on one grid line; the tooltip keeps the lines.
        QString line = value;
        line.replace(QStringLiteral("\r\n"), QStringLiteral(", ")).replace(u'\n', QStringLiteral(", "));
        return line;
    }
    case Qt::ToolTipRole:
        return value.contains(u'\n') ? QVariant(value) : QVariant();
    default:
        return {};
    }
}

QVariant ReferenceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return {};
    return m_columns[section].header;
}
