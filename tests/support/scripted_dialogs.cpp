#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace qvr::test {
namespace {

const char* kindName(ScriptedDialogs::Kind kind)
{
    switch (kind) {
    case ScriptedDialogs::OpenFile:
        return "open-file";
    case ScriptedDialogs::SaveFile:
        return "save-file";
    case ScriptedDialogs::ChooseFolder:
        return "choose-folder";
    }
    return "?";
}

} // namespace

ScriptedDialogs::ScriptedDialogs() : m_previous(&fileDialogService())
{
    setFileDialogService(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    verify();
    setFileDialogService(m_previous);
}

ScriptedDialogs& ScriptedDialogs::expect(Kind kind, const QString& caption, const QString& answer)
{
    m_expected.append({kind, caption, answer});
    return *this;
}

void ScriptedDialogs::verify()
{
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "Expected " << kindName(e.kind) << " dialog never came: \"" << e.caption.toStdString() << '"';
    m_expected.clear();
}

QString ScriptedDialogs::answer(Kind kind, const QString& caption, const QString& dir, const QString& filter)
{
    m_lastDir = dir;
    m_lastFilter = filter;
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "Unexpected " << kindName(kind) << " dialog: \"" << caption.toStdString() << '"';
        return {};
    }
    const Expected next = m_expected.takeFirst();
    if (next.kind != kind || next.caption != caption) {
        ADD_FAILURE() << "Expected " << kindName(next.kind) << " dialog \"" << next.caption.toStdString() << "\"\n"
                      << "     got " << kindName(kind) << " dialog \"" << caption.toStdString() << '"';
        return {};
    }
    return next.answer;
}

QString ScriptedDialogs::openFile(const QString& caption, const QString& dir, const QString& filter)
{
    return answer(OpenFile, caption, dir, filter);
}

QString ScriptedDialogs::saveFile(const QString& caption, const QString& dir, const QString& filter)
{
    return answer(SaveFile, caption, dir, filter);
}

QString ScriptedDialogs::chooseFolder(const QString& caption, const QString& dir)
{
    return answer(ChooseFolder, caption, dir, QString());
}

} // namespace qvr::test
