#pragma once

#include "core/storage/table.h"

namespace qvr {

// Makes a data folder ready for a run: the folder and its Users/ folder are created when
// missing (a new folder gets its table files from StartFiles/ as they are first opened).
// Returns the absolute folder with a trailing '/', or an empty text with errorText when
// the folder cannot be made or is not a writable folder.
QString PrepareDataFolder(const QString& folder, QString* errorText = nullptr);

// Opens a table file of the data folder, creating it from its template in StartFiles/
// when it is missing and rebuilding its indexes when they are missing or damaged.
// `fileName` is relative to the data folder without extension (it may hold a subfolder:
// "Users\001Notes"); `templateName` names the copy in StartFiles/ (empty for none);
// `kinds` lists the file kinds to check ("adt, adi, adm"). Informs the user and returns
// false when the table cannot be opened. The table's index name is left as set.
bool OpenTableFile(Table& table, const QString& fileName, const QString& templateName, const QString& kinds);

// Rebuilds a table file: every row kept, every index built afresh, free space returned.
// Skipped quietly when another workstation holds a lock on the file.
void PackTableFile(Table& table, const QString& fileNameWithExtension);

// The group-scoped tables: OpenTableFile with the table's fixed arguments, then the
// range on the group number (the table's index must begin with "ORD").
enum class GroupTable { Accounts, Fields, Letters, Notes, Links, AdjClaim, AdjSvc, Services };
bool OpenGroupTable(Table& table, GroupTable which, double groupNo);

// The typed openers of the shared and per-user tables.
bool OpenAccountGroups(Table& t);
bool OpenAgencies(Table& t);
bool OpenCarriers(Table& t);
bool OpenCategories(Table& t);
bool OpenConfig(Table& t);
bool OpenDenialTypes(Table& t);
bool OpenLabels(Table& t);
bool OpenMasterForms(Table& t);
bool OpenMasterLetters(Table& t);
bool OpenMenu(Table& t);
bool OpenNotices(Table& t);
bool OpenAuditTrail(Table& t);
bool OpenPayerGroups(Table& t);
bool OpenPriorityLevels(Table& t);
bool OpenReports(Table& t);
bool OpenUserReports(Table& t, const QString& userNo);
bool OpenStatusTypes(Table& t);
bool OpenSubCategories(Table& t);
bool OpenUsers(Table& t);
bool OpenUserNotes(Table& t, const QString& userNo);
bool OpenTransImport(Table& t);
bool OpenAnsiCLP02(Table& t);
bool OpenAnsiCAS02(Table& t);
bool OpenAnsiLQ02(Table& t);
bool OpenDBLocked(Table& t);

// What became of a file found not readable as a table file at all.
struct DamagedFileReport {
    bool found = false;    // the file was found so damaged
    bool replaced = false; // a new file took its place
    QString keptAs;        // where the damaged file is now
    qint64 recovered = 0;  // rows read from it into the new file
};

// Rebuilds the file at `path` from the catalogue: rows copied without reading any index,
// indexes built afresh, the result written back into the same file under an exclusive
// lock (so other handles on it stay valid). A file that is not readable as a table at
// all is replaced by a copy of its template holding every row that can still be read of
// it, and kept beside it as "<name>.damaged-<date and time>" (`damaged` tells). Returns
// false, with a reason, when the file stays as it was.
bool RebuildTableFile(const QString& path, const QString& templatePath, QString* error,
                      DamagedFileReport* damaged = nullptr);

// For a file whose rows no longer read whole (a rebuild stops at the damage): every row that
// can still be read goes into a fresh copy of its template, which takes the file's place;
// the damaged file is kept beside it as RebuildTableFile keeps one.
bool SalvageTableFile(const QString& path, const QString& templatePath, QString* error, DamagedFileReport* damaged);

} // namespace qvr
