#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One qvr per desktop. The copy that takes a lock file named after the user and the
// display is the one that runs; it listens on a local socket of the same name, and a later
// copy asks it over that socket to come to the front and ends. The updater asks a running
// copy to close over the same socket.
//
// The lock is the kernel's (flock) on a file in the user's runtime folder, held for the
// program's life: taking it is atomic, so of copies started at the same moment exactly one
// wins, and it goes with the process, so a copy that was killed blocks no later start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();
    // The lock file of a name: in the session's runtime folder, else the temporary folder.
    static QString lockFilePath(const QString& name);

    // True when this is the only copy (it now holds the lock and listens); false when
    // another copy holds the lock, which has then been asked to come to the front (if it
    // answered within a few seconds).
    bool claim();
    // Sends a request ("raise" or "close") to the running copy; false when none answers.
    bool send(const QByteArray& request);

Q_SIGNALS:
    void raiseRequested();
    void closeRequested();

private:
    enum class Lock { Taken, Held, Unavailable };
    Lock takeLock();
    void listen();
    void onConnection();

    QString m_name;
    QString m_lockPath;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};
