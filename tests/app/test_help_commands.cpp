// The Help menu: every command leads somewhere, the Resource Center opens on the page asked
// for, and F1 opens the manual at the page of the window in use.
#include "app/program_run.h"
#include "core/storage/table_files.h"
#include "resources/ui/resource_center.h"
#include "support/data_folder.h"
#include "support/recording_desktop.h"
#include "support/scripted_messages.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

// findChild searches the whole tree of children by object name and returns null while no such
// window exists, so a caller has to check the pointer before using it.
TFrmResourceCenter* resourceCenter(TMainFormQVR& form)
{
    return form.findChild<TFrmResourceCenter*>(QStringLiteral("FrmResourceCenter"));
}

// The page is told by its tab title, so the checks hold wherever the tab stands in the row. The
// center passed in must not be null.
QString currentTab(TFrmResourceCenter* center)
{
    return center->tabs()->tabText(center->tabs()->currentIndex());
}

} // namespace

TEST(HelpCommands, HelpMenuLeadsToTheResourceCenterAndTheManual)
{
    ProgramFolder program;
    // The manual pages are expected under the program folder, so the real Manual is linked into
    // the temporary one. The URLs checked below are built from the link's own path, not from its
    // target.
    QFile::link(QStringLiteral(QVR_PROGRAM_DIR "/Manual"), program.path() + QStringLiteral("Manual"));
    TestDataFolder data;
    ScriptedMessages messages;
    RecordingDesktop desktop;
    {
        // The notices are stored before the program starts, and the end of this block destroys the
        // table before the run opens the same data folder.
        Table notices(&data.connection());
        ASSERT_TRUE(OpenNotices(notices));
        for (const auto& [number, date] : {std::pair{1, QDate(2024, 2, 1)}, std::pair{2, QDate(2025, 6, 30)}}) {
            ASSERT_TRUE(notices.append());
            notices.setValue(notices.fieldIndex("NOTICENO"), number);
            notices.setValue(notices.fieldIndex("DATE"), date);
            notices.setValue(notices.fieldIndex("NOTICE"), QStringLiteral("Notice %1").arg(number));
            ASSERT_TRUE(notices.post());
        }
    }
    ProgramRun run(program.path(), data.path());
    ASSERT_FALSE(OpenFailed);

    // Nothing in the Help menu is left disabled.
    QMenu* help = run.form->menuBar()->findChild<QMenu*>(QStringLiteral("MnuHelpMenu"));
    ASSERT_NE(help, nullptr);
    for (QAction* action : help->actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(action->isEnabled()) << qPrintable(action->text());
        }
    }

    // A new user's first start shows the Welcome page.
    TFrmResourceCenter* center = resourceCenter(*run.form);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(currentTab(center), QStringLiteral("Welcome"));

    run.action("MnuNotices")->trigger();
    // The same pointer as before: the command brought the window that was already open to another
    // page instead of making a second one.
    EXPECT_EQ(resourceCenter(*run.form), center);
    EXPECT_EQ(currentTab(center), QStringLiteral("Notices"));
    ASSERT_EQ(center->noticesGrid()->rowCount(), 2);
    // Notice 2 was added last and carries the later date, so finding it in row 0 shows that the
    // list runs from newest to oldest.
    EXPECT_EQ(center->noticesGrid()->item(0, 1)->text(), QStringLiteral("Notice 2"));

    run.action("MnuManual")->trigger();
    EXPECT_EQ(currentTab(center), QStringLiteral("Browser"));
    ASSERT_FALSE(PageRecorder::shown().isEmpty());
    EXPECT_EQ(PageRecorder::shown().last(), QUrl::fromLocalFile(program.path() + QStringLiteral("Manual/index.html")));
    run.action("MnuTutorial")->trigger();
    EXPECT_EQ(PageRecorder::shown().last(), QUrl::fromLocalFile(program.path() + QStringLiteral("Manual/start.html")));

    // F1 over the Account Center: its page, in the Resource Center.
    QMdiArea* mdi = run.form->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    // The manual commands left the Resource Center in front. F1 goes by the active window, so the
    // Account Center has to be made active before the command runs.
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (sub->widget()->objectName() == u"FrmPatientCenter")
            mdi->setActiveSubWindow(sub);
    }
    ASSERT_EQ(mdi->activeSubWindow()->widget()->objectName(), QStringLiteral("FrmPatientCenter"));
    run.action("MnuHelp")->trigger();
    EXPECT_EQ(PageRecorder::shown().last(),
              QUrl::fromLocalFile(program.path() + QStringLiteral("Manual/accounts.html")));
    EXPECT_TRUE(desktop.opened.isEmpty());

    // F1 in a dialog: the dialog's page, in the desktop's browser (the dialog would block
    // the Resource Center).
    QDialog dialog(run.form.get());
    // A plain dialog is enough here: the object name FrmImport is what leads to import.html.
    dialog.setObjectName(QStringLiteral("FrmImport"));
    // The handler is set up before exec, which blocks until the dialog ends. sendEvent delivers
    // the key at once, so the page has been asked for by the time reject lets exec return.
    onModal(QStringLiteral("FrmImport"), [&](QWidget* modal) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(program.path() + QStringLiteral("Manual/import.html"))});
    run.form->close();
}
