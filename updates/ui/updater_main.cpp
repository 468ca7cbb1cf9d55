/*
 * Walks the user through checking for, downloading and installing updates, while the
 * UpdaterSession passed in does the transfers and keeps the lists. A click on BtnNext starts the
 * step its caption names, and a step that succeeds sets the next caption, except that a finished
 * download goes straight on to prepareInstall(). runInstall() then opens the modal
 * TFrmInstallUpdates, which unpacks the archives and keeps the outcome for its caller to read.
 * Events are handled in the middle of long steps, so m_busy and m_closing carry word between a
 * running download and a closeEvent() that arrives during it.
 */
#include "updates/ui/updater_main.h"

#include "core/helpers/file_helpers.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "ui/wait_cursor.h"
#include "updates/local_qvr.h"
#include "updates/ui/updater_dialogs.h"
#include "updates/updater_session.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvr;

namespace {

// nextClicked() compares the button's text with these, ampersand included. Set the caption only
// from these constants: any other text makes a click disable the button and start nothing.
const QString kCheckCaption = QStringLiteral("&Check for Updates");
const QString kDownloadCaption = QStringLiteral("&Download Updates");
const QString kInstallCaption = QStringLiteral("&Install Updates");

QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The second percent sign is not followed by a digit, so arg() leaves it as it is: percent(40)
// gives "40% Complete".
QString percent(int value)
{
    return QStringLiteral("%1% Complete").arg(value);
}

} // namespace

// ---------------------------------------------------------------------------------------

