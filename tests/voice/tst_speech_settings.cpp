// Where the speech service is found and who this user is to it: the endpoints and speaker code
// from the settings file, the keys from the user's credential store, and the section of the
// system defaults window that sets them without ever writing a key into the shared settings file.

#include "app/system_defaults_window.h"
#include "data/credential_file.h"
#include "data/settings_catalogue.h"
#include "run_directory_fixture.h"
#include "voice/speech_client.h"
#include "widgets/scripted_prompter.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace cxycg;
using cxycg::testing::child;
using cxycg::testing::RunDirectoryFixture;

namespace {

// Reads a whole file into memory for the byte search of the shared settings file. A file that
// cannot be opened gives an empty array, and the caller rejects that with isEmpty so that a
// missing file cannot pass the "no key inside" check.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SpeechSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the token scheme, host and port written to the settings file and the base URL
    // expected back. With nothing written, the default host comes back over https on port 443. In
    // the third row the scheme "file" falls back to https, and the port 99999 is left out of the
    // base altogether rather than kept.
    void endpointsFromTheSettingsFile_data()
    {
        QTest::addColumn<QStringList>("tokenSettings"); // scheme, host, port; empty: none written
        QTest::addColumn<QString>("tokenBase");
        QTest::newRow("defaults: https")
            << QStringList() << QStringLiteral("https://aip.baidubce.com:443");
        QTest::newRow("own host over http")
            << QStringList{QStringLiteral("http"), QStringLiteral("speech.lan"),
                           QStringLiteral("8080")}
            << QStringLiteral("http://speech.lan:8080");
        QTest::newRow("no other scheme, no bad port")
            << QStringList{QStringLiteral("file"), QStringLiteral("speech.lan"),
                           QStringLiteral("99999")}
            << QStringLiteral("https://speech.lan");
    }

    // Only the token endpoint is written, so the audio base on its default port 443 and speaker
    // code 0 show the defaults for keys left unwritten. The credential path names a file never
    // created, so hasCredentials must be false.
    void endpointsFromTheSettingsFile()
    {
        QFETCH(QStringList, tokenSettings);
        QFETCH(QString, tokenBase);
        RunDirectoryFixture run;
        SettingsFile settings = run.settings();
        // The empty list of the defaults row skips all three writes; any other row must hold three
        // entries, read by index in scheme, host, port order.
        if (!tokenSettings.isEmpty()) {
            QVERIFY(settings::write(settings, settings::speechTokenScheme(), tokenSettings[0]));
            QVERIFY(settings::write(settings, settings::speechTokenHost(), tokenSettings[1]));
            QVERIFY(settings::write(settings, settings::speechTokenPort(), tokenSettings[2]));
        }
        const CredentialFile credentials(run.path(QStringLiteral("credentials")));
        const SpeechService service = speechServiceFrom(settings, credentials);
        QCOMPARE(service.tokenBase, tokenBase);
        QCOMPARE(service.audioBase, QStringLiteral("https://tsn.baidu.com:443"));
        QCOMPARE(service.speakerCode, 0);
        QVERIFY(!service.hasCredentials());
    }

    // speechServiceOf gets only the run directory, so it has to find the key file by itself.
    // Pointing XDG_CONFIG_HOME into the fixture makes the default-constructed CredentialFile and
    // the service resolve the same per-user file, whose place under user-config is checked below.
    void programReadsTheUsersOwnCredentialFile()
    {
        RunDirectoryFixture run;
        const QByteArray config = QFile::encodeName(run.path(QStringLiteral("user-config")));
        qputenv("XDG_CONFIG_HOME", config);
        SettingsFile settings = run.settings();
        QVERIFY(settings::write(settings, settings::speechAudioHost(), QStringLiteral("tts.lan")));
        CredentialFile user;
        QVERIFY(user.write(speechApiKeyName(), QStringLiteral("key")));
        QVERIFY(user.write(speechSecretKeyName(), QStringLiteral("secret")));
        const SpeechService service = speechServiceOf(run.session.runDirectory);
        // The variable is unset before any check, because a failing QCOMPARE returns at once and
        // would otherwise leave it set for the tests that follow.
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(QFile::exists(run.path(QStringLiteral("user-config/cxycg/credentials"))));
        QCOMPARE(service.apiKey, QStringLiteral("key"));
        QCOMPARE(service.secretKey, QStringLiteral("secret"));
        QCOMPARE(service.audioBase, QStringLiteral("https://tts.lan:443"));
    }

