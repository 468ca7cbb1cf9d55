// The updater's window driven as a user would, from Check to Install, against an https
// update site on this machine; and the Software Update Settings dialog.
#include "updates/ui/updater_dialogs.h"
#include "updates/ui/updater_main.h"
#include "updates/update_settings.h"
#include "updates/updater_session.h"

#include "admin/in_use.h"
#include "admin/secret_key_codec.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/scripted_messages.h"
#include "support/signed_in_session.h"
#include "support/window_test_util.h"
#include "ui/date_edit.h"
#include "updates/update_test_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace qvr;
using namespace qvr::test;

namespace {

// The "<missing>" marker also lets a test poll for a file that another process has yet to write.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Stands in for a qvr open on this desktop: answers on a socket and stops listening when
// asked to close, as qvr ends.
class FakeQvr : public QObject {
public:
    explicit FakeQvr(const QString& name)
    {
        // A socket file left by a run that crashed would make listen fail.
        QLocalServer::removeServer(name);
        m_server.listen(name);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    if (s->readAll().contains("close")) {
                        closeRequests++;
                        // Stops new connections only. From then on an attempt to reach this name
                        // fails, which is how a closed qvr looks from outside.
                        m_server.close();
                    }
                });
            }
        });
    }
    int closeRequests = 0;

private:
    QLocalServer m_server;
};

const bool regSignedIn = registerChild("window-signed-in", SignedInSession);

// What the window tests share: the folders, the update site and a key file for the password codec.
// The program folder starts without a qvr, so one found there later came from the archive.
struct Fixture {
    QTemporaryDir program;
    TestDataFolder data;
    UpdateTestServer server;
    QTemporaryDir keys;
    // Initialised from keys, which must therefore stay declared before it.
    KeyFileSecretCodec codec{keys.filePath(QStringLiteral("key"))};
    // The process id keeps test runs side by side from answering each other, and the name keeps a
    // real qvr on the desktop out of the test.
    QString qvrName = QStringLiteral("QuorvaneUpdaterTest-%1").arg(QCoreApplication::applicationPid());

    Fixture()
    {
        QFile::link(QStringLiteral(QVR_PROGRAM_DIR "/StartFiles"), program.filePath(QStringLiteral("StartFiles")));
        GlobalSettings settings(data.path());
        settings.set(globalkey::UpdateSite, server.root());
        settings.set(globalkey::HomePage, server.root() + QStringLiteral("home"));
        settings.set(globalkey::ExtraCaFile, server.certFile());
        // Makes a request that is never answered fail quickly. The test about closing the window
        // raises it again.
        settings.set(globalkey::ServerTimeout, 1);
        settings.setProgramVersion(QStringLiteral("7.50"));
    }
    QString programPath() const { return program.path() + u'/'; }
};

} // namespace

