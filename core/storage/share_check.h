#pragma once

#include <QString>
#include <QStringList>

// Whether the file locks that keep the tables whole work in a data folder. SQLite guards
// every table file with fcntl() byte-range locks; on a network share that drops or keeps
// them to one machine, two workstations write over each other. A share cannot be asked
// whether it honours locks, so the check takes a lock and lets a second process look for it.
namespace qvr {

// The file systems a data folder may be shared through over a network, by statfs()
// f_type: NFS, SMB, CIFS, SMB2, FUSE (sshfs, cloud-drive mounts), AFS, Ceph, 9p, ...
// Empty for the local ones.
QString NetworkFileSystemName(quint64 fType);
// statfs() of the folder; false when it cannot be read.
bool FileSystemTypeOf(const QString& folder, quint64* fType);

enum class LockProbeResult {
    Seen,    // the other process found the lock taken
    NotSeen, // the other process could take the same lock: locks do not reach it
    Failed,  // no probe file, no lock of our own, or no answer from the other process
};

// Takes a write lock on a new probe file in `folder` (none when `holdLock` is false) and
// runs `program` with `arguments` followed by the probe file's path, which answers through
// its exit code (RunLockProbe). The probe file is removed afterwards.
LockProbeResult ProbeLockAcrossProcesses(const QString& folder, const QString& program, const QStringList& arguments,
                                         bool holdLock = true);

// The other process's side: tries the same write lock on `path` without waiting and lets
// it go at once. Returns one of the exit codes below.
inline constexpr int kProbeLockSeen = 10;
inline constexpr int kProbeLockFree = 11;
inline constexpr int kProbeLockError = 12;
int RunLockProbe(const QString& path);

// The mount of `folder` (the longest mount point above it, from /proc/self/mountinfo): its
// file system type as mount names it ("nfs4", "cifs", "fuse.sshfs") and its options, the
// mount's and the file system's together. False when it cannot be read.
bool MountOf(const QString& folder, QString* mountType, QStringList* options);
// The same for a canonical `path`, from the text of a mountinfo file.
bool FindMount(const QByteArray& mountInfo, const QString& path, QString* mountType, QStringList* options);

// The mount options under which the share keeps its locks to this computer, where a
// second process here still sees them but other workstations do not, so the probe cannot
// tell: NFS "nolock" and "local_lock=posix|all", CIFS "nobrl" (and "cache=loose", which
// gives up the coherence the locks protect); sshfs has no locks to share at all.
QStringList LocalOnlyLockOptions(const QString& mountType, const QStringList& options);

// The start's check: a folder on a local file system is taken as it is; on a network file
// system the mount options are read and the probe runs once.
struct ShareLockCheck {
    QString fileSystem; // NetworkFileSystemName(); empty: local (nothing probed)
    LockProbeResult result = LockProbeResult::Seen;
    QStringList localOnly; // LocalOnlyLockOptions() of the folder's mount
    bool reliable() const { return fileSystem.isEmpty() || (result == LockProbeResult::Seen && localOnly.isEmpty()); }
};
ShareLockCheck CheckShareLocking(const QString& folder, const QString& program, const QStringList& arguments);

// The warning a start shows when the check found locks unreliable.
QString ShareLockWarning(const QString& folder, const ShareLockCheck& check);

} // namespace qvr
