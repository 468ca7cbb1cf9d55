#pragma once

#include "core/storage/connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qvr {

// Backup archives of a data folder: one ZIP file holding a consistent copy of every table
// file users keep (see UserTableFiles), each entry protected with AES-256 when a password
// is given. Both directions hold the maintenance lock for the whole run, so no session
// starts meanwhile; the callers see to it that no other session is running.

// Progress for the status window: the phase text, files and bytes done of the totals.
struct BackupProgress {
    std::function<void(const QString& phase)> phase;
    std::function<void(qint64 filesDone, qint64 files, qint64 bytesDone, qint64 bytes)> step;
    // Asked now and then; true stops the run (nothing is changed).
    std::function<bool()> cancelled;
};

enum class BackupOutcome { Done, Cancelled, Failed };

struct BackupResult {
    BackupOutcome outcome = BackupOutcome::Failed;
    QString message; // why it failed, fit to show
    QStringList files;
    qint64 bytes = 0; // of the tables archived
};

// "Quorvane Backup - yyyymmdd.zip" for the date.
QString DefaultBackupName(const QDate& date);

// Writes the archive at `archivePath`. The new archive is written beside the old one under
// another name and replaces it only once it was read back whole and matched the copies; a
// failure or a cancel leaves the old archive (if any) as it was.
BackupResult RunBackup(Connection& connection, const QString& archivePath, const QString& password,
                       const BackupProgress& progress = {});

struct RestoreLimits {
    // Most bytes the archive may unpack to; 0 = what the data folder's disk has free.
    qint64 maxBytes = 0;
};

// Unpacks the archive into `targetFolder` (the data folder or another). The archive is
// read and checked first (password, every entry's checksum, no entry outside the folder,
// no links, only table files, sizes within the limit), unpacked into a staging folder in
// the target's file system, every table checked, and then swapped in with renames. A
// failure at any point leaves the target's files as they were; the message says why.
BackupResult RunRestore(Connection& connection, const QString& archivePath, const QString& password,
                        const QString& targetFolder, const BackupProgress& progress = {},
                        const RestoreLimits& limits = {});

// Messages shared by the windows and the unattended program.
inline constexpr const char* kOtherUsersMessage =
    "Another user is currently logged into Quorvane.  All users other than yourself must be logged out before this "
    "option can be performed.";
inline constexpr const char* kMaintenanceLockedMessage =
    "Another user has Quorvane Locked for Maintenance.  Please retry.";

} // namespace qvr
