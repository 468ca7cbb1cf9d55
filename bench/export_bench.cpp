// Export of a million accounts to comma-delimited text, next to the sqlite3 shell writing
// the same columns as CSV in the same run; the time to mark them exported; peak memory.
//   build/bin/export_bench [DATA FOLDER] [WORK FOLDER]
// DATA FOLDER defaults to the account_center_bench folder (a million accounts in group 1);
// its Accounts table is copied into WORK FOLDER first, so the original keeps its marks.
#include "bench/proc_status.h"
#include "core/storage/table_files.h"
#include "imports/data_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

using namespace qvr;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr_center_bench");
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/qvr_export_bench");
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/Users"));
    for (const QFileInfo& f : QDir(source).entryInfoList(QDir::Files)) {
        if (f.suffix().compare(QLatin1String("adt"), Qt::CaseInsensitive) == 0 &&
            !QFile::copy(f.filePath(), work + u'/' + f.fileName())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(f.filePath()));
            return 1;
        }
    }
    Connection connection(work, QStringLiteral(QVR_PROGRAM_DIR));
    ExportSettings settings;
    settings.outputFile = work + QStringLiteral("/accounts.csv");
    // The columns an office sends on: the account, the patient, the amounts, the dates, the payer.
    const QStringList chosen{QStringLiteral("Account Number"), QStringLiteral("Patient Name"),
                             QStringLiteral("Total Charges "), QStringLiteral("Discharge Date"),
                             QStringLiteral("Insurance Policy 1 Number"), QStringLiteral("Follow-up Date"),
                             QStringLiteral("Amount Recovered"), QStringLiteral("Assigned User")};
    for (const QString& c : AccountExportChoices())
        settings.accountFields.push_back(chosen.contains(c));
    settings.noteFields.assign(5, true);

    QElapsedTimer t;
    t.start();
    {
        // A folder from an older build gets its new indexes on first open; that is not the export.
        Table accounts(&connection);
        accounts.setIndexName(QStringLiteral("ORDPATNAME"));
        if (!OpenGroupTable(accounts, GroupTable::Accounts, 1)) {
            std::fprintf(stderr, "cannot open the accounts\n");
            return 1;
        }
    }
    std::printf("first open of the copied folder (index upkeep): %.2f s\n", t.elapsed() / 1000.0);
    // The peak memory from here on is the export's own ("5" resets the peak on Linux).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    t.restart();
    qint64 markStart = 0;
    const ExportResult r = RunExport(connection, 1, settings, [&](qint64 done, qint64 total, const QString&) {
        if (done + 1 == total)
            markStart = t.elapsed();
        return true;
    });
    const double exportS = t.elapsed() / 1000.0;
    if (!r.completed) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("export: %lld accounts, %.0f MB in %.2f s (file written after %.2f s, marking the rest); peak RSS "
                "%lld kB\n",
                r.records, double(QFileInfo(settings.outputFile).size()) / 1048576.0, exportS, markStart / 1000.0,
                bench::StatusKb("VmHWM:"));

    t.restart();
    QProcess shell;
    shell.setStandardOutputFile(work + QStringLiteral("/shell.csv"));
    shell.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), work + QStringLiteral("/Accounts.ADT"),
                 QStringLiteral("SELECT ACTNUMBER, PATNAME, TOTALCHGS, DISCGDATE, POLICY1, FUDATE, MISCNUM1, USER "
                                "FROM Accounts WHERE ACTGRPORD = 1 ORDER BY ACTGRPORD, PATNAME")});
    shell.waitForFinished(-1);
    const double shellS = t.elapsed() / 1000.0;
    std::printf("sqlite3 -csv of the same columns in the same order: %.2f s\n", shellS);
    std::printf("export / sqlite3: %.2fx\n", exportS / shellS);
    QDir(work).removeRecursively();
    return 0;
}
