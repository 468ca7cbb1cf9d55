#include "core/settings/ini_file.h"

#include "core/helpers/file_helpers.h"
#include "core/helpers/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace qvr {
namespace {

enum class LineKind { Other, Section, Key };

struct Line {
    QString text;
    LineKind kind = LineKind::Other;
    QString name;     // section or key name, trimmed
    QString rawValue; // text after the first "=", untrimmed
    // A line read from the file goes back as it came, byte for byte; a line made by a
    // write (fromFile false) is encoded afresh and ends in the document's line ending.
    bool fromFile = false;
    QByteArray bytes;
    QByteArray eol; // empty only on a last line that had no line ending
};

struct Document {
    QList<Line> lines;
    QByteArray eol = "\n";
    bool bom = false;
    bool holdsWindows1252 = false; // some line was not valid UTF-8
};

// Bytes 0x80-0x9F of Windows-1252; the five it leaves unassigned stand for themselves,
// as the platform's conversion does, so that every byte comes back as it was.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

// False when some character has no Windows-1252 byte.
bool toWindows1252(const QString& text, QByteArray* bytes)
{
    bytes->resize(text.size());
    char* out = bytes->data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *out++ = char(u);
            continue;
        }
        const auto* found = std::find(std::cbegin(kWindows1252High), std::cend(kWindows1252High), u);
        if (found == std::cend(kWindows1252High))
            return false;
        *out++ = char(0x80 + (found - std::cbegin(kWindows1252High)));
    }
    return true;
}

// Each line on its own: files edited by hand or by older versions mix UTF-8 lines with
// lines in the Windows code page, and one line must not decide how another reads.
QString decodeLine(QByteArrayView bytes, bool* windows1252)
{
    *windows1252 = !bytes.isValidUtf8();
    return *windows1252 ? fromWindows1252(bytes) : QString::fromUtf8(bytes);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Line classify(const QString& text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return line;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        const QString key = text.left(eq).trimmed();
        if (!key.isEmpty()) {
            line.kind = LineKind::Key;
            line.name = key;
            line.rawValue = text.mid(eq + 1);
        }
    }
    return line;
}

QString unquote(const QString& rawValue)
{
    QString value = rawValue.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// Values that reading would change (surrounding blanks, surrounding quotes) are written in
// quotes so that they come back as given.
QString quoteForWrite(const QString& value)
{
    const bool quoted =
        value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (quoted || value != value.trimmed())
        return u'"' + value + u'"';
    return value;
}

// Reads the file; false only when it exists and cannot be read.
bool load(const QString& path, Document& doc, QString* errorText = nullptr)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF")) {
        doc.bom = true;
        rest = rest.sliced(3);
    }
    bool eolSeen = false;
    while (!rest.isEmpty()) {
        const qsizetype lf = rest.indexOf('\n');
        QByteArrayView content = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        QByteArray eol = lf < 0 ? QByteArray() : QByteArray("\n");
        if (lf >= 0 && content.endsWith('\r')) {
            content.chop(1);
            eol = "\r\n";
        }
        if (!eolSeen && !eol.isEmpty()) {
            doc.eol = eol; // new lines follow the first line's ending
            eolSeen = true;
        }
        bool windows1252 = false;
        Line line = classify(decodeLine(content, &windows1252));
        doc.holdsWindows1252 = doc.holdsWindows1252 || windows1252;
        line.fromFile = true;
        line.bytes = content.toByteArray();
        line.eol = std::move(eol);
        doc.lines.append(std::move(line));
    }
    return true;
}

// A written line keeps to the Windows code page in a file that already uses it, as long as
// the line reads back the same (its bytes could happen to form valid UTF-8); otherwise UTF-8.
QByteArray encodeLine(const Document& doc, const QString& text)
{
    QByteArray bytes;
    if (doc.holdsWindows1252 && toWindows1252(text, &bytes)) {
        bool windows1252 = false;
        if (decodeLine(bytes, &windows1252) == text)
            return bytes;
    }
    return text.toUtf8();
}

QByteArray serialize(const Document& doc)
{
    QByteArray bytes;
    if (doc.bom)
        bytes = "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const Line& line = doc.lines[i];
        if (!line.fromFile) {
            bytes += encodeLine(doc, line.text);
            bytes += doc.eol;
            continue;
        }
        bytes += line.bytes;
        // A file's unterminated last line gets an ending once something follows it.
        bytes += line.eol.isEmpty() && i + 1 < doc.lines.size() ? doc.eol : line.eol;
    }
    return bytes;
}

