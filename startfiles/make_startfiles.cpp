// Builds the StartFiles/ templates: one table file per catalogue entry, with its named
// indexes, filled with the seed rows kept as readable CSV beside this file.
//   qvr_mkstart <startfiles source folder> <output folder>
#include "core/storage/catalogue.h"
#include "core/storage/sqlite_db.h"
#include "core/storage/table_schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstdio>

#include <sqlite3.h>

using namespace qvr;

namespace {

// RFC 4180: fields separated by commas, quoted fields may hold commas, quotes ("")
// and line breaks.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            if (fieldStarted || !field.isEmpty() || !row.isEmpty()) {
                row << field;
                rows << row;
            }
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

QVariant seedValue(const FieldDef& f, const QString& text)
{
    switch (f.type) {
    case FieldType::Logical:
        return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return text.toLongLong();
    case FieldType::Double:
        return text.toDouble();
    case FieldType::Date:
        return QDate::fromString(text, Qt::ISODate);
    default:
        return normaliseValue(f, text);
    }
}

bool seedTable(const QString& dbPath, const TableDef& def, const QString& csvPath, QString* error)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(csvPath);
        return false;
    }
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll()));
    if (rows.isEmpty())
        return true;
    std::vector<int> fieldOf;
    QByteArray cols;
    QByteArray marks;
    for (const QString& name : rows.front()) {
        const int fi = def.fieldIndex(name.trimmed());
        if (fi < 0) {
            *error = QStringLiteral("%1: %2 is not a field of %3").arg(csvPath, name, QLatin1StringView(def.name));
            return false;
        }
        fieldOf.push_back(fi);
        cols += (cols.isEmpty() ? "" : ", ") + quoteIdentifier(def.fields[size_t(fi)].name);
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    auto db = SqliteDb::open(dbPath, SqliteDb::Mode::Shared, error);
    if (!db || !db->exec("BEGIN", error))
        return false;
    Statement st(db, "INSERT INTO " + quoteIdentifier(def.name) + " (" + cols + ") VALUES (" + marks + ")", error);
    if (!st.isValid())
        return false;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.size() != qsizetype(fieldOf.size())) {
            *error = QStringLiteral("%1 line %2: %3 values for %4 columns").arg(csvPath).arg(r + 1).arg(row.size()).arg(fieldOf.size());
            return false;
        }
        StatementRun run(st);
        for (size_t c = 0; c < fieldOf.size(); ++c) {
            const FieldDef& f = def.fields[size_t(fieldOf[c])];
            bindValue(st, int(c) + 1, f.type, seedValue(f, row[qsizetype(c)]));
        }
        if (st.step() != SQLITE_DONE) {
            *error = QStringLiteral("%1 line %2: %3").arg(csvPath).arg(r + 1).arg(db->lastErrorText());
            return false;
        }
    }
    return db->exec("COMMIT", error);
}

// The 835 code lists come from the published X12 code tables kept in x12/.
QString seedFileFor(const QString& source, const TableDef& def)
{
    const QString name = QString::fromLatin1(def.name);
    if (name == u"AnsiCLP02")
        return source + QStringLiteral("/x12/clp02.csv");
    if (name == u"AnsiCAS02")
        return source + QStringLiteral("/x12/carc.csv");
    if (name == u"AnsiLQ02")
        return source + QStringLiteral("/x12/rarc.csv");
    return source + QStringLiteral("/seed/") + name + QStringLiteral(".csv");
}

// ---------------------------------------------------------------------------
// The shipped letter library and print forms are kept as marked-up text, one file per
// document, so that their wording can be read and reviewed as prose. qvr_mkstart turns
// each into an RTF document in Arial 11 pt on a Letter page with 1 inch margins.
//
// A source file starts with "Key: value" header lines, then an empty line, then the body.
// Body markup: paragraphs are separated by empty lines ("- " begins a bullet item,
// "# " a centred title, "## " a bold heading). Letters join the lines of a paragraph;
// forms keep every line as a line of its own, so their fill-in rows stay as written;
// headings carry the space above them, so empty lines only make the source readable.
// Letters are framed alike: date, payer address block, a Re: block naming patient,
// policy, claim and account ("Detail: Label | value" headers add lines to it), the body,
// and a closing with the signing user's name and title.

struct SourceDoc {
    QString fileName;
    QHash<QString, QString> header;
    QList<std::pair<QString, QString>> details;
    QStringList bodyLines;
};

bool readSourceDoc(const QString& path, SourceDoc* doc, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    doc->fileName = QFileInfo(path).fileName();
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(u'\r').split(u'\n');
    qsizetype i = 0;
    for (; i < lines.size() && !lines[i].trimmed().isEmpty(); ++i) {
        const qsizetype colon = lines[i].indexOf(u':');
        if (colon <= 0) {
            *error = QStringLiteral("%1 line %2: a header line needs \"Key: value\"").arg(path).arg(i + 1);
            return false;
        }
        const QString key = lines[i].left(colon).trimmed();
        const QString value = lines[i].mid(colon + 1).trimmed();
        if (key == u"Detail") {
            const qsizetype bar = value.indexOf(u'|');
            if (bar < 0) {
                *error = QStringLiteral("%1 line %2: a Detail needs \"Label | value\"").arg(path).arg(i + 1);
                return false;
            }
            doc->details.append({value.left(bar).trimmed(), value.mid(bar + 1).trimmed()});
        } else {
            doc->header.insert(key, value);
        }
    }
    doc->bodyLines = lines.mid(i + 1);
    return true;
}

