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

// Mounts whose locks stay on this computer pass the two-process probe, so their options
// decide: read from mountinfo lines as Linux writes them (longest mount point wins, blanks
// escaped as octal).
TEST(ShareCheck, MountOptionsThatKeepLocksOnThisComputer)
{
    const QByteArray mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "40 22 0:35 / /srv/office rw,relatime shared:20 - nfs 192.168.1.5:/export/office "
        "rw,vers=3,rsize=1048576,hard,nolock,proto=tcp,timeo=600,retrans=2,sec=sys,local_lock=all,addr=192.168.1.5\n"
        "41 22 0:36 / /mnt/claims\\040share rw,relatime shared:21 - cifs //fs1/claims "
        "rw,vers=3.1.1,cache=strict,username=office,uid=0,noforceuid,nobrl,rsize=4194304,actimeo=1\n"
        "42 22 0:37 / /mnt/nfs4 rw,relatime shared:22 - nfs4 srv:/data "
        "rw,vers=4.2,hard,proto=tcp,timeo=600,sec=sys,local_lock=none,addr=10.0.0.3\n"
        "43 22 0:38 / /home/ann/remote rw,nosuid,nodev,relatime shared:23 - fuse.sshfs ann@host:/data "
        "rw,user_id=1000,group_id=1000\n"
        "44 22 0:39 / /mnt/loose rw,relatime - cifs //fs2/x rw,vers=3.0,cache=loose,actimeo=1\n";
    const struct {
        const char* path;
        const char* type;
        QStringList localOnly;
    } cases[] = {
        {"/srv/office/Data", "nfs", {QStringLiteral("nolock"), QStringLiteral("local_lock=all")}},
        {"/srv/officeX", "ext4", {}},
        {"/mnt/claims share/Data", "cifs", {QStringLiteral("nobrl")}},
        {"/mnt/nfs4/Data", "nfs4", {}},
        {"/home/ann/remote/Data", "fuse.sshfs", {QStringLiteral("sshfs")}},
        {"/mnt/loose", "cifs", {QStringLiteral("cache=loose")}},
        {"/var/lib", "ext4", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QString type;
        QStringList options;
        ASSERT_TRUE(FindMount(mountInfo, QString::fromUtf8(c.path), &type, &options));
        EXPECT_EQ(type, QString::fromLatin1(c.type));
        EXPECT_EQ(LocalOnlyLockOptions(type, options), c.localOnly);
    }

    // This machine's own mount table names the temporary folder's mount.
    QTemporaryDir dir;
    QString type;
    QStringList options;
    ASSERT_TRUE(MountOf(dir.path(), &type, &options));
    EXPECT_FALSE(type.isEmpty());

    // Such a mount is not reliable even when the probe saw the lock, and the warning says why.
    ShareLockCheck nfs;
    nfs.fileSystem = QStringLiteral("NFS");
    nfs.localOnly = {QStringLiteral("nolock"), QStringLiteral("local_lock=all")};
    EXPECT_FALSE(nfs.reliable());
    EXPECT_TRUE(ShareLockWarning(QStringLiteral("/srv/office/Data/"), nfs)
                    .startsWith(QStringLiteral("The data folder /srv/office/Data/ is on a network share (NFS) mounted "
                                               "with \"nolock\", \"local_lock=all\", which keeps its file locks on "
                                               "this computer.  Workstations")));
}
