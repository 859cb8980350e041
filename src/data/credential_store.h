#pragma once

#include "data/credential_file.h"

#include <QHash>
#include <QString>
#include <memory>

namespace cxycg {

// The desktop's keyring, as far as this user's secrets need it. Unavailable covers every way a
// keyring can fail to answer: none running, access refused, no answer in time.
class Keyring {
public:
    enum class Outcome { Done, NotFound, Unavailable };

    virtual ~Keyring() = default;
    virtual Outcome read(const QString &name, QString *secret) = 0;
    virtual Outcome write(const QString &name, const QString &secret) = 0;
    virtual Outcome remove(const QString &name) = 0;
};

// The Secret Service or KWallet through QtKeychain. Its jobs answer asynchronously; each is
// waited for in a local event loop for at most timeoutMs, so a session without a keyring costs
// the user one short wait and never a hung window. A session without a message bus has no
// keyring and is not waited for at all. After the first failure the keyring counts as
// unavailable for the rest of the process, whichever object asks: the program and the tool read
// several secrets, and a missing keyring must not cost a wait for each.
class QtKeychainKeyring : public Keyring {
public:
    explicit QtKeychainKeyring(const QString &service = QStringLiteral("cxycg"),
                               int timeoutMs = 2000);

    Outcome read(const QString &name, QString *secret) override;
    Outcome write(const QString &name, const QString &secret) override;
    Outcome remove(const QString &name) override;

private:
    QString m_service;
    int m_timeoutMs;
};

// Where this user keeps secrets on this workstation, by name: the shared store's password, the
// password a workstation remembers for its login.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret stored under the name, or an empty text.
    virtual QString read(const QString &name) = 0;
    // Stores the secret under the name; an empty secret removes it.
    virtual bool write(const QString &name, const QString &secret) = 0;
    // Why the last write failed.
    virtual QString lastError() const { return {}; }
    // Where the last write put the secret, for telling the user.
    virtual QString lastPlace() const { return {}; }
};

// A store that lives as long as the object: for tests.
class InMemoryCredentialStore : public CredentialStore {
public:
    QString read(const QString &name) override { return m_secrets.value(name); }
    bool write(const QString &name, const QString &secret) override;

private:
    QHash<QString, QString> m_secrets;
};

// The protected credential store: the keyring when it answers, otherwise the user's own 0600
// credential file. A secret is kept in one of them only, so a secret stored in the keyring
// removes an older copy from the file; a secret only the file holds (written before the keyring
// answered, or by hand) is still found there.
class ProtectedCredentialStore : public CredentialStore {
public:
    ProtectedCredentialStore(std::unique_ptr<Keyring> keyring, CredentialFile file);

    // The store of the user running the program: QtKeychain and the default credential file.
    static std::unique_ptr<ProtectedCredentialStore> forThisUser();

    QString read(const QString &name) override;
    bool write(const QString &name, const QString &secret) override;
    QString lastError() const override { return m_file.lastError(); }
    QString lastPlace() const override { return m_lastPlace; }

private:
    bool forgetInFile(const QString &name);

    std::unique_ptr<Keyring> m_keyring;
    CredentialFile m_file;
    QString m_lastPlace;
};

} // namespace cxycg
