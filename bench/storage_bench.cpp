// Storage figures on a 1,000,000-row Accounts.ADT in four groups:
//   append through Table vs raw prepared inserts (same transaction size),
//   open a group on ORDPATNAME and read 50 rows, find nearest on a name, move 50 rows
//   on (each against a hand-written SQLite query doing the same), an exact count of a
//   group's range, and peak memory while paging through the whole table.
// Usage: storage_bench [work folder]   (the 1M-row file is kept there between runs)
#include "core/storage/table_files.h"
#include "core/storage/table_schema.h"
#include "core/storage/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include <sqlite3.h>

using namespace qvr;

namespace {

const char* const kLast[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "RODRIGUEZ",
                             "MARTINEZ", "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS", "TAYLOR",
                             "MOORE", "JACKSON", "MARTIN", "LEE", "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ",
                             "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER", "YOUNG", "ALLEN", "KING", "WRIGHT"};
const char* const kFirst[] = {"JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER", "MICHAEL", "LINDA", "DAVID",
                              "ELIZABETH", "WILLIAM", "BARBARA", "RICHARD", "SUSAN", "JOSEPH", "JESSICA", "THOMAS",
                              "SARAH", "CHARLES", "KAREN", "ANNA", "LUIS", "MARIA", "CHEN", "FATIMA", "OMAR"};

// Different parts of r choose the last name, first name and initial. For r = 5000: 5000 % 35 = 30
// is WALKER, 5000 / 64 = 78 and 78 % 26 = 0 is JAMES, 5000 / 4096 = 1 is B, giving "WALKER, JAMES
// B". At most 35 x 26 x 26 = 23,660 names exist, so a million rows hold many duplicates.
QString nameFor(quint32 r)
{
    return QStringLiteral("%1, %2 %3")
        .arg(QLatin1StringView(kLast[r % std::size(kLast)]), QLatin1StringView(kFirst[(r / 64) % std::size(kFirst)]))
        .arg(QChar(u'A' + int((r / 4096) % 26)));
}

// Fills the fields of one account row the way an import would.
void fillAccount(QVariantList& v, const TableDef& def, int i, double group)
{
    // Looked up on the first call and kept for the life of the program, so every later call has to
    // pass the same table definition.
    static const int iGroup = def.fieldIndex(u"ACTGRPORD"), iNum = def.fieldIndex(u"ACTNUMBER"),
                     iName = def.fieldIndex(u"PATNAME"), iChg = def.fieldIndex(u"TOTALCHGS"),
                     iFu = def.fieldIndex(u"FUDATE"), iStat = def.fieldIndex(u"STATTYPE"),
                     iCar = def.fieldIndex(u"POLICY1CAR"), iDisc = def.fieldIndex(u"DISCGDATE");
    // Unsigned multiplication wraps at 32 bits, and the odd factor gives each i its own r. The row
    // depends on nothing but i and group, so both append tests write identical data.
    const quint32 r = quint32(i) * 2654435761u;
    v.clear();
    // One empty value of the right type for each field, in field order; the indexes above and the
    // callers' column loops rely on v having exactly this shape.
    for (const FieldDef& f : def.fields)
        v << emptyValue(f.type);
    v[iGroup] = group;
    // Padded to eight digits: row 42 becomes "A00000042".
    v[iNum] = QStringLiteral("A%1").arg(i, 8, 10, QChar(u'0'));
    v[iName] = nameFor(r);
    // The remainder is in cents, so charges run from 0.00 to 24,999.99.
    v[iChg] = QVariant::fromValue(Money::fromCents(qint64(r % 2500000)));
    v[iFu] = QDate(2026, 1, 1).addDays(r % 365);
    v[iDisc] = QDate(2025, 1, 1).addDays(r % 700);
    v[iStat] = qint64(1 + r % 8);
    v[iCar] = QStringLiteral("PAYER%1").arg(r % 300);
}

// Builds one placeholder for each field in definition order, so parameter n belongs to field n -
// 1. Two fields a and b give the form (a,b) VALUES (?,?).
QByteArray insertSql(const TableDef& def)
{
    QByteArray cols, marks;
    for (const FieldDef& f : def.fields) {
        cols += (cols.isEmpty() ? "" : ",") + quoteIdentifier(f.name);
        marks += marks.isEmpty() ? "?" : ",?";
    }
    return "INSERT INTO " + quoteIdentifier(def.name) + " (" + cols + ") VALUES (" + marks + ")";
}

double rawAppend(const QString& path, const TableDef& def, int rows, int txSize)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::Shared, nullptr);
    Statement st(db, insertSql(def));
    QVariantList v;
    QElapsedTimer t;
    // Starts after the file is open and the statement prepared, so the result covers the rows and
    // their commits.
    t.start();
    // IMMEDIATE takes SQLite's write lock at once instead of at the first insert.
    db->exec("BEGIN IMMEDIATE");
    for (int i = 0; i < rows; ++i) {
        fillAccount(v, def, i, 1 + i % 4);
        StatementRun run(st);
        // SQLite numbers parameters from 1 while the fields count from 0, hence c + 1.
        for (int c = 0; c < v.size(); ++c)
            bindValue(st, c + 1, def.fields[size_t(c)].type, v[c]);
        st.step();
        // Commits after rows 500, 1000 and so on when txSize is 500, and opens the next
        // transaction straight away. One is therefore still open after the loop, even if empty,
        // and the last COMMIT closes it.
        if ((i + 1) % txSize == 0) {
            db->exec("COMMIT");
            db->exec("BEGIN IMMEDIATE");
        }
    }
    db->exec("COMMIT");
    return t.nsecsElapsed() / 1e6;
}

