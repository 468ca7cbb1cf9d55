#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QStringList>

// The rows of a reference table in the table's index order, as a grid shows them. Rows
// are read in batches as the view asks for them (keyset reads from the last row held),
// so a long payer list is never read whole just to be shown.
class ReferenceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ColumnDef {
        QString header;
        QString field;
    };

    explicit ReferenceListModel(QList<ColumnDef> columns, QObject* parent = nullptr);

    // Starts over from the table's first row; the table's current row is kept.
    void reload(qvr::Table& table);
    qint64 rowIdAt(int row) const;
    // Reads on until the row is held; -1 when the table does not hold it.
    int rowOf(qint64 rowId);
    const QList<ColumnDef>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    // The text a cell shows for a field's stored value (field -1: a column the table lacks).
    virtual QString cellText(const qvr::Table& table, int field, const QVariant& value) const;

private:
    struct Row {
        qint64 rowId;
        QStringList values;
    };
    std::vector<qvr::Table::Row> readBatch();

    static constexpr int kBatch = 200;
    QList<ColumnDef> m_columns;
    QList<int> m_fields;
    qvr::Table* m_table = nullptr;
    QList<Row> m_rows;
    bool m_atEnd = true;
};
