#include "core/storage/locks.h"

#include "core/storage/sqlite_db.h"
#include "core/storage/table_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qvr {
namespace {

// Open-file-description locks belong to the open file, not the process: closing some
// other descriptor of the same file does not drop them, and a second open in the same
// process conflicts like another process would.
bool lockFd(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

LivenessLock::~LivenessLock() { release(); }

bool LivenessLock::acquire(const QString& path, QString* error)
{
    release();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Unable to create the session file %1.").arg(path);
        return false;
    }
    if (!lockFd(fd)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("The session file %1 is held by a running session.").arg(path);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void LivenessLock::release()
{
    if (m_fd < 0)
        return;
    // Remove first, while the lock still keeps a checker from taking a file we delete.
    QFile::remove(m_path);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool LivenessLock::isAlive(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false; // no file: nobody is alive behind it
    const bool free = lockFd(fd);
    ::close(fd); // closing drops the probe's own lock
    return !free;
}

QString sessionLockPath(const Connection& connection, const QString& sessionKey)
{
    return connection.resolveDataPath(QStringLiteral("InUse")) + u'/' + sessionKey + QStringLiteral(".lck");
}

bool isMaintenanceLockHeld(const Connection& connection)
{
    const QString path = connection.resolveDataPath(QStringLiteral("DBLocked.adt"));
    if (!QFileInfo::exists(path))
        return false;
    QString err;
    int code = 0;
    auto probe = SqliteDb::open(path, SqliteDb::Mode::Exclusive, &err, &code);
    return !probe && (code & 0xff) == 5 /* SQLITE_BUSY */;
}

bool MaintenanceLock::acquire(Connection& connection)
{
    release();
    const QString path = connection.resolveDataPath(QStringLiteral("DBLocked.adt"));
    if (!QFileInfo::exists(path)) {
        Table marker(&connection);
        if (!OpenDBLocked(marker))
            return false;
    }
    QString err;
    m_db = SqliteDb::open(path, SqliteDb::Mode::Exclusive, &err);
    return bool(m_db);
}

} // namespace qvr
