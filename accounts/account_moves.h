#pragma once

#include <QString>

// Deleting an account, or moving it to another account group, together with every row
// that belongs to it: custom fields, letters, attachments and notes (by ACTGRPORD and
// ACTNUMBER) and the claim detail of services, adjudicated services and adjudicated claims
// (by ACTGRPORD and CLAIMNUMBER). Claim detail is keyed by claim number alone, so accounts
// of one group that share a claim number share it: it goes, or moves, with whichever of
// them goes first. The audit trail is neither changed nor written.
namespace qvr {

class Connection;
class Table;

inline constexpr const char* kLastAccountDeleteMessage =
    "The last account cannot be deleted.  Please add a new account before deleting this one.";
inline constexpr const char* kLastAccountMoveMessage =
    "The last account cannot be moved.  Please add a new account before moving this one.";

// The account list, as filtered, holds exactly one account (which must stay).
bool IsLastAccount(Table& accounts);

enum class AccountCommandResult { Done, SameGroup, Failed };

// Deletes the account row `accountRowId` of Accounts.ADT (its row id as the cursor reports
// it) with all of its rows, in one transaction: on Failed nothing was changed and `error`
// is the text to show. The account's values are read inside the transaction, so a change
// made at another workstation meanwhile is seen.
AccountCommandResult DeleteAccountWithRows(Connection& connection, qint64 accountRowId, QString* error = nullptr);

// Moves the account and all of its rows to the group numbered `targetGroupNo`, in one
// transaction. SameGroup (nothing done) when the account is in that group already. An
// account of the same number in the target group is not looked for.
AccountCommandResult MoveAccountWithRows(Connection& connection, qint64 accountRowId, double targetGroupNo,
                                         QString* error = nullptr);

} // namespace qvr
