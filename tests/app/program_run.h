#pragma once

// A whole run of the program for the main window's tests: a program folder of its own and
// the data module and main window over a data folder.
#include "app/main_form.h"

#include "admin/session_user.h"
#include "core/data_module.h"
#include "core/process_state.h"
#include "resources/ui/resource_browser.h"
#include "support/window_test_util.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace qvr::test {

// Stands in for the web engine in the Resource Center the main window opens (a new user's
// first start shows its Welcome page): records the pages it is asked to show.
class PageRecorder final : public ResourceBrowser {
public:
    explicit PageRecorder(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* widget() override { return m_widget; }
    void navigate(const QUrl& address) override { shown().append(address); }
    bool post(const QUrl& address, const QByteArray&, const QByteArray&) override
    {
        shown().append(address);
        return true;
    }
    static QList<QUrl>& shown()
    {
        static QList<QUrl> pages;
        return pages;
    }

private:
    QWidget* m_widget;
};

// A program folder of its own (QVRSettings.cfg is written there) whose StartFiles/ is the build's.
struct ProgramFolder {
    QTemporaryDir dir;
    ProgramFolder() { QFile::link(QStringLiteral(QVR_PROGRAM_DIR "/StartFiles"), dir.path() + QStringLiteral("/StartFiles")); }
    QString path() const { return dir.path() + u'/'; }
};

inline void cancelWizard(QWidget* wizard) { wizard->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click(); }

// One run of the program: data module, main window, shown; ended by close(). The setup
// wizard of a first start is answered by `wizard` (cancelled unless told otherwise).
struct ProgramRun {
    TDM1 dm;
    std::unique_ptr<ModalCounter> wizards;
    std::unique_ptr<TMainFormQVR> form;
    ProgramRun(const QString& programFolder, const QString& dataFolder,
               std::function<void(QWidget*)> wizard = cancelWizard, bool sampleAccounts = false)
    {
        ResetProcessState();
        SessionUser = TSessionUser();
        PageRecorder::shown().clear();
        SetDefaultResourceBrowserFactory([](QWidget* parent) { return std::make_unique<PageRecorder>(parent); });
        wizards = std::make_unique<ModalCounter>(QStringLiteral("FrmSetup"), std::move(wizard));
        form = std::make_unique<TMainFormQVR>(TMainFormQVR::StartOptions{programFolder, dataFolder, sampleAccounts});
        if (!OpenFailed)
            form->show();
    }
    QAction* action(const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); }
};

} // namespace qvr::test