// Names in the file are read trimmed ("[ Grid ]" is "Grid"), so names given by a caller
// are trimmed too: " Grid " finds that section, and a write to it makes "[Grid]", which
// the next call finds again.
qsizetype findSection(const Document& doc, const QString& section, qsizetype from = 0)
{
    const QString name = section.trimmed();
    for (qsizetype i = from; i < doc.lines.size(); ++i) {
        if (doc.lines[i].kind == LineKind::Section && sameName(doc.lines[i].name, name))
            return i;
    }
    return -1;
}

qsizetype sectionEnd(const Document& doc, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

// Only the first of several sections of one name counts, as with the platform's routines.
const Line* findKey(const Document& doc, const QString& section, const QString& key)
{
    const qsizetype header = findSection(doc, section);
    if (header < 0)
        return nullptr;
    const qsizetype end = sectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (doc.lines[i].kind == LineKind::Key && sameName(doc.lines[i].name, key))
            return &doc.lines[i];
    }
    return nullptr;
}

bool fail(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

bool validSection(const QString& section, QString* errorText)
{
    if (section.trimmed().isEmpty() || section.contains(u']') || section.contains(u'\n') || section.contains(u'\r'))
        return fail(errorText, QStringLiteral("Invalid section name \"%1\"").arg(section));
    return true;
}

bool validKey(const QString& key, QString* errorText)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || trimmed != key || key.contains(u'=') || key.contains(u'\n') || key.contains(u'\r') ||
        key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
        return fail(errorText, QStringLiteral("Invalid key name \"%1\"").arg(key));
    return true;
}

bool validValue(const QString& value, QString* errorText)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        return fail(errorText, QStringLiteral("A settings value cannot hold a line break"));
    return true;
}

Line keyLine(const QString& key, const QString& value)
{
    return classify(key + u'=' + quoteForWrite(value));
}

Line sectionLine(const QString& section)
{
    return classify(u'[' + section.trimmed() + u']');
}

bool isBlank(const Line& line)
{
    return line.kind == LineKind::Other && line.text.trimmed().isEmpty();
}

// Removes the key lines of the section whose header is at `header`, keeping comments and
// lines this reader does not understand. Returns the index of the first key removed, or -1.
qsizetype removeKeys(Document& doc, qsizetype header)
{
    qsizetype first = -1;
    for (qsizetype i = sectionEnd(doc, header) - 1; i > header; --i) {
        if (doc.lines[i].kind == LineKind::Key) {
            doc.lines.removeAt(i);
            first = i;
        }
    }
    return first;
}

// Appends a section at the end of the file, a blank line apart from what precedes it.
qsizetype appendSection(Document& doc, const QString& section)
{
    if (!doc.lines.isEmpty() && !doc.lines.last().text.trimmed().isEmpty())
        doc.lines.append(classify(QString()));
    doc.lines.append(sectionLine(section));
    return doc.lines.size() - 1;
}

// The read-modify-replace cycle of every write. change() returns false when it left the
// document as it was; then the file is not touched.
bool modifyFile(const QString& path, bool makeFolder, const std::function<bool(Document&)>& change, QString* errorText)
{
    Document doc;
    if (!load(path, doc, errorText))
        return false;
    if (!change(doc))
        return true;
    if (makeFolder)
        QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Unbuffered: a buffered save file can commit a cut-short file when its last flush
    // fails part-way (disk full), while an unbuffered write reports the short count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errorText, QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = serialize(doc);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(errorText, QStringLiteral("%1: %2").arg(path, reason));
    }
    if (!file.commit())
        return fail(errorText, QStringLiteral("%1: %2").arg(path, file.errorString()));
    return true;
}

bool isBareName(const QString& fileName)
{
    return !fileName.contains(u'/') && !fileName.contains(u'\\');
}

Document loadForReading(const QString& path)
{
    Document doc;
    if (!load(path, doc))
        doc = Document();
    return doc;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

QString IniFile::userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvane");
}

QString IniFile::path() const
{
    if (isBareName(m_fileName))
        return matchPathCase(userConfigFolder() + u'/' + m_fileName);
    return matchPathCase(m_fileName);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Document doc = loadForReading(path());
    const Line* line = findKey(doc, section, key);
    return line ? unquote(line->rawValue) : defaultValue;
}

