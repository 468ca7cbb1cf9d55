#pragma once

#include "core/services/file_dialog_service.h"

#include <QList>
#include <QString>

namespace qvr::test {

// Answers the program's file and folder pickers for the lifetime of a test, in the order
// expected and by exact caption. An unexpected picker, or an expected one that never came,
// fails the test. An empty answer is "cancelled".
//
//   ScriptedDialogs dialogs;
//   dialogs.expect(ScriptedDialogs::OpenFile, "Locate Path to AccountGroups.ADT", dir + "/AccountGroups.ADT");
class ScriptedDialogs final : public FileDialogService {
public:
    enum Kind { OpenFile, SaveFile, ChooseFolder };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    ScriptedDialogs& expect(Kind kind, const QString& caption, const QString& answer);
    void verify();
    qsizetype pending() const { return m_expected.size(); }
    // The folder and filter the last picker was opened with.
    const QString& lastDir() const { return m_lastDir; }
    const QString& lastFilter() const { return m_lastFilter; }

    QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& dir) override;

private:
    QString answer(Kind kind, const QString& caption, const QString& dir, const QString& filter);

    struct Expected {
        Kind kind;
        QString caption;
        QString answer;
    };
    QList<Expected> m_expected;
    QString m_lastDir;
    QString m_lastFilter;
    FileDialogService* m_previous;
};

} // namespace qvr::test
