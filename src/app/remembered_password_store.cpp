#include "app/remembered_password_store.h"

#include "data/percent_encoding.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace cxycg {
namespace {

// Runs a keyring job and waits for its answer without letting the user act in the meantime, so
// no click lands in a half-finished login. Answers the finished job, or null when it did not
// answer in time; such a job is left to delete itself whenever it finishes.
template <typename Job> std::unique_ptr<Job> finishedJob(std::unique_ptr<Job> job, int timeoutMs)
{
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (finished)
        return job;
    Job *late = job.release();
    QObject::connect(late, &QKeychain::Job::finished, late, &QObject::deleteLater);
    return nullptr;
}

Keyring::Outcome outcomeOf(const QKeychain::Job *job)
{
    if (!job)
        return Keyring::Outcome::Unavailable;
    switch (job->error()) {
    case QKeychain::NoError:
        return Keyring::Outcome::Done;
    case QKeychain::EntryNotFound:
        return Keyring::Outcome::NotFound;
    default:
        return Keyring::Outcome::Unavailable;
    }
}

} // namespace

bool InMemoryPasswordStore::write(const QString &machineKey, const QString &password)
{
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

QtKeychainKeyring::QtKeychainKeyring(const QString &service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs)
{}

Keyring::Outcome QtKeychainKeyring::read(const QString &name, QString *secret)
{
    if (m_failed)
        return Outcome::Unavailable;
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(name);
    job = finishedJob(std::move(job), m_timeoutMs);
    const Outcome outcome = outcomeOf(job.get());
    if (outcome == Outcome::Done)
        *secret = job->textData();
    m_failed = outcome == Outcome::Unavailable;
    return outcome;
}

Keyring::Outcome QtKeychainKeyring::write(const QString &name, const QString &secret)
{
    if (m_failed)
        return Outcome::Unavailable;
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(name);
    job->setTextData(secret);
    const Outcome outcome = outcomeOf(finishedJob(std::move(job), m_timeoutMs).get());
    m_failed = outcome == Outcome::Unavailable;
    return outcome;
}

Keyring::Outcome QtKeychainKeyring::remove(const QString &name)
{
    if (m_failed)
        return Outcome::Unavailable;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(name);
    const Outcome outcome = outcomeOf(finishedJob(std::move(job), m_timeoutMs).get());
    m_failed = outcome == Outcome::Unavailable;
    return outcome;
}

ProtectedPasswordStore::ProtectedPasswordStore(std::unique_ptr<Keyring> keyring,
                                               CredentialFile file)
    : m_keyring(std::move(keyring)), m_file(std::move(file))
{}

std::unique_ptr<ProtectedPasswordStore> ProtectedPasswordStore::forThisUser()
{
    return std::make_unique<ProtectedPasswordStore>(std::make_unique<QtKeychainKeyring>(),
                                                    CredentialFile());
}

QString ProtectedPasswordStore::read(const QString &machineKey)
{
    const QString name = rememberedPasswordName(machineKey);
    QString secret;
    if (m_keyring->read(name, &secret) == Keyring::Outcome::Done)
        return secret;
    return m_file.read(name);
}

bool ProtectedPasswordStore::write(const QString &machineKey, const QString &password)
{
    if (password.isEmpty())
        return remove(machineKey);
    const QString name = rememberedPasswordName(machineKey);
    if (m_keyring->write(name, password) == Keyring::Outcome::Done)
        return forgetInFile(name);
    return m_file.write(name, password);
}

bool ProtectedPasswordStore::remove(const QString &machineKey)
{
    const QString name = rememberedPasswordName(machineKey);
    m_keyring->remove(name);
    return forgetInFile(name);
}

// Touches the file only when it holds the entry, so a workstation whose keyring works never
// gets a credential file at all.
bool ProtectedPasswordStore::forgetInFile(const QString &name)
{
    return m_file.read(name).isEmpty() || m_file.write(name, QString());
}

QString rememberedPasswordName(const QString &machineKey)
{
    return QStringLiteral("login:") + machineKey;
}

bool moveLegacyRememberedPassword(SettingsFile &settings, const QString &machineKey,
                                  RememberedPasswordStore &store)
{
    const SettingKey legacy = settings::legacyRememberedPassword(machineKey);
    const QString encoded = settings::read(settings, legacy);
    if (encoded.isEmpty())
        return true;
    if (!store.write(machineKey, percentDecodeGbk(encoded)))
        return false;
    return settings.remove(legacy.section, legacy.key);
}

} // namespace cxycg
