/*
 * Describes the online speech service from settings and credentials, forms its token and
 * text-to-audio addresses, and fetches spoken audio. fetchSpeech makes two blocking requests in a
 * fixed order. The token request is built by tokenUrl and its answer is read by accessTokenOf. The
 * audio request is built by audioUrl with a fresh random client id. Its body is kept only when
 * isAudioReply accepts it. stillWanted is asked before each request, so a text nobody waits for
 * any more sends nothing further.
 */
#include "voice/speech_client.h"

#include "data/credential_file.h"
#include "data/percent_encoding.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "voice/http_request.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

QString baseOf(const QString &scheme, const QString &host, const QString &port)
{
    // Only the two web schemes: anything else in the settings file falls back to https.
    const QString chosen = scheme.trimmed().toLower() == "http"_L1 ? u"http"_s : u"https"_s;
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    const QString portPart =
        ok && number > 0 && number < 65536 ? u":"_s + QString::number(number) : QString();
    return chosen + "://"_L1 + host.trimmed() + portPart;
}

QString encoded(const QString &text)
{
    // toPercentEncoding encodes every byte but the unreserved characters, so an '&' or '=' in a
    // key or token stays inside its value. The result is plain ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString speechApiKeyName()
{
    return u"speech-service-api-key"_s;
}

QString speechSecretKeyName()
{
    return u"speech-service-secret-key"_s;
}

SpeechService speechServiceFrom(const SettingsFile &settings, const CredentialFile &credentials)
{
    SpeechService service;
    service.tokenBase = baseOf(settings::read(settings, settings::speechTokenScheme()),
                               settings::read(settings, settings::speechTokenHost()),
                               settings::read(settings, settings::speechTokenPort()));
    service.audioBase = baseOf(settings::read(settings, settings::speechAudioScheme()),
                               settings::read(settings, settings::speechAudioHost()),
                               settings::read(settings, settings::speechAudioPort()));
    // A missing or non-numeric speaker setting reads as 0.
    service.speakerCode = settings::read(settings, settings::speechSpeaker()).trimmed().toInt();
    // An empty key or secret makes hasCredentials false, and fetchSpeech then returns before any
    // request.
    service.apiKey = credentials.read(speechApiKeyName());
    service.secretKey = credentials.read(speechSecretKeyName());
    return service;
}

SpeechService speechServiceOf(const QString &runDirectory)
{
    return speechServiceFrom(SettingsFile::inRunDirectory(runDirectory), CredentialFile());
}

QString tokenUrl(const SpeechService &service)
{
    return service.tokenBase + "/oauth/2.0/token?grant_type=client_credentials&client_id="_L1 +
           encoded(service.apiKey) + "&client_secret="_L1 + encoded(service.secretKey);
}

QString audioUrl(const SpeechService &service, const QString &text, const QString &token,
                 const QString &cuid)
{
    // cuid goes in as given; fetchSpeech passes only digits and Latin letters.
    return service.audioBase + "/text2audio?tex="_L1 + percentEncodeUtf8(text) + "&tok="_L1 +
           encoded(token) + "&cuid="_L1 + cuid + "&ctp=1&lan=zh&vol=5&per="_L1 +
           QString::number(service.speakerCode);
}

// A plain text search rather than a JSON parse. Example: {"access_token":"abc","expires_in":1}
// gives "abc".
QString accessTokenOf(const QByteArray &reply)
{
    const QString text = QString::fromUtf8(reply);
    const QString marker = u"access_token\":\""_s;
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype from = start + marker.size();
    const qsizetype end = text.indexOf(u'"', from);
    return end < 0 ? QString() : text.mid(from, end - from);
}

QString randomCharacters(int count)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString result;
    for (int i = 0; i < count; ++i)
        result += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return result;
}

bool isAudioReply(const HttpReply &reply)
{
    if (reply.status != 200 || reply.body.isEmpty())
        return false;
    // The first Content-Type header decides. Parameters after ';' are dropped and case is ignored,
    // so "audio/MPEG; charset=x" counts as audio, while an error reply with status 200 and another
    // type is refused.
    for (const QString &line : reply.headers.split("\r\n"_L1)) {
        const qsizetype colon = line.indexOf(u':');
        // compare answers 0 on a match, so any other answer skips the line.
        if (colon < 0 || line.left(colon).trimmed().compare("Content-Type"_L1, Qt::CaseInsensitive))
            continue;
        const QString type = line.mid(colon + 1).section(u';', 0, 0).trimmed().toLower();
        return type == "audio/mp3"_L1 || type == "audio/mpeg"_L1;
    }
    return false;
}

QByteArray fetchSpeech(const SpeechService &service, const QString &text,
                       const std::function<bool()> &stillWanted)
{
    const auto wanted = [&stillWanted] {
        // With no stillWanted given, every check passes.
        return !stillWanted || stillWanted();
    };
    if (!service.hasCredentials() || text.isEmpty() || !wanted())
        return {};
    HttpRequest tokenRequest;
    tokenRequest.url = tokenUrl(service);
    tokenRequest.timeoutSeconds = service.timeoutSeconds;
    const HttpReply tokenReply = performRequest(tokenRequest);
    // A token reply with any status but 200 is treated like one without a token.
    const QString token = tokenReply.status == 200 ? accessTokenOf(tokenReply.body) : QString();
    if (token.isEmpty() || !wanted())
        return {};
    HttpRequest audioRequest;
    audioRequest.url = audioUrl(service, text, token, randomCharacters(10));
    audioRequest.timeoutSeconds = service.timeoutSeconds;
    const HttpReply audio = performRequest(audioRequest);
    return isAudioReply(audio) ? audio.body : QByteArray();
}

} // namespace cxycg
