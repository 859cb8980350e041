/*
 * Keeps the password a workstation remembers under its machine key, either in a hash in memory or
 * in the protected credential store under a "login:" name. An empty password removes the entry.
 * moveLegacyRememberedPassword carries an old percent-encoded value from the settings file into a
 * store, deleting it from the file only after the store accepts it.
 */
#include "app/remembered_password_store.h"

#include "data/percent_encoding.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

namespace cxycg {
bool InMemoryPasswordStore::write(const QString &machineKey, const QString &password)
{
    // Writing an empty password is a removal, so read() then returns empty text.
    if (password.isEmpty())
        return remove(machineKey);
    m_passwords.insert(machineKey, password);
    return true;
}

bool InMemoryPasswordStore::remove(const QString &machineKey)
{
    m_passwords.remove(machineKey);
    return true;
}

ProtectedPasswordStore::ProtectedPasswordStore(std::unique_ptr<Keyring> keyring,
                                               CredentialFile file)
    : m_store(std::move(keyring), std::move(file))
{}

std::unique_ptr<ProtectedPasswordStore> ProtectedPasswordStore::forThisUser()
{
    return std::make_unique<ProtectedPasswordStore>(std::make_unique<QtKeychainKeyring>(),
                                                    CredentialFile());
}

QString ProtectedPasswordStore::read(const QString &machineKey)
{
    return m_store.read(rememberedPasswordName(machineKey));
}

bool ProtectedPasswordStore::write(const QString &machineKey, const QString &password)
{
    return m_store.write(rememberedPasswordName(machineKey), password);
}

bool ProtectedPasswordStore::remove(const QString &machineKey)
{
    // Removal writes empty text under the same name through the protected store.
    return m_store.write(rememberedPasswordName(machineKey), QString());
}

QString rememberedPasswordName(const QString &machineKey)
{
    // For example, the machine key "PC1" is kept as "login:PC1".
    return QStringLiteral("login:") + machineKey;
}

bool moveLegacyRememberedPassword(SettingsFile &settings, const QString &machineKey,
                                  RememberedPasswordStore &store)
{
    const SettingKey legacy = settings::legacyRememberedPassword(machineKey);
    const QString encoded = settings::read(settings, legacy);
    // An empty value means nothing is left to move, which counts as success.
    if (encoded.isEmpty())
        return true;
    // The value is stored first; the file entry is removed only if the store accepts it.
    if (!store.write(machineKey, percentDecodeGbk(encoded)))
        return false;
    return settings.remove(legacy.section, legacy.key);
}

} // namespace cxycg
