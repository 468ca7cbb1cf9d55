#include "letters/ui/account_letter_editor.h"

#include "accounts/audit_trail.h"
#include "accounts/ui/account_center.h"
#include "core/services/message_service.h"
#include "core/storage/table_files.h"
#include "letters/account_letters.h"
#include "letters/letter_editing.h"
#include "letters/merge_keywords.h"
#include "letters/ui/editor.h"
#include "letters/ui/select_letter.h"
#include "richtext/ui/page_view.h"
#include "ui/wait_cursor.h"

#include <QTextDocument>

#include <memory>

namespace qvr {

namespace {

// The configuration (its record read afresh) and the account groups, for the letter
// settings of the center's group.
struct LetterSources {
    explicit LetterSources(Connection& connection) : config(&connection), groups(&connection) {}
    bool open()
    {
        if (!OpenConfig(config) || !OpenAccountGroups(groups))
            return false;
        config.first();
        return true;
    }
    Table config;
    Table groups;
};

} // namespace

void MakeAccountLetter(TFrmPatientCenter& center)
{
    Table& account = center.TblAccount();
    if (account.isEmpty())
        return;
    TFrmSelectLetter dialog(&center);
    if (dialog.exec() != QDialog::Accepted)
        return;
    {
        WaitCursor wait;
        LetterSources sources(center.connection());
        if (!sources.open())
            return;
        SetDefaultLetter(sources.groups, sources.config, center.groupName());
        LetterPayer = dialog.payer();
        NewAccountLetter letter;
        letter.groupNo = center.groupNo();
        letter.accountNo = account["ACTNUMBER"].asString();
        letter.description = dialog.description();
        letter.catIdent = dialog.catIdent();
        letter.subIdent = dialog.subIdent();
        letter.letterName = dialog.letterName();
        if (!dialog.blankLetter()) {
            const LetterFrame frame = CurrentLetterFrame(sources.groups, sources.config, center.groupName());
            letter.document = ComposeLetter(frame.header, dialog.letterRtf(), frame.footer);
        }
        QString failure;
        if (!AddAccountLetter(center.TblLetters(), letter, &failure)) {
            error(QStringLiteral("The letter could not be added: %1").arg(failure));
            return;
        }
    }
    OpenAccountLetter(center, LetterOpening::New);
}

void OpenAccountLetter(TFrmPatientCenter& center, LetterOpening how)
{
    if (!center.onAccountLetter())
        return;
    Table& letters = center.TblLetters();
    const QString name = letters["LETTERNAME"].asString();
    const QString accountNo = center.TblAccount()["ACTNUMBER"].asString();
    std::unique_ptr<TFrmEditor> editor;
    {
        WaitCursor wait;
        editor = std::make_unique<TFrmEditor>(&center);
        EditorMode = how == LetterOpening::New     ? kNewAccountLetter
                     : how == LetterOpening::Print ? kPrintAccountLetter
                                                   : kEditAccountLetter;
        editor->setDataSource(&letters);
        editor->setDataField(QStringLiteral("LETTER"));
        editor->setStatusText(QStringLiteral("Letter: ") + name);
        LetterSources sources(center.connection());
        if (!sources.open())
            return;
        Table payers(&center.connection());
        if (!OpenCarriers(payers))
            return;
        SetDefaultLetter(sources.groups, sources.config, center.groupName());
        LoadMergeValues(center.TblAccount(), payers, sources.config, center.groupName(), center.TblFields(),
                        sources.groups);
    }
    const int result = editor->exec();
    const AuditEvent event = how == LetterOpening::New     ? AuditEvent::NewLetterAdded
                             : how == LetterOpening::Print ? AuditEvent::LetterReprinted
                             : result == QDialog::Accepted ? AuditEvent::LetterChanged
                                                           : AuditEvent::LetterViewed;
    WriteAuditTrail(event, accountNo, name);
    if (!EditorPrinted)
        return;
    QString failure;
    if (!RecordLetterPrint(letters, &failure))
        error(QStringLiteral("The print of the letter could not be recorded: %1").arg(failure));
    LetterLabel label;
    if (!ExtractLetterLabel(editor->textArea()->document()->toPlainText(), &label))
        return;
    Table labels(&center.connection());
    if (!OpenLabels(labels))
        return;
    if (!QueueLetterLabel(labels, label, &failure))
        error(QStringLiteral("The label for the letter could not be queued: %1").arg(failure));
}

} // namespace qvr
