// Several workstations on one data folder, played by child processes of this test
// program: concurrent posts, the session liveness lock, the maintenance lock, and a
// process killed in the middle of its posts.
#include "core/storage/locks.h"
#include "core/storage/table_files.h"
#include "core/storage/transaction.h"
#include "support/child_process.h"
#include "support/data_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace qvr;
using namespace qvr::test;

namespace {

Connection childConnection(const QStringList& args) { return Connection(args.value(0), QStringLiteral(QVR_PROGRAM_DIR)); }

void sayReady()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// Appends rows and, between them, adds one to a shared counter row; a post refused
// because the other process changed the row is retried from fresh data.
const bool regPostLoop = registerChild("post-loop", [](const QStringList& args) {
    Connection conn = childConnection(args);
    const QString prefix = args.value(1);
    const int count = args.value(2).toInt();
    Table payers(&conn);
    payers.setIndexName(QStringLiteral("CARRIER"));
    if (!OpenCarriers(payers))
        return 1;
    for (int i = 0; i < count; ++i) {
        if (!payers.append())
            return 2;
        payers["CARRIER"].setValue(prefix + QString::number(i));
        if (!payers.post())
            return 3;
        for (int attempt = 0;; ++attempt) {
            if (attempt > 200 || !payers.findKey({QStringLiteral("COUNTER")}) || !payers.edit())
                return 4;
            payers["MISC2"].setValue(QString::number(payers["MISC2"].asString().toInt() + 1));
            if (payers.post())
                break;
            payers.cancel();
        }
    }
    return 0;
});

// Posts one payer: a workstation's single save while another one runs a long loop.
const bool regPostOne = registerChild("post-one", [](const QStringList& args) {
    Connection conn = childConnection(args);
    Table payers(&conn);
    if (!OpenCarriers(payers) || !payers.append())
        return 1;
    payers["CARRIER"].setValue(args.value(1));
    return payers.post() ? 0 : 2;
});

const bool regHoldLiveness = registerChild("hold-liveness", [](const QStringList& args) {
    LivenessLock lock;
    if (!lock.acquire(args.value(0)))
        return 1;
    sayReady();
    QThread::sleep(60);
    return 0;
});

const bool regHoldMaintenance = registerChild("hold-maintenance", [](const QStringList& args) {
    Connection conn = childConnection(args);
    Table marker(&conn);
    if (!OpenDBLocked(marker) || !marker.lockTable())
        return 1;
    sayReady();
    QThread::sleep(60);
    return 0;
});

// Posts until killed, reporting each committed row (or group of rows) on stdout.
const bool regPostForever = registerChild("post-forever", [](const QStringList& args) {
    Connection conn = childConnection(args);
    const bool batched = args.value(1) == u"batched";
    Table payers(&conn);
    if (!OpenCarriers(payers))
        return 1;
    std::unique_ptr<BatchTransaction> batch;
    if (batched)
        batch = std::make_unique<BatchTransaction>(std::vector<Table*>{&payers}, 50, 100000);
    for (int i = 1;; ++i) {
        if (!payers.append())
            return 2;
        payers["CARRIER"].setValue(QStringLiteral("K%1").arg(i));
        payers["NAME"].setValue(QString(50, u'N'));
        if (!payers.post())
            return 3;
        if (batched) {
            if (i % 50 == 0) {
                if (!batch->step())
                    return 4;
                std::printf("%d\n", i);
            } else if (!batch->step()) {
                return 4;
            }
        } else {
            std::printf("%d\n", i);
        }
        std::fflush(stdout);
    }
});

// One transaction over the accounts and the notes, the files listed in the order given
// ("accounts-first" or "notes-first"): a row in each, then commit.
const bool regTwoFileCommand = registerChild("two-file-command", [](const QStringList& args) {
    Connection conn = childConnection(args);
    Table accounts(&conn), notes(&conn);
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    if (!OpenGroupTable(accounts, GroupTable::Accounts, 5) || !OpenGroupTable(notes, GroupTable::Notes, 5))
        return 1;
    const std::vector<Table*> order = args.value(1) == u"notes-first" ? std::vector<Table*>{&notes, &accounts}
                                                                      : std::vector<Table*>{&accounts, &notes};
    sayReady();
    Transaction tx(order);
    if (!tx.isActive())
        return 2;
    for (Table* t : {&accounts, &notes}) {
        if (!t->append())
            return 3;
        (*t)["ACTGRPORD"].setValue(5.0);
        (*t)["ACTNUMBER"].setValue(args.value(1));
        if (!t->post())
            return 3;
    }
    return tx.commit() ? 0 : 4;
});

// Two-file commands until killed, reporting each commit on stdout. The tables are opened
// as they are, without what opening a table file does first, so that what the kills leave
// behind piles up.
const bool regTwoFileForever = registerChild("two-file-forever", [](const QStringList& args) {
    Connection conn = childConnection(args);
    Table accounts(&conn), notes(&conn);
    accounts.setTableName(QStringLiteral("Accounts.ADT"));
    notes.setTableName(QStringLiteral("Notes.ADT"));
    if (!accounts.open() || !notes.open())
        return 1;
    for (int i = 1;; ++i) {
        Transaction tx({&accounts, &notes});
        if (!tx.isActive())
            return 2;
        for (Table* t : {&accounts, &notes}) {
            if (!t->append())
                return 3;
            (*t)["ACTGRPORD"].setValue(6.0);
            (*t)["ACTNUMBER"].setValue(QStringLiteral("K%1").arg(i));
            if (!t->post())
                return 3;
        }
        if (!tx.commit())
            return 4;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
});

bool waitForLine(QProcess* p, QByteArray* line, int timeoutMs = 20000)
{
    while (!p->canReadLine()) {
        if (!p->waitForReadyRead(timeoutMs))
            return false;
    }
    *line = p->readLine().trimmed();
    return true;
}

void killHard(QProcess* p)
{
    ::kill(pid_t(p->processId()), SIGKILL);
    p->waitForFinished(10000);
}

} // namespace

TEST(Workstations, TwoProcessesPostToOneTableWithoutLosingAnything)
{
    TestDataFolder data;
    {
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers));
        ASSERT_TRUE(payers.append());
        payers["CARRIER"].setValue(QStringLiteral("COUNTER"));
        payers["MISC2"].setValue(QStringLiteral("0"));
        ASSERT_TRUE(payers.post());
    }
    const int n = 150;
    std::unique_ptr<QProcess> a(startChild(QStringLiteral("post-loop"), {data.path(), QStringLiteral("A"), QString::number(n)}));
    std::unique_ptr<QProcess> b(startChild(QStringLiteral("post-loop"), {data.path(), QStringLiteral("B"), QString::number(n)}));
    ASSERT_TRUE(a->waitForFinished(120000));
    ASSERT_TRUE(b->waitForFinished(120000));
    EXPECT_EQ(a->exitCode(), 0);
    EXPECT_EQ(b->exitCode(), 0);

    const QString file = data.file(QStringLiteral("Carriers.adt"));
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT count(*) FROM Carriers")).toInt(), 2 * n + 1);
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT MISC2 FROM Carriers WHERE CARRIER='COUNTER'")).toString(),
              QString::number(2 * n))
        << "every increment of the shared row survived";
    EXPECT_EQ(sqlValue(file, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// A long loop committing in groups must let another workstation's save in between its
// groups, well within that save's wait for the locks.
TEST(Workstations, SaveGetsInBetweenTheGroupsOfALongLoop)
{
    TestDataFolder data;
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    BatchTransaction batch({&payers}, 1000000, 400);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProcess> other;
    qint64 saved = -1;
    for (int i = 0; clock.elapsed() < 6000 && saved < 0; ++i) {
        ASSERT_TRUE(payers.append());
        payers["CARRIER"].setValue(QStringLiteral("LOOP%1").arg(i));
        ASSERT_TRUE(payers.post());
        ASSERT_TRUE(batch.step()) << batch.error().toStdString();
        if (!other && clock.elapsed() > 500) {
            other.reset(startChild(QStringLiteral("post-one"), {data.path(), QStringLiteral("OTHER")}));
        } else if (other && (other->state() == QProcess::NotRunning || other->waitForFinished(0))) {
            saved = clock.elapsed();
            EXPECT_EQ(other->exitCode(), 0) << "the other workstation's save failed";
        }
    }
    ASSERT_TRUE(batch.finish());
    EXPECT_GE(saved, 0) << "the other save was still waiting after six seconds";
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Carriers.adt")),
                       QStringLiteral("SELECT count(*) FROM Carriers WHERE CARRIER = 'OTHER'"))
                  .toInt(),
              1);
}

