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
        if (QFileInfo::exists(seed) && !seedTable(path, def, seed, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
