// 835 remittance figures.
//
// parse: a generated 50 MiB file (checks of 5,000 claims, 3 service lines per claim with
//   DTM, CAS, AMT and LQ) read by ReadRemit835, streaming and keeping the claims for a
//   preview, next to a memchr scan of the same file for its segment terminators (the floor:
//   reading the bytes and finding the segments, nothing more); then the peak memory of a
//   streaming read of the 50 MiB and of a 500 MiB file, each in a process of its own.
// import: 10,000 claims into a group already holding 1,000,000 accounts, next to raw SQLite
//   inserts of the same rows into tables with the same indexes.
//
// Usage: remit835_bench [parse|import|all] [work folder]   (default all, /tmp/qvr-835-bench)
//        remit835_bench --peak FILE [keep]   (internal: one read, prints its peak memory)
#include "accounts/account_groups.h"
#include "bench/proc_status.h"
#include "core/storage/table_files.h"
#include "core/storage/table_schema.h"
#include "imports/x12_835.h"
#include "imports/x12_835_generator.h"
#include "imports/x12_835_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace qvr;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;


bool writeSample(const QString& path, qint64 bytes)
{
    Remit835SampleShape shape;
    shape.targetBytes = bytes;
    shape.claimsPerTransaction = 5000;
    shape.servicesPerClaim = 3;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QElapsedTimer t;
    t.start();
    const qint64 claims = WriteRemit835Sample(&f, shape);
    f.close();
    std::printf("wrote %s: %.1f MiB, %lld claims in %.1f s\n", qPrintable(path), QFileInfo(path).size() / kMiB, claims,
                t.elapsed() / 1000.0);
    return claims > 0;
}

// Reads the file in 1 MiB blocks and counts its '~' terminators.
double memchrScan(const QString& path, qint64* segments)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    QElapsedTimer t;
    t.start();
    qint64 n = 0;
    for (;;) {
        const qint64 got = f.read(block.data(), block.size());
        if (got <= 0)
            break;
        const char* p = block.constData();
        const char* end = p + got;
        while ((p = static_cast<const char*>(std::memchr(p, '~', size_t(end - p)))) != nullptr) {
            ++n;
            ++p;
        }
    }
    *segments = n;
    return t.nsecsElapsed() / 1e9;
}

double parse(const QString& path, bool keep, qint64* claims)
{
    qint64 n = 0;
    Remit835ReadOptions options;
    options.keepClaims = keep;
    options.sink = [&](const Remit835Claim&, const QByteArray&) { ++n; };
    QElapsedTimer t;
    t.start();
    const Remit835File file = ReadRemit835(path, options);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (!file.error.isEmpty())
        std::fprintf(stderr, "read failed: %s\n", qPrintable(file.error));
    *claims = n;
    return seconds;
}

// One read in a fresh process (no heap pages left from an earlier read): its time and
// its peak resident memory.
std::pair<double, qint64> inChild(const QString& path, bool keep)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--peak"), path, keep ? QStringLiteral("keep") : QString()});
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    return {parts.value(0).toDouble(), parts.value(1).toLongLong()};
}

