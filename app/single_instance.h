#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One qvr per desktop: the first copy listens on a local socket named after the user and
// the display; a later copy asks it to come to the front and ends. The updater asks a
// running copy to close over the same socket.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();

    // True when this is the only copy (it now listens); false when another copy runs,
    // which has then been asked to come to the front.
    bool claim();
    // Sends a request ("raise" or "close") to the running copy; false when none answers.
    bool send(const QByteArray& request);

Q_SIGNALS:
    void raiseRequested();
    void closeRequested();

private:
    void onConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};