TFrmInstallUpdates::TFrmInstallUpdates(QList<InstallItem> items, QWidget* parent)
    : TQVRDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_items(std::move(items))
{
    // The window flags ask for a title bar without a close button, and BtnClose stays hidden until
    // work() has a failure to show.
    setObjectName(QStringLiteral("FrmInstallUpdates"));
    setWindowTitle(QStringLiteral("Installing Updates"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Installing Quorvane Updates"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    LblFile = new QLabel(this);
    layout->addWidget(LblFile);
    Bar = new QProgressBar(this);
    // A QProgressBar whose minimum and maximum are both 0 turns into a busy indicator, so an empty
    // list still gets a maximum of 1.
    Bar->setMaximum(qMax(1, int(m_items.size())));
    Bar->setValue(0);
    layout->addWidget(Bar);
    LblFailed =
        wrapped(QStringLiteral(
                    "The following files were unable to be installed.  Make sure that these files are not in use and "
                    "that you have sufficient rights to create files in your Quorvane folders.  Please fix these "
                    "errors and install the downloaded updates again."),
                this);
    LblFailed->hide();
    layout->addWidget(LblFailed);
    LstErrors = new QListWidget(this);
    LstErrors->hide();
    layout->addWidget(LstErrors);
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->hide();
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(BtnClose, 0, Qt::AlignRight);
    setMinimumWidth(460);
}

// Schedules work() through a timer instead of calling it, so that the dialog is on the screen and
// exec() is in its event loop before the unpacking begins. A window can be shown more than once;
// m_started makes sure that only the first showing starts the install.
void TFrmInstallUpdates::showEvent(QShowEvent* event)
{
    TQVRDialog::showEvent(event);
    if (std::exchange(m_started, true))
        return;
    QTimer::singleShot(m_startDelay, this, &TFrmInstallUpdates::work);
}

// Runs the whole install in one call on the GUI thread. On success the dialog closes itself; on
// failure it stays open with the errors until the user closes it. Either way m_result is set
// before the dialog ends.
void TFrmInstallUpdates::work()
{
    // InstallArchives() calls this with the index of an item, counted from 0. value() gives an
    // empty item for an index outside the list, so showItem(0) on an empty list shows a blank
    // name. User input is held back while the label and bar repaint, so a click cannot act on the
    // dialog halfway through.
    const auto showItem = [this](qsizetype at) {
        LblFile->setText(QStringLiteral("Installing:  %1").arg(QFileInfo(m_items.value(at).archiveFile).fileName()));
        Bar->setValue(int(at));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    showItem(0);
    {
        WaitCursor wait;
        m_result = InstallArchives(m_items, UpdatePublicKey(), showItem);
    }
    Bar->setValue(Bar->maximum());
    if (m_result.ok) {
        // Leaves the full bar in view for a second; a start delay of 0 takes this wait away too.
        Delay(m_startDelay ? 1000 : 0);
        accept();
        return;
    }
    // The general message, if there is one, goes above the errors for single files.
    Bar->hide();
    LblFailed->show();
    LstErrors->clear();
    if (!m_result.message.isEmpty())
        LstErrors->addItem(m_result.message);
    LstErrors->addItems(m_result.errors);
    LstErrors->show();
    BtnClose->show();
    BtnClose->setFocus();
}

// ---------------------------------------------------------------------------------------

TFrmUpdaterMain::TFrmUpdaterMain(UpdaterSession& session, const SecretCodec& codec, QWidget* parent)
    : QWidget(parent), m_session(session), m_codec(codec), m_qvrName(LocalQvrSocketName())
{
    // The session and the codec are kept as references, so both must outlive this window.
    setObjectName(QStringLiteral("FrmUpdaterMain"));
    setWindowTitle(QStringLiteral("Quorvane Updater"));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    auto* steps = new QVBoxLayout;
    LblStep1 = new QLabel(QStringLiteral("1. Check for updates"), this);
    LblStep2 = new QLabel(QStringLiteral("2. Download updates"), this);
    LblStep3 = new QLabel(QStringLiteral("3. Install updates"), this);
    // As wide as the widest step in bold, so that the pages keep their place as the bold moves.
    QFont boldFont = LblStep1->font();
    boldFont.setBold(true);
    // Measured with the bold font although the labels are still plain here, since boldStep()
    // changes their fonts later.
    int stepWidth = 0;
    for (QLabel* step : {LblStep1, LblStep2, LblStep3})
        stepWidth = qMax(stepWidth, QFontMetrics(boldFont).horizontalAdvance(step->text()) + 4);
    for (QLabel* step : {LblStep1, LblStep2, LblStep3})
        step->setMinimumWidth(stepWidth);
    steps->addWidget(LblStep1);
    steps->addWidget(LblStep2);
    steps->addWidget(LblStep3);
    steps->addStretch(1);
    body->addLayout(steps);

    // The order in which the pages are added fixes their index: 0 check, 1 result, 2 download, 3
    // install. The setCurrentIndex() calls rely on these numbers, so a page put in between shifts
    // the ones after it.
    Pages = new QStackedWidget(this);
    body->addWidget(Pages, 1);

    // Page 1: check.
    auto* page1 = new QWidget(Pages);
    auto* p1 = new QGridLayout(page1);
    p1->addWidget(
        wrapped(QStringLiteral("This option will connect to the Quorvane update server and check for software "
                               "updates.  If you are not connected to the Internet, establish a connection "
                               "before proceeding."),
                page1),
        0, 0, 1, 2);
    p1->addWidget(
        wrapped(QStringLiteral("Click Cancel to exit without checking for updates.  Click Check for Updates to "
                               "begin."),
                page1),
        1, 0, 1, 2);
    p1->addWidget(new QLabel(QStringLiteral("Connecting to Update Server:"), page1), 2, 0);
    LblConnecting = new QLabel(percent(0), page1);
    p1->addWidget(LblConnecting, 2, 1);
    p1->addWidget(new QLabel(QStringLiteral("Analyzing current file versions:"), page1), 3, 0);
    LblAnalyzing = new QLabel(percent(0), page1);
    p1->addWidget(LblAnalyzing, 3, 1);
    // Ticking the box does nothing at once; closeEvent() reads it.
    ChkTurnOff =
        new QCheckBox(QStringLiteral("Turn off automatic update checking for user ") + m_session.userNo(), page1);
    p1->addWidget(ChkTurnOff, 5, 0, 1, 2);
    p1->setRowStretch(4, 1);
    p1->setColumnStretch(1, 1);
    Pages->addWidget(page1);

    // Page 2: what there is.
    auto* page2 = new QWidget(Pages);
    auto* p2 = new QGridLayout(page2);
    LblResult = wrapped(QStringLiteral("The following software updates are available.  Click Download Updates to begin "
                                       "downloading the files."),
                        page2);
    p2->addWidget(LblResult, 0, 0, 1, 2);
    // The labels take grid rows 1 to 4 and stay hidden until runCheck() fills them. The 4 must
    // match the size of LblCategory and the loops in runCheck().
    for (int i = 0; i < 4; ++i) {
        LblCategory[i] = new QLabel(page2);
        LblCategory[i]->hide();
        p2->addWidget(LblCategory[i], 1 + i, 0, 1, 2);
    }
    LblTotalCaption = new QLabel(QStringLiteral("Total bytes to download:"), page2);
    LblTotal = new QLabel(page2);
    LblCountCaption = new QLabel(QStringLiteral("Updates to download:"), page2);
    LblCount = new QLabel(page2);
    p2->addWidget(LblTotalCaption, 6, 0);
    p2->addWidget(LblTotal, 6, 1);
    p2->addWidget(LblCountCaption, 7, 0);
    p2->addWidget(LblCount, 7, 1);
    p2->setRowStretch(5, 1);
    p2->setColumnStretch(1, 1);
    Pages->addWidget(page2);

    // Page 3: downloading.
    auto* page3 = new QWidget(Pages);
    auto* p3 = new QGridLayout(page3);
    p3->addWidget(
        wrapped(QStringLiteral("The selected updates are being downloaded.  This screen can be minimized, but "
                               "should remain running until the downloading is complete.  Click Cancel to "
                               "abort the downloading process."),
                page3),
        0, 0, 1, 2);
    p3->addWidget(new QLabel(QStringLiteral("Download Status:"), page3), 1, 0);
    LblDownloadStatus = new QLabel(page3);
    p3->addWidget(LblDownloadStatus, 1, 1);
    p3->addWidget(new QLabel(QStringLiteral("Current File Progress:"), page3), 2, 0, 1, 2);
    BarCurrent = new QProgressBar(page3);
    // This bar shows a percentage of one file. BarOverall counts files, so its range has to wait
    // for runDownload(), when the number of archives is known.
    BarCurrent->setRange(0, 100);
    p3->addWidget(BarCurrent, 3, 0, 1, 2);
    p3->addWidget(new QLabel(QStringLiteral("Overall Progress:"), page3), 4, 0, 1, 2);
    BarOverall = new QProgressBar(page3);
    p3->addWidget(BarOverall, 5, 0, 1, 2);
    p3->setRowStretch(6, 1);
    p3->setColumnStretch(1, 1);
    Pages->addWidget(page3);

    // Page 4: waiting for users, installing.
    auto* page4 = new QWidget(Pages);
    auto* p4 = new QVBoxLayout(page4);
    LblInstallText = wrapped(QString(), page4);
    p4->addWidget(LblInstallText);
    LstUsers = new QListWidget(page4);
    LstUsers->hide();
    p4->addWidget(LstUsers, 1);
    BtnRefresh = new QPushButton(QStringLiteral("Refresh Listing"), page4);
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    BtnRefresh->hide();
    p4->addWidget(BtnRefresh, 0, Qt::AlignLeft);
    p4->addStretch(0);
    Pages->addWidget(page4);

    auto* buttons = new QHBoxLayout;
    BtnSettings = new QPushButton(QStringLiteral("Settings..."), this);
    BtnSettings->setObjectName(QStringLiteral("BtnSettings"));
    BtnNext = new QPushButton(kCheckCaption, this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnSettings);
    buttons->addStretch(1);
    buttons->addWidget(BtnNext);
    buttons->addWidget(BtnCancel);
    outer->addLayout(buttons);
    setTabOrder(ChkTurnOff, BtnNext);
    setTabOrder(BtnNext, BtnCancel);
    setTabOrder(BtnCancel, BtnSettings);

    // Only prepareInstall() starts this timer, and only when somebody is signed in. The listing is
    // then read again every 30 seconds, or sooner through BtnRefresh.
    RefreshTimer = new QTimer(this);
    RefreshTimer->setInterval(30000);
    connect(RefreshTimer, &QTimer::timeout, this, &TFrmUpdaterMain::refreshListing);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFrmUpdaterMain::refreshListing);
    connect(BtnNext, &QPushButton::clicked, this, &TFrmUpdaterMain::nextClicked);
    // Cancel goes through close(), so the button and the window's own close box share the question
    // and the cleanup in closeEvent().
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    // The client is configured again however the settings dialog was left, since the result of
    // exec() is not looked at. A failure here is only a warning and leaves the current step as it
    // was.
    connect(BtnSettings, &QPushButton::clicked, this, [this] {
        TFrmUpdaterSettings settings(m_session.dataFolder(), m_session.userNo(), m_codec, this);
        settings.exec();
        QString why;
        if (!m_session.configureClient(&why))
            warn(why);
    });

    boldStep(1);
    Pages->setCurrentIndex(0);
    setMinimumSize(560, 360);
    BtnNext->setFocus();
}

TFrmUpdaterMain::~TFrmUpdaterMain() = default;

// Steps count from 1 and the array from 0: boldStep(2) makes labels[1] bold and sets the other two
// back to plain.
void TFrmUpdaterMain::boldStep(int step)
{
    QLabel* labels[] = {LblStep1, LblStep2, LblStep3};
    for (int i = 0; i < 3; ++i) {
        QFont font = labels[i]->font();
        font.setBold(i + 1 == step);
        labels[i]->setFont(font);
    }
}

// In quick mode the wait is replaced by a single pass over the pending events, whatever the length
// asked for.
void TFrmUpdaterMain::pause(int ms)
{
    if (m_quick)
        QCoreApplication::processEvents();
    else
        Delay(ms);
}

// Ends the run: BtnNext stays disabled, so closing is the way on. Clearing m_busy matters to
// callers that close() right afterwards, because closeEvent() would otherwise ask about a download
// in progress.
void TFrmUpdaterMain::fail()
{
    m_fatal = true;
    m_busy = false;
    BtnNext->setEnabled(false);
    BtnCancel->setText(QStringLiteral("Close"));
}

// The button is disabled before the step starts, because steps handle events while they run and a
// second click could start one inside the other. Each step must therefore enable it again wherever
// the user may go on.
void TFrmUpdaterMain::nextClicked()
{
    BtnNext->setEnabled(false);
    const QString caption = BtnNext->text();
    if (caption == kCheckCaption)
        runCheck();
    else if (caption == kDownloadCaption)
        runDownload();
    else if (caption == kInstallCaption)
        runInstall();
}

void TFrmUpdaterMain::runCheck()
{
    QString message;
    const auto outcome = m_session.check(
        [this](int line, int value) {
            (line == 1 ? LblConnecting : LblAnalyzing)->setText(percent(value));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (line == 2 && value < 100)
                pause(100);
        },
        &message);
    if (m_closing)
        return;
    // Both kinds of failure show their message first, then call fail() and close the window, so
    // there is no second try in the same window.
    if (outcome == UpdaterSession::CheckOutcome::ServerFailed) {
        TFrmUpdaterMessage::show(this, kServerFailureStatus, QString::fromLatin1(kUnableToAccessServer), message);
        fail();
        close();
        return;
    }
    if (outcome == UpdaterSession::CheckOutcome::Refused) {
        warn(message);
        fail();
        close();
        return;
    }
    const UpdateList& list = m_session.updateList();
    for (int i = 0; i < 4; ++i)
        LblCategory[i]->hide();
    // Only the first four archives get a line of their own, while the count and total below are
    // taken from the whole list.
    for (int i = 0; i < list.archives.size() && i < 4; ++i) {
        const UpdateArchive& a = list.archives.at(i);
        LblCategory[i]->setText(QStringLiteral("%1 (%2KB)").arg(a.label).arg(a.sizeKb));
        LblCategory[i]->show();
    }
    LblCount->setText(QString::number(list.archives.size()));
    LblTotal->setText(TotalSizeText(list.totalKb()));
    pause(1000);
    // The new caption is what makes the next click download. With nothing found the button stays
    // disabled and the totals, which would have nothing to tell, are hidden.
    if (outcome == UpdaterSession::CheckOutcome::UpdatesFound) {
        BtnNext->setText(kDownloadCaption);
        BtnNext->setEnabled(true);
        BtnNext->setFocus();
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{LblTotalCaption, LblTotal, LblCountCaption, LblCount})
            w->hide();
        LblResult->setText(QStringLiteral("There were no software updates found.  Your software is current."));
        BtnNext->setEnabled(false);
    }
    Pages->setCurrentIndex(1);
}

void TFrmUpdaterMain::runDownload()
{
    // Must be set before the transfer starts and cleared as soon as it returns: it is what makes
    // closeEvent() ask before aborting.
    m_busy = true;
    boldStep(2);
    Pages->setCurrentIndex(2);
    LblDownloadStatus->setText(QStringLiteral("Connecting to the update server..."));
    const UpdateList& list = m_session.updateList();
    const int total = int(list.archives.size());
    BarOverall->setRange(0, qMax(1, total));
    BarOverall->setValue(0);
    BarCurrent->setValue(0);
    QString message;
    // n counts files from 1, hence the n - 1 for the list index and for the overall bar, which
    // shows finished files: during file 3 of 5 it stands at 2.
    const bool ok = m_session.download(
        [this, &list, total](int n, qint64 received) {
            LblDownloadStatus->setText(QStringLiteral("Downloading file %1 of %2").arg(n).arg(total));
            // The size is in KB and received in bytes. For a 200 KB archive, size is 204800, and
            // 51200 bytes received give 25. qMin holds the bar at 100 should more arrive than the
            // list announced.
            const qint64 size = list.archives.at(n - 1).sizeKb * 1024;
            // Without a size the bar cannot tell how far the file is; it shows it as started.
            BarCurrent->setValue(size > 0 ? int(qMin<qint64>(100, received * 100 / size)) : 0);
            BarOverall->setValue(n - 1);
        },
        &message);
    m_busy = false;
    // The user confirmed closing during the transfer and closeEvent() has already cleaned up, so
    // the aborted download is not reported as an error.
    if (m_closing)
        return;
    if (!ok) {
        warn(message);
        fail();
        return;
    }
    BarCurrent->setValue(100);
    BarOverall->setValue(BarOverall->maximum());
    prepareInstall();
}

// Gets the install page ready. The local program is asked to close, and given two seconds if it
// was running, before the signed-in users are read; reading them first could list a user who is
// just about to go. m_qvrWasRunning is kept so that runInstall() knows whether to start the
// program again.
void TFrmUpdaterMain::prepareInstall()
{
    BtnNext->setEnabled(false);
    LblInstallText->clear();
    m_qvrWasRunning = AskLocalQvrToClose(m_qvrName);
    if (m_qvrWasRunning)
        pause(2000);
    const QStringList users = m_session.signedInUsers();
    LstUsers->clear();
    LstUsers->addItems(users);
    if (users.isEmpty()) {
        LblInstallText->setText(QStringLiteral("The downloaded updates are ready to be installed.\n\nClick Install "
                                               "Updates to install the downloaded updates."));
        BtnNext->setEnabled(true);
    } else {
        // BtnNext was disabled at the top and stays so on this path until refreshListing() finds
        // nobody signed in.
        RefreshTimer->start();
        LstUsers->show();
        BtnRefresh->show();
        LblInstallText->setText(
            QStringLiteral("The downloaded updates are ready to be installed.  The updates cannot be installed until "
                           "all users are signed out of Quorvane.  The listing below shows which users are currently "
                           "signed in to Quorvane.\n\nOnce all users are signed out of Quorvane, click Install Updates "
                           "to install the downloaded updates."));
    }
    BtnNext->setText(kInstallCaption);
    Pages->setCurrentIndex(3);
    boldStep(3);
    if (BtnNext->isEnabled())
        BtnNext->setFocus();
}

// Serves both the timer and BtnRefresh. Once the list is empty the timer stops and the listing
// goes away, so a user who signs in after that is not noticed here; runInstall() still has to
// obtain exclusive access before it changes anything.
void TFrmUpdaterMain::refreshListing()
{
    const QStringList users = m_session.signedInUsers();
    LstUsers->clear();
    LstUsers->addItems(users);
    BtnNext->setEnabled(users.isEmpty());
    if (users.isEmpty()) {
        RefreshTimer->stop();
        LstUsers->hide();
        BtnRefresh->hide();
        BtnNext->setFocus();
    }
}

void TFrmUpdaterMain::runInstall()
{
    RefreshTimer->stop();
    BtnNext->setEnabled(false);
    {
        WaitCursor wait;
        // Whether the local program runs is asked afresh, as it may have been started since
        // prepareInstall(). On refusal the button is enabled again, so the user can retry without
        // another download.
        if (!m_session.takeExclusiveAccess(LocalQvrRunning(m_qvrName))) {
            warn(QString::fromLatin1(kNoExclusiveAccess));
            BtnNext->setEnabled(true);
            return;
        }
    }
    TFrmInstallUpdates dialog(m_session.installItems(), this);
    if (m_quick)
        dialog.setStartDelay(0);
    dialog.exec();
    // Every path past the successful take must come through here. An early return added in between
    // would leave the exclusive access held.
    m_session.releaseExclusiveAccess();
    // This result() is the dialog's own InstallResult, not the accept or reject code of QDialog.
    m_installed = dialog.result().ok;
    LstUsers->hide();
    BtnRefresh->hide();
    BtnNext->setEnabled(false);
    BtnCancel->setText(QStringLiteral("Close"));
    if (m_installed)
        LblInstallText->setText(QStringLiteral("The downloaded updates have been installed."));
    else
        LblInstallText->setText(QStringLiteral("Errors occurred during the installation of the downloaded updates.  "
                                               "Please resolve these errors and then run this option again to "
                                               "reinstall the downloaded updates."));
    // Done after a failed install as well. With BtnNext disabled too, another attempt means
    // running the updater again from the check.
    m_session.removeDownloads();
    pause(500);
    // The program is started again only if it was running before and the install succeeded.
    // close() then leads to closeEvent(), which calls removeDownloads() a second time, so that
    // call must bear repeating.
    if (m_installed && m_qvrWasRunning) {
        inform(QStringLiteral("The downloaded updates have been installed.  Quorvane will now be restarted to complete "
                              "the update process."));
        StartQvr(m_session.programFolder(), m_session.dataFolder());
        close();
    }
}

// Any answer but Yes keeps the window open and lets the download go on. After a Yes, m_closing is
// set before the transfer is cancelled, so that runDownload() finds it set when its download call
// returns.
void TFrmUpdaterMain::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        if (confirm(QStringLiteral("File downloads are in progress.  Are you sure you want to abort this process?"),
                    MsgButtons::YesNoCancel) != MsgAnswer::Yes) {
            event->ignore();
            return;
        }
        m_closing = true;
        m_session.cancelTransfer();
    }
    RefreshTimer->stop();
    // Only a ticked box is written. Leaving it clear does not lift an exclusion stored earlier.
    if (ChkTurnOff->isChecked())
        GlobalSettings(m_session.dataFolder()).setExcludeUser(m_session.userNo(), true);
    m_session.removeDownloads();
    event->accept();
}
