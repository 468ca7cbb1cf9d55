// Backup and restore of a table larger than 4 GiB: the archive's entry needs the ZIP64
// size fields, and the restored table must hold every byte.
//
//   build/bin/backup_large_bench [WORK FOLDER]
//
// Needs about three times the table's size free (the folder, its snapshot, the restore).
#include "admin/backup.h"
#include "bench_sql.h"
#include "core/storage/table_files.h"
#include "proc_status.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

#include <sqlite3.h>
#include <zip.h>

using namespace qvr;

namespace {

constexpr int kRows = 4400;         // notes of a mebibyte each: 4.3 GiB
constexpr int kNoteBytes = 1 << 20; // below SQLite's default limit of a value

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

bool fillNotes(const QString& folder)
{
    const QByteArray sql = "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN; "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           QByteArray::number(kRows) +
                           ") INSERT INTO Notes (ACTGRPORD, ACTNUMBER, DATE, NOTEDESC, NOTE) "
                           "SELECT 1, printf('L%07d', i), '2026-03-01', 'Long note', "
                           "printf('%d ', i) || printf('%.*c', " +
                           QByteArray::number(kNoteBytes) + ", 'x') FROM n; COMMIT;";
    return bench::ExecOnNotes(folder, sql);
}

// Bytes of note text and rows: what must come back whole.
QByteArray notesFingerprint(const QString& folder)
{
    sqlite3* db = nullptr;
    QByteArray out = "?";
    if (sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("Notes.ADT")).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*), sum(length(NOTE)), max(ACTNUMBER) FROM Notes", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            out = QByteArray::number(sqlite3_column_int64(st, 0)) + " rows, " +
                  QByteArray::number(sqlite3_column_int64(st, 1)) + " bytes of notes, last " +
                  reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

qint64 largestEntry(const QString& archive)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za)
        return -1;
    qint64 largest = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0)
            largest = qMax(largest, qint64(st.size));
    }
    zip_discard(za);
    return largest;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr_backup_large");
    const QString data = work + QStringLiteral("/Data/");
    QDir(work).removeRecursively();
    QDir().mkpath(data);
    QElapsedTimer t;
    t.start();
    if (!fillNotes(data)) {
        std::fprintf(stderr, "filling the notes failed\n");
        return 1;
    }
    const QByteArray before = notesFingerprint(data);
    std::printf("Notes.ADT of %.2f GiB (%s) in %.1f s\n",
                double(QFileInfo(data + QStringLiteral("Notes.ADT")).size()) / double(1LL << 30), before.constData(),
                seconds(t));

    Connection conn(data, QStringLiteral(QVR_PROGRAM_DIR));
    const QString archive = work + QStringLiteral("/backup.zip");
    t.restart();
    const BackupResult made = RunBackup(conn, archive, QStringLiteral("bench"));
    if (made.outcome != BackupOutcome::Done) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(made.message));
        return 1;
    }
    std::printf("backup: %.1f s, archive %.1f MB, largest entry %.2f GiB, peak RSS %lld kB\n", seconds(t),
                double(QFileInfo(archive).size()) / 1048576.0, double(largestEntry(archive)) / double(1LL << 30),
                bench::StatusKb("VmHWM:"));

    t.restart();
    const QString restored = work + QStringLiteral("/Restored/");
    const BackupResult back = RunRestore(conn, archive, QStringLiteral("bench"), restored);
    if (back.outcome != BackupOutcome::Done) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(back.message));
        return 1;
    }
    const QByteArray after = notesFingerprint(restored);
    std::printf("restore: %.1f s, peak RSS %lld kB; restored %s\n", seconds(t), bench::StatusKb("VmHWM:"),
                after.constData());
    const bool same = after == before;
    std::printf("%s\n", same ? "the restored notes are the backed-up ones" : "THE RESTORED NOTES DIFFER");
    if (qEnvironmentVariableIsEmpty("QVR_KEEP"))
        QDir(work).removeRecursively();
    return same ? 0 : 1;
}
