#pragma once

#include <QString>

namespace cxycg {

// The stored form of an operator's password: libsodium's Argon2id string, which names its scheme
// and carries its salt (at most 255 characters). Empty when hashing failed (out of memory).
QString hashPassword(const QString &plain);

// True when the typed password matches the stored value. A stored value that is not a hash is a
// password an older version kept in plain text and is compared as text; isHashedPassword() tells
// the caller to store such a password hashed after the login.
bool verifyPassword(const QString &stored, const QString &typed);

bool isHashedPassword(const QString &stored);

} // namespace cxycg
