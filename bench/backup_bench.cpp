// Backup and verified restore of a large data folder (its accounts with two notes each),
// against `zip -r` of the same folder,
// and the User Audit Trail Log's first page over millions of records.
//
//   build/bin/backup_bench [DATA FOLDER] [WORK FOLDER]
//
// DATA FOLDER defaults to the account_center_bench folder (a million accounts); it is
// copied into WORK FOLDER first, so the original is never written.
#include "admin/audit_trail_log.h"
#include "admin/backup.h"
#include "bench_sql.h"
#include "core/storage/table_files.h"
#include "proc_status.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include <sqlite3.h>

using namespace qvr;

namespace {

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Fills the audit table with `rows` records straight through SQLite, once.
bool fillAuditTrail(const QString& folder, qint64 rows)
{
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    {
        Table t(&conn);
        if (!OpenAuditTrail(t))
            return false;
    }
    const QString path = conn.resolveDataPath(QStringLiteral("PatientTracking.adt"));
    conn.release(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO PatientTracking (TRUSER, TRDATE, TRACCOUNT, TRDESC, TRDESCL, TRACTGROUP) "
                       "VALUES (?, '2026-03-01', ?, 'Record Viewed', 'Viewed', 'Bench')",
                       -1, &ins, nullptr);
    for (qint64 i = 0; i < rows; ++i) {
        const QByteArray user = QByteArray::number(100 + i % 50);
        const QByteArray account = QByteArray::number(10000000 + i);
        sqlite3_bind_text(ins, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, account.constData(), int(account.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Two notes per account, as a busy office keeps them, straight through SQLite.
bool fillNotes(const QString& folder)
{
    const QByteArray sql =
        "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; ATTACH DATABASE '" +
        QFile::encodeName(folder + QStringLiteral("Accounts.ADT")) +
        "' AS a; BEGIN; DELETE FROM Notes; "
        "INSERT INTO Notes (ACTGRPORD, ACTNUMBER, DATE, NOTEDESC, NOTE) SELECT ACTGRPORD, ACTNUMBER, '2026-03-01', "
        "'Called payer', 'Spoke with the payer''s provider services line about the denial; the representative "
        "asked for the itemised bill and the operative report, which were faxed the same day.' FROM a.Accounts; "
        "INSERT INTO Notes (ACTGRPORD, ACTNUMBER, DATE, NOTEDESC, NOTE) SELECT ACTGRPORD, ACTNUMBER, '2026-03-15', "
        "'Appeal sent', 'First-level appeal mailed with medical records; follow up in thirty days.' FROM a.Accounts; "
        "COMMIT;";
    return bench::ExecOnNotes(folder, sql);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr_center_bench");
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/qvr_backup_bench");
    const QString data = work + QStringLiteral("/Data/");
    QDir(work).removeRecursively();
    QDir().mkpath(data);
    for (const QFileInfo& f : QDir(source).entryInfoList(QDir::Files)) {
        if (f.suffix().compare(QLatin1String("adt"), Qt::CaseInsensitive) == 0 &&
            !QFile::copy(f.filePath(), data + f.fileName())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(f.filePath()));
            return 1;
        }
    }
    if (!fillNotes(data)) {
        std::fprintf(stderr, "filling the notes failed\n");
        return 1;
    }
    std::printf("data folder with two notes per account: %.0f MB in %s\n", double(folderBytes(data)) / 1048576.0,
                qPrintable(data));
    Connection conn(data, QStringLiteral(QVR_PROGRAM_DIR));

    QElapsedTimer t;
    t.start();
    const BackupResult made = RunBackup(conn, work + QStringLiteral("/backup.zip"), QStringLiteral("bench"));
    const double backupS = seconds(t);
    const qint64 backupPeak = bench::StatusKb("VmHWM:");
    if (made.outcome != BackupOutcome::Done) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(made.message));
        return 1;
    }
    std::printf("backup (snapshot, AES-256 zip, read back): %.2f s, archive %.0f MB, peak RSS %lld kB\n", backupS,
                double(QFileInfo(work + QStringLiteral("/backup.zip")).size()) / 1048576.0, backupPeak);

    t.restart();
    const QString restored = work + QStringLiteral("/Restored/");
    const BackupResult back = RunRestore(conn, work + QStringLiteral("/backup.zip"), QStringLiteral("bench"), restored);
    const double restoreS = seconds(t);
    if (back.outcome != BackupOutcome::Done) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(back.message));
        return 1;
    }
    std::printf("restore (checked, unpacked, quick check, swapped in): %.2f s, peak RSS %lld kB\n", restoreS,
                bench::StatusKb("VmHWM:"));

    t.restart();
    QProcess zip;
    zip.setWorkingDirectory(data);
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("-r"), work + QStringLiteral("/plain.zip"), QStringLiteral(".")});
    zip.waitForFinished(-1);
    const double zipS = seconds(t);
    std::printf("zip -r of the same folder: %.2f s, archive %.0f MB\n", zipS,
                double(QFileInfo(work + QStringLiteral("/plain.zip")).size()) / 1048576.0);
    std::printf("backup / zip -r: %.2fx   restore / zip -r: %.2fx\n", backupS / zipS, restoreS / zipS);

    const qint64 auditRows =
        qEnvironmentVariableIntValue("QVR_AUDIT_ROWS") > 0 ? qEnvironmentVariableIntValue("QVR_AUDIT_ROWS") : 5000000;
    t.restart();
    if (!fillAuditTrail(data, auditRows)) {
        std::fprintf(stderr, "filling the audit trail failed\n");
        return 1;
    }
    std::printf("filled %lld audit records in %.1f s\n", auditRows, seconds(t));
    Connection fresh(data, QStringLiteral(QVR_PROGRAM_DIR));
    t.restart();
    Table audit(&fresh);
    audit.setIndexName(QStringLiteral("TRUSER"));
    OpenAuditTrail(audit);
    AuditTrailModel model;
    model.reload(audit);
    std::printf("audit viewer: first page of %d rows over %lld records in %.1f ms\n", model.rowCount(), auditRows,
                double(t.nsecsElapsed()) / 1e6);
    QDir(work).removeRecursively();
    return 0;
}
