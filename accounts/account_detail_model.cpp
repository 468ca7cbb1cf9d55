#include "accounts/account_detail_model.h"

using namespace qvr;

QString AccountDetailModel::cellText(const Table& table, int field, const QVariant& value) const
{
    if (field < 0 || table.fieldDef(field).type == FieldType::Date)
        return ReferenceListModel::cellText(table, field, value);
    QString text = value.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    return text;
}

QList<ReferenceListModel::ColumnDef> PayerDropDownColumns(const QString& nameHeader, const QString& idHeader)
{
    return {{nameHeader, QStringLiteral("NAME")},
            {idHeader, QStringLiteral("CARRIER")},
            {QStringLiteral("User Field 1"), QStringLiteral("MISC2")},
            {QStringLiteral("User Field 2"), QStringLiteral("MISC1")},
            {QStringLiteral("Phone"), QStringLiteral("PHONE")}};
}