// The counterpart of rawAppend(): the same rows and the same transaction size, but written through
// Table, so the ratio of the two times shows what that layer costs.
double tableAppend(Connection& conn, const TableDef& def, int rows, int txSize)
{
    Table t(&conn);
    OpenTableFile(t, QStringLiteral("Accounts"), QStringLiteral("Accounts"), QStringLiteral("adt, adi, adm"));
    QVariantList v;
    QElapsedTimer clock;
    clock.start();
    BatchTransaction batch({&t}, txSize, 1 << 30);
    for (int i = 0; i < rows; ++i) {
        fillAccount(v, def, i, 1 + i % 4);
        t.append();
        for (int c = 0; c < v.size(); ++c)
            t.setValue(c, v[c]);
        t.post();
        batch.step();
    }
    // Comes before the clock is read, so that the end of the batch is part of the time, as the
    // last COMMIT is in rawAppend().
    batch.finish();
    return clock.nsecsElapsed() / 1e6;
}

// Sorts its own copy and leaves the caller's list in order. The list must not be empty; of 60
// values it returns the 31st smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// On Linux ru_maxrss is in kilobytes. It is a peak for the whole process and does not go down when
// memory is released.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The hand-written side of the comparison. columns has to equal the number of result columns in
// cols, because run() reads that many from each row.
struct Hand {
    std::shared_ptr<SqliteDb> db;
    QByteArray cols;
    int columns = 0;
    // Reads every column of every row into Qt values, as a hand-written reader would.
    int run(Statement& st)
    {
        int n = 0;
        while (st.step() == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                // SQLite stores a type with each value rather than with each column, so it is
                // asked for again on every row. Text and NULL both take the default branch.
                switch (sqlite3_column_type(st.get(), c)) {
                case SQLITE_INTEGER:
                    (void)QVariant(st.int64(c));
                    break;
                case SQLITE_FLOAT:
                    (void)QVariant(st.real(c));
                    break;
                default:
                    (void)QVariant(st.text(c));
                }
            }
            ++n;
        }
        // A statement that has been stepped must be reset before new values can be bound; main()
        // runs the same ones sixty times.
        st.reset();
        return n;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qvr-bench");
    const TableDef& def = *findTableDef(u"Accounts");
    QDir().mkpath(work);

    // 1. Appends, 100,000 rows in transactions of 500, into fresh files from the template.
    if (argc < 3 || qstrcmp(argv[2], "read") != 0) {
        // The whole group is skipped when the second argument is "read", which leaves just the
        // tests on the large file.
        const int rows = 100000, tx = 500;
        const QString appendDir = work + QStringLiteral("/append");
        // Clears what an interrupted run may have left. QFile::copy() below does not overwrite, so
        // an old raw.adt would stay in use with its rows.
        QDir(appendDir).removeRecursively();
        QDir().mkpath(appendDir);
        Connection conn(appendDir, QStringLiteral(QVR_PROGRAM_DIR));
        const double viaTable = tableAppend(conn, def, rows, tx);
        QFile::copy(conn.startFilesFolder() + QStringLiteral("Accounts.adt"), appendDir + QStringLiteral("/raw.adt"));
        const double raw = rawAppend(appendDir + QStringLiteral("/raw.adt"), def, rows, tx);
        std::printf("append %d rows (22 indexes, tx %d): Table %.0f ms, raw sqlite3 %.0f ms, ratio %.2f\n", rows, tx,
                    viaTable, raw, viaTable / raw);
        QDir(appendDir).removeRecursively();
    }

