#pragma once

#include "core/storage/connection.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvr {

// One configuration set: how the lines of one kind of text file map onto accounts or
// notes. Kept in an INI file of its own (".SET"); keys this program does not know, and
// comments, survive every write.
struct ConfigSet {
    static constexpr int kMaxFields = 95;
    static constexpr int kMaxEntryLength = 255;

    int Database = 0;  // 0 = accounts, 1 = notes
    int Overwrite = 1; // an existing account: 1 = overwrite, 2 = skip, 3 = ask
    QString FieldDelimiter = QStringLiteral(",");
    QString FieldQualifier = QStringLiteral("\"");
    int ImportType = 0; // 0 = delimited ("Variable"), 1 = fixed columns ("Fixed")
    bool HeaderRow = false;
    QString InputFile;
    QString GroupName = QStringLiteral("Working");
    // The field entries in file order, without gaps: "name,start,end,sample".
    QStringList Fields;

    bool isNotes() const { return Database == 1; }
    bool isFixed() const { return ImportType == 1; }
    // The separator the delimiter choice names; a comma for anything else.
    QChar separator() const;
    // The quote character, or none for "None" (and for an empty choice).
    std::optional<QChar> qualifier() const;
};

// A set file that cannot be read gives the defaults.
ConfigSet LoadConfigSet(const QString& path);
// Writes the "Settings" keys as they stand; false with errorText when the file cannot be written.
bool SaveConfigSetSettings(const QString& path, const ConfigSet& set, QString* errorText = nullptr);
// Writes Field1 ... Field95: the entries in order, every key after the last one present
// and empty (a shorter list over a longer one leaves nothing of the old behind).
bool SaveConfigSetFields(const QString& path, const QStringList& entries, QString* errorText = nullptr);

// Comma part n (1-based) of a field entry: the text between its (n-1)-th and n-th
// comma, or up to the end when there is no n-th comma. The sample (the fourth comma part) may hold
// commas of its own: FieldEntrySample gives all of it.
QString FieldEntryPart(const QString& entry, int n);
QString FieldEntryName(const QString& entry);
QString FieldEntrySample(const QString& entry);
// Start and End of a fixed-width field: the leading digits of their parts, 0 without any.
int FieldEntryStart(const QString& entry);
int FieldEntryEnd(const QString& entry);
QString MakeFieldEntry(const QString& name, int start, int end, const QString& sample);

// True when an entry names the account number ("Account Number" or "Patient Account Number").
bool HasRequiredField(const ConfigSet& set);

// The wizard's last choices, in "ImportExport/QVRImport.CFG" of the data folder, shared by
// every user.
struct ImportWizardState {
    enum Kind { TextFile = 1, Medisoft = 2, Ansi835 = 3 };
    QString ConfigSet;
    int ImportType = Ansi835;
    QString MedisoftFolder;
    int LastClaimNumber = 0;
    QString FileName835;
};

QString ImportWizardStatePath(const Connection& connection);
// Copies the sets shipped in StartFiles/ImportExport/ into the data folder's ImportExport/
// when it lacks them; a set of that name already there (perhaps changed by the office) is
// never replaced. Returns false with errorText when one could not be copied.
bool InstallDefaultConfigSets(const Connection& connection, QString* errorText = nullptr);
ImportWizardState LoadImportWizardState(const Connection& connection);
// "835FileName" is written only while the 835 kind is chosen, as the wizard does.
bool SaveImportWizardState(const Connection& connection, const ImportWizardState& state, QString* errorText = nullptr);

} // namespace qvr
