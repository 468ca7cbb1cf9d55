#include "core/storage/share_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace qvr {

namespace {

struct KnownFileSystem {
    quint64 type;
    const char* name;
};
// From linux/magic.h and the file systems' own sources.
constexpr KnownFileSystem kNetworkFileSystems[] = {
    {0x6969, "NFS"},      {0x517B, "SMB"},        {0xFF534D42, "CIFS"}, {0xFE534D42, "SMB2"},  {0x65735546, "FUSE"},
    {0x5346414F, "AFS"},  {0x6B414653, "AFS"},    {0x00C36400, "Ceph"}, {0x01021997, "9p"},    {0x564C, "NCP"},
    {0x47504653, "GPFS"}, {0x0BD00BD0, "Lustre"}, {0x1161970, "GFS2"},  {0x7461636F, "OCFS2"},
};

flock writeLock(short type)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file
    return lock;
}

} // namespace

QString NetworkFileSystemName(quint64 fType)
{
    for (const KnownFileSystem& fs : kNetworkFileSystems) {
        if (fs.type == fType)
            return QString::fromLatin1(fs.name);
    }
    return {};
}

bool FileSystemTypeOf(const QString& folder, quint64* fType)
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // f_type is signed on some ABIs; CIFS's magic has its top bit set.
    *fType = quint64(quint32(info.f_type));
    return true;
}

int RunLockProbe(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return kProbeLockError;
    flock lock = writeLock(F_WRLCK);
    int code = kProbeLockFree;
    if (::fcntl(fd, F_SETLK, &lock) != 0)
        code = errno == EAGAIN || errno == EACCES ? kProbeLockSeen : kProbeLockError;
    ::close(fd); // lets go of the lock, if it was taken
    return code;
}

LockProbeResult ProbeLockAcrossProcesses(const QString& folder, const QString& program, const QStringList& arguments,
                                         bool holdLock)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".qvr-lock-probe-XXXXXX")));
    if (!probe.open())
        return LockProbeResult::Failed;
    probe.write("lock probe\n");
    probe.flush();
    if (holdLock) {
        flock lock = writeLock(F_WRLCK);
        if (::fcntl(probe.handle(), F_SETLK, &lock) != 0)
            return LockProbeResult::Failed;
    }
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(program, arguments + QStringList{probe.fileName()});
    // A share that hangs on locks is as bad as one that drops them.
    if (!other.waitForFinished(15000)) {
        other.kill();
        other.waitForFinished();
        return LockProbeResult::Failed;
    }
    if (other.exitStatus() != QProcess::NormalExit)
        return LockProbeResult::Failed;
    switch (other.exitCode()) {
    case kProbeLockSeen:
        return LockProbeResult::Seen;
    case kProbeLockFree:
        return LockProbeResult::NotSeen;
    default:
        return LockProbeResult::Failed;
    }
}

bool FindMount(const QByteArray& mountInfo, const QString& path, QString* mountType, QStringList* options)
{
    // Mount points escape blanks and the like as octal: a blank is "\040".
    const auto unescape = [](const QByteArray& field) {
        QByteArray out;
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                bool ok = false;
                const int c = field.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) {
                    out += char(c);
                    i += 3;
                    continue;
                }
            }
            out += field[i];
        }
        return QString::fromLocal8Bit(out);
    };
    qsizetype best = -1;
    // One line per mount: id parent major:minor root mount-point mount-options [tags] - type source fs-options
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (dash < 6 || dash + 3 >= fields.size())
            continue;
        const QString point = unescape(fields[4]);
        const bool above = point == u'/' || path == point || path.startsWith(point + u'/');
        // A later mount on the same point hides the earlier one.
        if (!above || point.size() < best)
            continue;
        best = point.size();
        *mountType = QString::fromLatin1(fields[dash + 1]);
        *options = QString::fromLatin1(fields[5]).split(u',') + QString::fromLatin1(fields[dash + 3]).split(u',');
    }
    return best >= 0;
}

bool MountOf(const QString& folder, QString* mountType, QStringList* options)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    // /proc files report no size: read them whole.
    return !path.isEmpty() && info.open(QIODevice::ReadOnly) && FindMount(info.readAll(), path, mountType, options);
}

QStringList LocalOnlyLockOptions(const QString& mountType, const QStringList& options)
{
    QStringList found;
    const auto take = [&](const QString& option) {
        if (!found.contains(option))
            found << option;
    };
    if (mountType.startsWith(QLatin1String("nfs"))) {
        for (const QString& o : options) {
            if (o == u"nolock" || o == u"local_lock=posix" || o == u"local_lock=all")
                take(o);
        }
    } else if (mountType == u"cifs" || mountType == u"smb3" || mountType == u"smbfs") {
        for (const QString& o : options) {
            if (o == u"nobrl" || o == u"cache=loose")
                take(o);
        }
    } else if (mountType == u"fuse.sshfs") {
        take(QStringLiteral("sshfs"));
    }
    return found;
}

ShareLockCheck CheckShareLocking(const QString& folder, const QString& program, const QStringList& arguments)
{
    ShareLockCheck check;
    quint64 type = 0;
    if (!FileSystemTypeOf(folder, &type))
        return check;
    check.fileSystem = NetworkFileSystemName(type);
    if (check.fileSystem.isEmpty())
        return check;
    QString mountType;
    QStringList options;
    if (MountOf(folder, &mountType, &options))
        check.localOnly = LocalOnlyLockOptions(mountType, options);
    check.result = ProbeLockAcrossProcesses(folder, program, arguments);
    return check;
}

QString ShareLockWarning(const QString& folder, const ShareLockCheck& check)
{
    const QString why = check.localOnly.isEmpty()
                            ? QStringLiteral("whose file locks another program on this computer cannot see")
                            : QStringLiteral("mounted with \"%1\", which keeps its file locks on this computer")
                                  .arg(check.localOnly.join(QStringLiteral("\", \"")));
    return QStringLiteral(
               "The data folder %1 is on a network share (%2) %3.  Workstations that share this folder can overwrite "
               "each other's changes and damage the tables.\n\nKeep the data folder on a local disk, or on a share "
               "that honours file locks: NFS version 4, or version 3 with the lock service running (not mounted with "
               "\"nolock\" or \"local_lock\"); SMB/CIFS mounted with byte-range locks (without \"nobrl\") and "
               "\"cache=strict\".  Folders kept in step by a cloud-sync program are not safe.")
        .arg(QDir::toNativeSeparators(folder), check.fileSystem, why);
}

} // namespace qvr
