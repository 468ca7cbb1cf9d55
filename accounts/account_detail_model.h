#pragma once

#include "admin/reference_model.h"

// The rows of one account's notes or attachments (or the payers of the payer drop-down) as
// the account window shows them: read in batches like any reference list, with
// multi-line text on one line.
class AccountDetailModel : public ReferenceListModel {
    Q_OBJECT
public:
    using ReferenceListModel::ReferenceListModel;

protected:
    QString cellText(const qvr::Table& table, int field, const QVariant& value) const override;
};

// The columns of the payer drop-down, wherever a window offers one: name, ID, the two user
// fields in the order Payer Properties numbers them, phone. Each window names the first
// two columns in its own words.
QList<ReferenceListModel::ColumnDef> PayerDropDownColumns(const QString& nameHeader, const QString& idHeader);
