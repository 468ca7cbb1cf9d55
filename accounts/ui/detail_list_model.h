#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QHash>

class QTableView;

namespace qvr {

// The rows of a detail table (an account's notes or letters) as a small grid shows them,
// read in batches from the table's range without moving its cursor.
class DetailListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Text, Date, RichText, Memo, Money }; // Memo: its start, on one line
    struct ColumnDef {
        QString header;
        QString field;
        Kind kind = Kind::Text;
        // Shows the text the code in the field stands for (empty for an unknown code).
        const QHash<QString, QString>* lookup = nullptr;
        // The cell stays blank while this field of the row is empty (an amount of an
        // adjustment slot that holds no reason code).
        QString blankWithout = {};
    };
    enum Role { RowIdRole = Qt::UserRole + 1 };

    explicit DetailListModel(QList<ColumnDef> columns, QObject* parent = nullptr);

    void reload(Table& table);
    qint64 rowIdAt(int row) const;
    const QList<ColumnDef>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    static constexpr int kBatch = 100;
    QList<ColumnDef> m_columns;
    QList<int> m_fields;
    QList<int> m_blankWithout;
    Table* m_table = nullptr;
    std::vector<Table::Row> m_rows;
    QList<QStringList> m_texts;
    bool m_atEnd = true;
};

} // namespace qvr
