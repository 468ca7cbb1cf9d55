#pragma once

#include "ui/qvr_dialog.h"

#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QHash>

class QTableView;
class TQVRPlace;

// The claim adjustment reason codes in code order, read in batches as the grid scrolls.
// Only the denial type can be changed: each change is saved at once.
class ReasonCodesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, Desc, DenialType, ColumnCount };

    ReasonCodesModel(qvr::Table& table, QObject* parent = nullptr);

    // The denial types offered and shown (number -> description).
    void setDenialTypes(QList<std::pair<int, QString>> types);
    const QList<std::pair<int, QString>>& denialTypes() const { return m_types; }
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    static constexpr int kBatch = 200;
    qvr::Table& m_table;
    std::vector<qvr::Table::Row> m_rows;
    QList<std::pair<int, QString>> m_types;
    QHash<int, QString> m_typeText;
    int m_code = -1, m_desc = -1, m_denial = -1;
    bool m_atEnd = true;
};

// ANSI Reason Codes: the claim adjustment reason codes and the denial type each gives an
// imported claim.
class TFrmMaintainCAS02 : public TQVRDialog {
    Q_OBJECT
public:
    explicit TFrmMaintainCAS02(qvr::Connection& connection, QWidget* parent = nullptr);
    ~TFrmMaintainCAS02() override;

    bool isReady() const { return m_codes.isOpen(); }
    ReasonCodesModel* model() const { return m_model; }

    void done(int result) override;

public:
    QTableView* GridCAS02;
    TQVRPlace* Placement1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString userSettingsFile() const;

    qvr::Connection& m_connection;
    qvr::Table m_codes;
    ReasonCodesModel* m_model;
    bool m_placed = false;
};
