#pragma once

#include "data/credential_store.h"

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

// The protected credential store (the keyring when it answers, otherwise the user's own 0600
// credential file) holding the remembered password under rememberedPasswordName().
class ProtectedPasswordStore : public RememberedPasswordStore {
public:
    ProtectedPasswordStore(std::unique_ptr<Keyring> keyring, CredentialFile file);

    // The store of the user running the program: QtKeychain and the default credential file.
    static std::unique_ptr<ProtectedPasswordStore> forThisUser();

    QString read(const QString &machineKey) override;
    bool write(const QString &machineKey, const QString &password) override;
    bool remove(const QString &machineKey) override;

private:
    ProtectedCredentialStore m_store;
};

// The name a workstation's remembered password is kept under.
QString rememberedPasswordName(const QString &machineKey);

// Moves a remembered password that an older version kept percent-encoded in the settings file
// into the store, then takes it out of the file. The file keeps the value when the store refuses
// it, so it is not lost. True when the file holds no such password any more.
bool moveLegacyRememberedPassword(SettingsFile &settings, const QString &machineKey,
                                  RememberedPasswordStore &store);

} // namespace cxycg
