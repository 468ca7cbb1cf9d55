#pragma once

#include "core/storage/table.h"
#include "ui/qvr_dialog.h"

#include <QDate>

#include <functional>

class DateEdit;
class QLineEdit;

namespace qvr {
class RichTextBox;
}

// Account Note: the description, date and rich-text body of the note row that the caller
// has put into insert or edit state, and the account's follow-up date. OK writes the note
// and saves it, by default by posting it alone (a storage failure is shown and the dialog
// stays); the follow-up date is handed back for the caller to keep with the account.
class TFrmNotes : public TQVRDialog {
    Q_OBJECT
public:
    TFrmNotes(qvr::Table& notes, const QDate& followUp, QWidget* parent = nullptr);

    QDate followUpDate() const;
    // Saves the note written into its row with the follow-up date shown; false keeps the
    // dialog open with what it holds (the saver has told the user why).
    using Saver = std::function<bool(const QDate& followUp)>;
    void setSaver(Saver saver) { m_saver = std::move(saver); }

public Q_SLOTS:
    void BtnOKClick();

private:
    qvr::Table& m_notes;
    Saver m_saver;
    QLineEdit* EdNoteDesc;
    DateEdit* EdNoteDate;
    qvr::RichTextBox* EdNote;
    DateEdit* EdFollowUp;
};

// Runs Account Note over the note row in insert or edit state. True when the note was
// posted; otherwise the row is cancelled. `followUp` carries the account's follow-up date
// in and, after OK, the one chosen out.
bool RunNoteDialog(qvr::Table& notes, QDate* followUp, QWidget* parent);

// The Account Center's "New Note": a note for the account on which `accounts` stands, in
// the open account group, dated today. OK saves the note and, when it was changed, the
// account's follow-up date together (SaveNoteWithFollowUp); a conflict is told and the
// dialog stays with what it holds. Cancel leaves no note. True when a note was added.
bool RunNewNote(qvr::Table& accounts, QWidget* parent);
