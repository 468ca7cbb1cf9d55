#include "app/single_instance.h"

#include "updates/local_qvr.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "qvr.instance")

// How long a copy that found the lock held keeps trying to reach its holder (which takes
// the lock a moment before its socket exists) or to take the lock after it.
constexpr int kWinnerListenMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: the next copy, once it holds the lock, makes its own
    // socket under the same name, which closing this server later would remove.
    if (m_server)
        m_server->close();
    if (m_lockFd < 0)
        return;
    // Removed while still locked: a copy that opened the file before this could otherwise
    // lock the removed file while a third locks a new one (takeLock checks for that).
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_lockFd);
}

QString SingleInstance::defaultName()
{
    // The updater finds this copy by the same name.
    return qvr::LocalQvrSocketName();
}

QString SingleInstance::lockFilePath(const QString& name)
{
    // Without a session's runtime folder, the temporary folder (where the socket is) rather
    // than the one Qt would make up with a warning at every start.
    const QString folder = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                               ? QDir::tempPath()
                               : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder + u'/' + name + QStringLiteral(".lock");
}

bool SingleInstance::send(const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(request + '\n');
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Lock SingleInstance::takeLock()
{
    m_lockPath = lockFilePath(m_name);
    const QByteArray path = QFile::encodeName(m_lockPath);
    for (;;) {
        // Close-on-exec: a program started from here (the updater, the mail program) must
        // not keep the lock after this copy ends.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            qCWarning(lcInstance) << "cannot open" << m_lockPath << ::strerror(errno);
            return Lock::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Lock::Held;
            qCWarning(lcInstance) << "cannot lock" << m_lockPath << ::strerror(error);
            return Lock::Unavailable;
        }
        // The file may have been removed by the copy that held it, between our open and our
        // lock; then the lock is on a file nobody else will see, and we try again.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            m_lockFd = fd;
            return Lock::Taken;
        }
        ::close(fd);
    }
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Only the holder of the lock listens, so a socket file already there is left over
        // from a copy that was killed.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            qCWarning(lcInstance) << "cannot listen on" << m_name << m_server->errorString();
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

bool SingleInstance::claim()
{
    switch (takeLock()) {
    case Lock::Taken:
        listen();
        return true;
    case Lock::Held: {
        // The holder may still be starting (no socket yet) or just ending (lock soon free).
        const QDeadlineTimer deadline(kWinnerListenMs);
        for (;;) {
            if (send("raise"))
                return false;
            if (takeLock() == Lock::Taken) {
                listen();
                return true;
            }
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
    }
    case Lock::Unavailable:
        break;
    }
    // Without a place for the lock, the socket alone decides, as well as it can.
    if (send("raise"))
        return false;
    listen();
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (line == "raise")
                    Q_EMIT raiseRequested();
                else if (line == "close")
                    Q_EMIT closeRequested();
            }
        });
    }
}
