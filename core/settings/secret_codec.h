#pragma once

#include <QString>

namespace qvr {

// Turns a secret into the text kept in a settings file and back. The caller supplies
// the implementation (keyed per user, with the key kept outside the data folder), so
// settings code never holds a key and never writes a secret in the clear.
class SecretCodec {
public:
    virtual ~SecretCodec() = default;
    virtual bool encrypt(const QString& clearText, QString* stored, QString* errorText) const = 0;
    virtual bool decrypt(const QString& stored, QString* clearText, QString* errorText) const = 0;
    // True when stored text is in this codec's protected form. Anything else is a clear
    // value left by an older version.
    virtual bool isProtected(const QString& stored) const = 0;
};

} // namespace qvr
