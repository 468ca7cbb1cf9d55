#pragma once

#include "core/storage/connection.h"
#include "core/storage/locks.h"
#include "updates/update_archive.h"
#include "updates/update_client.h"
#include "updates/update_list.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One run of the updater: the folders, the user, the check against the update site, the
// downloads into a folder of this run's own, the signed-in check and the installation.
// The window drives it step by step and shows what it reports.

namespace qvr {

inline constexpr const char* kUnableToAccessServer = "Unable to Access Http Server";
inline constexpr int kServerFailureStatus = 1001;
inline constexpr const char* kTransmissionError =
    "A transmission error ocurred during the download.  Please try again.";
inline constexpr const char* kNoExclusiveAccess =
    "Unable to gain exclusive access to the Quorvane database.  Please ensure that no other users have Quorvane "
    "currently running or any of it's data files open outside of the software.";
inline constexpr const char* kFormPath = "qvrphp/changelog_req.php";

class UpdaterSession {
public:
    // Program folder (with "/"), data folder from its QVRSettings.cfg, and the user number
    // (first three characters of `userArgument`). `ok()` is false when the data folder or
    // the user cannot be had.
    UpdaterSession(const QString& programFolder, const QString& userArgument, const QString& dataFolder = {});
    ~UpdaterSession();

    bool ok() const { return m_ok; }
    const QString& startFailure() const { return m_startFailure; }
    const QString& programFolder() const { return m_programFolder; }
    const QString& dataFolder() const { return m_connection.dataFolder(); }
    const QString& userNo() const { return m_userNo; }
    QString installedVersion() const;
    Connection& connection() { return m_connection; }
    UpdateClient& client() { return m_client; }

    // "Updates/<host>-<pid>/" in the data folder: this run's downloads, which no other
    // run removes while this one is alive.
    QString downloadFolder() const;
    // Removes the update files of runs that are over: the fixed names directly in
    // "Updates/" and the folders of this host's runs whose process is gone.
    void removeLeftovers() const;
    // Removes this run's download folder.
    void removeDownloads() const;

    enum class CheckOutcome { UpdatesFound, Current, ServerFailed, Refused };
    // Asks the update site. `progress` gets the percentage of the two lines (1 or 2).
    // ServerFailed: the request failed (*message says why); Refused: the answer cannot be
    // used (no version, an archive name outside the fixed list, an http address): *message.
    CheckOutcome check(const std::function<void(int line, int percent)>& progress, QString* message);
    const UpdateList& updateList() const { return m_list; }
    // Proxy, certificate file and timeout again from the settings (after the dialog).
    bool configureClient(QString* message);

    // Downloads every archive and its signature. `progress(n, size received)` per archive.
    bool download(const std::function<void(int n, qint64 received)>& progress, QString* message);
    void cancelTransfer() { m_client.abort(); }

    // Users whose sessions are running ("User 001", ...), after dropping rows of ended ones.
    QStringList signedInUsers();

    // The maintenance lock when nobody runs qvr (no session row, no local qvr); false when
    // that cannot be had.
    bool takeExclusiveAccess(bool localQvrRunning);
    void releaseExclusiveAccess() { m_lock.release(); }
    bool holdsExclusiveAccess() const { return m_lock.isHeld(); }

    // The archives downloaded, with their targets, in install order.
    QList<InstallItem> installItems() const;

private:
    QString m_programFolder;
    QString m_userNo;
    Connection m_connection;
    UpdateClient m_client;
    UpdateList m_list;
    MaintenanceLock m_lock;
    bool m_ok = false;
    QString m_startFailure;
};

} // namespace qvr
