/*
 * Fetches update data over https and makes Qt's asynchronous transfers look like plain calls that
 * return true or false. postForm and download check their addresses with refusal, build each
 * request through request() and hand the reply to run, which spins a local event loop until the
 * transfer finishes, stalls or is aborted. The data reaches them through a callback while run is
 * still waiting. Because that loop handles other events, abort can be called meanwhile; it finds
 * the transfer through m_current.
 */
#include "updates/update_client.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

namespace qvr {

UpdateClient::UpdateClient(QObject* parent) : QObject(parent)
{
    // A redirect may never lead from https to plain http.
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// Without a proxy setting NoProxy is set explicitly, which also keeps a proxy set for the whole
// application from being used.
void UpdateClient::setProxy(const ProxySetting& proxy)
{
    if (proxy.isSet())
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, quint16(proxy.port)));
    else
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

bool UpdateClient::setExtraCaFile(const QString& pemFile, QString* errorText)
{
    // Cleared first, so neither a blank path nor a file that fails to load leaves earlier
    // certificates in force. A blank path counts as success.
    m_extraCa.clear();
    if (pemFile.trimmed().isEmpty())
        return true;
    m_extraCa = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (m_extraCa.isEmpty()) {
        if (errorText)
            *errorText =
                QStringLiteral("The certificate file \"%1\" named in the update settings holds no certificate.")
                    .arg(pemFile);
        return false;
    }
    return true;
}

// Proxy and timeout are already in effect when a bad certificate file makes this return false. A
// timeout setting of 0 or less becomes 1 second (1000 ms).
bool UpdateClient::configure(const GlobalSettings& settings, const QUrl& site, QString* errorText)
{
    setProxy(ResolveProxy(settings, site));
    setTimeoutMs(qMax(1, settings.get(globalkey::ServerTimeout)) * 1000);
    return setExtraCaFile(settings.get(globalkey::ExtraCaFile), errorText);
}

QString UpdateClient::refusal(const QUrl& url)
{
    if (url.isValid() && url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && !url.host().isEmpty())
        return {};
    return QStringLiteral("The update address \"%1\" is not an https address.  Updates are fetched over https only; "
                          "please correct the address in the update settings.")
        .arg(url.toString());
}

QNetworkRequest UpdateClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    // Starts from a copy of the default configuration, so the extra certificates add to the
    // system's authorities instead of replacing them, and other connections are not affected.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_extraCa.isEmpty())
        ssl.addCaCertificates(m_extraCa);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

void UpdateClient::abort()
{
    m_aborted = true;
    if (m_current)
        m_current->abort();
}

// Waits for one reply and takes over its deletion. The timer restarts at each sign of life, so
// m_timeoutMs limits the silence between them and not the length of the whole transfer.
bool UpdateClient::run(QNetworkReply* reply, const std::function<void(QNetworkReply*)>& onData, QString* errorText)
{
    m_current = reply;
    m_aborted = false;
    bool stalled = false;
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(m_timeoutMs);
    connect(&watchdog, &QTimer::timeout, reply, [&] {
        stalled = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        watchdog.start();
        if (onData)
            onData(reply);
    });
    connect(reply, &QNetworkReply::uploadProgress, &watchdog, [&] { watchdog.start(); });
    connect(reply, &QNetworkReply::metaDataChanged, &watchdog, [&] { watchdog.start(); });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    watchdog.start();
    // A reply that has already finished will not signal it again, and the loop would wait for
    // nothing.
    if (!reply->isFinished())
        loop.exec();
    // Picks up bytes still unread after the loop has ended, so the tail of the data is not lost.
    if (onData && reply->bytesAvailable() > 0)
        onData(reply);
    m_current = nullptr;
    // The deletion waits for an event loop, so the reply can still be asked for its status and
    // error below.
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString why;
    // Goes from the most specific cause to the most general. A stall or an abort also leaves an
    // error on the reply, as does a status such as 404, so testing error() first would hide the
    // clearer texts.
    if (stalled)
        why = QStringLiteral("The update server stopped answering (nothing came for %1 seconds).")
                  .arg(m_timeoutMs / 1000.0, 0, 'g', 3);
    else if (m_aborted)
        why = QStringLiteral("The transfer was cancelled.");
    else if (status >= 400)
        why = QStringLiteral("The update server answered with HTTP status %1 (%2).")
                  .arg(status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (reply->error() != QNetworkReply::NoError)
        why = reply->errorString();
    if (why.isEmpty())
        return true;
    if (errorText)
        *errorText = why;
    return false;
}

bool UpdateClient::postForm(const QUrl& page, const QUrl& address, const QByteArray& formBody, QString* reply,
                            QString* errorText)
{
    // Both addresses are checked before the first request, so a bad form address does not even
    // cause the visit to the page.
    for (const QUrl& url : {page, address}) {
        const QString refused = refusal(url);
        if (!refused.isEmpty()) {
            if (errorText)
                *errorText = refused;
            return false;
        }
    }
    // The home page first, as a browser would arrive; what it answers does not matter.
    run(m_manager.get(request(page)), {}, nullptr);

    QNetworkRequest post = request(address);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QByteArray body;
    QNetworkReply* r = m_manager.post(post, formBody);
    if (!run(
            r, [&body](QNetworkReply* rr) { body += rr->readAll(); }, errorText))
        return false;
    // Decoded only once complete, since a UTF-8 character may be split between two chunks.
    if (reply)
        *reply = QString::fromUtf8(body);
    return true;
}

bool UpdateClient::download(const QUrl& address, const QString& path, const std::function<void(qint64)>& progress,
                            QString* errorText)
{
    const QString refused = refusal(address);
    if (!refused.isEmpty()) {
        if (errorText)
            *errorText = refused;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces `path` only in commit(). Each return
    // before that drops the new data and leaves an existing file as it was, which also covers the
    // body of an HTTP error page.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    qint64 received = 0;
    bool writeFailed = false;
    QNetworkReply* reply = m_manager.get(request(address));
    const bool ok = run(
        reply,
        [&](QNetworkReply* r) {
            const QByteArray chunk = r->readAll();
            if (file.write(chunk) != chunk.size() && !writeFailed) {
                writeFailed = true;
                r->abort();
            }
            received += chunk.size();
            if (progress)
                progress(received);
        },
        errorText);
    // Tested before `ok`: the abort after a failed write would otherwise be shown as a network
    // error, and a write that fails on the last bytes can leave run returning true.
    if (writeFailed) {
        if (errorText)
            *errorText = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    if (!ok)
        return false;
    if (received == 0) {
        if (errorText)
            *errorText = QStringLiteral("The update server sent an empty file for %1.").arg(address.fileName());
        return false;
    }
    if (!file.commit()) {
        if (errorText)
            *errorText = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace qvr
