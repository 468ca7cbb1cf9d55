#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qvr {

struct IniEntry {
    QString key;
    QString value;
    friend bool operator==(const IniEntry&, const IniEntry&) = default;
};

// One INI settings file, with the platform's private-profile rules: sections and keys
// match without case, section names also without surrounding blanks; values are trimmed and lose one pair of
// surrounding matching quotes when read; comments, blank lines, unknown keys and their order survive a write. Nothing
// is cached: every call reads the file afresh, and every write replaces the whole file atomically (written beside it,
// then renamed), so other windows and workstations see a change at once and a crash never leaves half a file. A missing
// or unreadable file reads as defaults. Each line is read as UTF-8 when it is valid UTF-8, else as Windows-1252; a
// write leaves the lines it does not change byte for byte. Changed and new lines take the
// file's first line ending, and are written in Windows-1252 in a file that already holds
// such a line (when every character fits), else in UTF-8.
//
// A bare file name ("QVR.INI") lives in the per-user configuration folder
// (<generic config>/Quorvane). Either separator is accepted, and an existing file whose
// name differs only in letter case is used.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return m_fileName; }
    // The file this object works on at this moment.
    QString path() const;
    static QString userConfigFolder();

    // Present but empty is "" (not the default), as with the platform's routines.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The whole value must be a whole number (decimal, or hexadecimal after "$"/"0x"), else the default.
    int readInt(const QString& section, const QString& key, int defaultValue) const;
    // True for any whole number other than 0.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    double readDouble(const QString& section, const QString& key, double defaultValue) const;

    // Writes fail (false, errorText filled) without any message when the file cannot be
    // written; the old file is then left as it was.
    bool writeString(const QString& section, const QString& key, const QString& value, QString* errorText = nullptr);
    bool writeInt(const QString& section, const QString& key, int value, QString* errorText = nullptr);
    bool writeBool(const QString& section, const QString& key, bool value, QString* errorText = nullptr); // "1"/"0"
    bool writeDouble(const QString& section, const QString& key, double value, QString* errorText = nullptr);

    bool deleteKey(const QString& section, const QString& key, QString* errorText = nullptr);
    bool deleteSection(const QString& section, QString* errorText = nullptr);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    QList<IniEntry> readSection(const QString& section) const;
    // Replaces the keys of a section with entries (in that order), keeping its place in
    // the file and the comments and other lines it holds besides keys (the new keys stand
    // where its first key stood); used for layouts that are saved as a whole.
    bool writeSection(const QString& section, const QList<IniEntry>& entries, QString* errorText = nullptr);

private:
    QString m_fileName;
};

} // namespace qvr
