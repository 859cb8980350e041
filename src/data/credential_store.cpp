#include "data/credential_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <qt6keychain/keychain.h>

namespace cxycg {
namespace {

// Whether a keyring failed to answer in this process: the keyring is the desktop's, not the
// object's, so what one asker learnt spares every later one the wait.
std::atomic<bool> keyringFailed{false};

// A keyring lives on the session's message bus; without one (a test, a CI job, an ssh session)
// there is nothing to wait for. Nor is there without an application object, whose event loop
// the jobs answer through.
bool keyringReachable()
{
    if (keyringFailed)
        return false;
    if (!QCoreApplication::instance() || !QDBusConnection::sessionBus().isConnected())
        keyringFailed = true;
    return !keyringFailed;
}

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
    Keyring::Outcome outcome = Keyring::Outcome::Unavailable;
    if (job && job->error() == QKeychain::NoError)
        outcome = Keyring::Outcome::Done;
    else if (job && job->error() == QKeychain::EntryNotFound)
        outcome = Keyring::Outcome::NotFound;
    if (outcome == Keyring::Outcome::Unavailable)
        keyringFailed = true;
    return outcome;
}

} // namespace

QtKeychainKeyring::QtKeychainKeyring(const QString &service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs)
{}

Keyring::Outcome QtKeychainKeyring::read(const QString &name, QString *secret)
{
    if (!keyringReachable())
        return Outcome::Unavailable;
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(name);
    job = finishedJob(std::move(job), m_timeoutMs);
    const Outcome outcome = outcomeOf(job.get());
    if (outcome == Outcome::Done)
        *secret = job->textData();
    return outcome;
}

Keyring::Outcome QtKeychainKeyring::write(const QString &name, const QString &secret)
{
    if (!keyringReachable())
        return Outcome::Unavailable;
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(name);
    job->setTextData(secret);
    return outcomeOf(finishedJob(std::move(job), m_timeoutMs).get());
}

Keyring::Outcome QtKeychainKeyring::remove(const QString &name)
{
    if (!keyringReachable())
        return Outcome::Unavailable;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(name);
    return outcomeOf(finishedJob(std::move(job), m_timeoutMs).get());
}

bool InMemoryCredentialStore::write(const QString &name, const QString &secret)
{
    if (secret.isEmpty())
        m_secrets.remove(name);
    else
        m_secrets.insert(name, secret);
    return true;
}

ProtectedCredentialStore::ProtectedCredentialStore(std::unique_ptr<Keyring> keyring,
                                                   CredentialFile file)
    : m_keyring(std::move(keyring)), m_file(std::move(file))
{}

std::unique_ptr<ProtectedCredentialStore> ProtectedCredentialStore::forThisUser()
{
    return std::make_unique<ProtectedCredentialStore>(std::make_unique<QtKeychainKeyring>(),
                                                      CredentialFile());
}

QString ProtectedCredentialStore::read(const QString &name)
{
    QString secret;
    if (m_keyring->read(name, &secret) == Keyring::Outcome::Done)
        return secret;
    return m_file.read(name);
}

bool ProtectedCredentialStore::write(const QString &name, const QString &secret)
{
    m_lastPlace.clear();
    if (secret.isEmpty()) {
        m_keyring->remove(name);
        return forgetInFile(name);
    }
    if (m_keyring->write(name, secret) == Keyring::Outcome::Done) {
        m_lastPlace = QStringLiteral("系统的密钥环");
        return forgetInFile(name);
    }
    m_lastPlace = QStringLiteral("只有本用户能读的文件 %1").arg(m_file.path());
    return m_file.write(name, secret);
}

// Touches the file only when it holds the entry, so a workstation whose keyring works never
// gets a credential file at all.
bool ProtectedCredentialStore::forgetInFile(const QString &name)
{
    return m_file.read(name).isEmpty() || m_file.write(name, QString());
}

} // namespace cxycg
