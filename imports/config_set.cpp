/*
 * Reads and writes the INI files behind the text import: the configuration sets and the wizard's
 * last choices. Loading fills a struct key by key, with a default for each key that is absent.
 * Saving gathers key/value pairs and hands them to mergeSection, which lays them over the section
 * as it stands and writes it back in one go. A field entry travels as one comma-separated string,
 * built by MakeFieldEntry and taken apart by the FieldEntry functions.
 */
#include "imports/config_set.h"

#include "core/settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qvr {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kFields = QStringLiteral("Fields");

QString fieldKey(int n)
{
    return QStringLiteral("Field%1").arg(n);
}

// One write per section instead of one per key: the values given replace those of the
// same keys (without case) where they stand, new keys go after the others, and every
// other key and comment of the section stays.
bool mergeSection(IniFile& ini, const QString& section, const QList<IniEntry>& values, QString* errorText)
{
    // The section is read again right before it is written, because the entries written back must
    // include the keys and comments that the caller does not pass.
    QList<IniEntry> entries = ini.readSection(section);
    for (const IniEntry& v : values) {
        bool found = false;
        for (IniEntry& e : entries) {
            if (e.key.compare(v.key, Qt::CaseInsensitive) == 0) {
                e.value = v.value;
                found = true;
                // If a key stands twice in the section, the first one is changed and the later one
                // stays; LoadConfigSet also takes the first match for its fields, so it reads back
                // the new value.
                break;
            }
        }
        if (!found)
            entries.append(v);
    }
    return ini.writeSection(section, entries, errorText);
}

// Reads the digits up to the first other character: "12abc" gives 12, while "abc", "-5" and an
// empty text give 0.
int leadingNumber(const QString& text)
{
    qint64 value = 0;
    for (QChar c : text) {
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value, hence the ASCII limit.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        // Capping at each step, not at the end, keeps a very long run of digits from overflowing;
        // "99999999" gives 1000000.
        value = std::min<qint64>(value * 10 + (c.unicode() - '0'), 1000000);
    }
    return int(value);
}

} // namespace

// The names are compared with case: "Tab" gives a tab, "tab" falls through to the comma.
QChar ConfigSet::separator() const
{
    if (FieldDelimiter == u"Tab")
        return u'\t';
    if (FieldDelimiter == u"Semicolon")
        return u';';
    if (FieldDelimiter == u"Space")
        return u' ';
    return u',';
}

std::optional<QChar> ConfigSet::qualifier() const
{
    // The empty test has to come before front(), which needs at least one character.
    if (FieldQualifier.isEmpty() || FieldQualifier == u"None")
        return std::nullopt;
    // A longer text counts by its first character.
    return FieldQualifier.front();
}

ConfigSet LoadConfigSet(const QString& path)
{
    const IniFile ini(path);
    ConfigSet set;
    set.Database = ini.readInt(kSettings, QStringLiteral("Database"), 0);
    // The defaults here repeat the initializers of ConfigSet; change both together, so that an
    // unreadable file and a fresh ConfigSet stay alike.
    set.Overwrite = ini.readInt(kSettings, QStringLiteral("Overwrite"), 1);
    set.FieldDelimiter = ini.readString(kSettings, QStringLiteral("FieldDelimiter"), QStringLiteral(","));
    set.FieldQualifier = ini.readString(kSettings, QStringLiteral("FieldQualifier"), QStringLiteral("\""));
    set.ImportType = ini.readInt(kSettings, QStringLiteral("ImportType"), 0);
    set.HeaderRow = ini.readBool(kSettings, QStringLiteral("HeaderRow"), false);
    set.InputFile = ini.readString(kSettings, QStringLiteral("InputFile"));
    set.GroupName = ini.readString(kSettings, QStringLiteral("GroupName"), QStringLiteral("Working"));
    // One read of the section for all 95 keys; the entries stop at the first empty one.
    const QList<IniEntry> fields = ini.readSection(kFields);
    // Field1, Field2 and Field4 with Field3 missing or empty give two entries: Field4 is not
    // reached.
    for (int n = 1; n <= ConfigSet::kMaxFields; ++n) {
        const QString key = fieldKey(n);
        QString value;
        for (const IniEntry& e : fields) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                value = e.value;
                break;
            }
        }
        if (value.isEmpty())
            break;
        set.Fields.append(value.left(ConfigSet::kMaxEntryLength));
    }
    return set;
}