int parseFigures(const QString& work)
{
    const QString small = work + QStringLiteral("/remit50.835");
    const QString big = work + QStringLiteral("/remit500.835");
    if (!writeSample(small, 50 * 1024 * 1024) || !writeSample(big, 500LL * 1024 * 1024))
        return 1;
    const double mib = QFileInfo(small).size() / kMiB;
    qint64 segments = 0, claims = 0;
    memchrScan(small, &segments); // warm the page cache for both runs
    double floor = 1e9, streaming = 1e9, keeping = 1e9;
    for (int i = 0; i < 3; ++i) {
        floor = std::min(floor, memchrScan(small, &segments));
        streaming = std::min(streaming, parse(small, false, &claims));
        keeping = std::min(keeping, parse(small, true, &claims));
    }
    std::printf("\nparse of %.1f MiB (%lld segments, %lld claims), best of 3:\n", mib, segments, claims);
    std::printf("  memchr scan (floor)        %8.3f s  %8.0f MiB/s\n", floor, mib / floor);
    std::printf("  ReadRemit835, streaming    %8.3f s  %8.0f MiB/s  (%.1fx the floor)\n", streaming, mib / streaming,
                streaming / floor);
    std::printf("  ReadRemit835, kept claims  %8.3f s  %8.0f MiB/s  (%.1fx the floor)\n", keeping, mib / keeping,
                keeping / floor);
    std::printf("\none read in a fresh process: time and peak resident memory (VmHWM):\n");
    const auto show = [&](const char* what, const QString& path, bool keep) {
        const auto [seconds, kb] = inChild(path, keep);
        std::printf("  %-26s %8.3f s  %6.0f MiB/s  %8lld kB\n", what, seconds, QFileInfo(path).size() / kMiB / seconds,
                    kb);
    };
    show("streaming,    50 MiB file", small, false);
    show("streaming,   500 MiB file", big, false);
    show("kept claims,  50 MiB file", small, true);
    QFile::remove(big);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Import

constexpr int kAccounts = 1000000;
constexpr int kClaims = 10000;

// Every field of a table file, bound in catalogue order; fields not given are empty.
class RawInsert {
public:
    RawInsert(SqliteDb* db, const QString& schema, const char* table)
    {
        m_def = findTableDef(QString::fromLatin1(table));
        QByteArray cols, params;
        for (const FieldDef& f : m_def->fields) {
            cols += (cols.isEmpty() ? "" : ", ") + QByteArray("\"") + f.name + '"';
            params += params.isEmpty() ? "?" : ", ?";
        }
        m_st = std::make_unique<Statement>(db, "INSERT INTO \"" + schema.toUtf8() + "\".\"" + m_def->name + "\" (" +
                                                   cols + ") VALUES (" + params + ")");
        m_values.resize(m_def->fields.size());
    }
    void set(const char* field, const QVariant& value)
    {
        m_values[size_t(m_def->fieldIndex(QString::fromLatin1(field)))] = value;
    }
    bool run()
    {
        for (size_t i = 0; i < m_values.size(); ++i) {
            const FieldDef& f = m_def->fields[i];
            bindValue(*m_st, int(i) + 1, f.type,
                      m_values[i].isValid() ? normaliseValue(f, m_values[i]) : emptyValue(f.type));
            m_values[i] = QVariant();
        }
        const bool ok = m_st->step() == 101; // SQLITE_DONE
        m_st->reset();
        return ok;
    }

private:
    const TableDef* m_def = nullptr;
    std::unique_ptr<Statement> m_st;
    std::vector<QVariant> m_values;
};

// Fills the group with a million accounts and their user-field rows, the indexes built
// after the rows as a restore would.
bool prefill(Connection& connection, double group)
{
    for (const GroupTable which :
         {GroupTable::Accounts, GroupTable::Fields, GroupTable::AdjClaim, GroupTable::AdjSvc, GroupTable::Services}) {
        Table t(&connection);
        t.setIndexName(which == GroupTable::Fields ? QStringLiteral("ORDACTNUMBER") : QStringLiteral("ORDCLAIMNUMBER"));
        if (!OpenGroupTable(t, which, group))
            return false;
    }
    connection.release(connection.resolveDataPath(QStringLiteral("Accounts.ADT")));
    connection.release(connection.resolveDataPath(QStringLiteral("Fields.ADT")));
    QString error;
    auto db = SqliteDb::open(connection.dataFolder() + QStringLiteral("Accounts.ADT"), SqliteDb::Mode::Shared, &error);
    if (!db)
        return false;
    db->exec("ATTACH '" + (connection.dataFolder() + QStringLiteral("Fields.ADT")).toUtf8() + "' AS f");
    const TableDef* accounts = findTableDef(u"Accounts");
    const TableDef* fields = findTableDef(u"Fields");
    for (const IndexDef& ix : accounts->indexes)
        db->exec(QByteArray("DROP INDEX main.\"") + ix.name + '"');
    for (const IndexDef& ix : fields->indexes)
        db->exec(QByteArray("DROP INDEX f.\"") + ix.name + '"');
    db->exec("BEGIN");
    {
        RawInsert a(db.get(), QStringLiteral("main"), "Accounts");
        RawInsert f(db.get(), QStringLiteral("f"), "Fields");
        for (int i = 0; i < kAccounts; ++i) {
            const QString number = QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'));
            a.set("ACTGRPORD", group);
            a.set("ACTNUMBER", number);
            a.set("PATNAME", QStringLiteral("PATIENT %1").arg(i % 50000));
            a.set("CLAIMNUMBER", QStringLiteral("Q%1").arg(i, 7, 10, QLatin1Char('0')));
            a.set("TOTALCHGS", QVariant::fromValue(Money::fromCents(10000 + i % 90000)));
            a.set("USER", QStringLiteral("%1").arg(i % 12, 3, 10, QLatin1Char('0')));
            a.set("FUDATE", QDate(2026, 1, 1).addDays(i % 300));
            a.set("POLICY1CAR", QStringLiteral("PAYER%1").arg(i % 300));
            a.set("STATTYPE", 1 + i % 5);
            a.set("DENIALTYPE", 1 + i % 9);
            a.set("ACTIVE", true);
            f.set("ACTGRPORD", group);
            f.set("ACTNUMBER", number);
            if (!a.run() || !f.run())
                return false;
        }
    }
    for (const IndexDef& ix : accounts->indexes)
        db->exec(createIndexSql(*accounts, ix, QStringLiteral("main")));
    for (const IndexDef& ix : fields->indexes)
        db->exec(createIndexSql(*fields, ix, QStringLiteral("f")));
    return db->exec("COMMIT");
}

// The rows the import writes for the claims, inserted straight into the same tables
// (claim numbers prefixed so that they are new rows beside the imported ones), in
// commits of 200 claims as the import makes them. The rows are built before the clock
// starts: only the inserts are timed.
double rawInserts(Connection& connection, const Remit835File& file, double group)
{
    struct Rows {
        QString claim, account;
        const Remit835Claim* c;
        Remit835Detail detail;
    };
    std::vector<Rows> rows;
    rows.reserve(file.claims.size());
    for (const Remit835Claim& c : file.claims) {
        const QString id = c.SSN.isEmpty() ? c.PATIENTNUMBER : c.SSN;
        rows.push_back({u'R' + c.CLP01, u'R' + id + u':' + c.CLP01, &c, DecodeRemit835Claim(c, file.raw, {})});
    }
    QString error;
    auto db = SqliteDb::open(connection.dataFolder() + QStringLiteral("Accounts.ADT"), SqliteDb::Mode::Shared, &error);
    for (const char* name : {"Fields", "AdjClaim", "AdjSvc", "Services"})
        db->exec("ATTACH '" + (connection.dataFolder() + QLatin1String(name) + QStringLiteral(".ADT")).toUtf8() +
                 "' AS " + name);
    RawInsert a(db.get(), QStringLiteral("main"), "Accounts");
    RawInsert f(db.get(), QStringLiteral("Fields"), "Fields");
    RawInsert ac(db.get(), QStringLiteral("AdjClaim"), "AdjClaim");
    RawInsert as(db.get(), QStringLiteral("AdjSvc"), "AdjSvc");
    RawInsert sv(db.get(), QStringLiteral("Services"), "Services");
    const auto money = [](const QString& text) { return QVariant::fromValue(Money::fromDouble(text.toDouble())); };
    QElapsedTimer t;
    t.start();
    int inGroup = 0;
    db->exec("BEGIN IMMEDIATE");
    for (const Rows& r : rows) {
        const Remit835Claim& c = *r.c;
        a.set("ACTGRPORD", group);
        a.set("ACTNUMBER", r.account);
        a.set("PATSSN", c.SSN.isEmpty() ? c.PATIENTNUMBER : c.SSN);
        a.set("PATNAME", c.PATIENTNAME);
        a.set("CLAIMNUMBER", r.claim);
        a.set("CLAIMMEMO", r.detail.CLAIMMEMO);
        a.set("POLICY1INSURED", c.INSUREDNAME);
        a.set("POLICY1", c.POLICYNUMBER);
        a.set("POLICY1CAR", QStringLiteral("1512345671"));
        a.set("TOTALCHGS", money(c.CLP03));
        a.set("TOTALPAID", money(c.CLP04));
        a.set("TOTALPATIENT", money(c.CLP05));
        a.set("TOTALADJ", money(c.CLP03));
        a.set("DISCGDIAG", c.CLP11);
        a.set("CLP02STATUS", c.CLP02);
        a.set("FUDATE", QDate(2026, 3, 11));
        a.set("USER", QStringLiteral("000"));
        a.set("STATTYPE", 1);
        a.set("PRIORITY", 1);
        a.set("DENIALTYPE", 0);
        a.set("PLACEDATE", QDate(2026, 3, 9));
        a.set("ACTIVE", true);
        a.run();
        f.set("ACTGRPORD", group);
        f.set("ACTNUMBER", r.account);
        f.run();
        for (const Remit835Adjustment& adj : r.detail.adjustments) {
            RawInsert& ins = adj.service == 0 ? ac : as;
            ins.set("ACTGRPORD", group);
            ins.set("CLAIMNUMBER", r.claim);
            ins.set("CAS01", adj.CAS[0]);
            ins.set("CAS02", adj.CAS[1]);
            ins.set("CAS03", money(adj.CAS[2]));
            if (adj.service != 0)
                ins.set("SVCNUMBER", QString::number(adj.service));
            ins.run();
        }
        for (const Remit835Service& s : r.detail.services) {
            sv.set("ACTGRPORD", group);
            sv.set("CLAIMNUMBER", r.claim);
            sv.set("SVCIDQUALIFIER", s.SVCIDQUALIFIER);
            sv.set("PROCCODE", s.PROCCODE);
            sv.set("LINECHGAMT", money(s.LINECHGAMT));
            sv.set("LINEPAYAMT", money(s.LINEPAYAMT));
            sv.set("UNITOFSVCPAID", s.UNITOFSVCPAID);
            sv.set("DATESVC", QDate::fromString(s.DATESVC, QStringLiteral("yyyyMMdd")));
            sv.set("MEMO", s.MEMO);
            sv.set("SVCNUMBER", QString::number(s.number));
            sv.run();
        }
        if (++inGroup == 200) {
            db->exec("COMMIT");
            db->exec("BEGIN IMMEDIATE");
            inGroup = 0;
        }
    }
    db->exec("COMMIT");
    return t.nsecsElapsed() / 1e9;
}

int importFigures(const QString& work)
{
    const QString folder = work + QStringLiteral("/data/");
    QDir().mkpath(folder + QStringLiteral("Users"));
    Connection connection(folder, QStringLiteral(QVR_PROGRAM_DIR));
    double group = 0;
    QString error;
    if (CreateAccountGroup(connection, QStringLiteral("Bench"), &group, &error) != CreateGroupResult::Created) {
        std::fprintf(stderr, "cannot create the group: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!prefill(connection, group)) {
        std::fprintf(stderr, "cannot fill the group\n");
        return 1;
    }
    std::printf("\nfilled the group with %d accounts and user-field rows in %.1f s\n", kAccounts, t.elapsed() / 1000.0);

    const QString path = work + QStringLiteral("/remit10k.835");
    {
        Remit835SampleShape shape;
        shape.claims = kClaims;
        shape.servicesPerClaim = 3;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        WriteRemit835Sample(&f, shape);
    }
    const Remit835File file = ReadRemit835(path);
    const std::vector<bool> all(file.claims.size(), true);

    Connection fresh(folder, QStringLiteral(QVR_PROGRAM_DIR));
    const double raw = rawInserts(fresh, file, group);
    const qint64 before = bench::StatusKb("VmHWM:");
    t.restart();
    const Remit835ImportResult r = ImportRemit835(fresh, file, all, group, QStringLiteral("000"), path);
    const double ours = t.nsecsElapsed() / 1e9;
    if (!r.error.isEmpty() || r.imported != kClaims) {
        std::fprintf(stderr, "import failed: %s (%lld imported, %lld failed: %s)\n", qPrintable(r.error), r.imported,
                     r.failed, qPrintable(r.firstFailure));
        return 1;
    }
    std::printf("import of %d claims x 3 service lines into a group of %d accounts:\n", kClaims, kAccounts);
    std::printf("  raw SQLite inserts of the same rows  %7.2f s\n", raw);
    std::printf("  ImportRemit835                       %7.2f s  %6.0f claims/s  (%.1fx the raw inserts)\n", ours,
                kClaims / ours, ours / raw);
    std::printf("  peak resident memory (VmHWM): %lld kB (%lld kB before the import)\n", bench::StatusKb("VmHWM:"), before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--peak") {
        qint64 claims = 0;
        const double seconds = parse(args.value(1), args.value(2) == u"keep", &claims);
        std::printf("%.4f %lld\n", seconds, bench::StatusKb("VmHWM:"));
        return 0;
    }
    const QString what = args.value(0, QStringLiteral("all"));
    const QString work = args.value(1, QStringLiteral("/tmp/qvr-835-bench"));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    std::printf("load average: %s\n", [] {
        QFile f(QStringLiteral("/proc/loadavg"));
        f.open(QIODevice::ReadOnly);
        static QByteArray text;
        text = f.readAll().trimmed();
        return text.constData();
    }());
    int rc = 0;
    if (what == u"parse" || what == u"all")
        rc |= parseFigures(work);
    if (what == u"import" || what == u"all")
        rc |= importFigures(work);
    return rc;
}
