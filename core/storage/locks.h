#pragma once

#include "core/storage/connection.h"

#include <QString>

namespace qvr {

// A session's proof of life: an operating-system lock on a small file that the
// session holds for as long as it runs. The kernel drops it when the process ends,
// however it ends, so another workstation that can take the lock knows the session
// is gone. Works across processes and across machines on file shares with locking.
class LivenessLock {
public:
    LivenessLock() = default;
    ~LivenessLock();
    LivenessLock(const LivenessLock&) = delete;
    LivenessLock& operator=(const LivenessLock&) = delete;

    // Creates the file when needed and takes the lock; false when someone holds it.
    bool acquire(const QString& path, QString* error = nullptr);
    void release(); // also removes the file
    bool isHeld() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    // True while a live session (this process included) holds the lock on `path`.
    static bool isAlive(const QString& path);

private:
    int m_fd = -1;
    QString m_path;
};

// The lock file of a running session, kept in the "InUse" folder beside InUse.adt.
QString sessionLockPath(const Connection& connection, const QString& sessionKey);

// True when another process holds the whole-table lock on "DBLocked.adt" (the
// maintenance lock). A missing file means nobody holds it.
bool isMaintenanceLockHeld(const Connection& connection);

// The maintenance lock held by this process: the whole-table lock on "DBLocked.adt"
// (made from its template when missing). While it is held no other session starts.
class MaintenanceLock {
public:
    MaintenanceLock() = default;
    ~MaintenanceLock() { release(); }
    MaintenanceLock(const MaintenanceLock&) = delete;
    MaintenanceLock& operator=(const MaintenanceLock&) = delete;

    // False when another process holds it (or the file cannot be made).
    bool acquire(Connection& connection);
    void release() { m_db.reset(); }
    bool isHeld() const { return bool(m_db); }

private:
    std::shared_ptr<SqliteDb> m_db;
};

} // namespace qvr