QByteArray rtfText(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

constexpr char kRtfStart[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                             "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1080\\margb1080\n";

QByteArray rtfLine(const QString& text, const char* format = "\\ql\\sa0")
{
    return QByteArray("\\pard") + format + "\\plain\\f0\\fs22 " + rtfText(text) + "\\par\n";
}

QByteArray rtfBody(const QStringList& lines, bool joinLines)
{
    QByteArray out;
    QString para;
    auto flush = [&] {
        if (para.isEmpty())
            return;
        if (para.startsWith(u"## "))
            out += "\\pard\\ql\\sb200\\sa100\\plain\\f0\\fs22\\b " + rtfText(para.mid(3)) + "\\par\n";
        else if (para.startsWith(u"# "))
            out += "\\pard\\qc\\sa240\\plain\\f0\\fs28\\b " + rtfText(para.mid(2)) + "\\par\n";
        else if (para.startsWith(u"- "))
            out += "\\pard\\ql\\li720\\fi-360\\tx720\\sa80\\plain\\f0\\fs22 \\bullet\\tab " + rtfText(para.mid(2)) +
                   "\\par\n";
        else
            out += rtfLine(para, joinLines ? "\\ql\\sa200" : "\\ql\\sa180");
        para.clear();
    };
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            flush();
            continue;
        }
        if (!joinLines || line.startsWith(u"- ") || line.startsWith(u"#"))
            flush();
        para += para.isEmpty() ? line : u' ' + line;
        if (!joinLines)
            flush();
    }
    flush();
    return out;
}

QByteArray letterRtf(const SourceDoc& doc)
{
    QByteArray out = kRtfStart;
    out += rtfLine(QStringLiteral("[~Current Date~]"));
    out += rtfLine(QString());
    // The attention line heads the addressee block: the label queued when a letter is
    // printed takes the payer's name and address from the lines that follow it.
    out += rtfLine(QStringLiteral("Attn: Appeals and Reconsiderations"));
    out += rtfLine(QStringLiteral("[~Insurance Policy #1 Carrier~]"));
    out += rtfLine(QStringLiteral("[~Insurance Policy #1 Address~]"));
    out += rtfLine(QString());
    out += "\\pard\\ql\\sa120\\plain\\f0\\fs22\\b Re:\\tab " + rtfText(doc.header.value(QStringLiteral("Subject"))) +
           "\\par\n";
    QList<std::pair<QString, QString>> block = {
        {QStringLiteral("Patient:"), QStringLiteral("[~Patient Name~]")},
        {QStringLiteral("Insured:"), QStringLiteral("[~Insurance Policy #1 Insured~]")},
        {QStringLiteral("Member ID:"), QStringLiteral("[~Insurance Policy #1 Number~]")},
        {QStringLiteral("Claim Number:"), QStringLiteral("[~Claim Number~]")},
        {QStringLiteral("Account Number:"), QStringLiteral("[~Account Number~]")},
        {QStringLiteral("Dates of Service:"), QStringLiteral("[~Admission Date~] to [~Discharge Date~]")},
        {QStringLiteral("Billed Charges:"), QStringLiteral("[~Total Charges~]")},
    };
    block += doc.details;
    for (const auto& [label, value] : block)
        out +=
            "\\pard\\ql\\li720\\tx2880\\sa0\\plain\\f0\\fs22 " + rtfText(label) + "\\tab " + rtfText(value) + "\\par\n";
    out += rtfLine(QString());
    out += rtfLine(doc.header.value(QStringLiteral("Salutation"), QStringLiteral("Dear Appeals Reviewer:")),
                   "\\ql\\sa200");
    out += rtfBody(doc.bodyLines, true);
    out += rtfLine(QStringLiteral("Sincerely,"));
    out += rtfLine(QString());
    out += rtfLine(QString());
    out += rtfLine(QString());
    out += rtfLine(QStringLiteral("[~User Name~]"));
    out += rtfLine(QStringLiteral("[~User Title~]"));
    out += rtfLine(QStringLiteral("[~Provider Name~]"));
    out += rtfLine(QStringLiteral("[~Provider Address~]"));
    out += rtfLine(QStringLiteral("[~Provider City~], [~Provider State~] [~Provider Zip~]"));
    out += rtfLine(QStringLiteral("Phone: [~Provider Phone~]\tFax: [~Provider Fax~]"), "\\ql\\tx4320\\sa0");
    out += "}";
    return out;
}

QByteArray formRtf(const SourceDoc& doc)
{
    QByteArray out = kRtfStart;
    out += rtfBody(doc.bodyLines, false);
    out += "}";
    return out;
}

