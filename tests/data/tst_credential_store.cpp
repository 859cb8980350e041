/*
 * Tests ProtectedCredentialStore, which stores named secrets either in a keyring or in a
 * CredentialFile. FakeKeyring stands in for the keyring, and each row decides whether it is
 * available. The first test gives a run directory PostgreSQL settings on port 5433, stores a
 * password in the keyring, in the file, in both or in neither, and checks which one
 * DatabaseConfig::forRunDirectory picks up through the store. The second writes one secret through
 * the store and checks that exactly one place holds it, that lastPlace names the file only when
 * the file was used, and that an empty secret then removes it.
 */
#include "data/credential_store.h"
#include "data/database.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "fake_keyring.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::FakeKeyring;

namespace {

// A run directory whose settings choose the shared PostgreSQL store.
void choosePostgres(const QString &runDirectory)
{
    QDir().mkpath(runDirectory + u"/sjkrd"_s);
    SettingsFile file = SettingsFile::inRunDirectory(runDirectory);
    settings::write(file, settings::databaseBackend(), u"PostgreSQL"_s);
    settings::write(file, settings::databaseHost(), u"ledger-db"_s);
    // Port 5433 rather than 5432 makes the password name differ from the one under 5432 planted in
    // the keyring by the test below.
    settings::write(file, settings::databasePort(), u"5433"_s);
    settings::write(file, settings::databaseName(), u"ledger"_s);
    settings::write(file, settings::databaseUser(), u"clerk"_s);
}

} // namespace

class CredentialStoreTest : public QObject {
    Q_OBJECT

private slots:
    void databasePasswordComesFromTheProtectedStore_data();
    void databasePasswordComesFromTheProtectedStore();
    void storedSecretIsKeptInOnePlaceAndSaysWhere_data();
    void storedSecretIsKeptInOnePlaceAndSaysWhere();
};

void CredentialStoreTest::databasePasswordComesFromTheProtectedStore_data()
{
    QTest::addColumn<bool>("keyringAvailable");
    QTest::addColumn<QString>("inKeyring");
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<QString>("password");

    // Columns: whether the keyring is available, what it holds, what the file holds, and the
    // password the config must end up with. Where both hold a value, the keyring's wins.
    QTest::newRow("keyring holds it") << true << u"钥匙环里的"_s << QString() << u"钥匙环里的"_s;
    QTest::newRow("keyring before an older file entry") << true << u"新"_s << u"旧"_s << u"新"_s;
    QTest::newRow("entry written into the file by hand")
        << true << QString() << u"s3cret"_s << u"s3cret"_s;
    QTest::newRow("no keyring, file entry") << false << QString() << u"s3cret"_s << u"s3cret"_s;
    QTest::newRow("nothing stored") << true << QString() << QString() << QString();
}

void CredentialStoreTest::databasePasswordComesFromTheProtectedStore()
{
    QFETCH(bool, keyringAvailable);
    QFETCH(QString, inKeyring);
    QFETCH(QString, inFile);
    QFETCH(QString, password);
    QTemporaryDir run;
    choosePostgres(run.path());
    const QString name = databasePasswordName(u"clerk"_s, u"ledger-db"_s, 5433, u"ledger"_s);
    // FakeKeyring's constructor argument decides whether the keyring answers at all.
    auto keyring = std::make_unique<FakeKeyring>(keyringAvailable);
    if (!inKeyring.isEmpty())
        keyring->secrets.insert(name, inKeyring);
    // Another login's password on the same workstation is never taken for this one.
    keyring->secrets.insert(databasePasswordName(u"clerk"_s, u"ledger-db"_s, 5432, u"ledger"_s),
                            u"另一个"_s);
    const CredentialFile file(run.filePath(u"home/credentials"_s));
    if (!inFile.isEmpty())
        QVERIFY(CredentialFile(file).write(name, inFile));
    // The store takes ownership of the keyring; the unique_ptr is empty after the move.
    ProtectedCredentialStore store(std::move(keyring), file);

    const DatabaseConfig config = DatabaseConfig::forRunDirectory(run.path(), store);

    QCOMPARE(config.backend, Backend::PostgreSql);
    // passwordName() must rebuild the name from the settings: user, host, port 5433 and database.
    QCOMPARE(config.passwordName(), name);
    QCOMPARE(config.password, password);
}

void CredentialStoreTest::storedSecretIsKeptInOnePlaceAndSaysWhere_data()
{
    QTest::addColumn<bool>("keyringAvailable");

    QTest::newRow("keyring answers") << true;
    QTest::newRow("no keyring") << false;
}

void CredentialStoreTest::storedSecretIsKeptInOnePlaceAndSaysWhere()
{
    QFETCH(bool, keyringAvailable);
    QTemporaryDir home;
    const QString path = home.filePath(u"cxycg/credentials"_s);
    auto keyring = std::make_unique<FakeKeyring>(keyringAvailable);
    // The reference is taken before the move, so the test can still look at the keyring's secrets
    // once the store owns the object.
    FakeKeyring &keys = *keyring;
    ProtectedCredentialStore store(std::move(keyring), CredentialFile(path));

    QVERIFY(store.write(u"postgresql:clerk@db:5432/ledger"_s, u"密码"_s));

    QCOMPARE(store.read(u"postgresql:clerk@db:5432/ledger"_s), u"密码"_s);
    QCOMPARE(keys.secrets.contains(u"postgresql:clerk@db:5432/ledger"_s), keyringAvailable);
    // A workstation whose keyring works never gets a credential file.
    QCOMPARE(QFile::exists(path), !keyringAvailable);
    // lastPlace() reports where the last write went; it contains the file's path only when the
    // keyring could not be used.
    QCOMPARE(store.lastPlace().contains(path), !keyringAvailable);
    if (!keyringAvailable) {
        // Every bit other than read and write for the owner must be clear.
        QCOMPARE(QFile::permissions(path) &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
    }

    QVERIFY(store.write(u"postgresql:clerk@db:5432/ledger"_s, QString()));
    QCOMPARE(store.read(u"postgresql:clerk@db:5432/ledger"_s), QString());
    // Empty in both rows: with a working keyring the entry was removed, without one nothing was
    // ever put there.
    QVERIFY(keys.secrets.isEmpty());
}

QTEST_GUILESS_MAIN(CredentialStoreTest)
#include "tst_credential_store.moc"