bool SaveConfigSetSettings(const QString& path, const ConfigSet& set, QString* errorText)
{
    IniFile ini(path);
    const auto num = [](int v) { return QString::number(v); };
    return mergeSection(ini, kSettings,
                        {{QStringLiteral("Database"), num(set.Database)},
                         {QStringLiteral("Overwrite"), num(set.Overwrite)},
                         {QStringLiteral("FieldDelimiter"), set.FieldDelimiter},
                         {QStringLiteral("FieldQualifier"), set.FieldQualifier},
                         {QStringLiteral("ImportType"), num(set.ImportType)},
                         {QStringLiteral("HeaderRow"), set.HeaderRow ? QStringLiteral("1") : QStringLiteral("0")},
                         {QStringLiteral("InputFile"), set.InputFile},
                         {QStringLiteral("GroupName"), set.GroupName}},
                        errorText);
}

bool SaveConfigSetFields(const QString& path, const QStringList& entries, QString* errorText)
{
    // Checked before the file is touched, so a list that is too long changes nothing on disk.
    if (entries.size() > ConfigSet::kMaxFields) {
        if (errorText)
            *errorText = QStringLiteral("A configuration set holds at most %1 fields.").arg(ConfigSet::kMaxFields);
        return false;
    }
    QList<IniEntry> values;
    // Since loading stops at the first empty value, an empty string inside the list would hide the
    // entries behind it; callers pass a list without gaps.
    for (int n = 1; n <= ConfigSet::kMaxFields; ++n)
        values.append({fieldKey(n), n <= entries.size() ? entries[n - 1].left(ConfigSet::kMaxEntryLength) : QString()});
    IniFile ini(path);
    return mergeSection(ini, kFields, values, errorText);
}

// Skips n-1 commas, then takes the text up to the next one. For "Name,5,12,Smith, John" and n = 3,
// from moves to 5 and then to 7, the next comma is at 9, and the result is "12". Too few commas
// give an empty string.
QString FieldEntryPart(const QString& entry, int n)
{
    int from = 0;
    for (int i = 1; i < n; ++i) {
        const int comma = entry.indexOf(u',', from);
        if (comma < 0)
            return {};
        from = comma + 1;
    }
    const int end = entry.indexOf(u',', from);
    return end < 0 ? entry.mid(from) : entry.mid(from, end - from);
}

QString FieldEntryName(const QString& entry)
{
    return FieldEntryPart(entry, 1);
}

QString FieldEntrySample(const QString& entry)
{
    int from = 0;
    for (int i = 1; i < 4; ++i) {
        const int comma = entry.indexOf(u',', from);
        if (comma < 0)
            return {};
        from = comma + 1;
    }
    // No search for a closing comma here: the entry "Name,5,12,Smith, John" gives "Smith, John",
    // where FieldEntryPart with n = 4 would stop at "Smith".
    return entry.mid(from);
}

int FieldEntryStart(const QString& entry)
{
    return leadingNumber(FieldEntryPart(entry, 2));
}
int FieldEntryEnd(const QString& entry)
{
    return leadingNumber(FieldEntryPart(entry, 3));
}

QString MakeFieldEntry(const QString& name, int start, int end, const QString& sample)
{
    // The cut takes from the end, so an overlong sample loses its tail before the positions in
    // front of it are affected.
    return QStringLiteral("%1,%2,%3,%4").arg(name).arg(start).arg(end).arg(sample).left(ConfigSet::kMaxEntryLength);
}

