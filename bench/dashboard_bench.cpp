// Denial Dashboard figures on 1,000,000 accounts in four account groups: the window opened
// (its first calculation) and Refresh, over all groups and over the open group alone, and
// for comparison the figures as one hand-written query that groups by the age bucket too.
// Usage: dashboard_bench [work folder]   (default /tmp/qvr_dashboard_bench; the filled folder is kept)
#include "admin/session_user.h"
#include "bench/bench_sql.h"
#include "bench/proc_status.h"
#include "core/process_state.h"
#include "core/storage/table_files.h"
#include "reports/ui/dashboard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <cstdio>

#include <sqlite3.h>

using namespace qvr;

namespace {

constexpr int kAccounts = 1000000;
constexpr int kGroups = 4;
constexpr int kPayers = 300;


// Payers spread over ten payer groups, nineteen denial types, discharge dates over two
// years, a third of the accounts recovered on a date of their own; raw inserts with the
// indexes built afterwards.
bool fill(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Users"));
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    {
        Table accounts(&conn), payers(&conn);
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        if (!OpenGroupTable(accounts, GroupTable::Accounts, 1) || !OpenCarriers(payers))
            return false;
        for (int p = 0; p < kPayers; ++p) {
            payers.append();
            payers["CARRIER"].setValue(QStringLiteral("PAYER%1").arg(p));
            payers["NAME"].setValue(QStringLiteral("Payer Number %1").arg(p));
            payers["GROUPID"].setValue(1 + p % 10);
            payers.post();
        }
        for (bool (*opener)(Table&) : {OpenDenialTypes, OpenPayerGroups}) {
            Table t(&conn);
            opener(t);
        }
        // The start files hold three groups; the accounts use a fourth as well.
        Table groups(&conn);
        if (!OpenAccountGroups(groups) || !groups.append())
            return false;
        groups["ACTGRPNAME"].setValue(QStringLiteral("Fourth"));
        groups["ACTGRPORD"].setValue(4);
        groups.post();
        conn.release(accounts.filePath());
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Accounts.ADT")).constData(), &db) != SQLITE_OK)
        return false;
    const QList<QByteArray> indexSql = bench::DropIndexes(db);
    bench::Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; DELETE FROM Accounts; BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Accounts (ACTGRPORD, ACTNUMBER, PATNAME, TOTALCHGS, MISCNUM1, DISCGDATE, MISCDATE, "
                       "POLICY1CAR, FUDATE, USER, STATTYPE, PRIORITY, DENIALTYPE, ACTIVE) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &ins, nullptr);
    const QDate base(2025, 1, 1);
    for (int i = 0; i < kAccounts; ++i) {
        const quint32 r = quint32(i) * 2654435761u;
        const QByteArray number = QByteArray::number(10000000 + i);
        const QByteArray name = "PATIENT " + QByteArray::number(r % 100000);
        const QByteArray disc = base.addDays(r % 700).toString(Qt::ISODate).toLatin1();
        const bool recovered = (r >> 8) % 3 == 0;
        const QByteArray recDate =
            recovered ? base.addDays(r % 700 + (r >> 12) % 300).toString(Qt::ISODate).toLatin1() : QByteArray();
        const QByteArray fu = base.addDays(400 + r % 365).toString(Qt::ISODate).toLatin1();
        const QByteArray payer = "PAYER" + QByteArray::number((r >> 4) % kPayers);
        const QByteArray user = QByteArray::number(1001 + r % 50).right(3);
        int p = 1;
        sqlite3_bind_double(ins, p++, 1 + i % kGroups);
        sqlite3_bind_text(ins, p++, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, p++, qint64(r % 2500000) * 100);
        sqlite3_bind_int64(ins, p++, recovered ? qint64(r % 700000) * 100 : 0);
        sqlite3_bind_text(ins, p++, disc.constData(), int(disc.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, recDate.constData(), int(recDate.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, payer.constData(), int(payer.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, fu.constData(), int(fu.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, p++, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, p++, 1 + r % 12);
        sqlite3_bind_int64(ins, p++, 1 + r % 5);
        sqlite3_bind_int64(ins, p++, 1 + (r >> 16) % 19);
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

// The floor: the same grouped scan, written by hand, stepped to the end.
double floorQuery(const QString& folder, qint64* groups)
{
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/Accounts.ADT")).constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT POLICY1CAR, DENIALTYPE, ifnull(min(6, max(0, (CAST(julianday(iif(MISCDATE = '', "
                       "date('now'), MISCDATE)) - julianday(DISCGDATE) AS INTEGER) - 1) / 30)), 0), count(*), "
                       "sum(TOTALCHGS), sum(iif(MISCNUM1 > 0, MISCNUM1, 0)), sum(MISCNUM1 > 0) FROM Accounts "
                       "WHERE ACTGRPORD IN (1, 2, 3, 4) GROUP BY 1, 2, 3",
                       -1, &st, nullptr);
    *groups = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++*groups;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr_dashboard_bench");
    const QByteArray what = QByteArray::number(kAccounts) + " accounts in " + QByteArray::number(kGroups) + " groups";
    if (!bench::FillOnce(folder, fill, what.constData()))
        return 1;
    Connection conn(folder, QStringLiteral(QVR_PROGRAM_DIR));
    // In the program the Account Center of the open group has the accounts open already.
    Table center(&conn);
    center.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(center, GroupTable::Accounts, 1)) {
        std::fprintf(stderr, "%s\n", qPrintable(center.lastError()));
        return 1;
    }
    CurrentGroupName = QStringLiteral("Working");
    CurrentGroupNo = 1;
    // All groups twice: the first window of the process also pays for loading the chart
    // library's fonts and styles once.
    for (int includeType : {2, 1, 2}) {
        QString error;
        if (!WriteDashboardSettings(folder, QStringLiteral("000"), {includeType, {}}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // The figures alone, on a connection of their own (no table file open before).
        QElapsedTimer t;
        t.start();
        {
            Connection fresh(folder, QStringLiteral(QVR_PROGRAM_DIR));
            DashboardInput in;
            in.userNo = QStringLiteral("000");
            in.openGroupName = CurrentGroupName;
            in.openGroupOrder = CurrentGroupNo;
            in.today = QDate::currentDate();
            DashboardFigures f;
            if (!CalculateDashboard(fresh, in, &f, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        const double engine = t.elapsed() / 1000.0;
        // Opening: the window is made, shown, and its first calculation shows the figures.
        t.restart();
        auto* w = new TFrmDashboard(conn, QStringLiteral("000"));
        w->resize(1000, 700);
        w->show();
        // The window calculates by itself once shown (after its 50 ms timer).
        while (w->figures().heading.isEmpty())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        const double open = t.elapsed() / 1000.0;
        t.restart();
        w->calculate();
        QApplication::processEvents();
        const double refresh = t.elapsed() / 1000.0;
        const DashboardFigures& f = w->figures();
        std::printf("%s: %lld accounts (%lld recovered), %s denied\n", qPrintable(f.heading), f.denials,
                    f.recoveredDenials, qPrintable(DashboardFigures::moneyText(f.deniedAmount)));
        std::printf("  figures alone on a new connection: %.3f s; window opened beside the Account Center until "
                    "the figures show: %.3f s; "
                    "refresh: %.3f s\n",
                    engine, open, refresh);
        delete w;
    }
    qint64 groups = 0;
    const double floor = floorQuery(folder, &groups);
    std::printf("for comparison, the age bucket as a grouping key of one hand-written query (%lld groups, "
                "sorted): %.3f s\n",
                groups, floor);
    std::printf("peak memory %lld kB\n", qvr::bench::StatusKb("VmHWM:"));
    return 0;
}
