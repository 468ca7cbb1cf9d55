/*
 * Checks that one copy of the program runs per name, and that a later copy gives way and asks the
 * running one to come to the front. Some tests use several SingleInstance objects in one process;
 * the others start this test program again as child copies, because a race between starts and a
 * killed owner need real processes. A child reports its progress as lines on standard output and
 * its outcome as its exit code. The parent must read the awaited line before it goes on, since
 * that line tells how far the child has come.
 */
#include "app/single_instance.h"
#include "support/child_process.h"
#include "updates/local_qvr.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCopies = 4;
// No outcome is 0, so a child that simply ends with success is not taken for one of these. The
// winning codes are smaller than Lost, which puts the winner first once the codes are sorted.
enum ExitCode { WonAndRaisedByAll = 1, WonWithoutAllRaises = 2, Lost = 3, NoStartSignal = 4 };

// A fresh name for each use keeps the tests apart from each other and from a real copy running on
// the same machine.
QString uniqueName()
{
    return QStringLiteral("qvr-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// A copy of the program. "together": claims at a moment the test writes to it, with the
// other copies; a winner stays until every other copy has asked it to come to the front,
// so that a late copy cannot win after it. "hold": claims and runs until it is killed.
const bool registered = qvr::test::registerChild("single-instance-copy", [](const QStringList& args) {
    SingleInstance instance(args.value(0));
    // The spy is connected before the claim, so a request that arrives right after winning is
    // counted too.
    QSignalSpy raised(&instance, &SingleInstance::raiseRequested);
    const QString mode = args.value(1);
    std::puts("ready");
    // Output to a pipe is held back in a buffer; without the flush the parent would wait for a
    // line that has not left the child.
    std::fflush(stdout);
    if (mode == u"together") {
        // The test names a moment just ahead; every copy waits for it, the last stretch
        // without sleeping, so that their claims overlap as closely as they can.
        char line[32];
        if (!std::fgets(line, sizeof line, stdin))
            return int(NoStartSignal);
        const qint64 startAt = QByteArray(line).trimmed().toLongLong();
        for (qint64 left = startAt - QDateTime::currentMSecsSinceEpoch(); left > 0;
             left = startAt - QDateTime::currentMSecsSinceEpoch()) {
            // Sleeps up to 5 ms before the moment and then spins. With 300 ms left it sleeps 295
            // and checks the clock again, since a sleep may last longer than asked.
            if (left > 5)
                QThread::msleep(left - 5);
        }
    }
    if (!instance.claim())
        return int(Lost);
    if (mode == u"hold") {
        std::puts("claimed");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    // With four copies the winner needs three requests. Each wait runs the event loop for up to 5
    // seconds until the next one arrives, and a wait without any ends the copy with code 2.
    while (raised.size() < kCopies - 1) {
        if (!raised.wait(5000))
            return int(WonWithoutAllRaises);
    }
    return int(WonAndRaisedByAll);
});

// Lines other than the wanted one are read and dropped. canReadLine is asked first because a line
// may already be in the buffer, and waitForReadyRead reports new data only.
bool waitForLine(QProcess& process, const QByteArray& line)
{
    while (process.canReadLine() || process.waitForReadyRead(10000)) {
        if (process.canReadLine() && process.readLine().trimmed() == line)
            return true;
    }
    return false;
}

} // namespace

TEST(SingleInstance, SecondCopyRaisesTheFirst)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(name);
    EXPECT_FALSE(second.claim());
    // The request reaches the first instance through the event loop, which wait runs; nothing
    // would be seen directly after the claim.
    EXPECT_TRUE(raised.wait(5000));
}

TEST(SingleInstance, TheUpdaterFindsTheRunningCopyAndAsksItToClose)
{
    // qvr listens under the name the updater looks for.
    EXPECT_EQ(SingleInstance::defaultName(), qvr::LocalQvrSocketName());
    const QString name = uniqueName();
    EXPECT_FALSE(qvr::LocalQvrRunning(name));
    SingleInstance running(name);
    ASSERT_TRUE(running.claim());
    QSignalSpy closing(&running, &SingleInstance::closeRequested);
    EXPECT_TRUE(qvr::LocalQvrRunning(name));
    EXPECT_TRUE(qvr::AskLocalQvrToClose(name));
    EXPECT_TRUE(closing.wait(5000));
}

TEST(SingleInstance, OfCopiesStartedTogetherExactlyOneRuns)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const QString name = uniqueName();
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < kCopies; ++i)
            copies.emplace_back(qvr::test::startChild("single-instance-copy", {name, "together"}));
        for (auto& copy : copies)
            ASSERT_TRUE(waitForLine(*copy, "ready"));
        // The moment is fixed after every copy has reported ready, and 300 ms ahead, so that all
        // of them have the line before it comes. The newline ends the child's fgets.
        const QByteArray startAt = QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 300) + '\n';
        for (auto& copy : copies) {
            copy->write(startAt);
            copy->waitForBytesWritten(5000);
        }
        QList<int> codes;
        for (auto& copy : copies) {
            ASSERT_TRUE(copy->waitForFinished(20000));
            codes.append(copy->exitCode());
        }
        std::sort(codes.begin(), codes.end());
        // Sorted, the codes must read 1, 3, 3, 3. Two winners, or a winner that missed a request,
        // would change the list.
        EXPECT_EQ(codes, QList<int>({WonAndRaisedByAll, Lost, Lost, Lost}))
            << "1: ran and was raised by all the others, 2: ran, not raised by all, 3: gave way";
        EXPECT_FALSE(QFileInfo::exists(SingleInstance::lockFilePath(name)));
    }
}

TEST(SingleInstance, KilledCopyBlocksNoLaterStart)
{
    const QString name = uniqueName();
    std::unique_ptr<QProcess> killed(qvr::test::startChild("single-instance-copy", {name, "hold"}));
    ASSERT_TRUE(waitForLine(*killed, "claimed"));
    // The file exists while the copy runs, and a killed process gets no chance to remove it. The
    // next claim must therefore succeed even with a lock file left behind.
    EXPECT_TRUE(QFileInfo::exists(SingleInstance::lockFilePath(name)));
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(10000));

    SingleInstance next(name);
    ASSERT_TRUE(next.claim());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    // The mode "once" is neither "together" nor "hold", so this child claims straight away, finds
    // the name taken and ends with Lost.
    EXPECT_EQ(qvr::test::runChildToEnd("single-instance-copy", {name, "once"}), int(Lost));
    EXPECT_TRUE(raised.wait(5000));
}