int IniFile::readInt(const QString& section, const QString& key, int defaultValue) const
{
    int value = defaultValue;
    if (!parseWholeNumber(readString(section, key), &value))
        return defaultValue;
    return value;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInt(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readDouble(const QString& section, const QString& key, double defaultValue) const
{
    QString text = readString(section, key);
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok && text.contains(u',') && !text.contains(u'.')) {
        // Written where the decimal separator is a comma.
        value = text.replace(u',', u'.').toDouble(&ok);
    }
    return ok ? value : defaultValue;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value, QString* errorText)
{
    if (!validSection(section, errorText) || !validKey(key, errorText) || !validValue(value, errorText))
        return false;
    return modifyFile(
        path(), isBareName(m_fileName),
        [&](Document& doc) {
            qsizetype header = findSection(doc, section);
            if (header < 0) {
                appendSection(doc, section);
                doc.lines.append(keyLine(key, value));
                return true;
            }
            const qsizetype end = sectionEnd(doc, header);
            qsizetype lastKey = header;
            for (qsizetype i = header + 1; i < end; ++i) {
                Line& line = doc.lines[i];
                if (line.kind != LineKind::Key)
                    continue;
                if (sameName(line.name, key)) {
                    if (unquote(line.rawValue) == value)
                        return false;
                    line = keyLine(line.name, value);
                    return true;
                }
                lastKey = i;
            }
            doc.lines.insert(lastKey + 1, keyLine(key, value));
            return true;
        },
        errorText);
}

bool IniFile::writeInt(const QString& section, const QString& key, int value, QString* errorText)
{
    return writeString(section, key, QString::number(value), errorText);
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value, QString* errorText)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), errorText);
}

bool IniFile::writeDouble(const QString& section, const QString& key, double value, QString* errorText)
{
    return writeString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest), errorText);
}

bool IniFile::deleteKey(const QString& section, const QString& key, QString* errorText)
{
    return modifyFile(
        path(), false,
        [&](Document& doc) {
            const qsizetype header = findSection(doc, section);
            if (header < 0)
                return false;
            bool changed = false;
            // Duplicates go too, or the next one would surface as the value.
            for (qsizetype i = sectionEnd(doc, header) - 1; i > header; --i) {
                if (doc.lines[i].kind == LineKind::Key && sameName(doc.lines[i].name, key)) {
                    doc.lines.removeAt(i);
                    changed = true;
                }
            }
            return changed;
        },
        errorText);
}

bool IniFile::deleteSection(const QString& section, QString* errorText)
{
    return modifyFile(
        path(), false,
        [&](Document& doc) {
            bool changed = false;
            for (qsizetype header = findSection(doc, section); header >= 0; header = findSection(doc, section)) {
                doc.lines.remove(header, sectionEnd(doc, header) - header);
                changed = true;
            }
            return changed;
        },
        errorText);
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(loadForReading(path()), section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findKey(loadForReading(path()), section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    const Document doc = loadForReading(path());
    QStringList names;
    for (const Line& line : doc.lines) {
        if (line.kind != LineKind::Section)
            continue;
        const bool seen =
            std::any_of(names.cbegin(), names.cend(), [&line](const QString& n) { return sameName(n, line.name); });
        if (!seen)
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    for (const IniEntry& entry : readSection(section))
        names.append(entry.key);
    return names;
}

QList<IniEntry> IniFile::readSection(const QString& section) const
{
    const Document doc = loadForReading(path());
    QList<IniEntry> entries;
    const qsizetype header = findSection(doc, section);
    if (header < 0)
        return entries;
    const qsizetype end = sectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = doc.lines[i];
        if (line.kind != LineKind::Key)
            continue;
        const bool seen = std::any_of(entries.cbegin(), entries.cend(),
                                      [&line](const IniEntry& e) { return sameName(e.key, line.name); });
        if (!seen)
            entries.append({line.name, unquote(line.rawValue)});
    }
    return entries;
}

bool IniFile::writeSection(const QString& section, const QList<IniEntry>& entries, QString* errorText)
{
    if (!validSection(section, errorText))
        return false;
    for (const IniEntry& entry : entries) {
        if (!validKey(entry.key, errorText) || !validValue(entry.value, errorText))
            return false;
    }
    return modifyFile(
        path(), isBareName(m_fileName),
        [&](Document& doc) {
            qsizetype header = findSection(doc, section);
            qsizetype at = -1;
            if (header < 0) {
                header = appendSection(doc, section);
            } else {
                // Only the first section of a name is read, so later ones lose their keys
                // too; one left with nothing but blank lines goes as a whole.
                qsizetype other = findSection(doc, section, header + 1);
                while (other >= 0) {
                    removeKeys(doc, other);
                    const qsizetype end = sectionEnd(doc, other);
                    const bool empty = std::all_of(doc.lines.cbegin() + other + 1, doc.lines.cbegin() + end, isBlank);
                    if (empty)
                        doc.lines.remove(other, end - other);
                    other = findSection(doc, section, empty ? other : end);
                }
                at = removeKeys(doc, header);
            }
            if (at < 0) {
                // After what the section holds, before the blank lines that part it from the next.
                at = sectionEnd(doc, header);
                while (at > header + 1 && isBlank(doc.lines[at - 1]))
                    --at;
            }
            for (const IniEntry& entry : entries)
                doc.lines.insert(at++, keyLine(entry.key, entry.value));
            return true;
        },
        errorText);
}

} // namespace qvr
