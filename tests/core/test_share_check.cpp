// The data folder's lock check: which file systems are network shares, and the probe in
// which a second process looks for our lock, run for real on a local folder.
#include "core/storage/share_check.h"
#include "support/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvr;
using namespace qvr::test;

namespace {

const bool regLockProbe =
    registerChild("lock-probe", [](const QStringList& args) { return RunLockProbe(args.value(0)); });

const QStringList kChildArgs = {QStringLiteral("--child"), QStringLiteral("lock-probe")};

} // namespace

TEST(ShareCheck, NetworkFileSystemsByType)
{
    const struct {
        quint64 type;
        const char* name; // "" for a local file system
    } cases[] = {
        {0x6969, "NFS"},      {0x517B, "SMB"},    {0xFF534D42, "CIFS"}, {0xFE534D42, "SMB2"}, {0x65735546, "FUSE"},
        {0x00C36400, "Ceph"}, {0x01021997, "9p"}, {0xEF53, ""},         {0x01021994, ""},     {0x58465342, ""},
        {0x9123683E, ""},     {0x794C7630, ""},   {0x4D44, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkFileSystemName(c.type), QString::fromLatin1(c.name)) << std::hex << c.type;
}

TEST(ShareCheck, FileSystemTypeOfALocalFolder)
{
    QTemporaryDir dir;
    quint64 type = 0;
    ASSERT_TRUE(FileSystemTypeOf(dir.path(), &type));
    EXPECT_NE(type, 0u);
    EXPECT_FALSE(FileSystemTypeOf(dir.path() + QStringLiteral("/missing"), &type));
}

// On a local folder fcntl locks reach every process: the other process sees ours, and
// finds the file free when we hold none. The probe file is gone afterwards.
TEST(ShareCheck, SecondProcessSeesTheLockOnALocalFolder)
{
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_EQ(ProbeLockAcrossProcesses(dir.path(), self, kChildArgs), LockProbeResult::Seen);
    EXPECT_EQ(ProbeLockAcrossProcesses(dir.path(), self, kChildArgs, false), LockProbeResult::NotSeen);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ShareCheck, ProbeFailsWithoutAnAnswer)
{
    QTemporaryDir dir;
    EXPECT_EQ(ProbeLockAcrossProcesses(dir.path(), dir.path() + QStringLiteral("/no-such-program"), {}),
              LockProbeResult::Failed);
    EXPECT_EQ(ProbeLockAcrossProcesses(dir.path() + QStringLiteral("/missing"), QCoreApplication::applicationFilePath(),
                                       kChildArgs),
              LockProbeResult::Failed);
    EXPECT_EQ(RunLockProbe(dir.path() + QStringLiteral("/missing")), kProbeLockError);
}

TEST(ShareCheck, LocalFolderIsTakenAsItIs)
{
    QTemporaryDir dir;
    // A program that could not answer would make a probed folder unreliable: a local one is not probed.
    const ShareLockCheck check = CheckShareLocking(dir.path(), dir.path() + QStringLiteral("/no-such-program"), {});
    EXPECT_TRUE(check.fileSystem.isEmpty());
    EXPECT_TRUE(check.reliable());
    ShareLockCheck nfs;
    nfs.fileSystem = QStringLiteral("NFS");
    for (const auto& [result, reliable] : {std::pair{LockProbeResult::Seen, true},
                                           {LockProbeResult::NotSeen, false},
                                           {LockProbeResult::Failed, false}}) {
        nfs.result = result;
        EXPECT_EQ(nfs.reliable(), reliable);
    }
    EXPECT_TRUE(ShareLockWarning(QStringLiteral("/mnt/share/Data/"), nfs)
                    .startsWith(QStringLiteral(
                        "The data folder /mnt/share/Data/ is on a network share (NFS) whose file locks")));
}
