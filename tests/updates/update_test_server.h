#pragma once

// An https update site on 127.0.0.1 for the updater's tests, with a certificate made for
// the run, and the signed archives it serves.
#include "updates/update_archive.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

namespace qvr::test {

// The tests' own signing key: the program trusts it only after trustTestKey().
inline const QByteArray& testKeySeed()
{
    static const QByteArray seed =
        QByteArray::fromHex("114e4a3ffda7f645a5373f841d13f24e1b685b99071b02ecdcfd7465a027817d");
    return seed;
}

inline QByteArray signUpdate(const QByteArray& data)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    if (sodium_init() < 0)
        return {};
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(testKeySeed().constData()));
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()), sk);
    return signature;
}

// Every test program that includes this trusts the test key, in its children too.
inline const bool testKeyTrusted = [] {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    if (sodium_init() < 0)
        return false;
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(testKeySeed().constData()));
    TrustUpdateKeyForTests(QByteArray(reinterpret_cast<const char*>(pk), crypto_sign_PUBLICKEYBYTES));
    return true;
}();

struct ZipEntry {
    QString name;
    QByteArray data;
    int mode = 0644;   // permission bits stored with the entry
    bool link = false; // a symbolic link whose target is `data`
};

// A ZIP archive of the entries, as bytes.
inline QByteArray makeZip(const QList<ZipEntry>& entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
    int code = 0;
    zip_t* za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return {};
    QList<QByteArray> keep; // the sources point into these until zip_close
    for (const ZipEntry& e : entries) {
        keep.append(e.data);
        zip_source_t* src = zip_source_buffer(za, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        const zip_uint32_t type = e.link ? S_IFLNK : S_IFREG;
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t((type | zip_uint32_t(e.mode)) << 16));
    }
    zip_close(za);
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The https server. Each path answers with a status and a body; a path marked stalled
// reads the request and never answers; a truncated one promises more than it sends.
class UpdateTestServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool stall = false;
        bool truncate = false;
    };

    UpdateTestServer()
    {
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        m_certFile = m_dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), m_certFile,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        openssl.waitForFinished(30000);
        QFile certFile(m_certFile);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        ssl.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(ssl);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &UpdateTestServer::accept);
        m_server.listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_server.isListening(); }
    QString certFile() const { return m_certFile; }
    QString root() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_server.serverPort()); }

    void answer(const QString& path, const Answer& a) { m_answers.insert(path, a); }
    // An archive and its signature ("<name>.sig"), signed by the update site's key unless
    // another signature is given.
    void serveArchive(const QString& name, const QByteArray& zip, const QByteArray& signature = {})
    {
        answer(u'/' + name, {200, zip});
        answer(u'/' + name + QStringLiteral(".sig"), {200, signature.isNull() ? signUpdate(zip) : signature});
    }
    void serveList(const QString& text) { answer(QStringLiteral("/qvrphp/changelog_req.php"), {200, text.toUtf8()}); }

    QStringList requests; // "METHOD /path body"

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto* buffer = new QByteArray;
            connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                for (;;) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    qsizetype length = 0;
                    for (const QByteArray& line : head.split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    if (buffer->size() < end + 4 + length)
                        return;
                    const QByteArray body = buffer->mid(end + 4, length);
                    buffer->remove(0, end + 4 + length);
                    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
                    const QString method = QString::fromLatin1(first.value(0));
                    const QString path = QString::fromLatin1(first.value(1));
                    requests.append(method + u' ' + path + u' ' + QString::fromUtf8(body));
                    respond(socket, path);
                }
            });
        }
    }

    void respond(QTcpSocket* socket, const QString& path)
    {
        const auto it = m_answers.constFind(path);
        const Answer a = it == m_answers.cend() ? Answer{404, "not here"} : *it;
        if (a.stall)
            return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Not Found") +
                           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           QByteArray::number(a.truncate ? a.body.size() * 2 : a.body.size()) + "\r\n\r\n" + a.body;
        socket->write(reply);
        if (a.truncate) {
            socket->flush();
            socket->disconnectFromHost();
        }
    }

    QTemporaryDir m_dir;
    QString m_certFile;
    QSslServer m_server;
    QHash<QString, Answer> m_answers;
};

} // namespace qvr::test
