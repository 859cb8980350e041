/*
 * A keyring for tests that keeps secrets in the public hash, or, when built unavailable, answers
 * Unavailable to every call without touching it. Tests may fill or read the hash directly.
 */
#pragma once

#include "data/credential_store.h"

#include <QHash>

namespace cxycg::testing {

// A keyring that either answers from memory or is not there at all.
class FakeKeyring : public Keyring {
public:
    explicit FakeKeyring(bool available) : m_available(available) {}

    Outcome read(const QString &name, QString *secret) override
    {
        // Checked before the lookup, so an unavailable keyring reports Unavailable even for names
        // the hash holds.
        if (!m_available)
            return Outcome::Unavailable;
        if (!secrets.contains(name))
            return Outcome::NotFound;
        *secret = secrets.value(name);
        return Outcome::Done;
    }
    Outcome write(const QString &name, const QString &secret) override
    {
        if (!m_available)
            return Outcome::Unavailable;
        secrets.insert(name, secret);
        return Outcome::Done;
    }
    Outcome remove(const QString &name) override
    {
        if (!m_available)
            return Outcome::Unavailable;
        // A name that was absent answers NotFound.
        return secrets.remove(name) ? Outcome::Done : Outcome::NotFound;
    }

    QHash<QString, QString> secrets;

private:
    bool m_available;
};

} // namespace cxycg::testing
