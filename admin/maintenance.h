#pragma once

#include "core/storage/connection.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qvr {

// Data maintenance of a data folder: repairing its table files and folding a release's
// library and notices into the live tables. Both hold the maintenance lock for the run.

// Reports the stage text and a position out of a maximum.
using MaintenanceProgress = std::function<void(const QString& stage, qint64 position, qint64 maximum)>;

struct RepairResult {
    bool ran = false;     // false: the maintenance lock could not be had (message says so)
    QString message;      // why it did not run
    int checked = 0;      // files looked at
    QStringList rebuilt;  // files whose indexes were built afresh
    QStringList salvaged; // damaged files replaced by what could be read of them ("name (kept as ...)")
    QStringList failures; // files left as they were, each with the reason
    qint64 regrouped = 0; // accounts given the fallback group
    QString summary() const;
};

// Checks every table file users keep (SQLite's quick check), builds the indexes of each
// afresh, and rebuilds a damaged file from what can still be read of it into a fresh file,
// keeping the damaged one beside it. A file with a hot journal is opened, never stripped
// of its journal (SQLite plays it back). A file that cannot be replaced is reported, not
// retried. Then accounts without a group get `fallbackGroupNo`, or, when that is 0, the
// first account group's number.
RepairResult RepairDatabaseFiles(Connection& connection, double fallbackGroupNo,
                                 const MaintenanceProgress& progress = {});

struct ReleaseMergeResult {
    bool ran = false;                                                // false when the maintenance lock could not be had
    bool ok = false;                                                 // every step committed
    QString message;                                                 // the first failure, fit to show
    int categories = 0, subCategories = 0, letters = 0, notices = 0; // rows added or changed
};

// The release merge of an upgrade start: the library (categories, subcategories, master
// letters) and then the notices of the release files in the data folder (or, when one is
// missing, the StartFiles/ template) go into the live tables. Each table is merged in one
// transaction, and its release file is removed only after the commit, so an interrupted
// merge is simply run again. Every release notice numbered above the live table's highest
// (0 when it is empty) is added.
ReleaseMergeResult RunReleaseMerge(Connection& connection, const MaintenanceProgress& progress = {});

} // namespace qvr
