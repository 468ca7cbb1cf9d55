#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessages, "qvr.messages")

namespace qvr {
namespace {

class LogMessages final : public MessageService {
public:
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString&) override
    {
        qCInfo(lcMessages) << int(kind) << text;
        switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        }
        return MsgAnswer::Cancel;
    }
};

class NoDialogs final : public FileDialogService {
public:
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

LogMessages g_logMessages;
MessageService* g_messages = &g_logMessages;
NoDialogs g_noDialogs;
FileDialogService* g_dialogs = &g_noDialogs;

const QString kTitle = QStringLiteral("Quorvane");

} // namespace

MessageService& messageService() { return *g_messages; }
void setMessageService(MessageService* service) { g_messages = service ? service : &g_logMessages; }

void inform(const QString& text) { g_messages->show(MsgKind::Information, text, MsgButtons::Ok, kTitle); }
void warn(const QString& text) { g_messages->show(MsgKind::Warning, text, MsgButtons::Ok, kTitle); }
void error(const QString& text) { g_messages->show(MsgKind::Error, text, MsgButtons::Ok, kTitle); }
MsgAnswer confirm(const QString& text, MsgButtons buttons)
{
    return g_messages->show(MsgKind::Confirmation, text, buttons, kTitle);
}

FileDialogService& fileDialogService() { return *g_dialogs; }
void setFileDialogService(FileDialogService* service) { g_dialogs = service ? service : &g_noDialogs; }

} // namespace qvr