// Follows one window through all its pages. The button BtnNext is the same throughout, and its
// text and enabled state tell which step comes next. A click returns when its step is done, so
// most results can be checked right after it.
TEST(UpdaterWindow, ChecksDownloadsWaitsForUsersInstallsAndRestartsQvr)
{
    Fixture f;
    // The new program is a script that leaves a mark when started: it shows that the
    // restart starts the new file and that its exec bit came through.
    const QByteArray script = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/restarted\"\n";
    // File_EXES=2 is the size that appears as "(2KB)" beside the category and as "2 KB" in the
    // total. The empty File_DATA and File_STARTFILES entries offer nothing, so the second category
    // stays hidden.
    f.server.serveList(QStringLiteral("[FILE LIST]CRLF;VERSION=7.60CRLF;File_EXE=EXE.ZIPCRLF;File_EXES=2CRLF;"
                                      "File_DATA=CRLF;File_STARTFILES=CRLF;"));
    // The mode 0755 matters here, because the script is started directly at the end.
    f.server.serveArchive(QStringLiteral("EXE.ZIP"), makeZip({{QStringLiteral("qvr"), script, 0755}}));

    UpdaterSession session(f.programPath(), QStringLiteral("000"), f.data.path());
    ASSERT_TRUE(session.ok());
    ScriptedMessages messages;
    TFrmUpdaterMain window(session, f.codec);
    window.setQuick(true);
    // Set before the first click, so that the request to close goes to FakeQvr.
    window.setLocalQvrName(f.qvrName);
    // The window has to be shown, because isVisible is false for every widget in a hidden window
    // and the checks on visibility would mean nothing.
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvane Updater"));
    EXPECT_EQ(window.ChkTurnOff->text(), QStringLiteral("Turn off automatic update checking for user 000"));
    EXPECT_TRUE(window.LblStep1->font().bold());
    FakeQvr qvr(f.qvrName);

    window.BtnNext->click(); // Check for Updates
    EXPECT_EQ(window.Pages->currentIndex(), 1);
    EXPECT_EQ(window.LblConnecting->text(), QStringLiteral("100% Complete"));
    EXPECT_EQ(window.LblCategory[0]->text(), QStringLiteral("Programs & Documentation (2KB)"));
    EXPECT_FALSE(window.LblCategory[1]->isVisible());
    EXPECT_EQ(window.LblCount->text(), QStringLiteral("1"));
    EXPECT_EQ(window.LblTotal->text(), QStringLiteral("2 KB"));
    ASSERT_EQ(window.BtnNext->text(), QStringLiteral("&Download Updates"));
    ASSERT_TRUE(window.BtnNext->isEnabled());

    // Another workstation is signed in while the download ends.
    std::unique_ptr<QProcess> other(
        startChild(QStringLiteral("window-signed-in"), {f.data.path(), QStringLiteral("007")}));
    // The other user must be signed in before the download ends, otherwise the window would go
    // straight on to installing.
    ASSERT_TRUE(other->waitForReadyRead(20000));

    window.BtnNext->click(); // Download Updates
    // The request arrives through this thread's event loop, so the test keeps the loop running
    // while it waits. Exactly one request is expected.
    QTRY_COMPARE_WITH_TIMEOUT(qvr.closeRequests, 1, 5000);
    EXPECT_EQ(window.Pages->currentIndex(), 3);
    EXPECT_EQ(window.LblDownloadStatus->text(), QStringLiteral("Downloading file 1 of 1"));
    EXPECT_EQ(window.BarOverall->value(), window.BarOverall->maximum());
    EXPECT_TRUE(window.LblStep3->font().bold());
    ASSERT_EQ(window.BtnNext->text(), QStringLiteral("&Install Updates"));
    // The files are downloaded, but installing stays blocked while User 007 is listed.
    EXPECT_FALSE(window.BtnNext->isEnabled());
    ASSERT_EQ(window.LstUsers->count(), 1);
    EXPECT_EQ(window.LstUsers->item(0)->text(), QStringLiteral("User 007"));
    EXPECT_TRUE(window.BtnRefresh->isVisible());
    EXPECT_TRUE(window.RefreshTimer->isActive());
    // In milliseconds, so the list renews itself every half minute. The test presses Refresh
    // instead of waiting for it.
    EXPECT_EQ(window.RefreshTimer->interval(), 30000);

    window.BtnRefresh->click(); // still signed in
    EXPECT_FALSE(window.BtnNext->isEnabled());
    // Ends the other session by closing the child's input.
    other->closeWriteChannel();
    ASSERT_TRUE(other->waitForFinished(20000));
    window.BtnRefresh->click();
    EXPECT_TRUE(window.BtnNext->isEnabled());
    EXPECT_FALSE(window.LstUsers->isVisible());
    // With nobody left to wait for, the timer must stop.
    EXPECT_FALSE(window.RefreshTimer->isActive());

    // Announced before the click, because the message comes up while the click is still being
    // handled.
    messages.expect(MsgKind::Information,
                    QStringLiteral("The downloaded updates have been installed.  Quorvane will now be restarted to "
                                   "complete the update process."));
    window.BtnNext->click(); // Install Updates
    EXPECT_TRUE(window.installSucceeded());
    EXPECT_EQ(window.LblInstallText->text(), QStringLiteral("The downloaded updates have been installed."));
    EXPECT_EQ(window.BtnCancel->text(), QStringLiteral("Close"));
    EXPECT_EQ(readFile(f.programPath() + QStringLiteral("qvr")), script);
    // The new qvr runs as a process of its own, so its mark is polled for up to ten seconds. The
    // script writes its arguments, which shows that the restart passes on the data folder; the
    // line break comes from echo.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(f.programPath() + QStringLiteral("restarted")),
                              "--data " + QFile::encodeName(f.data.path()) + '\n', 10000);
    EXPECT_FALSE(QFileInfo::exists(session.downloadFolder()));
    EXPECT_FALSE(window.isVisible());
    messages.verify();
}

