#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace cxycg {

class CredentialFile;
class SettingsFile;
struct HttpReply;

// Where the online speech service is reached and who this installation is to it.
struct SpeechService {
    QString tokenBase; // scheme://host:port of the token endpoint
    QString audioBase; // scheme://host:port of the text-to-audio endpoint
    int speakerCode = 0;
    QString apiKey;
    QString secretKey;
    // Each request of an announcement gives up after this; the offline voice speaks instead.
    int timeoutSeconds = 5;

    bool hasCredentials() const { return !apiKey.isEmpty() && !secretKey.isEmpty(); }
};

// The names under which the service's API key and secret key sit in the user's credential store.
QString speechApiKeyName();
QString speechSecretKeyName();

// The service as this workstation's settings and this user's credentials describe it.
SpeechService speechServiceFrom(const SettingsFile &settings, const CredentialFile &credentials);
// The same for the program: the run directory's settings file and the user's own credential file.
// Read at every announcement (give it to VoiceSpeaker as a function), so a change applies at once.
SpeechService speechServiceOf(const QString &runDirectory);

// The token request's address: the key and secret are percent-encoded, so no character of theirs
// can add a parameter of its own.
QString tokenUrl(const SpeechService &service);
// The text-to-audio address: every UTF-8 byte of the text percent-encoded.
QString audioUrl(const SpeechService &service, const QString &text, const QString &token,
                 const QString &cuid);

// The text between `access_token":"` and the next double quote of the token reply; empty when
// either is missing.
QString accessTokenOf(const QByteArray &reply);

// Characters from the digits and the Latin letters, drawn from the system's random source.
QString randomCharacters(int count);

// True when the reply is audio: status 200, an audio content type and a body.
bool isAudioReply(const HttpReply &reply);

// Asks for the token, then for the spoken text; the MP3 bytes, or empty on any failure. Blocks for
// up to two requests' time-outs: run it off the user-interface thread. When `stillWanted` is given
// and answers false before a request, that request is not sent and the answer is empty.
QByteArray fetchSpeech(const SpeechService &service, const QString &text,
                       const std::function<bool()> &stillWanted = {});

} // namespace cxycg
