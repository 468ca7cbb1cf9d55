#include "core/storage/catalogue.h"

namespace qvr {

int TableDef::fieldIndex(QStringView fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fieldName.compare(QLatin1StringView(fields[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const FieldDef* TableDef::field(QStringView fieldName) const
{
    const int i = fieldIndex(fieldName);
    return i < 0 ? nullptr : &fields[size_t(i)];
}

const IndexDef* TableDef::index(QStringView indexName) const
{
    for (const IndexDef& ix : indexes) {
        if (indexName.compare(QLatin1StringView(ix.name), Qt::CaseInsensitive) == 0)
            return &ix;
    }
    return nullptr;
}

const TableDef* findTableDef(QStringView templateName)
{
    for (const TableDef& def : catalogue()) {
        if (templateName.compare(QLatin1StringView(def.name), Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

} // namespace qvr
