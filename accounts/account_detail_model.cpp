#include "account_detail_model.h"

#include <QLocale>

using namespace qvr;

AccountDetailModel::AccountDetailModel(QList<ColumnDef> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void AccountDetailModel::reload(Table& table)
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

std::vector<Table::Row> AccountDetailModel::readBatch()
{
    Table& t = *m_table;
    // Moving the cursor would post a row being edited; the window reloads afterwards.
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
        m_atEnd = true;
    }
    if (int(rows.size()) < kBatch)
        m_atEnd = true;
    if (here != 0)
        t.locateRowId(here);
    return rows;
}

QString AccountDetailModel::display(int field, const QVariant& value) const
{
    if (field < 0)
        return {};
    if (m_table->fieldDef(field).type == FieldType::Date) {
        const QDate date = value.toDate();
        return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
    }
    QString text = value.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    return text;
}

bool AccountDetailModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_table && !m_atEnd;
}

void AccountDetailModel::fetchMore(const QModelIndex& parent)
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
            values.append(display(field, r.values.value(field)));
        m_rows.append({r.rowId, values});
    }
    endInsertRows();
}

qint64 AccountDetailModel::rowIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].rowId : 0;
}

int AccountDetailModel::rowOf(qint64 rowId)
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

int AccountDetailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AccountDetailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant AccountDetailModel::data(const QModelIndex& index, int role) const
{
    // Combo boxes ask about "no entry" (an invalid index) as a matter of course.
    if (role != Qt::DisplayRole || !index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows[index.row()].values[index.column()];
}

QVariant AccountDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return {};
    return m_columns[section].header;
}
