// Spoken texts: the online service's token-and-audio flow against a loopback server, the checks
// on its reply, the offline voice when there are no credentials or no answer in time, and the
// newest text winning. A stand-in player records what would have been played.

#include "loopback_server.h"
#include "voice/media_audio_player.h"
#include "voice/offline_voice.h"
#include "voice/speaker.h"
#include "voice/speech_client.h"
#include "voice/temporary_audio.h"

#include <QAudioDecoder>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace cxycg;

namespace {

// Reads the file's bytes when play() is called, because calling finished later lets the speaker
// delete the file. It never calls finished on its own, so as far as the speaker knows, playback
// lasts until the test calls it. A file that cannot be opened is recorded with empty bytes.
struct RecordingPlayer : AudioPlayer {
    struct Played {
        QString path;
        QByteArray bytes;
        std::function<void()> finished;
    };
    QList<Played> played;

    void play(const QString &path, std::function<void()> finished) override
    {
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        played.append({path, bytes, std::move(finished)});
    }
};

// MPEG-1 layer III frames of silence (128 kbit/s, 44.1 kHz, mono): a header and zeroed side
// information and data, which a decoder reads as 1152 silent samples each.
QByteArray silentMp3(int frames)
{
    // Each frame is 417 bytes and only its first four header bytes are non-zero; repeated() lays
    // the frames back to back, so 40 frames make 16680 bytes.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(frames);
}

// Percent-encodes every UTF-8 byte in upper-case hex, letters, digits and "." included: "1"
// becomes "%31" and "." becomes "%2E". The result is the exact tex value the service must receive.
QString everyByteEncoded(const QString &text)
{
    QString result;
    // The uchar cast keeps bytes above 0x7F from being formatted as negative numbers. Width 2 with
    // a '0' fill writes a byte below 0x10 as two digits.
    for (const char byte : text.toUtf8())
        result += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    return result;
}

// One parameter of the query exactly as it travelled, with no decoding or normalising.
QString rawQueryItem(const ReceivedRequest &request, const QString &name)
{
    // Without a "?", indexOf gives -1 and mid(0) takes the whole target.
    const QByteArray query = request.target.mid(request.target.indexOf('?') + 1);
    for (const QByteArray &pair : query.split('&')) {
        // The name is matched together with its "=", so "tok" never matches a pair such as
        // "token=...". The first matching pair wins, and a missing name gives an empty string.
        if (pair.startsWith(name.toLatin1() + '='))
            return QString::fromLatin1(pair.mid(name.size() + 1));
    }
    return {};
}

// Points both the token and the audio requests at the loopback server. Without credentials, apiKey
// and secretKey stay unset; that is the case where nothing may be sent to the server. The secret's
// "&" and "=" test the query encoding, and the 1 s time-out keeps the fallback to the offline
// voice quick.
SpeechService serviceAt(const LoopbackServer &server, bool credentials)
{
    SpeechService service;
    service.tokenBase = QString::fromLatin1(server.base());
    service.audioBase = QString::fromLatin1(server.base());
    service.speakerCode = 3;
    if (credentials) {
        service.apiKey = QStringLiteral("k3yK3yK3yK3yK3yK3yK3yK3y");
        service.secretKey = QStringLiteral("se&cret=1");
    }
    service.timeoutSeconds = 1;
    return service;
}

// Mixes Chinese characters, a full-width currency sign, ASCII digits and ".", so the tex check
// covers both multibyte and ASCII bytes.
const QString totalText = QStringLiteral("总汇款金额￥：100.00元");

} // namespace

class SpeakerTest : public QObject {
    Q_OBJECT

private:
    // Made fresh by init() for each test function and deleted by cleanup(), which removes the
    // directory with whatever is left in it.
    QTemporaryDir *m_tmp = nullptr;

