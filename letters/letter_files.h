#pragma once

#include <QString>
#include <QStringList>

namespace qvr {

class Table;

// Files made from the master letter library for preparing and reviewing it outside the
// program: one RTF file per letter, or one document of every letter of a state.

// One file "<LETTERID>.RTF" in `folder` per master letter numbered from `fromId` to `toId`
// (0: up to the last letter), each the configuration's header, the letter and its footer
// on the configuration's margins. `letters` and `configuration` are open; the
// configuration stands on its record. False with *error when a file cannot be written.
bool WriteLetterFiles(Table& letters, Table& configuration, int fromId, int toId, const QString& folder,
                      int* written, QString* error);

// Every master letter of the state `state` (LETTERTYPE equal to it, or "FED"; every letter
// when `state` is empty), in category, subcategory and name order, each with the
// configuration's header and footer and a page break after it, as one RTF document at
// `documentPath`; the list of them ("Category: ...   Letter: ...") at `contentsPath`.
bool WriteStateLetterFile(Table& letters, Table& categories, Table& configuration, const QString& state,
                          const QString& documentPath, const QString& contentsPath, QStringList* listed,
                          QString* error);

// "MasterLetters.txt" and "SubCategory.txt" in `folder`: the library's letters and
// subcategories as lines of fields in double quotes separated by semicolons, for loading
// into another database. The lines written are added to *lines.
bool WriteLibraryImportFiles(Table& letters, Table& subcategories, Table& categories, const QString& folder,
                             QStringList* lines, QString* error);

} // namespace qvr
