#pragma once

#include "updates/update_archive.h"

#include "ui/qvr_dialog.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace qvr {
class SecretCodec;
class UpdaterSession;
} // namespace qvr

// Installing Updates: unpacks the downloaded archives (all checked first, put in place by
// renames, put back on any failure) and lists what could not be installed.
class TFrmInstallUpdates : public TQVRDialog {
    Q_OBJECT
public:
    TFrmInstallUpdates(QList<qvr::InstallItem> items, QWidget* parent = nullptr);
    const qvr::InstallResult& result() const { return m_result; }
    // Starts the work at once rather than half a second after showing (tests).
    void setStartDelay(int ms) { m_startDelay = ms; }

    QLabel* LblFile;
    QProgressBar* Bar;
    QLabel* LblFailed;
    QListWidget* LstErrors;
    QPushButton* BtnClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void work();

    QList<qvr::InstallItem> m_items;
    qvr::InstallResult m_result;
    int m_startDelay = 500;
    bool m_started = false;
};

// The updater's main window: check, download, wait for every user to sign out, install.
// The caption of BtnNext is the state.
class TFrmUpdaterMain : public QWidget {
    Q_OBJECT
public:
    TFrmUpdaterMain(qvr::UpdaterSession& session, const qvr::SecretCodec& codec, QWidget* parent = nullptr);
    ~TFrmUpdaterMain() override;

    // Tests: the local qvr's socket name, no pauses between the steps.
    void setLocalQvrName(const QString& name) { m_qvrName = name; }
    void setQuick(bool quick) { m_quick = quick; }
    bool installSucceeded() const { return m_installed; }

    QLabel* LblStep1;
    QLabel* LblStep2;
    QLabel* LblStep3;
    QStackedWidget* Pages;
    // Page 1
    QLabel* LblConnecting;
    QLabel* LblAnalyzing;
    QCheckBox* ChkTurnOff;
    // Page 2
    QLabel* LblResult;
    QLabel* LblCategory[4];
    QLabel* LblTotalCaption;
    QLabel* LblTotal;
    QLabel* LblCountCaption;
    QLabel* LblCount;
    // Page 3
    QLabel* LblDownloadStatus;
    QProgressBar* BarCurrent;
    QProgressBar* BarOverall;
    // Page 4
    QLabel* LblInstallText;
    QListWidget* LstUsers;
    QPushButton* BtnRefresh;
    // Buttons
    QPushButton* BtnSettings;
    QPushButton* BtnNext;
    QPushButton* BtnCancel;
    QTimer* RefreshTimer;

    void runCheck();
    void runDownload();
    void prepareInstall();
    void refreshListing();
    void runInstall();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void nextClicked();
    void boldStep(int step);
    void pause(int ms);
    void fail();

    qvr::UpdaterSession& m_session;
    const qvr::SecretCodec& m_codec;
    QString m_qvrName;
    bool m_quick = false;
    bool m_busy = false;
    bool m_fatal = false;
    bool m_closing = false;
    bool m_qvrWasRunning = false;
    bool m_installed = false;
};