    // Only files count, so this is exactly what the code under test left behind in TMPDIR.
    QStringList temporaryFiles() const { return QDir(m_tmp->path()).entryList(QDir::Files); }

private slots:
    void initTestCase()
    {
        // Debian's Qt Multimedia ships the FFmpeg backend complete; its GStreamer backend needs
        // plugin packages a build machine may lack. Decoding needs no audio device either way.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }

    void init()
    {
        // Every file the speaker writes must land in TMPDIR.
        m_tmp = new QTemporaryDir;
        QVERIFY(m_tmp->isValid());
        // Set per test, so files left by one test never appear in the next test's count.
        qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
    }

    void cleanup()
    {
        delete m_tmp;
        m_tmp = nullptr;
        // Unset so that nothing run after cleanup points at the directory that was just removed.
        qunsetenv("TMPDIR");
    }

    void tokenAndAudioFlowPlaysTheServicesMp3()
    {
        // The first request must fetch the token, which comes back as JSON; the second fetches the
        // audio, answered with 40 silent frames typed audio/mp3. Any other target gets 404.
        LoopbackServer server([](const ReceivedRequest &got) {
            if (got.target.startsWith("/oauth/2.0/token?"))
                return httpReply(200, {"Content-Type: application/json"},
                                 "{\"access_token\":\"24.t+/=k\",\"expires_in\":2592000}");
            if (got.target.startsWith("/text2audio?"))
                return httpReply(200, {"Content-Type: audio/mp3"}, silentMp3(40));
            return httpReply(404, {}, {});
        });
        RecordingPlayer player;
        VoiceSpeaker speaker([&] { return serviceAt(server, true); }, player);
        QSignalSpy handed(&speaker, &VoiceSpeaker::handedToPlayer);
        speaker.say(totalText);
        // say() returns at once, so the test waits up to 20 s for the player to be handed
        // something.
        QTRY_COMPARE_WITH_TIMEOUT(player.played.size(), 1, 20000);
        // handedToPlayer's second argument is true when the service's audio was played; every
        // offline-voice test expects false.
        QCOMPARE(handed.value(0).value(1).toBool(), true);

        QCOMPARE(server.requests().size(), 2);
        const ReceivedRequest &token = server.requests().at(0);
        QCOMPARE(rawQueryItem(token, QStringLiteral("grant_type")),
                 QStringLiteral("client_credentials"));
        QCOMPARE(rawQueryItem(token, QStringLiteral("client_id")),
                 QStringLiteral("k3yK3yK3yK3yK3yK3yK3yK3y"));
        // A secret's "&" and "=" cannot make a parameter of their own.
        QCOMPARE(rawQueryItem(token, QStringLiteral("client_secret")),
                 QStringLiteral("se%26cret%3D1"));

        const ReceivedRequest &audio = server.requests().at(1);
        const QString tex = rawQueryItem(audio, QStringLiteral("tex"));
        QCOMPARE(tex, everyByteEncoded(totalText));
        QVERIFY(tex.contains(QLatin1String("%31")) && tex.contains(QLatin1String("%2E")));
        // The token "24.t+/=k" reaches the audio request with "+", "/" and "=" encoded, so it
        // cannot change or split the query.
        QCOMPARE(rawQueryItem(audio, QStringLiteral("tok")), QStringLiteral("24.t%2B%2F%3Dk"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-Za-z]{10}$"))
                    .match(rawQueryItem(audio, QStringLiteral("cuid")))
                    .hasMatch());
        QCOMPARE(rawQueryItem(audio, QStringLiteral("per")), QStringLiteral("3"));
        QCOMPARE(rawQueryItem(audio, QStringLiteral("lan")), QStringLiteral("zh"));

        const RecordingPlayer::Played &played = player.played.first();
        const QFileInfo file(played.path);
        QCOMPARE(file.absolutePath(), QDir(m_tmp->path()).absolutePath());
        QVERIFY(QRegularExpression(QStringLiteral("^baidu_yuyin_[0-9A-Za-z]{8}\\.mp3$"))
                    .match(file.fileName())
                    .hasMatch());
        // Neither group nor others may read the file: it belongs to the owner alone.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QCOMPARE(played.bytes, silentMp3(40));

        // The file the player was given is real MP3 audio.
        QAudioDecoder decoder;
        qint64 frames = 0;
        bool ended = false;
        // Several buffers may be waiting when bufferReady fires, so the loop drains them all. Both
        // finished and error end the wait, so a decoder failure shows up in the error check below
        // rather than as a time-out.
        connect(&decoder, &QAudioDecoder::bufferReady, this, [&] {
            while (decoder.bufferAvailable())
                frames += decoder.read().frameCount();
        });
        connect(&decoder, &QAudioDecoder::finished, this, [&] { ended = true; });
        connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
                [&] { ended = true; });
        decoder.setSource(QUrl::fromLocalFile(played.path));
        decoder.start();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
        QVERIFY2(decoder.error() == QAudioDecoder::NoError, qPrintable(decoder.errorString()));
        // 40 frames of 1152 samples would give 46080; the test asks for only 30 frames' worth
        // (34560), so a decoder that skips a few frames still passes.
        QVERIFY2(frames >= 30 * 1152, qPrintable(QString::number(frames)));

        // Once played, the file is gone.
        played.finished();
        // Calling finished as a real player would, after playback, makes the speaker delete the
        // file.
        QVERIFY(!QFile::exists(played.path));
        QVERIFY(temporaryFiles().isEmpty());
    }

