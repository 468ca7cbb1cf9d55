#pragma once

#include "core/storage/locks.h"
#include "core/storage/table.h"

namespace qvr {

// The register of running sessions, InUse.adt: one row per running qvr. A row is live
// while the session named by its SESSION field holds its liveness lock; the kernel drops
// that lock when the process ends, however it ends, so rows of crashed sessions can be
// told from rows of running ones.

// Opens InUse.adt in USERNO order, creating it from StartFiles/ when missing.
bool OpenInUse(Table& table);

// Start-up housekeeping: provides InUse.adt, packs it when nobody else has it open, and
// removes every row whose session is no longer running. False only when the file cannot
// be provided (the caller sets OpenFailed).
bool InUseHousekeeping(Connection& connection);

// True when a running session is signed in as this user number.
bool IsUserSignedIn(Connection& connection, const QString& userNo);
// True when some session other than this one is running (for Backup and Repair). Rows of
// crashed sessions do not count.
bool OtherSessionsRunning(Connection& connection);
// Running sessions, this one included.
int LiveSessionCount(Connection& connection);

// This session's in-use row and liveness lock, from sign-in to exit. The table is the
// main window's TblInUse.
class TInUseSession {
public:
    explicit TInUseSession(Connection* connection = nullptr);
    ~TInUseSession();
    TInUseSession(const TInUseSession&) = delete;
    TInUseSession& operator=(const TInUseSession&) = delete;

    void setConnection(Connection* connection);
    // Takes the liveness lock and appends the row (USERNO, LOGGEDIN true, SESSION), kept
    // in edit state. A session that already holds a row gives it up first.
    bool claim(const QString& userNo, QString* errorText = nullptr);
    // Cancels the edit, deletes this session's own row and drops the lock; failures are
    // ignored. Safe to call more than once.
    void release();
    bool isActive() const { return m_lock.isHeld(); }
    const QString& userNo() const { return m_userNo; }
    Table& TblInUse() { return m_table; }

private:
    Table m_table;
    LivenessLock m_lock;
    qint64 m_rowId = 0;
    QString m_userNo;
};

} // namespace qvr
