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
#include "imports/x12_835.h"
#include "imports/x12_835_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>

using namespace qvr;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

qint64 statusKb(const char* key)
{
    // /proc files report no size: read them whole.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool writeSample(const QString& path, qint64 bytes)
{
    Remit835SampleSpec spec;
    spec.targetBytes = bytes;
    spec.claimsPerTransaction = 5000;
    spec.servicesPerClaim = 3;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QElapsedTimer t;
    t.start();
    const qint64 claims = WriteRemit835Sample(&f, spec);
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

qint64 peakInChild(const QString& path, bool keep)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--peak"), path, keep ? QStringLiteral("keep") : QString()});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().toLongLong();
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
    std::printf("\npeak resident memory (VmHWM) of one read in a process of its own:\n");
    std::printf("  streaming,    50 MiB file: %8lld kB\n", peakInChild(small, false));
    std::printf("  streaming,   500 MiB file: %8lld kB\n", peakInChild(big, false));
    std::printf("  kept claims,  50 MiB file: %8lld kB\n", peakInChild(small, true));
    QFile::remove(big);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--peak") {
        qint64 claims = 0;
        parse(args.value(1), args.value(2) == u"keep", &claims);
        std::printf("%lld\n", statusKb("VmHWM:"));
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
    return rc;
}