    // Each row's audio reply must be refused: the wrong type, a 500 status, an empty body, and a
    // type that names audio only inside a parameter.
    void nonAudioReplyWritesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error text") << 200 << QByteArray("application/json")
                                    << QByteArray("{\"err_no\":502,\"err_msg\":\"token invalid\"}");
        QTest::newRow("server error") << 500 << QByteArray("audio/mp3") << silentMp3(4);
        QTest::newRow("empty audio") << 200 << QByteArray("audio/mp3") << QByteArray();
        QTest::newRow("audio named in a parameter only")
            << 200 << QByteArray("text/html; x=audio/mp3") << silentMp3(4);
    }

    void nonAudioReplyWritesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        LoopbackServer server([=](const ReceivedRequest &got) {
            if (got.target.startsWith("/oauth/2.0/token?"))
                return httpReply(200, {}, "{\"access_token\":\"tok\"}");
            return httpReply(status, {"Content-Type: " + contentType}, body);
        });
        RecordingPlayer player;
        VoiceSpeaker speaker([&] { return serviceAt(server, true); }, player);
        QSignalSpy handed(&speaker, &VoiceSpeaker::handedToPlayer);
        speaker.say(totalText);
        // The offline voice speaks instead; no MP3 file was ever written.
        QTRY_COMPARE_WITH_TIMEOUT(player.played.size(), 1, 20000);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(handed.value(0).value(1).toBool(), false);
        // "RIFF" marks the offline voice's WAV. It being the only file in TMPDIR shows that no MP3
        // was written; it is removed once finished is called.
        QVERIFY(player.played.first().bytes.startsWith("RIFF"));
        QCOMPARE(temporaryFiles(), QStringList{QFileInfo(player.played.first().path).fileName()});
        player.played.first().finished();
        QVERIFY(temporaryFiles().isEmpty());
    }

    void offlineVoiceWhenTheServiceCannotSpeak_data()
    {
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<int>("connections");
        // Without credentials the server must see no connection. With credentials and a silent
        // server it sees one, which is abandoned after the 1 s time-out.
        QTest::newRow("no credentials stored: nothing is asked") << false << 0;
        QTest::newRow("service silent past the time-out") << true << 1;
    }

    void offlineVoiceWhenTheServiceCannotSpeak()
    {
        QFETCH(bool, credentials);
        QFETCH(int, connections);
        LoopbackServer server([](const ReceivedRequest &) { return QByteArray(); });
        RecordingPlayer player;
        VoiceSpeaker speaker([&] { return serviceAt(server, credentials); }, player);
        QSignalSpy handed(&speaker, &VoiceSpeaker::handedToPlayer);
        // The 20 ms timer can tick only while this thread's event loop runs, so a positive count
        // shows the thread was not held for the whole wait.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        speaker.say(totalText);
        // say() returns before anything is fetched or synthesised: the event loop keeps running.
        QVERIFY(player.played.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(player.played.size(), 1, 20000);
        QVERIFY(ticks > 0);
        QCOMPARE(server.connections(), connections);
        QCOMPARE(handed.value(0).value(0).toString(), totalText);
        QCOMPARE(handed.value(0).value(1).toBool(), false);
        const QByteArray wav = player.played.first().bytes;
        // The 44-byte header checked in offlineVoiceSpeaksChinese, plus more than 4000 bytes of
        // samples.
        QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
        QVERIFY(wav.size() > 44 + 4000);
    }

    void newestTextWins()
    {
        // Without credentials the server is never asked, so both texts go to the offline voice and
        // the older one's result comes too late to be played.
        LoopbackServer server([](const ReceivedRequest &) { return httpReply(500, {}, {}); });
        RecordingPlayer player;
        VoiceSpeaker speaker([&] { return serviceAt(server, false); }, player);
        QSignalSpy handed(&speaker, &VoiceSpeaker::handedToPlayer);
        speaker.say(QStringLiteral("一百元"));
        speaker.say(QStringLiteral("二百元"));
        QTRY_COMPARE_WITH_TIMEOUT(player.played.size(), 1, 20000);
        // The older text's audio, when it arrives, is dropped and its file removed.
        QTRY_VERIFY_WITH_TIMEOUT(temporaryFiles().size() == 1, 20000);
        // Gives the older text's late result 300 ms to turn up, then checks that nothing more was
        // played or signalled.
        QTest::qWait(300);
        QCOMPARE(player.played.size(), 1);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().first().toString(), QStringLiteral("二百元"));
        QCOMPARE(temporaryFiles(), QStringList{QFileInfo(player.played.first().path).fileName()});
    }

    void quickRepeatsSendOnlyTheNewestText()
    {
        LoopbackServer server([](const ReceivedRequest &got) {
            if (got.target.startsWith("/oauth/2.0/token?"))
                return httpReply(200, {"Content-Type: application/json"},
                                 "{\"access_token\":\"t\"}");
            return httpReply(200, {"Content-Type: audio/mp3"}, silentMp3(2));
        });
        // Slow enough that every click lands while the first text's token is on its way.
        server.setReplyDelay(300);
        RecordingPlayer player;
        VoiceSpeaker speaker([&] { return serviceAt(server, true); }, player);
        const QStringList texts = {QStringLiteral("一元"), QStringLiteral("二元"),
                                   QStringLiteral("三元"), QStringLiteral("四元")};
        for (const QString &text : texts)
            speaker.say(text);
        QTRY_COMPARE_WITH_TIMEOUT(player.played.size(), 1, 20000);
        QTest::qWait(800);
        QStringList spokenAtTheService;
        for (const ReceivedRequest &got : server.requests()) {
            if (got.target.startsWith("/text2audio?"))
                spokenAtTheService.append(rawQueryItem(got, QStringLiteral("tex")));
        }
        // The first text's token request may already be out; no older text reaches the audio
        // request, and the newest is asked for once.
        QCOMPARE(spokenAtTheService, QStringList{everyByteEncoded(texts.last())});
        // Three allows for a token request for the first text, a token request for the newest text
        // and the newest text's audio request.
        QVERIFY(server.requests().size() <= 3);
        QCOMPARE(player.played.size(), 1);
    }

    void offlineVoiceSpeaksChinese()
    {
        const PcmAudio audio = synthesizeOffline(QStringLiteral("总汇款金额一百元"));
        // A sample rate of 0 is how a failed synthesis is reported.
        QVERIFY2(audio.sampleRate > 0, "espeak-ng or its Mandarin voice (cmn) is missing");
        // samples holds 16-bit PCM, two bytes per sample.
        const qsizetype count = audio.samples.size() / 2;
        // More than half a second of sound, and loud: not silence, not a click.
        QVERIFY2(count > audio.sampleRate / 2, qPrintable(QString::number(count)));
        int peak = 0;
        double energy = 0;
        for (qsizetype i = 0; i < count; ++i) {
            // qFromUnaligned is used because the QByteArray's data need not be 2-byte aligned; the
            // sample is read in host byte order.
            const int sample = qFromUnaligned<qint16>(audio.samples.constData() + 2 * i);
            peak = std::max(peak, std::abs(sample));
            energy += double(sample) * sample;
        }
        // A peak above 3000 out of 32767 and an RMS above 300 reject both silence and very faint
        // output.
        QVERIFY2(peak > 3000, qPrintable(QString::number(peak)));
        QVERIFY(std::sqrt(energy / double(count)) > 300);

        const QByteArray wav = wavOf(audio);
        // The WAV is a 44-byte header followed by the samples unchanged. In the standard WAV
        // layout, the little-endian sample rate sits at offset 24 and the data size at offset 40.
        QCOMPARE(wav.size(), 44 + audio.samples.size());
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(audio.sampleRate));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(audio.samples.size()));
    }

    void temporaryFilesAreNewAndPrivate()
    {
        // The same prefix and suffix are used twice: each call must still create a new file with a
        // name of its own, and both files must remain.
        const QString first =
            writeTemporaryAudio("one", QStringLiteral("p_"), QStringLiteral(".mp3"));
        const QString second =
            writeTemporaryAudio("two", QStringLiteral("p_"), QStringLiteral(".mp3"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        QCOMPARE(temporaryFiles().size(), 2);
        QFile file(second);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("two"));
        // No read access for group or others, and no write access for others.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void mediaPlayerReportsEachFileOnce()
    {
        // With or without a sound device, each file's playback ends, fails or is cut short, and
        // the player says so once: that is when the speaker removes the file.
        const QString first = writeTemporaryAudio(wavOf(synthesizeOffline(QStringLiteral("一"))),
                                                  QStringLiteral("t_"), QStringLiteral(".wav"));
        const QString second = writeTemporaryAudio(wavOf(synthesizeOffline(QStringLiteral("二"))),
                                                   QStringLiteral("t_"), QStringLiteral(".wav"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        MediaAudioPlayer player;
        QStringList finished;
        player.play(first, [&] { finished << first; });
        player.play(second, [&] { finished << second; });
        // The first file's callback has already run inside the second play() call, before any
        // event loop turns: the new file cuts the old one short. The second file then ends on its
        // own.
        QCOMPARE(finished, QStringList{first});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20000);
        QCOMPARE(finished.last(), second);
        // After 100 ms more, no callback has run a second time for either file.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 2);
    }

    // accessTokenOf takes the text between the exact marker "access_token":" and the next quote.
    // The marker need not come first in the JSON, a missing closing quote gives an empty string,
    // and a space before the colon stops the marker from matching.
    void accessToken_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("token");
        QTest::newRow("found") << QByteArray(
                                      "{\"refresh_token\":\"r\",\"access_token\":\"24.a.b-c\"}")
                               << QStringLiteral("24.a.b-c");
        QTest::newRow("no marker") << QByteArray("{\"error\":\"invalid_client\"}") << QString();
        QTest::newRow("no closing quote") << QByteArray("{\"access_token\":\"24.a") << QString();
        QTest::newRow("spaced json is not the marker")
            << QByteArray("{\"access_token\" : \"x\"}") << QString();
    }

    void accessToken()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, token);
        QCOMPARE(accessTokenOf(reply), token);
    }
};

// A QCoreApplication is enough here: the media tests decode and play files without any window
// system.
QTEST_GUILESS_MAIN(SpeakerTest)
#include "tst_speaker.moc"
