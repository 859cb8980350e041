/*
 * Hashes and checks operator passwords with libsodium's Argon2id string form. Stored values
 * without the hash prefix are compared as plain text.
 */
#include "data/password.h"

#include <sodium.h>

namespace cxycg {
namespace {

bool sodiumReady()
{
    // sodium_init() runs on the first call only. If it fails, every later call sees false, so
    // hashing returns empty and hashed values never verify.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString hashPassword(const QString &plain)
{
    if (!sodiumReady())
        return {};
    const QByteArray bytes = plain.toUtf8();
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hashed, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return QString::fromLatin1(hashed);
}

bool isHashedPassword(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    // A null stored value never matches, even when the typed password is also null.
    if (!isHashedPassword(stored))
        return !stored.isNull() && stored == typed;
    if (!sodiumReady())
        return false;
    // Latin-1 is enough here, since the hash string is ASCII, as hashPassword() produced it.
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace cxycg