    // The 1,000,000-row file: built once by raw inserts, indexes made afterwards.
    const QString bigDir = work + QStringLiteral("/big");
    const QString bigFile = bigDir + QStringLiteral("/Accounts.ADT");
    const int total = 1000000;
    // Nothing but the file's presence is checked. After a change to the fields, the indexes or
    // fillAccount(), delete it so that it is built again.
    if (!QFile::exists(bigFile)) {
        QDir().mkpath(bigDir);
        QElapsedTimer t;
        t.start();
        QString err;
        auto db = SqliteDb::create(bigFile, &err);
        db->exec(createTableSql(def));
        // Lets go of the creating connection first, since rawAppend() opens one of its own.
        db.reset();
        rawAppend(bigFile, def, total, 20000);
        db = SqliteDb::open(bigFile, SqliteDb::Mode::Shared, &err);
        for (const IndexDef& ix : def.indexes)
            db->exec(createIndexSql(def, ix));
        // Stores statistics that SQLite's query planner uses when it chooses an index.
        db->exec("ANALYZE");
        std::printf("built %d-row Accounts.ADT in %.1f s\n", total, t.elapsed() / 1000.0);
    }

    Connection conn(bigDir, QStringLiteral(QVR_PROGRAM_DIR));
    Hand hand;
    hand.db = SqliteDb::open(bigFile, SqliteDb::Mode::Shared, nullptr);
    hand.cols = "_ROWID, _VER";
    for (const FieldDef& f : def.fields)
        hand.cols += ", " + quoteIdentifier(f.name);
    // The two extra columns are _ROWID and _VER, which come ahead of the fields in the list.
    hand.columns = int(def.fields.size()) + 2;
    // Kept as text because the loop prepares it inside the timed part; the three statements below
    // are prepared once, before any timing.
    const QByteArray handFirstSql = "SELECT " + hand.cols + " FROM Accounts WHERE ACTGRPORD = ? ORDER BY PATNAME, _ROWID LIMIT 50";
    Statement handNearest(hand.db, "SELECT " + hand.cols
                                       + " FROM Accounts WHERE ACTGRPORD = ? AND PATNAME >= ? ORDER BY PATNAME, _ROWID LIMIT 1");
    // Compares name and row number as a pair, so reading resumes exactly after a given row even
    // among equal names. After ("SMITH, JAMES A", 10) comes row 11 of the same name, if there is
    // one, and then the later names. Comparing names alone would skip the duplicates.
    Statement handNext(hand.db, "SELECT " + hand.cols
                                    + " FROM Accounts WHERE ACTGRPORD = ? AND (PATNAME, _ROWID) > (?, ?) ORDER BY PATNAME, _ROWID LIMIT 50");
    Statement handCount(hand.db, "SELECT count(*) FROM Accounts WHERE ACTGRPORD = ?");

