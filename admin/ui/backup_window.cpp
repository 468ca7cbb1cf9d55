#include "admin/ui/backup_window.h"

#include "admin/backup.h"
#include "core/helpers/date_helpers.h"
#include "core/process_state.h"
#include "core/services/file_dialog_service.h"
#include "core/services/message_service.h"
#include "core/settings/settings.h"
#include "core/storage/connection.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace qvr;

namespace {

QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLineEdit* edit(const char* name, QWidget* parent, bool password = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TFrmBupStatus::TFrmBupStatus(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBupStatus"));
    setWindowTitle(QStringLiteral("Backup Status"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    LblMessage = new QLabel(QStringLiteral("Now backing up the files you selected."), this);
    LblMessage->setObjectName(QStringLiteral("LblMessage"));
    LblProcessing = new QLabel(QStringLiteral("Processing:"), this);
    LblProcessing->setObjectName(QStringLiteral("LblProcessing"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    LblFiles = new QLabel(this);
    LblFiles->setObjectName(QStringLiteral("LblFiles"));
    LblBytes = new QLabel(this);
    LblBytes->setObjectName(QStringLiteral("LblBytes"));
    LblElapsed = new QLabel(QStringLiteral("Elapsed time: 00:00:00"), this);
    LblElapsed->setObjectName(QStringLiteral("LblElapsed"));
    auto* cancel = button("BtnCancel", QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &TFrmBupStatus::BtnCancelClick);
    for (QWidget* w :
         {static_cast<QWidget*>(LblMessage), static_cast<QWidget*>(LblProcessing), static_cast<QWidget*>(ProgressBar1),
          static_cast<QWidget*>(LblFiles), static_cast<QWidget*>(LblBytes), static_cast<QWidget*>(LblElapsed)})
        layout->addWidget(w);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(380);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TFrmBupStatus::tickClock);
}

void TFrmBupStatus::start(const QString& caption, const QString& message)
{
    setWindowTitle(caption);
    LblMessage->setText(message);
    m_elapsed.start();
    m_clock.start();
    tickClock();
    show();
    raise();
    m_throttle.tick(true);
}

void TFrmBupStatus::tickClock()
{
    const qint64 s = m_elapsed.isValid() ? m_elapsed.elapsed() / 1000 : 0;
    LblElapsed->setText(QStringLiteral("Elapsed time: %1:%2:%3")
                            .arg(s / 3600, 2, 10, QChar(u'0'))
                            .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                            .arg(s % 60, 2, 10, QChar(u'0')));
}

void TFrmBupStatus::setPhase(const QString& phase)
{
    LblProcessing->setText(QStringLiteral("Processing: ") + phase);
    if (phase == QLatin1String("Backup Completed")) {
        LblMessage->setText(phase);
        ProgressBar1->hide();
    }
    m_throttle.tick(true);
}

void TFrmBupStatus::setProgress(qint64 filesDone, qint64 files, qint64 bytesDone, qint64 bytes)
{
    ProgressBar1->setMaximum(int(qMax<qint64>(files, 1)));
    ProgressBar1->setValue(int(qBound<qint64>(0, filesDone, files)));
    LblFiles->setText(QStringLiteral("%1 of %2 files processed.").arg(filesDone).arg(files));
    LblBytes->setText(QStringLiteral("%1 of %2 bytes processed.").arg(bytesDone).arg(bytes));
    m_throttle.tick();
}

BackupProgress TFrmBupStatus::hooks()
{
    BackupProgress p;
    p.phase = [this](const QString& text) { setPhase(text); };
    p.step = [this](qint64 fd, qint64 f, qint64 bd, qint64 b) { setProgress(fd, f, bd, b); };
    p.cancelled = [this] {
        m_throttle.tick();
        // The inactivity lock closes the program's windows: the work stops first.
        return m_cancelRequested || ClosingDown;
    };
    return p;
}

void TFrmBupStatus::BtnCancelClick()
{
    if (messageService().show(MsgKind::Warning, QStringLiteral("Are you sure you want to abort the current process?"),
                              MsgButtons::OkCancel, QString()) == MsgAnswer::Ok)
        m_cancelRequested = true;
}

void TFrmBupStatus::closeEvent(QCloseEvent* event)
{
    // Closing by the title bar means Cancel, with the same question.
    event->ignore();
    BtnCancelClick();
}

TFrmBackup::TFrmBackup(Connection& connection, const QString& userNo, QWidget* parent)
    : TQVRDialog(parent), m_connection(connection), m_userNo(userNo)
{
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("Backup/Restore"));
    const QString dataFolder = connection.dataFolder();
    QDir().mkpath(dataFolder + QStringLiteral("Backup"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* backupPage = new QWidget;
    backupPage->setObjectName(QStringLiteral("TabBackup"));
    auto* bl = new QVBoxLayout(backupPage);
    auto* location = new QGroupBox(QStringLiteral("Backup Location: "), backupPage);
    auto* ll = new QVBoxLayout(location);
    ll->addWidget(note(QStringLiteral("Select the backup location. If backing up to removable media be sure the media "
                                      "is ready before clicking the Backup button."),
                       location));
    auto* lf = new QFormLayout;
    EdBackupFileName = edit("EdBackupFileName", location);
    EdBackupLocation = edit("EdBackupLocation", location);
    lf->addRow(QStringLiteral("&Filename:"), EdBackupFileName);
    lf->addRow(QStringLiteral("&Location:"), EdBackupLocation);
    ll->addLayout(lf);
    auto* browseLocation = button("BtnBrowseLocation", QStringLiteral("Browse Location..."), location);
    ll->addWidget(browseLocation, 0, Qt::AlignRight);
    bl->addWidget(location);
    auto* bpw = new QGroupBox(QStringLiteral("Password: "), backupPage);
    auto* bpl = new QVBoxLayout(bpw);
    bpl->addWidget(note(QStringLiteral("The password will be required for this backup to be restored.  Leave the "
                                       "password blank if you desire no security on who can restore this file."),
                        bpw));
    auto* bpf = new QFormLayout;
    EdBackupPassword = edit("EdBackupPassword", bpw, true);
    bpf->addRow(QStringLiteral("&Password:"), EdBackupPassword);
    bpl->addLayout(bpf);
    bl->addWidget(bpw);
    PageControl1->addTab(backupPage, QStringLiteral("Backup"));

    auto* restorePage = new QWidget;
    restorePage->setObjectName(QStringLiteral("TabRestore"));
    auto* rl = new QVBoxLayout(restorePage);
    auto* which = new QGroupBox(QStringLiteral("Backup To Restore:  "), restorePage);
    auto* wl = new QVBoxLayout(which);
    wl->addWidget(note(QStringLiteral("Select the backup to be restored.  If the backup is stored on removable media "
                                      "be sure the media is ready before clicking the Restore button."),
                       which));
    auto* wf = new QHBoxLayout;
    EdRestoreFileName = edit("EdRestoreFileName", which);
    auto* fileLabel = new QLabel(QStringLiteral("F&ilename:"), which);
    fileLabel->setBuddy(EdRestoreFileName);
    auto* browseBackup = button("BtnBrowseBackup", QStringLiteral("Browse..."), which);
    wf->addWidget(fileLabel);
    wf->addWidget(EdRestoreFileName, 1);
    wf->addWidget(browseBackup);
    wl->addLayout(wf);
    rl->addWidget(which);
    auto* rpw = new QGroupBox(QStringLiteral("Password: "), restorePage);
    auto* rpl = new QVBoxLayout(rpw);
    rpl->addWidget(note(QStringLiteral("Enter the password required for restoring the selected backup."), rpw));
    auto* rpf = new QFormLayout;
    EdRestorePassword = edit("EdRestorePassword", rpw, true);
    rpf->addRow(QStringLiteral("P&assword:"), EdRestorePassword);
    rpl->addLayout(rpf);
    rl->addWidget(rpw);
    auto* into = new QGroupBox(QStringLiteral("Folder to Restore Into:"), restorePage);
    auto* il = new QHBoxLayout(into);
    EdRestoreFolder = edit("EdRestoreFolder", into);
    auto* browseFolder = button("BtnBrowseRestoreFolder", QStringLiteral("Browse..."), into);
    il->addWidget(EdRestoreFolder, 1);
    il->addWidget(browseFolder);
    rl->addWidget(into);
    PageControl1->addTab(restorePage, QStringLiteral("Restore"));

    BtnAction = button("BtnAction", QStringLiteral("Backup"), this);
    BtnAction->setDefault(true);
    auto* close = button("BtnClose", QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnAction);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int page) { BtnAction->setText(page == 0 ? QStringLiteral("Backup") : QStringLiteral("Restore")); });
    connect(BtnAction, &QPushButton::clicked, this, &TFrmBackup::BtnActionClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(browseLocation, &QPushButton::clicked, this, &TFrmBackup::BtnBrowseLocationClick);
    connect(browseBackup, &QPushButton::clicked, this, &TFrmBackup::BtnBrowseBackupClick);
    connect(browseFolder, &QPushButton::clicked, this, &TFrmBackup::BtnBrowseRestoreFolderClick);

    const UserSettings settings(dataFolder, m_userNo);
    EdBackupLocation->setText(QDir::toNativeSeparators(withSeparator(settings.lastBackupLocation())));
    EdBackupFileName->setText(DefaultBackupName(Today()));
    EdRestoreFolder->setText(QDir::toNativeSeparators(dataFolder));
}

void TFrmBackup::BtnActionClick()
{
    if (PageControl1->currentIndex() == 0)
        runBackup();
    else
        runRestore();
}

void TFrmBackup::BtnBrowseLocationClick()
{
    const QString chosen =
        fileDialogService().chooseFolder(QStringLiteral("Select Backup Location"), EdBackupLocation->text());
    if (!chosen.isEmpty())
        EdBackupLocation->setText(QDir::toNativeSeparators(withSeparator(chosen)));
}

void TFrmBackup::BtnBrowseBackupClick()
{
    const QString chosen = fileDialogService().openFile(
        QStringLiteral("Select Backup"), UserSettings(m_connection.dataFolder(), m_userNo).lastBackupLocation(),
        QStringLiteral("Quorvane Backup File (*.zip);;All Files (*.*)"));
    if (!chosen.isEmpty())
        EdRestoreFileName->setText(QDir::toNativeSeparators(chosen));
}

void TFrmBackup::BtnBrowseRestoreFolderClick()
{
    const QString chosen =
        fileDialogService().chooseFolder(QStringLiteral("Select Backup Location"), EdRestoreFolder->text());
    if (!chosen.isEmpty())
        EdRestoreFolder->setText(QDir::toNativeSeparators(withSeparator(chosen)));
}

void TFrmBackup::runBackup()
{
    const QString name = EdBackupFileName->text().trimmed();
    if (name.isEmpty()) {
        warn(QStringLiteral("You must first define a filename for this backup."));
        EdBackupFileName->setFocus();
        return;
    }
    const QString location = withSeparator(QDir::fromNativeSeparators(EdBackupLocation->text().trimmed()));
    const QString path = location + name;
    // The earlier file is replaced only once the new one is known good.
    if (QFileInfo::exists(path) && confirm(QStringLiteral("The selected backup file name already exists.  Overwrite?"),
                                           MsgButtons::YesNoCancel) != MsgAnswer::Yes) {
        EdBackupFileName->setFocus();
        return;
    }
    TFrmBupStatus status(this);
    status.start(QStringLiteral("Backup Status"), QStringLiteral("Now backing up the files you selected."));
    BtnAction->setEnabled(false);
    const BackupResult result = RunBackup(m_connection, path, EdBackupPassword->text(), status.hooks());
    status.hide();
    BtnAction->setEnabled(true);
    switch (result.outcome) {
    case BackupOutcome::Done:
        UserSettings(m_connection.dataFolder(), m_userNo).setLastBackupLocation(QDir::toNativeSeparators(location));
        inform(QStringLiteral("Backup Complete."));
        accept();
        return;
    case BackupOutcome::Cancelled:
        break;
    case BackupOutcome::Failed:
        warn(result.message);
        break;
    }
    reject();
}

void TFrmBackup::runRestore()
{
    const QString file = QDir::fromNativeSeparators(EdRestoreFileName->text().trimmed());
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        warn(file.isEmpty() ? QStringLiteral("You must first select a backup file to be restored.")
                            : QStringLiteral("Invalid backup file."));
        EdRestoreFileName->setFocus();
        return;
    }
    const QString folder = withSeparator(QDir::fromNativeSeparators(EdRestoreFolder->text().trimmed()));
    TFrmBupStatus status(this);
    status.start(QStringLiteral("Restore Status"), QStringLiteral("Restoring selected file"));
    BtnAction->setEnabled(false);
    const BackupResult result = RunRestore(m_connection, file, EdRestorePassword->text(), folder, status.hooks());
    status.hide();
    BtnAction->setEnabled(true);
    if (result.outcome == BackupOutcome::Done) {
        m_restored = true;
        inform(QStringLiteral("Restore Complete."));
        accept();
        return;
    }
    if (result.outcome == BackupOutcome::Failed)
        warn(result.message);
}
