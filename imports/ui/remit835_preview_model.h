#pragma once

#include "imports/x12_835.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

// The claims of a read 835 file as the wizard's preview grid shows them, one row per claim,
// with the tick that says whether it is imported. The claims stay in the file read; the
// model only points at them, so a file of a hundred thousand claims shows at once.
class Remit835PreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Import, ClaimNumber, TotalCharged, TotalPaid, ClaimStatus, PatientName, PatientNo, ColumnCount };

    explicit Remit835PreviewModel(QObject* parent = nullptr);

    // Shows the claims of `file` (which must outlive the model or the next reset) with
    // their default ticks; `statusTexts` maps claim status codes to their descriptions.
    void reset(const qvr::Remit835File* file, QHash<QString, QString> statusTexts);
    void clear();
    const std::vector<bool>& ticks() const { return m_ticks; }
    qint64 tickedCount() const;
    void toggle(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const qvr::Remit835File* m_file = nullptr;
    QHash<QString, QString> m_status;
    std::vector<bool> m_ticks;
};
