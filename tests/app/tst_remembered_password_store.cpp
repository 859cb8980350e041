/*
 * Tests the remembered-password stores and the move of old passwords out of the settings file.
 * ProtectedPasswordStore puts a password in the keyring when it answers and in a CredentialFile
 * when it does not, and ends with it in only one of the two. moveLegacyRememberedPassword takes a
 * percent-encoded GBK password from a settings file written in GBK and hands it to a store. Each
 * test works in a QTemporaryDir. FakeKeyring's secrets map lets the test see where a password
 * went, and RefusingStore fails every change.
 */
#include "app/remembered_password_store.h"
#include "data/percent_encoding.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "fake_keyring.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::FakeKeyring;

namespace {

// A store whose every write fails, as when neither the keyring nor the user's directory can
// take the password.
class RefusingStore : public RememberedPasswordStore {
public:
    // Reads find nothing, and writes and removes report failure, so a move into this store cannot
    // succeed.
    QString read(const QString &) override { return {}; }
    bool write(const QString &, const QString &) override { return false; }
    bool remove(const QString &) override { return false; }
};

QByteArray gbkSettings(const QString &text)
{
    // The settings file is written as raw GBK bytes, the encoding the legacy file is read in.
    QStringEncoder encoder("GBK");
    return encoder(text);
}

} // namespace

class TestRememberedPasswordStore : public QObject {
    Q_OBJECT

private slots:
    void keepsThePasswordInOnePlace_data();
    void keepsThePasswordInOnePlace();
    void keyringTakingThePasswordRemovesTheFileCopy();
    void sessionWithoutKeyringFallsBackToTheFile();
    void legacyPasswordMoves_data();
    void legacyPasswordMoves();
};

void TestRememberedPasswordStore::keepsThePasswordInOnePlace_data()
{
    QTest::addColumn<bool>("keyringAvailable");

    QTest::newRow("keyring answers") << true;
    QTest::newRow("no keyring") << false;
}

void TestRememberedPasswordStore::keepsThePasswordInOnePlace()
{
    QFETCH(bool, keyringAvailable);
    QTemporaryDir home;
    // The nested config directories do not exist yet, and the write must still succeed.
    const QString filePath = home.filePath(u"config/cxycg/credentials"_s);
    auto keyring = std::make_unique<FakeKeyring>(keyringAvailable);
    // A reference kept before the keyring is moved into the store, so the test can still inspect
    // its secrets.
    FakeKeyring &keys = *keyring;
    ProtectedPasswordStore store(std::move(keyring), CredentialFile(filePath));
    // The name both the keyring and the file use for the password of account KEY.
    const QString name = rememberedPasswordName(u"KEY"_s);

    QVERIFY(store.write(u"KEY"_s, u"记住的密码"_s));

    QCOMPARE(store.read(u"KEY"_s), u"记住的密码"_s);
    QCOMPARE(store.read(u"OTHER"_s), QString());
    // With a keyring the password is in it and not in the file; without one, the reverse.
    QCOMPARE(keys.secrets.value(name), keyringAvailable ? u"记住的密码"_s : QString());
    QCOMPARE(CredentialFile(filePath).read(name), keyringAvailable ? QString() : u"记住的密码"_s);

    QVERIFY(store.remove(u"KEY"_s));
    QCOMPARE(store.read(u"KEY"_s), QString());
    // Removing clears both places.
    QVERIFY(keys.secrets.isEmpty());
    QCOMPARE(CredentialFile(filePath).read(name), QString());
}

void TestRememberedPasswordStore::keyringTakingThePasswordRemovesTheFileCopy()
{
    QTemporaryDir home;
    const QString filePath = home.filePath(u"credentials"_s);
    const QString name = rememberedPasswordName(u"KEY"_s);
    CredentialFile file(filePath);
    // An old file copy under the same name, and an unrelated entry that must survive.
    QVERIFY(file.write(name, u"旧的"_s));
    QVERIFY(file.write(u"postgresql:other"_s, u"留着"_s));
    ProtectedPasswordStore store(std::make_unique<FakeKeyring>(true), CredentialFile(filePath));

    QVERIFY(store.write(u"KEY"_s, u"新的"_s));

    QCOMPARE(store.read(u"KEY"_s), u"新的"_s);
    // Once the keyring takes the new password, the old file copy is deleted and the unrelated
    // entry stays.
    QCOMPARE(file.read(name), QString());
    QCOMPARE(file.read(u"postgresql:other"_s), u"留着"_s);
}

