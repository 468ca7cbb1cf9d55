#pragma once

#include "accounts/audit_trail.h"

namespace qvr {

class AccountLookups;
class Table;

// The display label of an account field ("Follow-up Date" for FUDATE); the field's own
// name for a field the screens give no label.
QString AccountFieldLabel(const QString& field);

// Every field of the account table's current row as text with its label, in field order.
// Dates are in the short date format, amounts with two decimals, flags "True" or "False".
AccountSnapshot AccountRowSnapshot(const Table& accounts);

// The row's snapshot as above, then the calculated fields of the account list (status, user, priority and denial
// names, the primary payer's name, address and contact, the claim status text): what the
// "Record Changed" audit event compares.
AccountSnapshot TakeAccountSnapshot(const Table& accounts, const AccountLookups& lookups);

} // namespace qvr
