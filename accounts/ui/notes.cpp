#include "accounts/ui/notes.h"

#include "accounts/account_editing.h"

#include "core/process_state.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "richtext/ui/rich_text_box.h"
#include "ui/date_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace qvr;

namespace {
constexpr int kNoteDescLength = 42;
}

TFrmNotes::TFrmNotes(Table& notes, const QDate& followUp, QWidget* parent) : TQVRDialog(parent), m_notes(notes)
{
    setObjectName(QStringLiteral("FrmNotes"));
    setWindowTitle(QStringLiteral("Account Note"));

    EdNoteDesc = new QLineEdit(notes["NOTEDESC"].asString(), this);
    EdNoteDesc->setObjectName(QStringLiteral("EdNoteDesc"));
    EdNoteDesc->setMaxLength(kNoteDescLength);
    EdNoteDate = new DateEdit(this);
    EdNoteDate->setObjectName(QStringLiteral("EdNoteDate"));
    EdNoteDate->setValue(notes["DATE"].asDate());
    EdNote = new RichTextBox(this);
    EdNote->setObjectName(QStringLiteral("EdNote"));
    EdNote->setRtf(notes["NOTE"].asString().toUtf8());
    EdNote->setEditable(true);
    EdNote->setFormatBarVisible(true);
    EdNote->setToolTip(QStringLiteral("Edit Rich Text"));
    EdFollowUp = new DateEdit(this);
    EdFollowUp->setObjectName(QStringLiteral("EdFollowUp"));
    EdFollowUp->setValue(followUp);

    auto* top = new QGridLayout;
    auto* lblDesc = new QLabel(QStringLiteral("&Note Description:"), this);
    lblDesc->setBuddy(EdNoteDesc);
    auto* lblDate = new QLabel(QStringLiteral("Note &Date:"), this);
    lblDate->setBuddy(EdNoteDate);
    top->addWidget(lblDesc, 0, 0);
    top->addWidget(EdNoteDesc, 0, 1);
    top->addWidget(lblDate, 0, 2);
    top->addWidget(EdNoteDate, 0, 3);
    top->setColumnStretch(1, 1);

    auto* followUpRow = new QHBoxLayout;
    auto* lblFollowUp = new QLabel(QStringLiteral("Set the Follow-up date on this account to: "), this);
    lblFollowUp->setBuddy(EdFollowUp);
    followUpRow->addWidget(lblFollowUp);
    followUpRow->addWidget(EdFollowUp);
    followUpRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(EdNote, 1);
    layout->addLayout(followUpRow);
    layout->addWidget(okCancelButtons(this, [this] { BtnOKClick(); }));
    setTabOrder(EdNoteDesc, EdNoteDate);
    setTabOrder(EdNoteDate, EdNote->textArea());
    setTabOrder(EdNote->textArea(), EdFollowUp);
    resize(560, 420);
    EdNoteDesc->setFocus();
}

QDate TFrmNotes::followUpDate() const
{
    return EdFollowUp->value();
}

void TFrmNotes::BtnOKClick()
{
    if (!DateEdit::checkAll(this))
        return;
    if (m_notes.state() == Table::State::Edit || m_notes.state() == Table::State::Insert) {
        m_notes["NOTEDESC"].setValue(EdNoteDesc->text());
        m_notes["DATE"].setValue(EdNoteDate->value());
        m_notes["NOTE"].setValue(QString::fromUtf8(EdNote->rtf()));
        if (m_saver) {
            if (!m_saver(EdFollowUp->value()))
                return;
        } else if (!m_notes.post()) {
            error(m_notes.lastError());
            return;
        }
    }
    accept();
}

bool RunNoteDialog(Table& notes, QDate* followUp, QWidget* parent)
{
    TFrmNotes dialog(notes, followUp ? *followUp : QDate(), parent);
    if (dialog.exec() != QDialog::Accepted) {
        notes.cancel();
        return false;
    }
    if (followUp)
        *followUp = dialog.followUpDate();
    return true;
}

bool RunNewNote(Table& accounts, QWidget* parent)
{
    if (!accounts.isOpen() || accounts.isEmpty())
        return false;
    Table notes(accounts.connection());
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(notes, GroupTable::Notes, CurrentGroupNo))
        return false;
    const QString number = accounts["ACTNUMBER"].asString();
    if (!BeginNote(notes, CurrentGroupNo, number)) {
        error(notes.lastError());
        return false;
    }
    const qint64 accountRow = accounts.rowId();
    QDate seen = accounts["FUDATE"].asDate();
    TFrmNotes dialog(notes, seen, parent);
    dialog.setSaver([&](const QDate& followUp) {
        const NoteSave saved = SaveNoteWithFollowUp(notes, accounts, accountRow, seen, followUp);
        switch (saved.result) {
        case NoteSaveResult::Saved:
            return true;
        case NoteSaveResult::FollowUpChanged:
            warn(FollowUpChangedMessage(saved.foundFollowUp, followUp));
            seen = saved.foundFollowUp;
            return false;
        case NoteSaveResult::AccountGone:
            error(QString::fromLatin1(kNoteAccountGone));
            return false;
        case NoteSaveResult::Failed:
            break;
        }
        error(saved.error);
        return false;
    });
    if (dialog.exec() != QDialog::Accepted) {
        notes.cancel();
        return false;
    }
    return true;
}
