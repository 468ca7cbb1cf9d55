#include "admin/reference_rules.h"

#include "core/helpers/table_helpers.h"

namespace qvr {

namespace {

const QString kIdIndex = QStringLiteral("CARRIER");

bool payerIdExists(Table& payers, const QString& id)
{
    const QString previous = payers.indexName();
    const qint64 here = payers.rowId();
    payers.setIndexName(kIdIndex);
    const bool exists = payers.findKey({id});
    payers.setIndexName(previous);
    if (here != 0)
        payers.locateRowId(here);
    return exists;
}

int idWidth(Table& payers)
{
    const int width = payers.fieldDef(payers.fieldIndex("CARRIER")).width;
    return width > 0 ? width : 80;
}

bool beginPayer(Table& payers, const QString& id, const QString& name)
{
    if (!payers.append())
        return false;
    payers["CARRIER"].setValue(id);
    payers["NAME"].setValue(name);
    payers["GROUPID"].setValue(1);
    return true;
}

} // namespace

NewPayerCheck CheckNewPayerId(Table& payers, const QString& id)
{
    const QString key = id.trimmed();
    if (key.isEmpty())
        return NewPayerCheck::Blank;
    return payerIdExists(payers, key) ? NewPayerCheck::Exists : NewPayerCheck::Ok;
}

bool BeginNewPayer(Table& payers, const QString& id)
{
    const QString key = id.trimmed();
    return beginPayer(payers, key, key);
}

QString UniquePayerId(Table& payers, const QString& typed)
{
    const int width = idWidth(payers);
    const QString id = typed.trimmed().left(width);
    if (id.isEmpty() || !payerIdExists(payers, id))
        return id;
    // Each pass frees one more character for the number, so a full-width ID still ends
    // in a free key that fits.
    for (int room = 1;; ++room) {
        const QString key = NextFreePayerKey(payers, id.left(width - room));
        if (key.size() <= width)
            return key;
    }
}

bool BeginTypedPayer(Table& payers, const QString& typed)
{
    const QString id = UniquePayerId(payers, typed);
    if (id.isEmpty())
        return false;
    return beginPayer(payers, id, typed.trimmed());
}

} // namespace qvr