TEST(Workstations, SessionLivenessEndsWithItsProcess)
{
    TestDataFolder data;
    const QString lockFile = sessionLockPath(data.connection(), QStringLiteral("001-1234"));
    EXPECT_FALSE(LivenessLock::isAlive(lockFile));

    std::unique_ptr<QProcess> child(startChild(QStringLiteral("hold-liveness"), {lockFile}));
    QByteArray line;
    ASSERT_TRUE(waitForLine(child.get(), &line));
    ASSERT_EQ(line, "ready");
    EXPECT_TRUE(LivenessLock::isAlive(lockFile));
    LivenessLock mine;
    EXPECT_FALSE(mine.acquire(lockFile)) << "a live session's lock cannot be taken";

    killHard(child.get());
    EXPECT_FALSE(LivenessLock::isAlive(lockFile)) << "the kernel released the killed session's lock";
    EXPECT_TRUE(mine.acquire(lockFile));
    EXPECT_TRUE(LivenessLock::isAlive(lockFile)) << "this process's own lock counts as alive";
    mine.release();
    EXPECT_FALSE(QFile::exists(lockFile));
}

TEST(Workstations, MaintenanceLockHeldByOneProcessIsRefusedToAnother)
{
    TestDataFolder data;
    EXPECT_FALSE(isMaintenanceLockHeld(data.connection()));
    std::unique_ptr<QProcess> child(startChild(QStringLiteral("hold-maintenance"), {data.path()}));
    QByteArray line;
    ASSERT_TRUE(waitForLine(child.get(), &line));
    ASSERT_EQ(line, "ready");

    EXPECT_TRUE(isMaintenanceLockHeld(data.connection()));
    Table marker(&data.connection());
    EXPECT_FALSE(marker.lockTable());

    killHard(child.get());
    EXPECT_FALSE(isMaintenanceLockHeld(data.connection()));
    ASSERT_TRUE(OpenDBLocked(marker));
    EXPECT_TRUE(marker.lockTable());
    EXPECT_TRUE(marker.lockTable()) << "locking again by the holder succeeds";
    EXPECT_TRUE(isMaintenanceLockHeld(data.connection()));
    marker.unlockTable();
    EXPECT_FALSE(isMaintenanceLockHeld(data.connection()));
}