TEST(UpdaterWindow, AFailedRequestShowsTheConnectionDialogAndEnds)
{
    Fixture f;
    // The request for the list is accepted but never answered, so the timeout ends it.
    f.server.answer(QStringLiteral("/qvrphp/changelog_req.php"), {200, "", true, false});
    UpdaterSession session(f.programPath(), QStringLiteral("000"), f.data.path());
    ASSERT_TRUE(session.ok());
    TFrmUpdaterMain window(session, f.codec);
    window.setQuick(true);
    window.show();
    QString caption, status, detail;
    // Set up before the click, which does not return while the modal dialog is open. The handler
    // reads the dialog and then closes it.
    onModal(QStringLiteral("FrmUpdaterMessage"), [&](QWidget* dialog) {
        caption = dialog->windowTitle();
        // The labels are recognised by their text, so the order in which findChildren returns them
        // does not matter.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith(QLatin1String("Error Status:")))
                status = label->text();
            if (label->text().contains(QLatin1String("stopped answering")))
                detail = label->text();
        }
        // Without this the click that started the check would never return.
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    window.BtnNext->click();
    // The values were collected while the dialog was open. Had it never appeared, they would still
    // be empty and these checks would fail.
    EXPECT_EQ(caption, QStringLiteral("Unable to Access Http Server"));
    EXPECT_EQ(status, QStringLiteral("Error Status:  1001"));
    EXPECT_FALSE(detail.isEmpty());
    EXPECT_FALSE(window.isVisible());
}

// Goes once through the whole dialog: stored values appear in the fields, switches enable and
// disable their fields, OK stores everything, and Cancel stores nothing.
TEST(UpdaterSettingsDialog, ShowsEditsAndSavesEveryKeyWithTheEnablingRules)
{
    Fixture f;
    GlobalSettings settings(f.data.path());
    settings.set(globalkey::CheckFrequency, 15);
    settings.set(globalkey::LastCheckDate, QDate(2026, 3, 4));
    settings.set(globalkey::FWType, 2);
    // A clear password of an older version is read, and protected at the next save.
    settings.ini().writeString(QStringLiteral("AutoLoad"), QStringLiteral("FWPW"), QStringLiteral("clear-secret"));

    TFrmUpdaterSettings dialog(f.data.path(), QStringLiteral("004"), f.codec);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Software Update Settings"));
    EXPECT_EQ(dialog.LblUser->text(), QStringLiteral("User 004 scheduled update checking"));
    EXPECT_EQ(dialog.CbFrequency->currentText(), QStringLiteral("15 Days"));
    EXPECT_EQ(dialog.DtLastChecked->value(), QDate(2026, 3, 4));
    EXPECT_EQ(dialog.CbFirewallType->currentText(), QStringLiteral("Site"));
    EXPECT_EQ(dialog.EdFirewallPassword->text(), QStringLiteral("clear-secret"));
    // The field hides the password on screen only, and text() still returns it.
    EXPECT_EQ(dialog.EdFirewallPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.RbSystemOn->isChecked());
    EXPECT_TRUE(dialog.RbUserOn->isChecked());
    // No proxy is active at first, so its address cannot be edited until ChkProxy is set.
    EXPECT_FALSE(dialog.EdProxyAddress->isEnabled());

    dialog.RbSystemOff->setChecked(true);
    // Switching off checking for the system overrides the choice of the single user, so the user's
    // buttons are disabled along with the schedule.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.CbFrequency, dialog.DtLastChecked, dialog.RbUserOn,
                                                      dialog.RbUserOff, dialog.LblUser})
        EXPECT_FALSE(w->isEnabled());
    dialog.RbSystemOn->setChecked(true);
    EXPECT_TRUE(dialog.CbFrequency->isEnabled());
    dialog.ChkProxy->setChecked(true);
    EXPECT_TRUE(dialog.EdProxyAddress->isEnabled());
    EXPECT_TRUE(dialog.EdProxyPort->isEnabled());

    dialog.EdProxyAddress->setText(QStringLiteral("proxy.office"));
    dialog.EdProxyPort->setText(QStringLiteral("3128"));
    dialog.RbUserOff->setChecked(true);
    // Entry 3 of the list stands for 90 days, the value that is read back below.
    dialog.CbFrequency->setCurrentIndex(3);
    dialog.DtLastChecked->setValue(QDate(2026, 5, 6));
    dialog.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Opened anew after the dialog is accepted, so the checks see what was stored.
    const GlobalSettings saved(f.data.path());
    EXPECT_EQ(saved.get(globalkey::CheckFrequency), 90);
    EXPECT_EQ(saved.get(globalkey::LastCheckDate), QDate(2026, 5, 6));
    EXPECT_TRUE(saved.get(globalkey::ProxyActive));
    // The port is typed as text and must come back as the number 3128.
    EXPECT_EQ(ResolveProxy(saved, QUrl(QStringLiteral("https://x.example/"))),
              (ProxySetting{QStringLiteral("proxy.office"), 3128}));
    // The user's switch is kept for each user separately: turning it off for 004 leaves 000 as it
    // was.
    EXPECT_TRUE(saved.excludeUser(QStringLiteral("004")));
    EXPECT_FALSE(saved.excludeUser(QStringLiteral("000")));
    // The firewall type was not touched in the dialog, and saving must not reset it.
    EXPECT_EQ(saved.get(globalkey::FWType), 2);
    const QString stored = saved.ini().readString(QStringLiteral("AutoLoad"), QStringLiteral("FWPW"));
    // The stored text is checked in its raw form first. Decoding it then has to return the same
    // password, so protecting it lost nothing.
    EXPECT_TRUE(f.codec.isProtected(stored)) << qPrintable(stored);
    QString clear;
    ASSERT_TRUE(saved.firewallPassword(f.codec, &clear));
    EXPECT_EQ(clear, QStringLiteral("clear-secret"));

    // Cancel writes nothing.
    TFrmUpdaterSettings again(f.data.path(), QStringLiteral("004"), f.codec);
    // Entry 0 differs from the stored choice, so 90 in the next check proves that the change was
    // dropped.
    again.CbFrequency->setCurrentIndex(0);
    again.findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
    EXPECT_EQ(GlobalSettings(f.data.path()).get(globalkey::CheckFrequency), 90);
}

