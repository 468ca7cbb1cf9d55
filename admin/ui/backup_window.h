#pragma once

#include "core/helpers/file_helpers.h"
#include "ui/qvr_dialog.h"

#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace qvr {
class Connection;
struct BackupProgress;
} // namespace qvr

// The progress of a backup or a restore: phase, files and bytes done, the elapsed time,
// and Cancel (after a question). Shown without being modal over the Backup/Restore window,
// which runs the work on its own thread and lets events through now and then.
class TFrmBupStatus : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBupStatus(QWidget* parent = nullptr);

    void start(const QString& caption, const QString& message);
    void setPhase(const QString& phase);
    void setProgress(qint64 filesDone, qint64 files, qint64 bytesDone, qint64 bytes);
    bool cancelRequested() const { return m_cancelRequested; }
    // The hooks the engines report through.
    qvr::BackupProgress hooks();

public Q_SLOTS:
    void BtnCancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void tickClock();

    QLabel* LblMessage;
    QLabel* LblProcessing;
    QLabel* LblFiles;
    QLabel* LblBytes;
    QLabel* LblElapsed;
    QProgressBar* ProgressBar1;
    QTimer m_clock;
    QElapsedTimer m_elapsed;
    qvr::EventThrottle m_throttle{50};
    bool m_cancelRequested = false;
};

// Backup/Restore: writes an archive of the data folder's tables, or restores one into a
// chosen folder. Opened only while no other session runs and with the shared tables
// closed (the main window sees to both).
class TFrmBackup : public TQVRDialog {
    Q_OBJECT
public:
    TFrmBackup(qvr::Connection& connection, const QString& userNo, QWidget* parent = nullptr);

    QTabWidget* pages() const { return PageControl1; }
    bool restored() const { return m_restored; }

public Q_SLOTS:
    void BtnActionClick();
    void BtnBrowseLocationClick();
    void BtnBrowseBackupClick();
    void BtnBrowseRestoreFolderClick();

private:
    void runBackup();
    void runRestore();

    qvr::Connection& m_connection;
    QString m_userNo;
    QTabWidget* PageControl1;
    QLineEdit* EdBackupFileName;
    QLineEdit* EdBackupLocation;
    QLineEdit* EdBackupPassword;
    QLineEdit* EdRestoreFileName;
    QLineEdit* EdRestorePassword;
    QLineEdit* EdRestoreFolder;
    QPushButton* BtnAction;
    bool m_restored = false;
};
