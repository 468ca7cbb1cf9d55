#pragma once

#include <QString>

namespace qvr {

enum class MsgKind { Information, Warning, Error, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// What a user closing the box without choosing would get: Ok for a lone OK, No for
// Yes/No, Cancel otherwise.
inline MsgAnswer SafeAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
        break;
    }
    return MsgAnswer::Cancel;
}

// Every message box of the program goes through this, so that tests can script the
// answers and fail on any message they did not expect. The widget implementation lives
// in the frame library; without one, messages go to the log and the safe answer is
// given (Cancel / No / Ok).
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption) = 0;
};

// The service in force. Never null.
MessageService& messageService();
// Installs a service (not owned); nullptr returns to the logging default.
void setMessageService(MessageService* service);

void inform(const QString& text);
void warn(const QString& text);
void error(const QString& text);
// Yes/No (or Yes/No/Cancel) question; only MsgAnswer::Yes acts.
MsgAnswer confirm(const QString& text, MsgButtons buttons = MsgButtons::YesNo);

} // namespace qvr