    std::vector<double> tOpen, hOpen, tNear, hNear, tMove, tPage, hMove, tCount, hCount;
    // A fixed seed makes every run search for the same names.
    QRandomGenerator rng(7);
    // Type-ahead and scrolling work on a table that is already open.
    Table warm(&conn);
    warm.setIndexName(QStringLiteral("ORDPATNAME"));
    OpenGroupTable(warm, GroupTable::Accounts, 1);
    for (int rep = 0; rep < 60; ++rep) {
        // Goes through groups 1 to 4 in turn, fifteen times each.
        const double group = 1 + rep % 4;
        // Seven characters, like a name partly typed: "SMITH, JAMES A" becomes "SMITH, " and a
        // longer last name is cut, as in "RODRIGU".
        const QString name = nameFor(rng.generate()).left(7);
        QElapsedTimer c;

        // Started before the Table exists, so creating it, choosing the index and opening it are
        // all counted.
        c.start();
        Table t(&conn);
        t.setIndexName(QStringLiteral("ORDPATNAME"));
        OpenGroupTable(t, GroupTable::Accounts, group);
        QString sink;
        for (int i = 0; i < 50 && !t.eof(); ++i) {
            sink = t["PATNAME"].asString();
            t.next();
        }
        tOpen.push_back(c.nsecsElapsed() / 1e6);

        // The hand-written reader prepares its statement too, as a window opening would.
        c.restart();
        {
            Statement handFirst(hand.db, handFirstSql);
            handFirst.bind(1, group);
            hand.run(handFirst);
        }
        hOpen.push_back(c.nsecsElapsed() / 1e6);

        // Confines the open table to one group, which is also what recordCount() counts further
        // down. It is set before the clock restarts and is not part of the search time.
        warm.setRange({group}, {group});
        c.restart();
        warm.findNearest({group, name});
        tNear.push_back(c.nsecsElapsed() / 1e6);
        // Remembers where the search landed, so that handNext can start from the same row after
        // warm has moved on.
        const QString at = warm["PATNAME"].asString();
        const qint64 atRow = warm.rowId();

        c.restart();
        handNearest.bind(1, group);
        handNearest.bind(2, name);
        hand.run(handNearest);
        hNear.push_back(c.nsecsElapsed() / 1e6);

        c.restart();
        // Leaves warm fifty rows further on, which is why the search is repeated, untimed, before
        // the page read.
        for (int i = 0; i < 50; ++i) {
            warm.next();
            sink = warm["PATNAME"].asString();
        }
        tMove.push_back(c.nsecsElapsed() / 1e6);

        // The same 50 rows as a grid reads them: one page from the current row on.
        warm.findNearest({group, name});
        c.restart();
        // 51 rows are the current one and the fifty after it, to match the fifty steps above.
        const auto page = warm.readAhead(51);
        tPage.push_back(c.nsecsElapsed() / 1e6);
        if (page.size() != 51)
            std::printf("short page %zu\n", page.size());

        c.restart();
        handNext.bind(1, group);
        handNext.bind(2, at);
        handNext.bind(3, atRow);
        hand.run(handNext);
        hMove.push_back(c.nsecsElapsed() / 1e6);

        c.restart();
        const qint64 n = warm.recordCount();
        tCount.push_back(c.nsecsElapsed() / 1e6);
        c.restart();
        handCount.bind(1, group);
        handCount.step();
        // The value has to be read before the reset, after which the row is gone.
        const qint64 hn = handCount.int64(0);
        handCount.reset();
        hCount.push_back(c.nsecsElapsed() / 1e6);
        if (n != hn)
            std::printf("count mismatch %lld %lld\n", (long long)n, (long long)hn);
    }
    std::printf("(medians of 60 runs, milliseconds)          Table    hand SQL   ratio\n");
    // The ratio is Table time over hand-written time, so 2.00 means that Table took twice as long.
    const auto line = [](const char* what, const std::vector<double>& a, const std::vector<double>& b) {
        std::printf("%-42s %8.3f %9.3f %7.2f\n", what, median(a), median(b), median(a) / median(b));
    };
    line("open group on ORDPATNAME + read 50 rows", tOpen, hOpen);
    line("find nearest on a name", tNear, hNear);
    line("move 50 rows on (next() x 50)", tMove, hMove);
    // Set against the same hand-written times as the line above, since both ways move on by the
    // same fifty rows.
    line("move 50 rows on (readAhead, as grids read)", tPage, hMove);
    line("exact count of a group's range (250,000)", tCount, hCount);

    // Peak memory while paging through all 1,000,000 rows.
    Table t(&conn);
    t.setIndexName(QStringLiteral("ORDPATNAME"));
    OpenTableFile(t, QStringLiteral("Accounts"), QStringLiteral("Accounts"), QStringLiteral("adt, adi, adm"));
    // Taken after the table is open. The peak already includes everything the process has done so
    // far, so only growth beyond it shows up in the later figures.
    const long before = peakRssKb();
    long at10 = 0;
    int seen = 0;
    QElapsedTimer scan;
    scan.start();
    for (bool ok = t.first(); ok; ok = t.next()) {
        // Met once, at row 100,000. If paging holds on to no rows, this figure and the final one
        // stay close together.
        if (++seen == total / 10)
            at10 = peakRssKb();
    }
    std::printf("paging through %d rows: %.1f s; peak RSS before %ld KB, after 10%% %ld KB, after 100%% %ld KB\n", seen,
                scan.elapsed() / 1000.0, before, at10, peakRssKb());
    return 0;
}
