#pragma once

#include "core/helpers/grid_export.h"
#include "core/storage/table.h"

#include <QAbstractTableModel>
#include <QDate>

#include <functional>
#include <optional>

namespace qvr {

// The audit records as the User Audit Trail Log grid lists them, in TRUSER order. Rows are
// read in pages as the view asks for them, each page from the key after the last row held,
// so the first page of millions of records costs what the page costs. The model reads
// without moving the table's cursor.
class AuditTrailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { User, Date, AccountNo, Type, AccountGroup, Description, ColumnCount };

    explicit AuditTrailModel(QObject* parent = nullptr);

    // Starts over from the first record of `table` (open, on index TRUSER).
    void reload(Table& table);
    qint64 rowIdAt(int row) const;
    void removeRowAt(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kPage = 200;
    // The field each column shows, in column order.
    static QStringList fieldNames();

private:
    Table* m_table = nullptr;
    std::vector<Table::Row> m_rows;
    int m_fields[ColumnCount] = {};
    bool m_atEnd = true;
};

struct AuditPurgeResult {
    qint64 deleted = 0;
    bool cancelled = false;
    QString error; // the storage layer's, when a delete failed; what was deleted stays deleted
};

// Deletes the audit records dated before `before` (every record when none is given; a
// record without a date counts as earlier than any). Works in short steps, each its own
// commit, so other workstations' writes get in between and `progress` (given the count so
// far, returning false to stop) can keep a window responsive.
AuditPurgeResult PurgeAuditTrail(Table& auditTrail, std::optional<QDate> before,
                                 const std::function<bool(qint64 deleted)>& progress = {});

// Writes the records of `auditTrail` (in its index order) with a line of titles, as the
// chosen kind of file; the file appears whole or not at all. False with a reason when it
// cannot be written.
bool ExportAuditTrail(Table& auditTrail, const QString& fileName, QString* errorText,
                      GridExportType type = GridExportType::Csv);

} // namespace qvr
