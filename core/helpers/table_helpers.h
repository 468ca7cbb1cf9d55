#pragma once

#include "core/storage/table.h"

#include <QStringList>

namespace qvr {

// Assigns every field of the source's current row to the target's field of the same
// name. The target must be in insert or edit state and have every such field.
void CopyRecordFields(Table& source, Table& target);

// Compares the current rows of two tables of the same structure, field by field by
// position; true when a field differs whose name does not occur in `ignoredNames`.
bool RecordsDiffer(Table& a, Table& b, const QString& ignoredNames);

// The first of base + "1", base + "2", ... that is not a payer key (index CARRIER).
// The table's index is restored afterwards.
QString NextFreePayerKey(Table& payers, const QString& base);

// Lists for combo boxes and filters; the list is cleared first. With numbers, each
// entry is the name, a tab and the number (callers read field 2 with TabField).
void ListStatusTypes(Connection& connection, QStringList& list, bool withNumbers);
void ListPriorityLevels(Connection& connection, QStringList& list, bool withNumbers);
void ListPayerGroups(Table& payerGroups, QStringList& list, bool withNumbers);

} // namespace qvr
