#pragma once

#include "data/credential_file.h"

#include <QHash>
#include <QString>
#include <memory>

namespace cxycg {

class SettingsFile;

// Where a workstation keeps the login password it remembers, under its machine key. The shared
// settings file is never such a place: every workstation and every user of the data directory
// can read it.
class RememberedPasswordStore {
public:
    virtual ~RememberedPasswordStore() = default;

    // The remembered password, or an empty text when there is none.
    virtual QString read(const QString &machineKey) = 0;
    virtual bool write(const QString &machineKey, const QString &password) = 0;
    virtual bool remove(const QString &machineKey) = 0;
};

// A store that lives as long as the object: for tests, and for a workstation whose protected
// stores both fail.
class InMemoryPasswordStore : public RememberedPasswordStore {
public:
    QString read(const QString &machineKey) override { return m_passwords.value(machineKey); }
    bool write(const QString &machineKey, const QString &password) override;
    bool remove(const QString &machineKey) override;

private:
    QHash<QString, QString> m_passwords;
};

// The desktop's keyring, as far as the remembered password needs it. Unavailable covers every way
// a keyring can fail to answer: none running, access refused, no answer in time.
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
// the user one short wait and never a hung window. After the first failure the keyring counts as
// unavailable for the rest of the process.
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
    bool m_failed = false;
};

// The protected credential store: the keyring when it answers, otherwise the user's own 0600
// credential file. A password is kept in one of them only, so a password stored in the keyring
// removes an older copy from the file.
class ProtectedPasswordStore : public RememberedPasswordStore {
public:
    ProtectedPasswordStore(std::unique_ptr<Keyring> keyring, CredentialFile file);

    // The store of the user running the program: QtKeychain and the default credential file.
    static std::unique_ptr<ProtectedPasswordStore> forThisUser();

    QString read(const QString &machineKey) override;
    bool write(const QString &machineKey, const QString &password) override;
    bool remove(const QString &machineKey) override;

private:
    bool forgetInFile(const QString &name);

    std::unique_ptr<Keyring> m_keyring;
    CredentialFile m_file;
};

// The name a workstation's remembered password is kept under.
QString rememberedPasswordName(const QString &machineKey);

// Moves a remembered password that an older version kept percent-encoded in the settings file
// into the store, then takes it out of the file. The file keeps the value when the store refuses
// it, so it is not lost. True when the file holds no such password any more.
bool moveLegacyRememberedPassword(SettingsFile &settings, const QString &machineKey,
                                  RememberedPasswordStore &store);

} // namespace cxycg