    // The hooks redirect the window's credential store to a file inside the fixture. The keys are
    // long, distinctive ASCII strings so that a byte search of the shared settings file can tell
    // whether either was written there.
    void windowStoresTheKeysForThisUserOnly()
    {
        RunDirectoryFixture run;
        const QString credentialPath = run.path(QStringLiteral("home/credentials"));
        ScriptedPrompter prompter;
        SystemDefaultsWindow::Hooks hooks;
        hooks.credentialFile = credentialPath;
        const QString apiKey = QStringLiteral("AAAAbbbbCCCCddddEEEEffff");
        const QString secret = QStringLiteral("SecretSecretSecretSecretSecret32");
        {
            SystemDefaultsWindow window(run.session, run.data, prompter, hooks);
            child<QLineEdit>(&window, QStringLiteral("编辑框_语音APIKey"))->setText(apiKey);
            child<QLineEdit>(&window, QStringLiteral("编辑框_语音SecretKey"))->setText(secret);
            child<QLineEdit>(&window, QStringLiteral("编辑框_发音人"))
                ->setText(QStringLiteral("4"));
            child<QPushButton>(&window, QStringLiteral("按钮_语音设置"))->click();
        }
        // Exactly one message, the success note, may appear; any complaint from validation would
        // add a text and fail this compare.
        QCOMPARE(prompter.texts(PromptKind::Message), QStringList{QStringLiteral("设置成功")});
        const SpeechService service =
            speechServiceFrom(run.settings(), CredentialFile(credentialPath));
        QCOMPARE(service.apiKey, apiKey);
        QCOMPARE(service.secretKey, secret);
        QCOMPARE(service.speakerCode, 4);
        // The credential file must grant group and others neither read nor write. The mask keeps
        // only those four bits, so the result must be the empty permission set.
        QCOMPARE(QFile::permissions(credentialPath) &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        const QByteArray shared = fileBytes(run.settings().path());
        QVERIFY(!shared.isEmpty());
        // toLatin1 matches the stored bytes here because both keys are plain ASCII.
        QVERIFY(!shared.contains(apiKey.toLatin1()) && !shared.contains(secret.toLatin1()));

        // Opened again: the key is shown, the secret is not, and an empty field keeps it.
        {
            SystemDefaultsWindow window(run.session, run.data, prompter, hooks);
            QCOMPARE(child<QLineEdit>(&window, QStringLiteral("编辑框_语音APIKey"))->text(),
                     apiKey);
            QCOMPARE(child<QLineEdit>(&window, QStringLiteral("编辑框_语音SecretKey"))->text(),
                     QString());
            child<QPushButton>(&window, QStringLiteral("按钮_语音设置"))->click();
            // Saving with the secret field left empty must not erase the stored secret.
            QCOMPARE(CredentialFile(credentialPath).read(speechSecretKeyName()), secret);
            // No API key: both keys are forgotten and the offline voice speaks.
            child<QLineEdit>(&window, QStringLiteral("编辑框_语音APIKey"))->clear();
            // Clearing the API key field and saving removes both keys from the store, which is
            // checked once this window is gone.
            child<QPushButton>(&window, QStringLiteral("按钮_语音设置"))->click();
        }
        const CredentialFile after(credentialPath);
        QCOMPARE(after.read(speechApiKeyName()), QString());
        QCOMPARE(after.read(speechSecretKeyName()), QString());
    }

    // A speaker code that is not a number must stop the save before anything is stored. Exactly
    // one message naming the speaker field appears, and the API key "k" typed alongside it never
    // reaches the credential file.
    void speakerCodeMustBeANumber()
    {
        RunDirectoryFixture run;
        ScriptedPrompter prompter;
        SystemDefaultsWindow::Hooks hooks;
        hooks.credentialFile = run.path(QStringLiteral("credentials"));
        SystemDefaultsWindow window(run.session, run.data, prompter, hooks);
        child<QLineEdit>(&window, QStringLiteral("编辑框_语音APIKey"))
            ->setText(QStringLiteral("k"));
        child<QLineEdit>(&window, QStringLiteral("编辑框_发音人"))->setText(QStringLiteral("甲"));
        child<QPushButton>(&window, QStringLiteral("按钮_语音设置"))->click();
        QCOMPARE(prompter.texts(PromptKind::Message).size(), 1);
        QVERIFY(prompter.texts(PromptKind::Message).first().contains(QStringLiteral("发音人")));
        QCOMPARE(CredentialFile(hooks.credentialFile).read(speechApiKeyName()), QString());
    }
};

QTEST_MAIN(SpeechSettingsTest)
#include "tst_speech_settings.moc"
