#pragma once

#include <QString>

namespace qvr {

// User passwords are compared without case: what is stored is an Argon2id hash (with its
// salt and parameters, libsodium's "$argon2id$..." form) of the upper-cased text. Empty
// means no password. Older data folders hold clear text, accepted until rehashed.

// The stored form of a password; empty for an empty password. Empty also when hashing
// failed (out of memory), which callers must treat as a failure, not as "no password".
QString HashPassword(const QString& clearText, bool* ok = nullptr);
bool IsPasswordHash(const QString& stored);

enum class PasswordMatch {
    Mismatch,
    Match,
    MatchClearText, // matched a clear-text value of an older data folder: store it hashed
};
PasswordMatch CheckPassword(const QString& typed, const QString& stored);

} // namespace qvr