class KilledMidPosts : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledMidPosts, LeavesAnIntactFileWithEveryCommittedRow)
{
    TestDataFolder data;
    {
        Table payers(&data.connection());
        ASSERT_TRUE(OpenCarriers(payers)); // created before the child starts
    }
    std::unique_ptr<QProcess> child(startChild(QStringLiteral("post-forever"), {data.path(), QString::fromLatin1(GetParam())}));
    int committed = 0;
    QByteArray line;
    while (committed < 400 && waitForLine(child.get(), &line))
        committed = line.toInt();
    ASSERT_GE(committed, 400);
    killHard(child.get());
    while (child->canReadLine())
        committed = std::max(committed, child->readLine().trimmed().toInt());

    const QString file = data.file(QStringLiteral("Carriers.adt"));
    EXPECT_EQ(sqlValue(file, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const int rows = sqlValue(file, QStringLiteral("SELECT count(*) FROM Carriers")).toInt();
    EXPECT_GE(rows, committed);
    EXPECT_EQ(sqlValue(file, QStringLiteral("SELECT count(*) FROM Carriers WHERE CARRIER='K%1'").arg(committed)).toInt(), 1);

    // The next workstation opens it as usual.
    Table payers(&data.connection());
    ASSERT_TRUE(OpenCarriers(payers));
    EXPECT_EQ(payers.recordCount(), rows);
}

INSTANTIATE_TEST_SUITE_P(Storage, KilledMidPosts, ::testing::Values("single", "batched"));

// Two commands over the same two files, listed in opposite orders, meet while a third
// holds one of the files: whichever gets it first, neither may end up holding one file
// while waiting for the other.
TEST(Workstations, CommandsListingFilesInOppositeOrdersDoNotDeadlock)
{
    TestDataFolder data;
    Table accounts(&data.connection()), notes(&data.connection());
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 5));
    ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 5));
    accounts.close();
    for (int round = 0; round < 3; ++round) {
        auto gate = std::make_unique<Transaction>(std::vector<Table*>{&notes});
        ASSERT_TRUE(gate->isActive());
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QProcess> a(
            startChild(QStringLiteral("two-file-command"), {data.path(), QStringLiteral("accounts-first")}));
        QByteArray line;
        ASSERT_TRUE(waitForLine(a.get(), &line));
        QThread::msleep(400); // a holds what it could take and waits for the notes
        std::unique_ptr<QProcess> b(
            startChild(QStringLiteral("two-file-command"), {data.path(), QStringLiteral("notes-first")}));
        ASSERT_TRUE(waitForLine(b.get(), &line));
        QThread::msleep(40);
        gate.reset(); // both wait for the notes now; b, the later one, usually gets them first
        ASSERT_TRUE(a->waitForFinished(30000));
        ASSERT_TRUE(b->waitForFinished(30000));
        EXPECT_EQ(a->exitCode(), 0) << "round " << round;
        EXPECT_EQ(b->exitCode(), 0) << "round " << round;
        EXPECT_LT(clock.elapsed(), 6000) << "round " << round << ": neither waited out the busy timeout";
        if (HasFailure())
            break;
    }
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Accounts.ADT")),
                       QStringLiteral("SELECT count(*) FROM Accounts WHERE ACTGRPORD = 5"))
                  .toInt(),
              6);
    EXPECT_EQ(sqlValue(data.file(QStringLiteral("Notes.ADT")),
                       QStringLiteral("SELECT count(*) FROM Notes WHERE ACTGRPORD = 5"))
                  .toInt(),
              6);
}

