#pragma once

#include "accounts/account_snapshot.h"
#include "accounts/audit_trail.h"
#include "core/storage/table.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// The rules of creating and editing an account, apart from the windows that show them.
namespace qvr {

// ---------------------------------------------------------------------------------------
// New Account

inline constexpr const char* kBlankPatientName = "Patient name cannot be blank.";
inline constexpr const char* kBlankAccountNumber = "Account number cannot be blank.";
inline constexpr const char* kDuplicateAccountNumber =
    "An Account with the same Account Number already exists.  Please select another Account Number.";
// "An account named " + name + " already exists.  Do you want to create another account with this name?"
QString DuplicateNameQuestion(const QString& name);

enum class NewAccountCheck { Ok, NumberExists, NameExists };
// Looks the number (exactly) and then the name (exactly, letter case included) up among
// the group's accounts. `accounts` is any cursor on Accounts.ADT; its index and row are
// restored. Both are compared as they would be stored (cut to the field widths).
NewAccountCheck CheckNewAccount(Table& accounts, double group, const QString& number, const QString& name);

// The starting values of every new account: follow-up in two days, the administrator's,
// first status, priority and denial type, placed today, active.
void SetNewAccountDefaults(Table& accounts, const QDate& today);
// Appends and posts the user-field record of a new account (every on/off field off);
// false with the table's error.
bool AppendUserFieldRecord(Table& fields, double group, const QString& number);

// Appends the account and its custom-field row in one transaction: the entered number and
// name, follow-up two days from today, user "000", status, priority and denial type 1,
// placed today, active. With `copyFrom` (a cursor on the current patient), the patient's
// name, identity, address, physician and insurance come from that account. `accounts`
// stands on the new row afterwards. False, with the storage error, when nothing was added.
bool AppendNewAccount(Table& accounts, Table& fields, double group, const QString& number, const QString& name,
                      Table* copyFrom, QString* errorText);

// ---------------------------------------------------------------------------------------
// Insurance policies: three policies shown through one set of boxes.

struct PolicyValues {
    QString number;
    QString payer;
    QString employer;
    QString insured;
    QDate effective;
    QDate filing;
    friend bool operator==(const PolicyValues&, const PolicyValues&) = default;
};

class PolicySet {
public:
    // Reads the three policies of the account's current row; the primary is shown.
    void load(Table& accounts);
    int shown() const { return m_shown; }
    const PolicyValues& values(int policy) const { return m_values[index(policy)]; }
    // Keeps what is on screen as the shown policy's values.
    void keep(const PolicyValues& onScreen) { m_values[index(m_shown)] = onScreen; }
    // Keeps what is on screen, makes `policy` (1 to 3) the one shown and returns its values.
    const PolicyValues& switchTo(int policy, const PolicyValues& onScreen);
    // Writes all three into the account row, which is in edit or insert state.
    void writeTo(Table& accounts) const;

private:
    static int index(int policy) { return policy < 1 ? 0 : policy > 3 ? 2 : policy - 1; }
    PolicyValues m_values[3];
    int m_shown = 1;
};

// ---------------------------------------------------------------------------------------
// Payers

// The lines of the payer details box ("Add: ", "Phone: ", "Fax: ", "Contact: "); empty
// when the ID is empty or not on file. The payers' index and row are restored.
QString PayerDetails(Table& payers, const QString& payerId);
// The payer meant by text typed into the payer box, which shows IDs: the typed text itself
// when it is a payer's ID, otherwise the ID of the first payer (in name order) whose name
// is the typed text, letter case aside; empty when there is neither. The payers' index
// and row are restored.
QString PayerIdForTyped(Table& payers, const QString& typed);

inline constexpr const char* kPayerNotOnFile = "This payer is not on file.  Do you want to add it?";

// ---------------------------------------------------------------------------------------
// Custom fields ("Fields.ADT"), labelled by the configuration row.

enum class CustomFieldKind { Short, String, Long, Bool, Number };
struct CustomFieldDef {
    QString field; // "SHORT1", ...
    QString label; // the configuration row's text for it
    CustomFieldKind kind;
};
// The 23 custom fields in the order the account window shows them: SHORT1-5, STRING1-5,
// BOOL1-5, LONG1-3, NUM1-5; labels from `config`'s current row when it is open.
QList<CustomFieldDef> CustomFieldDefs(Table* config);

// Puts the account's custom-field row (the first row `fields` reaches, which the caller
// keeps on the account) into edit state with the given values, or starts one when the
// account has none and a value is not empty. True when the row now holds a change to
// post; otherwise the table is left in browse state.
bool StageCustomFields(Table& fields, double group, const QString& number, const QHash<QString, QVariant>& values);

// ---------------------------------------------------------------------------------------
// The audit snapshot, and the note to a newly assigned user.

// The audit snapshot of the account row on which the given cursor stands.
using AccountSnapshotFn = std::function<AccountSnapshot(const Table& account)>;

// Sends a staff note: recipient, description, text and the account's number. The sender,
// group and date are the session's.
using AssignmentNoteSender = std::function<bool(const QString& toUser, const QString& description, const QString& text,
                                                const QString& accountNo)>;
// Installs the sender used when an account is assigned to another user; an empty one
// (the default) sends nothing.
void SetAssignmentNoteSender(AssignmentNoteSender sender);

inline constexpr const char* kAssignmentNoteDescription = "A Patient Account has been assigned to you.";
QString AssignmentNoteText(const QString& accountNo);
// Sends the note to `newUser` when the account's user changed to a user; true when sent.
bool NotifyAssignment(const QString& previousUser, const QString& newUser, const QString& accountNo);

// What follows a saved edit of the account row `rowId` of `accounts`' file: "Record
// Changed" measured from `before` (when the account row itself changed), and the note to
// the user newly assigned since `userAtOpen`. Both read the row as saved, by its row id
// and on a cursor of their own: `accounts` may stand on another row by then, the saved one
// having left its range or filter (reassigned away from "Your Accounts", made inactive in
// "Active Accounts"). `snapshot` empty: AccountRowSnapshot.
void RecordAccountSaved(const Table& accounts, qint64 rowId, bool accountChanged, const AccountSnapshot& before,
                        const QString& userAtOpen, const AccountSnapshotFn& snapshot);

// ---------------------------------------------------------------------------------------
// Notes and attachments of an account

// Starts a note (insert state) for the account, dated today.
bool BeginNote(Table& notes, double group, const QString& accountNo);
// "Delete Note titled, " + NOTEDESC + "?"
QString DeleteNoteQuestion(const QString& description);

enum class NoteSaveResult { Saved, FollowUpChanged, AccountGone, Failed };
struct NoteSave {
    NoteSaveResult result = NoteSaveResult::Failed;
    QDate foundFollowUp; // FollowUpChanged: the date another workstation set
    QString error;       // Failed: the storage error
};
// Posts the note (insert state) of the account row `accountRow` of `accounts`' file and,
// when `followUp` differs from `seenFollowUp` (the account's date when the note was begun),
// sets the account's follow-up date: both in one transaction, or neither. The account is
// read afresh in it, by its row id: what other workstations changed meanwhile is kept, and
// only a follow-up date changed there to another date is a conflict. Then nothing is saved
// and `foundFollowUp` holds their date; saving again with it as `seenFollowUp` puts
// `followUp` over it. Whenever nothing was saved the note is still in insert state.
NoteSave SaveNoteWithFollowUp(Table& notes, const Table& accounts, qint64 accountRow, const QDate& seenFollowUp,
                              const QDate& followUp);
QString FollowUpChangedMessage(const QDate& theirs, const QDate& yours);
inline constexpr const char* kNoteAccountGone =
    "This account was deleted at another workstation while the note was open, so the note cannot be saved with it.  "
    "Copy its text before you cancel if you want to keep it.";

// Starts an attachment (insert state): added today by the signed-in user.
bool BeginAttachment(Table& links, double group, const QString& accountNo);
// "Delete Link titled, " + DESC + "?"
QString DeleteLinkQuestion(const QString& description);
// Hands the attached document to the desktop's open action; a failure is reported.
bool OpenAttachment(const QString& link);

// Whether the detail row on which `detail` stands belongs to the account.
bool BelongsToAccount(Table& detail, const QString& accountNo);

} // namespace qvr
