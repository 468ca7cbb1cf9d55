#pragma once

#include "core/settings/secret_codec.h"

#include <QByteArray>
#include <QString>

namespace qvr {

// Protects secrets kept in settings files (passwords of other systems that the program
// must hand on, so they cannot be hashed) with a key of the user's own. The key lives in a
// file outside the data folder that only its owner can read; it is made on first use. A
// copy of the data folder or its settings files thus carries no usable secret. Stored
// form: "qvrbox1:" + Base64 of the nonce and the authenticated ciphertext.
class KeyFileSecretCodec final : public SecretCodec {
public:
    explicit KeyFileSecretCodec(QString keyFile);
    // The signed-in account's key file under its configuration folder.
    static QString defaultKeyFile();

    bool encrypt(const QString& clearText, QString* stored, QString* errorText) const override;
    bool decrypt(const QString& stored, QString* clearText, QString* errorText) const override;
    bool isProtected(const QString& stored) const override;

private:
    bool readKey(bool create, QByteArray* key, QString* errorText) const;

    QString m_keyFile;
};

} // namespace qvr
