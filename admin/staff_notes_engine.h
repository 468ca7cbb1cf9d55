#pragma once

#include "admin/user_rules.h"

#include "core/storage/table.h"

#include <QString>

namespace qvr {

// What became of a staff note. Every failure has already been shown to the user when
// the caller gets this (the table opener shows its own message, the rest go through the
// message service), so callers only decide what to do next.
struct StaffNoteResult {
    enum class Status {
        Sent,
        UnknownRecipient, // blank, not in users.adt, or not usable in a file name
        OpenFailed,       // the recipient's notes table could not be opened or made
        WriteFailed,      // the row could not be stored
    };
    Status status = Status::Sent;
    QString errorText; // what was shown; empty when sent
    qint64 noteNo = 0; // NOTENO of the stored note

    explicit operator bool() const { return status == Status::Sent; }
};


// Opens the given user's notes table (Users/<no>Notes, made from its template when
// missing) on index NOTENO. Refuses, with a message, a number that cannot name a file.
bool OpenStaffNotesTable(Table& table, const QString& userNo);

// Stores a note in the recipient's notes table, through a table object of its own:
// NOTEDESC, NOTE, SENDER, PATIENTNO, ACTGROUP, DATE today, READ false. The recipient must
// be a user of users.adt. NOTENO is given by the file on append, so notes from several
// workstations get increasing numbers.
StaffNoteResult SendStaffNote(Connection& connection, const QString& recipientNo, const QString& description,
                              const QString& noteText, const QString& groupName, const QString& accountNo,
                              const QString& senderNo);

// Sets READ on the table's current note and posts it. Nothing to do (true) when the note
// is read already or the table has no current row. A failed post is cancelled and
// reported as false, without a message: the note simply stays unread.
bool MarkStaffNoteRead(Table& notes);

} // namespace qvr
