#include "accounts/group_list_model.h"

using namespace qvr;

AccountGroupsModel::AccountGroupsModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(qBound(1, columns, int(ColumnCount)))
{
}

void AccountGroupsModel::reload(Table& groups)
{
    beginResetModel();
    m_rows.clear();
    if (groups.isOpen()) {
        const qint64 here = groups.rowId();
        for (bool ok = groups.first(); ok && !groups.eof(); ok = groups.next())
            m_rows.append({groups.rowId(), groups["ACTGRPNAME"].asString(), groups["ACTGRPDESC"].asString()});
        if (here == 0 || !groups.locateRowId(here))
            groups.first();
    }
    endResetModel();
}

qint64 AccountGroupsModel::rowIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].rowId : 0;
}
QString AccountGroupsModel::nameAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].name : QString();
}

int AccountGroupsModel::rowOfName(const QString& name) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].name == name)
            return i;
    }
    return -1;
}

int AccountGroupsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}
int AccountGroupsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant AccountGroupsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const Row& r = m_rows[index.row()];
    switch (index.column()) {
    case GroupName:
        return r.name;
    case Description:
        return r.description;
    default:
        return {};
    }
}

QVariant AccountGroupsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case GroupName:
        return QStringLiteral("Group Name");
    case Description:
        return QStringLiteral("Description");
    default:
        return {};
    }
}
