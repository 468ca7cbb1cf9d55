#pragma once

#include "core/storage/connection.h"
#include "imports/config_set.h"
#include "imports/field_vocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace qvr {

// Values of one target field that could not be read and were left out.
struct DroppedValues {
    QString name; // display name of the field in the set
    ValueKind kind = ValueKind::Text;
    qint64 count = 0;
};

struct TextImportResult {
    // A failure that stopped the import (the file cannot be read, a table cannot be
    // opened, a commit failed): a text fit to show. Lines committed before it stay.
    QString error;
    bool cancelled = false;

    qint64 linesRead = 0; // the header line included
    qint64 added = 0;     // accounts or notes
    qint64 overwritten = 0;
    qint64 skipped = 0;              // existing accounts kept, by the set's rule or the user's No
    qint64 withoutAccountNumber = 0; // lines (blank ones included) that name no account: not imported
    qint64 failedLines = 0;          // lines whose rows could not be saved; nothing of them was kept
    QString firstFailure;            // the reason for the first of them, with its line number
    qint64 payersAdded = 0;
    qint64 unclosedQuoteLines = 0;          // a quoted value never closed: it ran to the end of its line
    QList<qint64> unclosedQuoteLineNumbers; // the first few of them
    QList<DroppedValues> dropped;           // in the order of the set's fields, only those with drops

    // "312 dates could not be read in Discharge Date.", one text per field with drops.
    QStringList droppedTexts() const;
};

struct TextImportHooks {
    // Called with the line number and the line count, at most every few dozen
    // milliseconds and for the last line; the window shows progress and lets pending
    // events through here (where Cancel can set the flag).
    std::function<void(qint64 line, qint64 lineCount)> progress;
    // Checked before each line: when set, the import stops and keeps what it saved.
    const bool* cancel = nullptr;
    // Lines are committed in groups of this many, or of what two seconds read: groups
    // that large cost a tenth of groups of a few hundred (every commit writes each index
    // page it touched to the journal and the file), and other workstations still see the
    // new rows within moments and get the write lock between groups.
    int groupLines = 20000;
};

// Imports a delimited or fixed-width text file into an account group as the set
// describes: for account sets an account (with its user-field row, and a payer for every
// payer ID not yet known) per line, new or overwriting an existing account of the same
// number as the set's Overwrite rule says (3 asks through the message service); for note
// sets a note per line, always added. Each line is saved all-or-nothing; lines are
// committed in groups (see TextImportHooks::groupLines) so other workstations see them
// soon. The caller checks the required field and shows `error` when it is set.
TextImportResult RunTextImport(Connection& connection, const ConfigSet& set, const QString& fileName, double groupNo,
                               const TextImportHooks& hooks = {});

// The question for an existing account under Overwrite 3.
QString ExistingAccountQuestion(const QString& accountNumber);

} // namespace qvr