void TestRememberedPasswordStore::sessionWithoutKeyringFallsBackToTheFile()
{
    // No session bus, hence neither the Secret Service nor KWallet.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/cxycg-test-bus");
    QTemporaryDir home;
    const QString filePath = home.filePath(u"credentials"_s);
    auto keyring = std::make_unique<QtKeychainKeyring>(u"cxycg-test"_s, 500);
    QString secret;
    // The real keyring reports Unavailable rather than failing outright.
    QCOMPARE(keyring->read(u"login:x"_s, &secret), Keyring::Outcome::Unavailable);
    ProtectedPasswordStore store(std::move(keyring), CredentialFile(filePath));

    QVERIFY(store.write(u"KEY"_s, u"记住的密码"_s));

    QCOMPARE(store.read(u"KEY"_s), u"记住的密码"_s);
    // The store falls back to the file, which holds the password.
    QCOMPARE(CredentialFile(filePath).read(rememberedPasswordName(u"KEY"_s)), u"记住的密码"_s);
}

void TestRememberedPasswordStore::legacyPasswordMoves_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("storeRefuses");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("leftInFile");

    // The password as the old settings file stored it, percent-encoded over its GBK bytes.
    const QString encoded = percentEncodeGbk(u"旧密码1"_s);
    QTest::newRow("moved into the store") << encoded << false << true << u"旧密码1"_s << QString();
    // Lower-case hex digits decode the same way.
    QTest::newRow("lower-case digits")
        << encoded.toLower() << false << true << u"旧密码1"_s << QString();
    // An empty value still counts as moved, and nothing is remembered.
    QTest::newRow("nothing to move") << QString() << false << true << QString() << QString();
    // When the store refuses, the move reports false and the encoded value stays in the file.
    QTest::newRow("store refuses, the file keeps it")
        << encoded << true << false << QString() << encoded;
}

void TestRememberedPasswordStore::legacyPasswordMoves()
{
    QFETCH(QString, stored);
    QFETCH(bool, storeRefuses);
    QFETCH(bool, moved);
    QFETCH(QString, remembered);
    QFETCH(QString, leftInFile);
    QTemporaryDir directory;
    SettingsFile settings(directory.filePath(u"kz.ini"_s));
    QFile file(settings.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // CRLF lines in GBK, with a user section and another account's password section that must come
    // through the move unchanged.
    file.write(gbkSettings(u"[KEY：用户]\r\n选择=自动\r\n[KEY：密码]\r\n登录密码="_s + stored +
                           u"\r\n[OTHER：密码]\r\n登录密码=%41\r\n"_s));
    file.close();
    InMemoryPasswordStore memory;
    RefusingStore refusing;
    RememberedPasswordStore &store =
        storeRefuses ? static_cast<RememberedPasswordStore &>(refusing) : memory;

    QCOMPARE(moveLegacyRememberedPassword(settings, u"KEY"_s, store), moved);

    QCOMPARE(store.read(u"KEY"_s), remembered);
    // The legacy key is read back to see whether the move cleared it.
    const SettingKey legacy = settings::legacyRememberedPassword(u"KEY"_s);
    QCOMPARE(settings.read(legacy.section, legacy.key), leftInFile);
    QCOMPARE(settings.read(u"KEY：用户"_s, u"选择"_s), u"自动"_s);
    QCOMPARE(settings.read(u"OTHER：密码"_s, u"登录密码"_s), u"%41"_s);
}

// QTEST_GUILESS_MAIN makes a QCoreApplication, since nothing here shows a widget.
QTEST_GUILESS_MAIN(TestRememberedPasswordStore)
#include "tst_remembered_password_store.moc"
