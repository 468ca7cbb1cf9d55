#include "core/helpers/table_helpers.h"

#include "core/storage/table_files.h"

namespace qvr {

void CopyRecordFields(Table& source, Table& target)
{
    for (int i = 0; i < source.fieldCount(); ++i) {
        const FieldDef& f = source.fieldDef(i);
        if (f.type == FieldType::AutoInc)
            continue; // assigned by the target's file, never copied
        const int ti = target.fieldIndex(f.name);
        if (ti >= 0)
            target.setValue(ti, source.value(i));
    }
}

bool RecordsDiffer(Table& a, Table& b, const QString& ignoredNames)
{
    const int n = std::min(a.fieldCount(), b.fieldCount());
    for (int i = 0; i < n; ++i) {
        if (ignoredNames.contains(QLatin1StringView(a.fieldDef(i).name)))
            continue;
        if (a.value(i) != b.value(i))
            return true;
    }
    return false;
}

QString NextFreePayerKey(Table& payers, const QString& base)
{
    const QString previous = payers.indexName();
    const qint64 row = payers.rowId();
    payers.setIndexName(QStringLiteral("CARRIER"));
    QString key;
    for (int i = 1;; ++i) {
        key = base + QString::number(i);
        if (!payers.findKey({key}))
            break;
    }
    payers.setIndexName(previous);
    if (row != 0)
        payers.locateRowId(row);
    return key;
}

static void listNumbered(Connection& connection, bool (*opener)(Table&), const char* prefix, QStringList& list,
                         bool withNumbers)
{
    list.clear();
    Table table(&connection);
    if (!opener(table) || table.isEmpty())
        return;
    for (int i = 1; i <= 20; ++i) {
        const QString name = table[QStringLiteral("%1%2").arg(QLatin1StringView(prefix)).arg(i)].asString();
        if (name.isEmpty())
            continue;
        list << (withNumbers ? name + u'\t' + QString::number(i) : name);
    }
}

void ListStatusTypes(Connection& connection, QStringList& list, bool withNumbers)
{
    listNumbered(connection, &OpenStatusTypes, "STATTYPE", list, withNumbers);
}

void ListPriorityLevels(Connection& connection, QStringList& list, bool withNumbers)
{
    listNumbered(connection, &OpenPriorityLevels, "LEVEL", list, withNumbers);
}

void ListPayerGroups(Table& payerGroups, QStringList& list, bool withNumbers)
{
    list.clear();
    for (bool ok = payerGroups.first(); ok; ok = payerGroups.next()) {
        if (payerGroups["GROUPNO"].isEmpty())
            continue;
        const QString desc = payerGroups["GROUPDESC"].asString();
        list << (withNumbers ? desc + u'\t' + QString::number(payerGroups["GROUPNO"].asInteger()) : desc);
    }
}

} // namespace qvr
