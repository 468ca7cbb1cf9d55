#pragma once

#include "core/storage/connection.h"
#include "core/storage/money.h"
#include "imports/x12_835.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace qvr {

struct Remit835ImportHooks {
    // Called with the claim's number in the file (1-based) and the number of claims, at
    // most every few dozen milliseconds and for the last claim; the window shows progress
    // ("Processing Transaction n of total") and lets pending events through here.
    std::function<void(qint64 claim, qint64 claims)> progress;
    // Checked before each claim: when set, the import stops and keeps what it saved.
    const bool* cancel = nullptr;
};

struct Remit835ImportResult {
    // A failure that stopped the import (a table cannot be opened, a commit failed): a
    // text fit to show. Claims committed before it stay, with their log lines.
    QString error;
    bool cancelled = false;

    qint64 claimsRead = 0; // claims of the file
    qint64 imported = 0;   // new accounts
    qint64 modified = 0;   // accounts of earlier remittances updated
    qint64 skipped = 0;    // claims not ticked
    qint64 failed = 0;     // claims whose rows could not be saved; nothing of them was kept
    QString firstFailure;  // the reason for the first of them, with its claim number
    qint64 payersAdded = 0;
};

// Imports the ticked claims of a file read by ReadRemit835 (with its claims kept) into an
// account group: the payer of each check added or updated, one log record in
// TransImport.adt for the file, and for each ticked claim an account (new, or the one
// made earlier for the same claim number, which gets a dated note of the changed amounts),
// its user-field row when it has none, and its claim adjustments, service lines and
// service adjustments (those of a modified claim replaced). Each claim is saved
// all-or-nothing; claims are committed in groups (every 200 claims or half a second)
// together with the log lines of the claims in them, so the log always matches what is
// saved. `fileName` is the file's path (the log keeps its name without the folder);
// `ticked` has one entry per claim.
Remit835ImportResult ImportRemit835(Connection& connection, const Remit835File& file, const std::vector<bool>& ticked,
                                    double groupNo, const QString& userNo, const QString& fileName,
                                    const Remit835ImportHooks& hooks = {});

// The claims' default ticks, for callers that do not ask the user.
std::vector<bool> DefaultRemit835Ticks(const Remit835File& file);

// Whether a file of this name (without its folder, compared without case) was imported
// before, and when. False with `error` set when the log cannot be opened.
bool FindEarlierRemit835Import(Connection& connection, const QString& fileName, QDate* imported,
                               QString* error = nullptr);

// "A file named X was imported on D.  Are you sure you want to continue?"
QString Remit835ReimportQuestion(const QString& fileName, const QDate& imported);
// "Processing Transaction n of total"
QString Remit835ProgressText(qint64 claim, qint64 claims);

// Amounts as the log and the modification notes write them: "$1,234.50", "-$12.00".
QString DollarText(Money amount);

} // namespace qvr
