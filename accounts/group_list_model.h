#pragma once

#include "core/storage/table.h"

#include <QAbstractTableModel>

// The account groups as the group grids show them, in the table's index order. Groups are
// few (tens), so the model keeps every row's name and description and is reloaded after a
// change.
class AccountGroupsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { GroupName, Description, ColumnCount };

    // `columns` is 1 for the name alone (the Open Account Group grid), 2 with the description.
    explicit AccountGroupsModel(int columns, QObject* parent = nullptr);
    void reload(qvr::Table& groups);
    qint64 rowIdAt(int row) const;
    QString nameAt(int row) const;
    int rowOfName(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        qint64 rowId;
        QString name;
        QString description;
    };
    QList<Row> m_rows;
    int m_columns;
};