// Super-journals of two-file commits cut short by a kill are removed when the files are next
// opened, once no commit can still need them; the files hold whole commands only.
TEST(Workstations, KilledTwoFileCommitsLeaveNoSuperJournalsBehind)
{
    TestDataFolder data;
    {
        Table accounts(&data.connection()), notes(&data.connection());
        ASSERT_TRUE(OpenAccountGroups(accounts)); // the data folder's other files are of no concern
        accounts.close();
        accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
        notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
        ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 6));
        ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 6));
    }
    const QStringList superJournals{QStringLiteral("*-mj*")};
    int kills = 0;
    for (; kills < 40 && QDir(data.path()).entryList(superJournals, QDir::Files).size() < 3; ++kills) {
        std::unique_ptr<QProcess> child(startChild(QStringLiteral("two-file-forever"), {data.path()}));
        QByteArray line;
        ASSERT_TRUE(waitForLine(child.get(), &line));
        QThread::msleep(kills * 7 % 50); // somewhere in the next commit, its fsyncs take that long
        killHard(child.get());
    }
    const auto superJournalCount = [&] { return QDir(data.path()).entryList(superJournals, QDir::Files).size(); };
    if (superJournalCount() == 0)
        GTEST_SKIP() << "no kill in " << kills << " fell into a commit: the disk syncs too fast to catch one";
    {
        // While a command of another workstation holds the first file, none is touched.
        Connection other(data.path(), QStringLiteral(QVR_PROGRAM_DIR));
        Table holder(&other);
        holder.setTableName(QStringLiteral("Accounts.ADT"));
        ASSERT_TRUE(holder.open());
        Transaction busy({&holder});
        ASSERT_TRUE(busy.isActive());
        const qsizetype before = superJournalCount();
        data.restart();
        Table groups(&data.connection());
        ASSERT_TRUE(OpenAccountGroups(groups));
        EXPECT_EQ(superJournalCount(), before);
    }

    data.restart();
    Table accounts(&data.connection()), notes(&data.connection());
    accounts.setIndexName(QStringLiteral("ORDACTNUMBER"));
    notes.setIndexName(QStringLiteral("ORDACTNUMBER"));
    ASSERT_TRUE(OpenGroupTable(accounts, GroupTable::Accounts, 6));
    ASSERT_TRUE(OpenGroupTable(notes, GroupTable::Notes, 6));
    EXPECT_EQ(QDir(data.path()).entryList(superJournals, QDir::Files), QStringList());
    EXPECT_EQ(accounts.recordCount(), notes.recordCount()) << "every command whole in both files";
    for (const char* file : {"Accounts.ADT", "Notes.ADT"})
        EXPECT_EQ(sqlValue(data.file(QString::fromLatin1(file)), QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
}
