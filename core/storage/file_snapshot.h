#pragma once

#include "core/storage/connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qvr {

// The table files of a data folder that hold what users keep: every table of the catalogue
// at the top of the folder and the staff-notes tables in Users/, as paths relative to the
// folder ("Accounts.ADT", "Users/001Notes.adt"). Not the register of running sessions, the
// maintenance lock, release files or work copies.
QStringList UserTableFiles(const QString& dataFolder);

// True for a relative path that UserTableFiles could list (letter case aside).
bool IsUserTableFile(const QString& relativePath);

// Copies table files through SQLite's backup interface into `targetFolder` under the same
// relative names. Every source is read inside one read transaction held on all of them at
// once, so the copies show the files as they were at a single moment even while other
// sessions write (their commits wait for the copy). Never copies a live file or journal.
// `progress` (optional) gets the bytes copied so far and returns false to cancel.
struct SnapshotResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // fit to show, naming the file
};
SnapshotResult SnapshotTableFiles(const QString& dataFolder, const QStringList& relativePaths,
                                  const QString& targetFolder, const std::function<bool(qint64 bytes)>& progress = {});

// SQLite's quick check of a file's structure; empty when it passes, else what is wrong.
QString QuickCheckFile(const QString& path);
// The full integrity check; empty when it passes.
QString IntegrityCheckFile(const QString& path);

// Puts the table files of `stagingFolder` (relative names as in `files`) in place of the
// data folder's, and moves the data folder's files named in `removed` out of the way. The
// swap is all or nothing across a crash: the list is written to the data folder first, and
// FinishInterruptedSwap (run by PrepareDataFolder) completes a swap that a crash cut short.
// The replaced files, with their journals, are kept until the swap is through. The staging
// folder must be on the data folder's file system (renames do not copy).
bool SwapInTableFiles(const QString& dataFolder, const QString& stagingFolder, const QStringList& files,
                      const QStringList& removed, QString* error);
void FinishInterruptedSwap(const QString& dataFolder);

// Where SwapInTableFiles expects its staging folder: a fresh folder inside the data folder.
QString NewSwapStagingFolder(const QString& dataFolder, QString* error);

} // namespace qvr
