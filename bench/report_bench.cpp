// Report figures on 1,000,000 accounts in four account groups: the account analysis report
// over all of them, sorted and subtotalled by primary payer, written as a PDF. Times to the
// first finished page and to the complete file, peak memory, and as the floor the same
// selection as one hand-written SQL query stepped to the end, plus the time the page
// engine takes to write as many lines with no query at all; and the summarized version.
// Usage: report_bench [work folder]   (default /tmp/qvr_report_bench; the filled folder is kept)
#include "bench/bench_sql.h"
#include "bench/proc_status.h"
#include "core/storage/table_files.h"
#include "reports/page_engine.h"
#include "reports/report_engine.h"
#include "reports/report_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>

#include <cstdio>

#include <sqlite3.h>

using namespace qvr;

namespace {

constexpr int kAccounts = 1000000;
constexpr int kGroups = 4;
constexpr int kPayers = 300;


// The same kind of rows the Account Center benchmark makes, over four groups, with payers
// spread over the four payer groups; raw inserts with the indexes built afterwards.
bool fill(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Users"));
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    {
        Table accounts(&conn), payers(&conn), fields(&conn);
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        fields.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (!OpenGroupTable(accounts, GroupTable::Accounts, 1) || !OpenCarriers(payers) ||
            !OpenGroupTable(fields, GroupTable::Fields, 1))
            return false;
        for (int p = 0; p < kPayers; ++p) {
            payers.append();
            payers["CARRIER"].setValue(QStringLiteral("PAYER%1").arg(p));
            payers["NAME"].setValue(QStringLiteral("Payer Number %1").arg(p));
            payers["GROUPID"].setValue(1 + p % 4);
            payers.post();
        }
        for (bool (*opener)(Table&) : {OpenStatusTypes, OpenPriorityLevels, OpenDenialTypes, OpenAnsiCLP02, OpenConfig,
                                       OpenPayerGroups, OpenAccountGroups, OpenReports}) {
            Table t(&conn);
            opener(t);
        }
        conn.release(accounts.filePath());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Accounts.ADT")).constData(), &db) != SQLITE_OK)
        return false;
    const QList<QByteArray> indexSql = bench::DropIndexes(db);
    bench::Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; DELETE FROM Accounts; BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Accounts (ACTGRPORD, ACTNUMBER, PATNAME, TOTALCHGS, MISCNUM1, DISCGDATE, POLICY1CAR, "
        "FUDATE, USER, STATTYPE, PRIORITY, DENIALTYPE, ACTIVE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &ins, nullptr);
    const QDate base(2025, 1, 1);
    for (int i = 0; i < kAccounts; ++i) {
        const quint32 r = quint32(i) * 2654435761u;
        const QByteArray number = QByteArray::number(10000000 + i);
        const QByteArray name = "PATIENT " + QByteArray::number(r % 100000);
        const QByteArray disc = base.addDays(r % 700).toString(Qt::ISODate).toLatin1();
        const QByteArray fu = base.addDays(400 + r % 365).toString(Qt::ISODate).toLatin1();
        const QByteArray payer = "PAYER" + QByteArray::number(r % kPayers);
        const QByteArray user = QByteArray::number(1001 + r % 50).right(3);
        int p = 1;
        sqlite3_bind_double(ins, p++, 1 + i % kGroups);
        sqlite3_bind_text(ins, p++, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, p++, qint64(r % 2500000) * 100);
        sqlite3_bind_int64(ins, p++, qint64(r % 700000) * 100);
        sqlite3_bind_text(ins, p++, disc.constData(), int(disc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, payer.constData(), int(payer.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, fu.constData(), int(fu.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, p++, 1 + r % 12);
        sqlite3_bind_int64(ins, p++, 1 + r % 5);
        sqlite3_bind_int64(ins, p++, 1 + r % 4);
        sqlite3_bind_int64(ins, p++, (r % 10) < 7 ? 1 : 0);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    bool ok = bench::Exec(db, "COMMIT");
    ok = ok && bench::RebuildIndexes(db, indexSql);
    sqlite3_close(db);
    return ok;
}

// The floor: the report's selection and order as one query, every row stepped and its
// columns read.
double floorQuery(const QString& folder, qint64* rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/Accounts.ADT")).constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    const QByteArray attach =
        "ATTACH DATABASE '" + QFile::encodeName(folder + QStringLiteral("/Carriers.adt")) + "' AS c";
    bench::Exec(db, attach.constData());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT a.ACTNUMBER, a.PATNAME, p.NAME, a.DISCGDATE, a.TOTALCHGS, a.MISCNUM1 FROM Accounts a "
                       "LEFT JOIN c.Carriers p ON p._ROWID = (SELECT x._ROWID FROM c.Carriers x WHERE x.CARRIER = "
                       "a.POLICY1CAR ORDER BY x._ROWID LIMIT 1) ORDER BY a.POLICY1CAR, a._ROWID",
                       -1, &st, nullptr);
    *rows = 0;
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++*rows;
        sum += sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_bytes(st, 2) +
               sqlite3_column_int64(st, 4) % 7;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (sum == 42)
        std::printf(" ");
    return t.elapsed() / 1000.0;
}

// Page writing alone: the same number of lines of the same widths, no query.
double pageWriting(qint64 lines, int* pages)
{
    QElapsedTimer t;
    t.start();
    QFile out(QStringLiteral("/tmp/qvr_report_bench_pages.pdf"));
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setResolution(600);
    PageEngine engine(&writer, true, nullptr);
    PageSetup setup;
    setup.title = QStringLiteral("Page writing");
    setup.columnTitles = {QStringLiteral("Payer"), QStringLiteral("Account"), QStringLiteral("Patient"),
                          QStringLiteral("Disc"),  QStringLiteral("Charges"), QStringLiteral("Recovered"),
                          QStringLiteral("Pct")};
    double x = 0.5;
    for (int w : {14, 11, 13, 8, 9, 9, 7}) {
        setup.columns.push_back({x, w / 10.0, Qt::AlignLeft});
        x += w / 10.0 + 0.05;
    }
    engine.begin(setup);
    for (qint64 i = 0; i < lines; ++i) {
        engine.line({QStringLiteral("Payer Number 12"), QString::number(10000000 + i), QStringLiteral("PATIENT 12345"),
                     QStringLiteral("3/4/25"), QStringLiteral("$12,345.00"), QStringLiteral("$1,234.00"),
                     QStringLiteral("10.00%")},
                    false);
        if (engine.linesLeft() <= 2)
            engine.newPage();
    }
    engine.end();
    *pages = engine.pageCount();
    out.close();
    QFile::remove(out.fileName());
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr_report_bench");
    const QByteArray what = QByteArray::number(kAccounts) + " accounts in " + QByteArray::number(kGroups) + " groups";
    if (!bench::FillOnce(folder, fill, what.constData()))
        return 1;
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    ReportDefinition def;
    QString error;
    if (!FindReportDefinition(conn, QStringLiteral("Accounts by Primary Payer"), &def, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    def.groupChoice = ReportDefinition::AllGroups;
    std::printf("memory before the run: %lld kB resident, %lld kB peak\n", qvr::bench::StatusKb("VmRSS:"),
                qvr::bench::StatusKb("VmHWM:"));

    ReportContext ctx;
    ctx.connection = &conn;
    ctx.userNo = QStringLiteral("000");
    ctx.now = QDateTime::currentDateTime();
    QElapsedTimer run;
    double firstPage = -1;
    qint64 rssAtFirstPage = 0, rssAtHalf = 0;
    ctx.progress = [&](int pages, qint64 done, qint64 total) {
        if (firstPage < 0 && pages >= 2) {
            firstPage = run.elapsed() / 1000.0;
            rssAtFirstPage = qvr::bench::StatusKb("VmRSS:");
        }
        if (rssAtHalf == 0 && done >= total / 2)
            rssAtHalf = qvr::bench::StatusKb("VmRSS:");
        return true;
    };
    const QString pdf = folder + QStringLiteral("/report.pdf");
    run.start();
    const ReportResult r = WriteReportPdf(ctx, def, pdf);
    const double complete = run.elapsed() / 1000.0;
    if (!r.completed) {
        std::fprintf(stderr, "report failed: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("report \"%s\" over all groups: %lld accounts, %d pages, %.1f MB\n", qPrintable(def.name), r.accounts,
                r.pages, QFileInfo(pdf).size() / 1048576.0);
    std::printf("first page finished after %.2f s; complete PDF after %.2f s\n", firstPage, complete);
    std::printf("resident memory: %lld kB at the first page, %lld kB half-way, %lld kB at the end; peak %lld kB\n",
                rssAtFirstPage, rssAtHalf, qvr::bench::StatusKb("VmRSS:"), qvr::bench::StatusKb("VmHWM:"));

    // The same report with summarized totals only: the groups' sums come from the storage.
    ReportDefinition summary = def;
    summary.summary = true;
    ReportContext quiet = ctx;
    quiet.progress = nullptr;
    run.start();
    const ReportResult s = WriteReportPdf(quiet, summary, folder + QStringLiteral("/summary.pdf"));
    std::printf("summarized totals only: %d pages over %lld accounts in %.2f s%s\n", s.pages, s.accounts,
                run.elapsed() / 1000.0, s.completed ? "" : " (failed)");

    qint64 rows = 0;
    const double query = floorQuery(folder, &rows);
    int pages = 0;
    const double writing = pageWriting(rows, &pages);
    std::printf("floor: the selection as one SQL query, %lld rows stepped: %.2f s\n", rows, query);
    std::printf("floor: page writing alone, %lld lines on %d pages: %.2f s\n", rows, pages, writing);
    std::printf("complete PDF / (query + page writing) = %.2f\n", complete / (query + writing));
    return 0;
}
