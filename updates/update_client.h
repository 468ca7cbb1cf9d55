#pragma once

#include "updates/update_settings.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace qvr {

// The updater's connection to the update site: https only, the system's certificate
// authorities plus an optional file of further ones, never without verification. Each call
// runs until the transfer ends while the caller's window keeps working (a local event
// loop), and gives up when the server sends nothing for the timeout.
class UpdateClient : public QObject {
    Q_OBJECT
public:
    explicit UpdateClient(QObject* parent = nullptr);

    void setProxy(const ProxySetting& proxy);
    // False, with the reason, when the file holds no certificate.
    bool setExtraCaFile(const QString& pemFile, QString* errorText = nullptr);
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Takes the proxy, the certificate file and the timeout from the settings.
    bool configure(const GlobalSettings& settings, const QUrl& site, QString* errorText = nullptr);

    // Empty when the address may be used; otherwise why not (it is not https).
    static QString refusal(const QUrl& url);

    // Requests `page` (its outcome is not used), then posts the form and returns the reply.
    bool postForm(const QUrl& page, const QUrl& address, const QByteArray& formBody, QString* reply,
                  QString* errorText);

    // Fetches `address` into the file `path` (replaced). `progress` gets the bytes so far.
    // An empty answer, an HTTP error status and a stalled server are failures.
    bool download(const QUrl& address, const QString& path, const std::function<void(qint64)>& progress,
                  QString* errorText);

    // Stops the transfer under way (Cancel).
    void abort();

private:
    bool run(QNetworkReply* reply, const std::function<void(QNetworkReply*)>& onData, QString* errorText);
    QNetworkRequest request(const QUrl& url) const;

    QNetworkAccessManager m_manager;
    QList<QSslCertificate> m_extraCa;
    int m_timeoutMs = 30000;
    QNetworkReply* m_current = nullptr;
    bool m_aborted = false;
};

} // namespace qvr
