#include "admin/secret_key_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

namespace qvr {

namespace {

const QString kPrefix = QStringLiteral("qvrbox1:");

bool fail(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

} // namespace

KeyFileSecretCodec::KeyFileSecretCodec(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QString KeyFileSecretCodec::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/secret.key");
}

bool KeyFileSecretCodec::readKey(bool create, QByteArray* key, QString* errorText) const
{
    if (sodium_init() < 0)
        return fail(errorText, QStringLiteral("The encryption library could not be started."));
    QFile file(m_keyFile);
    if (file.open(QIODevice::ReadOnly)) {
        *key = file.readAll();
        if (key->size() != crypto_secretbox_KEYBYTES)
            return fail(errorText,
                        QStringLiteral("The key file %1 is damaged.").arg(QDir::toNativeSeparators(m_keyFile)));
        return true;
    }
    if (!create || file.exists())
        return fail(errorText,
                    QStringLiteral("The key file %1 cannot be read.").arg(QDir::toNativeSeparators(m_keyFile)));
    key->resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key->data()));
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    QSaveFile out(m_keyFile);
    // Readable by its owner only, from the moment it has content.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(*key) != key->size() || !out.commit()) {
        return fail(errorText, QStringLiteral("The key file %1 cannot be written: %2")
                                   .arg(QDir::toNativeSeparators(m_keyFile), out.errorString()));
    }
    return true;
}

bool KeyFileSecretCodec::encrypt(const QString& clearText, QString* stored, QString* errorText) const
{
    QByteArray key;
    if (!readKey(true, &key, errorText))
        return false;
    QByteArray plain = clearText.toUtf8();
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(plain.data(), size_t(plain.size()));
    sodium_memzero(key.data(), size_t(key.size()));
    *stored = kPrefix + QString::fromLatin1(box.toBase64());
    return true;
}

bool KeyFileSecretCodec::decrypt(const QString& stored, QString* clearText, QString* errorText) const
{
    if (!isProtected(stored))
        return fail(errorText, QStringLiteral("The stored password is not in a protected form."));
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    if (box.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return fail(errorText, QStringLiteral("The stored password is damaged."));
    QByteArray key;
    if (!readKey(false, &key, errorText))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES), '\0');
    const bool ok =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) == 0;
    sodium_memzero(key.data(), size_t(key.size()));
    if (!ok)
        return fail(errorText, QStringLiteral("The stored password was protected with another key, or is damaged."));
    *clearText = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return true;
}

bool KeyFileSecretCodec::isProtected(const QString& stored) const
{
    return stored.startsWith(kPrefix);
}

} // namespace qvr
