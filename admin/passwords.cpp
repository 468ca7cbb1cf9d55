#include "admin/passwords.h"

#include <sodium.h>

namespace qvr {
namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString HashPassword(const QString& clearText, bool* ok)
{
    if (ok)
        *ok = true;
    if (clearText.isEmpty())
        return QString();
    QByteArray upper = clearText.toUpper().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool done = sodiumReady()
        && crypto_pwhash_str(out, upper.constData(), quint64(upper.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                             crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
    sodium_memzero(upper.data(), size_t(upper.size()));
    if (!done) {
        if (ok)
            *ok = false;
        return QString();
    }
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

PasswordMatch CheckPassword(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? PasswordMatch::Match : PasswordMatch::Mismatch;
    if (!IsPasswordHash(stored))
        return typed.toUpper() == stored.toUpper() ? PasswordMatch::MatchClearText : PasswordMatch::Mismatch;
    if (!sodiumReady())
        return PasswordMatch::Mismatch;
    QByteArray upper = typed.toUpper().toUtf8();
    const QByteArray hash = stored.toLatin1();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), upper.constData(), quint64(upper.size())) == 0;
    sodium_memzero(upper.data(), size_t(upper.size()));
    return ok ? PasswordMatch::Match : PasswordMatch::Mismatch;
}

} // namespace qvr
