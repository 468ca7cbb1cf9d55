#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>

// The rows of one account's notes or attachments (or the payers of the payer drop-down) as
// the account window shows them, read in batches as the view asks (keyset reads from the last row held), with dates in
// the short date format.
class AccountDetailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ColumnDef {
        QString header;
        QString field;
    };

    explicit AccountDetailModel(QList<ColumnDef> columns, QObject* parent = nullptr);

    // Starts over from the table's first row; the table's current row is kept.
    void reload(qvr::Table& table);
    qint64 rowIdAt(int row) const;
    // Reads on until the row is held; -1 when the table does not reach it.
    int rowOf(qint64 rowId);
    const QList<ColumnDef>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Row {
        qint64 rowId;
        QStringList values;
    };
    std::vector<qvr::Table::Row> readBatch();
    QString display(int field, const QVariant& value) const;

    static constexpr int kBatch = 100;
    QList<ColumnDef> m_columns;
    QList<int> m_fields;
    qvr::Table* m_table = nullptr;
    QList<Row> m_rows;
    bool m_atEnd = true;
};
