#pragma once

#include "core/storage/connection.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qvr {

// The export of one account group's accounts or notes to a comma-delimited or fixed-width
// text file, marking each exported record so that the next export can take only the new
// ones. The file is written under a temporary name, checked and renamed into place before
// any record is marked: a failed write marks nothing.

struct ExportSettings {
    enum Database { Accounts = 1, Notes = 2 };
    enum Records { AllRecords = 1, MarkedExported = 2, NotExported = 3 };
    enum Type { CommaDelimited = 0, FixedFormat = 1 };
    int database = Accounts;
    int records = AllRecords;
    int type = CommaDelimited;
    QString outputFile; // empty: the default file
    QChar delimiter = u'"';
    std::vector<bool> accountFields; // one per AccountExportChoices() entry
    std::vector<bool> noteFields;    // one per NoteExportChoices() entry
};

// The captions of the field choices, in their order (and their keys' numbers).
const QStringList& AccountExportChoices();
const QStringList& NoteExportChoices();

// "ImportExport/QVRExport.CFG" of the data folder, and the default output file beside it.
QString ExportSettingsFile(const Connection& connection);
QString DefaultExportFile(const Connection& connection);
// Missing keys take their defaults (every field chosen).
ExportSettings ReadExportSettings(const Connection& connection);
// Writes every key but the delimiter, which is only read.
bool WriteExportSettings(const Connection& connection, const ExportSettings& settings, QString* error);

struct ExportResult {
    bool completed = false;
    bool canceled = false;
    QString error;       // why nothing was exported, fit to show
    QString file;        // the file written
    qint64 records = 0;  // accounts or notes written
    qint64 unmarked = 0; // written records whose mark could not be saved
};

// Called with the accounts done of the total and the patient name; false cancels (nothing
// is written then).
using ExportProgress = std::function<bool(qint64 done, qint64 total, const QString& patient)>;

// Exports the group's accounts (in patient-name order) or their notes.
ExportResult RunExport(Connection& connection, double groupNo, const ExportSettings& settings,
                       const ExportProgress& progress = {});

// Sets every account of the group, and every note of them, back to not exported. -1 with
// *error on failure, else the number of records changed.
qint64 ResetExportMarks(Connection& connection, double groupNo, QString* error);

} // namespace qvr