QStringList sourceFiles(const QString& folder)
{
    QStringList files;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files << fi.filePath();
    return files;
}

bool requireKeys(const SourceDoc& doc, std::initializer_list<const char*> keys, QString* error)
{
    for (const char* key : keys) {
        if (doc.header.value(QString::fromLatin1(key)).isEmpty()) {
            *error = QStringLiteral("%1: the header \"%2:\" is missing").arg(doc.fileName, QLatin1StringView(key));
            return false;
        }
    }
    return true;
}

// Letter files are named "<LETTERID>-<anything>.txt"; system letters keep numbers below
// the first number given to an office's own letters.
bool seedLetters(const QString& dbPath, const TableDef& def, const QString& folder, QString* error)
{
    auto db = SqliteDb::open(dbPath, SqliteDb::Mode::Shared, error);
    if (!db || !db->exec("BEGIN", error))
        return false;
    Statement st(
        db,
        "INSERT INTO " + quoteIdentifier(def.name) +
            " (CATIDENT, SUBIDENT, LETTERNAME, LETTER, \"DEFAULT\", LETTERID, LETTERTYPE) VALUES (?, ?, ?, ?, 1, ?, ?)",
        error);
    if (!st.isValid())
        return false;
    QSet<QString> names;
    for (const QString& path : sourceFiles(folder)) {
        SourceDoc doc;
        if (!readSourceDoc(path, &doc, error) ||
            !requireKeys(doc, {"Name", "Category", "Subcategory", "Subject"}, error))
            return false;
        bool ok = false;
        const int id = doc.fileName.section(u'-', 0, 0).toInt(&ok);
        if (!ok || id <= 0 || id >= 5000) {
            *error =
                QStringLiteral("%1: the file name must begin with a letter number from 1 to 4999").arg(doc.fileName);
            return false;
        }
        const QString name = doc.header.value(QStringLiteral("Name"));
        if (names.contains(name)) {
            *error = QStringLiteral("%1: another letter is named \"%2\"").arg(doc.fileName, name);
            return false;
        }
        names.insert(name);
        StatementRun run(st);
        bindValue(st, 1, FieldType::Text, doc.header.value(QStringLiteral("Category")));
        bindValue(st, 2, FieldType::Text, doc.header.value(QStringLiteral("Subcategory")));
        bindValue(st, 3, FieldType::Text, name);
        bindValue(st, 4, FieldType::Memo, QString::fromLatin1(letterRtf(doc)));
        bindValue(st, 5, FieldType::Integer, id);
        bindValue(st, 6, FieldType::Text, doc.header.value(QStringLiteral("State"), QStringLiteral("FED")));
        if (st.step() != SQLITE_DONE) {
            *error = QStringLiteral("%1: %2").arg(doc.fileName, db->lastErrorText());
            return false;
        }
    }
    return db->exec("COMMIT", error);
}

bool seedForms(const QString& dbPath, const TableDef& def, const QString& folder, QString* error)
{
    auto db = SqliteDb::open(dbPath, SqliteDb::Mode::Shared, error);
    if (!db || !db->exec("BEGIN", error))
        return false;
    Statement st(
        db, "INSERT INTO " + quoteIdentifier(def.name) + " (FORMNAME, FORMDESC, \"DEFAULT\", FORM) VALUES (?, ?, 1, ?)",
        error);
    if (!st.isValid())
        return false;
    for (const QString& path : sourceFiles(folder)) {
        SourceDoc doc;
        if (!readSourceDoc(path, &doc, error) || !requireKeys(doc, {"Name", "Description"}, error))
            return false;
        StatementRun run(st);
        bindValue(st, 1, FieldType::Text, doc.header.value(QStringLiteral("Name")));
        bindValue(st, 2, FieldType::Text, doc.header.value(QStringLiteral("Description")));
        bindValue(st, 3, FieldType::Memo, QString::fromLatin1(formRtf(doc)));
        if (st.step() != SQLITE_DONE) {
            *error = QStringLiteral("%1: %2").arg(doc.fileName, db->lastErrorText());
            return false;
        }
    }
    return db->exec("COMMIT", error);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qvr_mkstart <startfiles source folder> <output folder>\n");
        return 2;
    }
    const QString source = args[1];
    const QString out = args[2];
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }
    for (const TableDef& def : catalogue()) {
        const QString path = out + u'/' + QString::fromLatin1(def.name) + QStringLiteral(".adt");
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        QString error;
        if (!createTableFile(path, def, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        const QString seed = seedFileFor(source, def);
        bool seeded = true;
        if (qstrcmp(def.name, "MasterLetters") == 0)
            seeded = seedLetters(path, def, source + QStringLiteral("/letters"), &error);
        else if (qstrcmp(def.name, "MasterForms") == 0)
            seeded = seedForms(path, def, source + QStringLiteral("/forms"), &error);
        else if (QFileInfo::exists(seed))
            seeded = seedTable(path, def, seed, &error);
        if (!seeded) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
