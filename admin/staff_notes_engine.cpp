#include "admin/staff_notes_engine.h"

#include "admin/session_user.h"
#include "admin/sign_in.h"

#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"

namespace qvr {

bool OpenStaffNotesTable(Table& table, const QString& userNo)
{
    if (!IsUsableUserFileNo(userNo)) {
        inform(QStringLiteral("The user number \"%1\" cannot name a notes file.  Staff notes are not available for "
                              "this user.")
                   .arg(userNo));
        return false;
    }
    table.setIndexName(QStringLiteral("NOTENO"));
    return OpenUserNotes(table, userNo);
}

StaffNoteResult SendStaffNote(Connection& connection, const QString& recipientNo, const QString& description,
                              const QString& noteText, const QString& groupName, const QString& accountNo,
                              const QString& senderNo)
{
    StaffNoteResult result;
    auto refuse = [&result](StaffNoteResult::Status status, const QString& text) {
        result.status = status;
        result.errorText = text;
        if (!text.isEmpty())
            error(text);
        return result;
    };

    // The note goes to a user on file, under the number as the users table spells it:
    // a number typed or kept elsewhere must not make a notes file nobody reads.
    const QString wanted = recipientNo.trimmed();
    if (wanted.isEmpty())
        return refuse(StaffNoteResult::Status::UnknownRecipient,
                      QStringLiteral("No user was chosen to receive the note.  The note was not sent."));
    QString recipient;
    {
        Table users(&connection);
        if (!OpenUsersTable(users, QStringLiteral("EMPMSNUM")))
            return refuse(StaffNoteResult::Status::OpenFailed, QString());
        if (users.findKey({wanted}))
            recipient = users["EMPMSNUM"].asString();
    }
    if (recipient.isEmpty())
        return refuse(StaffNoteResult::Status::UnknownRecipient,
                      QStringLiteral("There is no user numbered %1.  The note was not sent.").arg(wanted));
    if (!IsUsableUserFileNo(recipient))
        return refuse(
            StaffNoteResult::Status::UnknownRecipient,
            QStringLiteral("The user number \"%1\" cannot name a notes file.  The note was not sent.").arg(recipient));

    Table notes(&connection);
    if (!OpenStaffNotesTable(notes, recipient))
        return refuse(StaffNoteResult::Status::OpenFailed, QString());
    const bool stored = notes.append() && notes["NOTEDESC"].setValue(description) &&
                        notes["SENDER"].setValue(senderNo) && notes["PATIENTNO"].setValue(accountNo) &&
                        notes["ACTGROUP"].setValue(groupName) && notes["DATE"].setValue(Today()) &&
                        notes["READ"].setValue(false) &&
                        (notes.fieldIndex("NOTE") < 0 || notes["NOTE"].setValue(noteText)) && notes.post();
    if (!stored) {
        const QString reason = notes.lastError();
        notes.cancel();
        return refuse(StaffNoteResult::Status::WriteFailed,
                      QStringLiteral("The note to user %1 could not be stored.  %2").arg(recipient, reason).trimmed());
    }
    result.noteNo = notes["NOTENO"].asInteger();
    return result;
}

bool MarkStaffNoteRead(Table& notes)
{
    if (!notes.isOpen() || notes.isEmpty() || notes.state() != Table::State::Browse)
        return true;
    if (notes["READ"].asBoolean())
        return true;
    if (notes.edit() && notes["READ"].setValue(true) && notes.post())
        return true;
    notes.cancel();
    return false;
}

} // namespace qvr
