// Text import figures on a 1,000,000-line comma-separated account file:
//   reading and splitting the file alone (the text side of the import),
//   the import into a new group of a fresh data folder through RunTextImport (Accounts.ADT
//   with all its indexes, the user-field rows, payers made once),
//   and the same file loaded by the sqlite3 shell's .import into a table with the same
//   columns and indexes (made from the catalogue), then copied into it with one INSERT.
// Prints both times, their ratio and the peak resident memory of this process.
// Usage: import_bench [work folder] [lines]   (default /tmp/qvr-import-bench, emptied first;
// 1,000,000 lines)
#include "accounts/account_groups.h"
#include "admin/session_user.h"
#include "bench/proc_status.h"
#include "core/storage/connection.h"
#include "core/storage/table_schema.h"
#include "imports/text_import.h"
#include "imports/text_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace qvr;

namespace {

int kLines = 1000000;

const char* const kLast[] = {"ASHGROVE",  "BELLWEN", "CORRIDAN", "DUNMORE", "ELSWORTH",  "FARRANT",  "GILLIVAN",
                             "HALVERSEN", "IRVELL",  "JORSTAD",  "KESTREL", "LINDQVANE", "MORROWAY", "NETTLEFIELD"};
const char* const kFirst[] = {"ARLO",   "BRYN",   "CASSIA", "DERRIC", "ELOWEN", "FENNA", "GARRET", "HOLLIS",
                              "ISOLDE", "JASPER", "KEIRA",  "LORCAN", "MIREN",  "NOLAN", "ORLA",   "PERRIN"};
const char* const kCity[] = {"Elmbridge", "Fallow Creek", "North Lerrow", "Sandmere", "Oakhollow", "Westbury Flats"};
const char* const kState[] = {"TX", "OK", "NM", "LA", "AR"};

// One line per account; every 7th charge has a thousands comma inside quotes, as exports write them.
void writeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray block = "ACCT,FIRST,LAST,CHARGES,DISCHARGED,PAYER,CITY,STATE,ZIP\r\n";
    char line[256];
    for (int i = 0; i < kLines; ++i) {
        const quint32 r = quint32(i) * 2654435761u;
        const unsigned cents = r % 2500000;
        const int day = 1 + int(r % 28), month = 1 + int((r / 28) % 12);
        const int n = std::snprintf(line, sizeof line, "B%08d,%s,%s,%u.%02u,2025%02d%02d,PAYR%03u,%s,%s,%05u\r\n", i,
                                    kFirst[(r / 64) % std::size(kFirst)], kLast[r % std::size(kLast)], cents / 100,
                                    cents % 100, month, day, r % 300, kCity[(r / 7) % std::size(kCity)],
                                    kState[(r / 11) % std::size(kState)], 70000 + r % 9000);
        block.append(line, n);
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}


double readOnly(const QString& path)
{
    QElapsedTimer t;
    t.start();
    TextLineReader reader;
    reader.open(path);
    QString line, field;
    qint64 fields = 0;
    while (reader.readLine(&line)) {
        DelimitedLine split(line, u',', QChar(u'"'));
        while (split.next(&field))
            ++fields;
    }
    std::printf("  read and split: %lld fields in %.1f s\n", fields, t.elapsed() / 1000.0);
    return t.elapsed() / 1000.0;
}

ConfigSet benchSet()
{
    ConfigSet set;
    set.FieldDelimiter = QStringLiteral("Comma");
    set.HeaderRow = true;
    for (const char* name :
         {"Account Number", "Patient First Name", "Patient Last Name", "Total Charges", "Discharge Date",
          "Insurance Policy 1 Payer ID", "Patient City", "Patient State", "Patient Zip"})
        set.Fields.append(QLatin1String(name) + QStringLiteral(",0,0,"));
    return set;
}

// The sqlite3 shell's own CSV load into a staging table, then one INSERT ... SELECT into
// the catalogue's Accounts table with all its indexes in place (no value conversion:
// the figure is the floor for getting these rows into that table).
double sqliteImport(const QString& folder, const QString& csv)
{
    const TableDef& def = *findTableDef(u"Accounts");
    QByteArray script = ".bail on\n.mode csv\n" + createTableSql(def) + ";\n";
    for (const IndexDef& ix : def.indexes)
        script += createIndexSql(def, ix) + ";\n";
    for (const QByteArray& sql : implicitIndexSql(def))
        script += sql + ";\n";
    script += ".import '" + csv.toUtf8() + "' csvin\n";
    script += "BEGIN;\nINSERT INTO Accounts (ACTGRPORD, ACTNUMBER, PATNAME, TOTALCHGS, DISCGDATE, POLICY1CAR, "
              "PATADDRESS) SELECT 4, ACCT, FIRST || ' ' || LAST, CAST(REPLACE(CHARGES, '.', '') AS INTEGER) * 100, "
              "DISCHARGED, PAYER, CITY || ', ' || STATE || ' ' || ZIP FROM csvin;\nDROP TABLE csvin;\nCOMMIT;\n";
    QProcess p;
    p.setProgram(QStringLiteral("sqlite3"));
    p.setArguments({folder + QStringLiteral("/sqlite.db")});
    QElapsedTimer t;
    t.start();
    p.start();
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double seconds = t.elapsed() / 1000.0;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr-import-bench");
    if (argc > 2)
        kLines = std::max(1, QByteArray(argv[2]).toInt());
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/data/Users"));
    const QString csv = work + QStringLiteral("/accounts.csv");

    QElapsedTimer t;
    t.start();
    writeFile(csv);
    std::printf("wrote %d lines (%.0f MB) in %.1f s\n", kLines, QFileInfo(csv).size() / 1e6, t.elapsed() / 1000.0);
    readOnly(csv);

    Connection connection(work + QStringLiteral("/data"), QStringLiteral(QVR_PROGRAM_DIR));
    double group = 0;
    QString error;
    if (CreateAccountGroup(connection, QStringLiteral("Bench"), &group, &error) != CreateGroupResult::Created) {
        std::fprintf(stderr, "cannot create the group: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 before = bench::StatusKb("VmHWM:");
    t.restart();
    const TextImportResult r = RunTextImport(connection, benchSet(), csv, group);
    const double ours = t.elapsed() / 1000.0;
    const qint64 peak = bench::StatusKb("VmHWM:");
    if (!r.error.isEmpty() || r.added != kLines) {
        std::fprintf(stderr, "import failed: %s (%lld added)\n", qPrintable(r.error), r.added);
        return 1;
    }
    std::printf("  RunTextImport: %lld accounts (+ user-field rows, %lld payers) in %.1f s, %.0f lines/s\n", r.added,
                r.payersAdded, ours, kLines / ours);
    std::printf("  peak resident memory (VmHWM): %lld kB (%lld kB before the import)\n", peak, before);

    const double raw = sqliteImport(work, csv);
    std::printf("  sqlite3 .import + INSERT into Accounts with its indexes: %.1f s\n", raw);
    std::printf("ratio RunTextImport / sqlite3: %.1f\n", ours / raw);
    return 0;
}
