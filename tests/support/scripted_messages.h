#pragma once

#include "core/services/message_service.h"

#include <QList>
#include <QString>

namespace qvr::test {

// Answers the program's message boxes for the lifetime of a test. Messages must come in
// the order expected, with exactly the expected kind and text; anything else, and any
// expected message that never came, fails the test. Installs itself on construction and
// puts the previous service back on destruction.
//
//   ScriptedMessages messages;
//   messages.expect(MsgKind::Confirmation, "Delete this group?", MsgAnswer::Yes);
class ScriptedMessages final : public MessageService {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // The answer must be one of the buttons the message offers.
    ScriptedMessages& expect(MsgKind kind, const QString& text, MsgAnswer answer = MsgAnswer::Ok);
    // For messages that end with text from elsewhere (a storage error).
    ScriptedMessages& expectStartsWith(MsgKind kind, const QString& start, MsgAnswer answer = MsgAnswer::Ok);
    // Fails the test for the expectations not met so far and forgets them.
    void verify();
    qsizetype pending() const { return m_expected.size(); }

    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption) override;

private:
    struct Expected {
        MsgKind kind;
        QString text;
        MsgAnswer answer;
        bool prefix = false;
    };
    QList<Expected> m_expected;
    MessageService* m_previous;
};

} // namespace qvr::test
