#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <QDate>

class DatePicker;
class QLineEdit;

namespace qvr {
class RichTextBox;
}

// Account Note: the description, date and rich-text body of the note row that the caller
// has put into insert or edit state, and the account's follow-up date. OK writes the note
// and posts it (a storage failure is shown and the dialog stays); the follow-up date is
// handed back for the caller to keep with the account.
class TFrmNotes : public TQVRDialog {
    Q_OBJECT
public:
    TFrmNotes(qvr::Table& notes, const QDate& followUp, QWidget* parent = nullptr);

    QDate followUpDate() const;

public Q_SLOTS:
    void BtnOKClick();

private:
    qvr::Table& m_notes;
    QLineEdit* EdNoteDesc;
    DatePicker* EdNoteDate;
    qvr::RichTextBox* EdNote;
    DatePicker* EdFollowUp;
};

// Runs Account Note over the note row in insert or edit state. True when the note was
// posted; otherwise the row is cancelled. `followUp` carries the account's follow-up date
// in and, after OK, the one chosen out.
bool RunNoteDialog(qvr::Table& notes, QDate* followUp, QWidget* parent);

// The Account Center's "New Note": a note for the account on which `accounts` stands, in
// the open account group, dated today. OK posts the note and, when the follow-up date was
// changed, the account; Cancel leaves no note. True when a note was added.
bool RunNewNote(qvr::Table& accounts, QWidget* parent);