TEST(UpdaterWindow, ClosingDuringADownloadAsksFirstAndOnlyYesEndsIt)
{
    Fixture f;
    // Far longer than the test needs, so the timeout cannot be what ends the transfer. The session
    // is made after this.
    GlobalSettings(f.data.path()).set(globalkey::ServerTimeout, 20);
    f.server.serveList(QStringLiteral("[FILE LIST]CRLF;VERSION=7.60CRLF;File_EXE=EXE.ZIPCRLF;File_EXES=2CRLF;"));
    f.server.answer(QStringLiteral("/EXE.ZIP"), {200, "", true, false}); // never answers
    UpdaterSession session(f.programPath(), QStringLiteral("000"), f.data.path());
    ASSERT_TRUE(session.ok());
    TFrmUpdaterMain window(session, f.codec);
    window.setQuick(true);
    window.show();
    window.BtnNext->click();
    ASSERT_EQ(window.BtnNext->text(), QStringLiteral("&Download Updates"));

    const QString question =
        QStringLiteral("File downloads are in progress.  Are you sure you want to abort this process?");
    ScriptedMessages messages;
    // The answers are used in order: the first attempt to close is refused, the second confirmed.
    messages.expect(MsgKind::Confirmation, question, MsgAnswer::No);
    messages.expect(MsgKind::Confirmation, question, MsgAnswer::Yes);
    bool stillOpenAfterNo = false;
    // Both timers are started before the click, since they must fire inside the event loop that
    // runs while the download waits. They belong to the window and are dropped with it.
    QTimer::singleShot(300, &window, [&window] { window.close(); });
    QTimer::singleShot(600, &window, [&window, &stillOpenAfterNo] {
        // Read before the second close, because this is the only moment that shows what No did.
        stillOpenAfterNo = window.isVisible();
        window.close();
    });
    QElapsedTimer clock;
    clock.start();
    window.BtnNext->click(); // returns once the transfer is given up
    // The limit of 10 seconds lies well between the second close at 0.6 seconds and the timeout of
    // 20, so a transfer that merely ran out would fail here.
    EXPECT_LT(clock.elapsed(), 10000) << "Yes stops the transfer rather than waiting for the timeout";
    EXPECT_TRUE(stillOpenAfterNo);
    EXPECT_FALSE(window.isVisible());
    messages.verify(); // and no transmission error was shown for the cancelled transfer
}
