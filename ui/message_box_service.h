#pragma once

#include "core/services/message_service.h"

// The program's message boxes: information, warning, critical and question icons with the
// caller's caption and button set, parented to the active window. Install one at start:
//   static MessageBoxService boxes; qvr::setMessageService(&boxes);
class MessageBoxService final : public qvr::MessageService {
public:
    qvr::MsgAnswer show(qvr::MsgKind kind, const QString& text, qvr::MsgButtons buttons,
                        const QString& caption) override;
};
