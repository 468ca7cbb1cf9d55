#pragma once

#include "core/storage/connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qvr {

// The practice-management system's tables arrive as its CSV exports: one file per table in
// one folder, named like the table ("MWCLA.csv", any case), the first line naming the
// columns with the system's own field names ("Claim Number"). Its native table files are
// not read: their layout is not publicly documented well enough to read them safely.

// One CSV file read whole: quoted values may hold commas, doubled quotes and line breaks.
// A UTF-8 byte order mark is dropped; text that is not UTF-8 is read as Latin-1.
struct CsvTable {
    QStringList columns;
    std::vector<QStringList> rows;         // each as long as `columns` (short rows are padded)
    int column(const QString& name) const; // -1 when missing; names compared without case
};
// False with `error` (fit to follow the file's name in a message) when the file cannot
// be read or a quoted value is never closed.
bool ReadCsvTable(const QString& path, CsvTable* table, QString* error);

// Checks the chosen folder as the import opens it: a warning text ("Invalid folder - ...",
// "A Medisoft data file is missing - ...") or empty when the six files are there.
QString CheckPracticeFolder(const QString& folder);

struct PracticeImportOptions {
    QString folder;
    QString startText;            // the starting claim number as typed
    bool refreshExisting = false; // rewrite accounts of claims imported before
    double groupNo = 0;
};

struct PracticeImportHooks {
    // Called with the claims examined and the expected count, at most every few dozen
    // milliseconds and for the last claim; the window shows progress and lets events through.
    std::function<void(qint64 done, qint64 total)> progress;
    // Checked before each claim: when set, the import stops and keeps what it saved.
    const bool* cancel = nullptr;
};

struct PracticeImportResult {
    // A failure that stopped the import before any claim (the folder, a file that cannot be
    // read, the tables to write): the warning to show. Or a commit that failed later.
    QString error;
    bool opened = false; // the folder and its files were read
    bool cancelled = false;
    int lastClaimNumber = 0; // the last claim examined, of any status
    qint64 examined = 0;
    qint64 imported = 0;   // new accounts
    qint64 refreshed = 0;  // existing accounts rewritten
    qint64 existing = 0;   // existing accounts left alone
    qint64 notDenied = 0;  // claims of another status
    qint64 incomplete = 0; // without transactions, case or patient record
    qint64 failed = 0;     // claims whose rows could not be saved; nothing of them was kept
    QString firstFailure;  // the reason for the first of them, with its claim number
    qint64 payersAdded = 0;
};

// Turns each denied ("3") or challenged ("4") claim from the starting number on, in claim
// number order, into an account of the group (number "chart:claim"), adding the payers it
// names that the payer table lacks. Each account is saved with its payers all-or-nothing;
// accounts are committed in groups. `lastClaimNumber` starts as the starting number less
// one and follows every claim examined, so the next import can carry on from there.
PracticeImportResult RunPracticeImport(Connection& connection, const PracticeImportOptions& options,
                                       const PracticeImportHooks& hooks = {});

} // namespace qvr
