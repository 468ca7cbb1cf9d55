#include "core/helpers/file_helpers.h"
#include "support/qt_print.h"
#include "support/write_fault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qvr;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class CopyFileToTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(CopyFileToTest, ReplacesALongerTargetWithTheWholeSource)
{
    const QByteArray source(3 * 1024 * 1024 + 7, 'S'); // more than one copy chunk
    writeAll(path("source.bin"), source);
    writeAll(path("target.bin"), QByteArray(5 * 1024 * 1024, 'T'));
    ASSERT_TRUE(CopyFileTo(path("source.bin"), path("target.bin")));
    EXPECT_EQ(readAll(path("target.bin")), source);
}

TEST_F(CopyFileToTest, FailureLeavesTheOldTargetWhole)
{
    writeAll(path("source.bin"), QByteArray(4096, 'S'));
    writeAll(path("target.bin"), QByteArray(1000, 'T'));
    QString error;
    bool copied = true;
    {
        test::FileSizeLimit limit(2048); // the disk fills up half-way through the copy
        copied = CopyFileTo(path("source.bin"), path("target.bin"), &error);
    }
    EXPECT_FALSE(copied);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path("target.bin")), QByteArray(1000, 'T'));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"source.bin", "target.bin"}));

    EXPECT_FALSE(CopyFileTo(path("missing.bin"), path("target.bin")));
    EXPECT_EQ(readAll(path("target.bin")), QByteArray(1000, 'T'));
    EXPECT_FALSE(CopyFileTo(path("source.bin"), path("no-folder/target.bin")));
}

TEST_F(CopyFileToTest, MatchPathCaseFindsNamesOfAnotherCase)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Users"));
    writeAll(path("Users/001.cfg"), "x");
    const QString root = m_dir.path();
    EXPECT_EQ(matchPathCase(root + "/users/001.CFG"), root + "/Users/001.cfg");
    EXPECT_EQ(matchPathCase(root + "\\USERS\\002.cfg"), root + "/Users/002.cfg");
    EXPECT_EQ(matchPathCase(root + "/Nope/001.cfg"), root + "/Nope/001.cfg");
}

TEST(EventThrottle, LetsEventsThroughOnlyWhenTheIntervalHasPassed)
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EventThrottle throttle(10'000);
    EXPECT_FALSE(throttle.tick());
    EXPECT_FALSE(fired);
    EXPECT_TRUE(throttle.tick(true));
    EXPECT_TRUE(fired);
}

TEST(Delay, WaitsWhileProcessingEvents)
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    Delay(60);
    EXPECT_GE(timer.elapsed(), 55);
    EXPECT_TRUE(fired);
}

} // namespace
