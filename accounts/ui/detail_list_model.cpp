#include "accounts/ui/detail_list_model.h"

#include "core/helpers/date_helpers.h"
#include "core/settings/ini_file.h"
#include "core/storage/money.h"
#include "richtext/rtf_plain_text.h"

#include <QHeaderView>
#include <QTableView>

namespace qvr {

namespace {
constexpr qsizetype kMemoStart = 300;
}

DetailListModel::DetailListModel(QList<ColumnDef> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void DetailListModel::reload(Table& table)
{
    beginResetModel();
    m_table = &table;
    m_fields.clear();
    m_blankWithout.clear();
    for (const ColumnDef& c : m_columns) {
        m_fields << table.fieldIndex(c.field);
        m_blankWithout << (c.blankWithout.isEmpty() ? -1 : table.fieldIndex(c.blankWithout));
    }
    m_rows.clear();
    m_texts.clear();
    m_atEnd = !table.isOpen();
    endResetModel();
    fetchMore({});
}

bool DetailListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_table && !m_atEnd;
}

void DetailListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<Table::Row> rows;
    m_table->readRows(m_rows.empty() ? nullptr : &m_rows.back(), false, 0, kBatch, &rows);
    if (rows.size() < size_t(kBatch))
        m_atEnd = true;
    if (rows.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size()) - 1);
    for (Table::Row& r : rows) {
        QStringList texts;
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const int f = m_fields[c];
            const QVariant v = f >= 0 ? r.values[f] : QVariant();
            if (const int gate = m_blankWithout[c]; gate >= 0 && r.values[gate].toString().trimmed().isEmpty()) {
                texts << QString();
                continue;
            }
            switch (m_columns[c].kind) {
            case Kind::Date:
                texts << DisplayDate(v.toDate());
                break;
            case Kind::RichText:
                // One grid line: the body's text with its lines run together.
                texts << rtfToPlainText(v.toString().toUtf8()).simplified();
                break;
            case Kind::Memo:
                // A log can run to megabytes: a grid line needs only its start.
                texts << v.toString().left(kMemoStart).simplified();
                break;
            case Kind::Money:
                texts << (v.isNull() ? QString() : v.value<Money>().toString(2));
                break;
            case Kind::Text:
                texts << (m_columns[c].lookup ? m_columns[c].lookup->value(v.toString().trimmed()) : v.toString());
                break;
            }
        }
        m_texts << texts;
        m_rows.push_back(std::move(r));
    }
    endInsertRows();
}

qint64 DetailListModel::rowIdAt(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].rowId : 0;
}

int DetailListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DetailListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DetailListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return m_texts[index.row()][index.column()];
    if (role == RowIdRole)
        return m_rows[size_t(index.row())].rowId;
    return {};
}

QVariant DetailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return {};
    return m_columns[section].header;
}

} // namespace qvr