bool HasRequiredField(const ConfigSet& set)
{
    for (const QString& e : set.Fields) {
        // The test runs on the start of the whole entry, which begins with the name; case counts.
        if (e.startsWith(u"Account Number") || e.startsWith(u"Patient Account Number"))
            return true;
    }
    return false;
}

bool InstallDefaultConfigSets(const Connection& connection, QString* errorText)
{
    const QDir shipped(connection.startFilesFolder() + QStringLiteral("ImportExport"));
    const QDir target(QDir(connection.dataFolder()).filePath(QStringLiteral("ImportExport")));
    const QStringList sets = shipped.entryList({QStringLiteral("*.set")}, QDir::Files);
    // Nothing shipped counts as success, and the target folder is then not created.
    if (sets.isEmpty())
        return true;
    if (!QDir().mkpath(target.path())) {
        if (errorText)
            *errorText = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(target.path()));
        return false;
    }
    bool ok = true;
    for (const QString& name : sets) {
        const QString to = target.filePath(name);
        // The existence test comes first because QFile::copy refuses to overwrite and returns
        // false, which would report a set already in place as a failure.
        if (QFileInfo::exists(to) || QFile::copy(shipped.filePath(name), to))
            continue;
        // The loop goes on, so one failed copy does not keep the other sets from being installed;
        // errorText ends up naming the last one that failed.
        ok = false;
        if (errorText)
            *errorText = QStringLiteral("The configuration set %1 could not be copied.").arg(QDir::toNativeSeparators(to));
    }
    return ok;
}

QString ImportWizardStatePath(const Connection& connection)
{
    return QDir(connection.dataFolder()).filePath(QStringLiteral("ImportExport/QVRImport.CFG"));
}

ImportWizardState LoadImportWizardState(const Connection& connection)
{
    const IniFile ini(ImportWizardStatePath(connection));
    ImportWizardState s;
    s.ConfigSet =
        ini.readString(kSettings, QStringLiteral("ConfigSet"),
                       QDir(connection.dataFolder()).filePath(QStringLiteral("ImportExport/AccountImport.set")));
    s.ImportType = ini.readInt(kSettings, QStringLiteral("ImportType"), ImportWizardState::Ansi835);
    // A number outside the three kinds, such as 0 or 7, falls back to the same kind as a missing
    // key.
    if (s.ImportType < ImportWizardState::TextFile || s.ImportType > ImportWizardState::Ansi835)
        s.ImportType = ImportWizardState::Ansi835;
    s.MedisoftFolder = ini.readString(kSettings, QStringLiteral("MedisoftFolder"));
    s.LastClaimNumber = ini.readInt(kSettings, QStringLiteral("LastClaimNumber"), 0);
    s.FileName835 = ini.readString(kSettings, QStringLiteral("835FileName"));
    return s;
}

bool SaveImportWizardState(const Connection& connection, const ImportWizardState& state, QString* errorText)
{
    const QString path = ImportWizardStatePath(connection);
    QDir().mkpath(QFileInfo(path).absolutePath());
    IniFile ini(path);
    QList<IniEntry> values{{QStringLiteral("ConfigSet"), state.ConfigSet},
                           {QStringLiteral("ImportType"), QString::number(state.ImportType)},
                           {QStringLiteral("MedisoftFolder"), state.MedisoftFolder},
                           {QStringLiteral("LastClaimNumber"), QString::number(state.LastClaimNumber)}};
    // Left out of the list, the key is not removed: mergeSection keeps what it is not given, so
    // the last 835 file name survives a save made with another kind.
    if (state.ImportType == ImportWizardState::Ansi835)
        values.append({QStringLiteral("835FileName"), state.FileName835});
    return mergeSection(ini, kSettings, values, errorText);
}

} // namespace qvr
