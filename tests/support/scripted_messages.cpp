#include "support/scripted_messages.h"

#include <gtest/gtest.h>

namespace qvr::test {
namespace {

const char* kindName(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Information:
        return "information";
    case MsgKind::Warning:
        return "warning";
    case MsgKind::Error:
        return "error";
    case MsgKind::Confirmation:
        return "confirmation";
    }
    return "?";
}

bool offers(MsgButtons buttons, MsgAnswer answer)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return answer == MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        return answer == MsgAnswer::Ok || answer == MsgAnswer::Cancel;
    case MsgButtons::YesNo:
        return answer == MsgAnswer::Yes || answer == MsgAnswer::No;
    case MsgButtons::YesNoCancel:
        return answer == MsgAnswer::Yes || answer == MsgAnswer::No || answer == MsgAnswer::Cancel;
    }
    return false;
}

} // namespace

ScriptedMessages::ScriptedMessages() : m_previous(&messageService())
{
    setMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    verify();
    setMessageService(m_previous);
}

ScriptedMessages& ScriptedMessages::expect(MsgKind kind, const QString& text, MsgAnswer answer)
{
    m_expected.append({kind, text, answer});
    return *this;
}

ScriptedMessages& ScriptedMessages::expectStartsWith(MsgKind kind, const QString& start, MsgAnswer answer)
{
    m_expected.append({kind, start, answer, true});
    return *this;
}

void ScriptedMessages::verify()
{
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "Expected " << kindName(e.kind) << " message never came: \"" << e.text.toStdString() << '"';
    m_expected.clear();
}

MsgAnswer ScriptedMessages::show(MsgKind kind, const QString& text, MsgButtons buttons, const QString&)
{
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "Unexpected " << kindName(kind) << " message: \"" << text.toStdString() << '"';
        return SafeAnswer(buttons);
    }
    const Expected next = m_expected.takeFirst();
    if (next.kind != kind || (next.prefix ? !text.startsWith(next.text) : next.text != text)) {
        ADD_FAILURE() << "Expected " << kindName(next.kind) << " message \"" << next.text.toStdString() << "\"\n"
                      << "     got " << kindName(kind) << " message \"" << text.toStdString() << '"';
        return SafeAnswer(buttons);
    }
    if (!offers(buttons, next.answer)) {
        ADD_FAILURE() << "The scripted answer is not a button of the message \"" << text.toStdString() << '"';
        return SafeAnswer(buttons);
    }
    return next.answer;
}

} // namespace qvr::test
