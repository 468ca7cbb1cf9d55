#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Account groups: the rules of a new group's name and number, creating a group with its
// default account, and deleting a group with every row it owns. No windows here: the
// Maintain Account Groups window and the main window's commands call these.
namespace qvr {

class Connection;
class Table;

inline constexpr int kMaxNewGroupNameLength = 40;
inline constexpr const char* kDefaultAccountNumber = "[Default Account]";
inline constexpr const char* kDuplicateGroupMessage =
    "The selected Account Group name already exists.  Please select another name.";
inline constexpr const char* kSystemGroupMessage = "This group is used by the system and cannot be deleted.";

// Trims `name` (the trimmed text is written back) and returns the message of the first
// rule it breaks: blank, a character other than a-z and A-Z, or the reserved name
// "AccountGroups". Empty when the name may be used.
QString CheckNewGroupName(QString& name);

// The number a new group gets: one more than the highest ACTGRPORD, 1 when there is no
// group. `groups` is an open AccountGroups table; its index and row are kept.
double NextGroupNumber(Table& groups);

enum class CreateGroupResult { Created, Duplicate, Failed };

// Creates the group `name` (already checked with CheckNewGroupName) with its default
// account and that account's custom-field row, all in one transaction: an error leaves
// no part of the group behind. HEADER and FOOTER come from the configuration row.
// On Duplicate nothing is written; on Failed `error` tells why (a table that could not
// be opened has been reported by its opener already).
CreateGroupResult CreateAccountGroup(Connection& connection, const QString& name, double* groupNo = nullptr,
                                     QString* error = nullptr);

// "Working" and "Resolved" are used by the import and the start-up and stay.
bool IsSystemGroup(const QString& name);

// Whether an Account Center of this workstation shows the group of that name.
using GroupOpenCheck = std::function<bool(const QString& groupName)>;
// Progress of a long command, 0 to 100.
using ProgressCallback = std::function<void(int percent)>;

// Why the group may not be deleted (the message to show), or empty when it may.
QString DeleteGroupRefusal(const QString& name, const GroupOpenCheck& isOpen);

enum class DeleteGroupResult { Deleted, Refused, Failed };

// Deletes the group `name`: every row whose ACTGRPORD is the group's number in the eight
// group-scoped tables (accounts, custom fields, letters, notes, attachments, services,
// adjudicated services and claims), then the group row. The audit trail keeps its rows.
// The accounts go a batch at a time, each batch with all their rows in one short
// transaction, so that other workstations can save in between; then the rows that belong
// to no account; the group row goes last. An error or a crash part-way leaves every
// account whole or gone, and deleting the group again finishes the job. `progress` hears
// between the transactions. When the deleted group is the open one, the open group is
// cleared. On Refused or Failed `message` is the text to show; it says whether accounts
// were deleted before the failure.
DeleteGroupResult DeleteAccountGroup(Connection& connection, const QString& name, const GroupOpenCheck& isOpen,
                                     const ProgressCallback& progress = {}, QString* message = nullptr);

// Letter margins in Account Group Properties: inches to three places (an eighth is
// 0.125), up to the letter page's length. A box that still shows what it showed at
// opening keeps the stored value, whatever its places or size: only a margin the user
// changed is written.
inline constexpr int kLetterMarginDecimals = 3;
inline constexpr double kMaxLetterMargin = 11.0;
double LetterMarginToStore(double stored, double shown, double entered);

enum class GroupSaveResult { Saved, Deleted, Failed };
// Posts the group row that `groups` holds in edit state. Deleted: the group is no longer
// on file (deleted at another workstation) and the edit is cancelled. Failed: `error`
// says why (a change made elsewhere meanwhile, a lock); the row keeps its edits, and
// posting again saves them, over the other change where both changed a field.
GroupSaveResult SaveGroupProperties(Table& groups, QString* error);
// "The Account Group " + name + " was deleted at another workstation.  Your changes
// were not saved."
QString GroupDeletedMessage(const QString& name);

// Process-wide notices about the group list, so that the group tree and any open lists
// follow a change wherever it was made.
class AccountGroupNotices : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void groupCreated(const QString& name);
    void groupDeleted(const QString& name);
    // After either of the above, and after a change of a group's properties.
    void groupsChanged();
};
AccountGroupNotices& accountGroupNotices();

} // namespace qvr
