#pragma once

#include "voice/speech_client.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace cxycg {

// Says a text aloud. A newer text wins: what was still being prepared or played for an older one
// is dropped.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void say(const QString &text) = 0;
};

// Plays an audio file without waiting. Playing a new file stops the one before. `finished` runs
// once, on the user-interface thread, when that file's playback has ended, failed or been cut
// short.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    virtual void play(const QString &path, std::function<void()> finished) = 0;
};

// The online speech service when this user has its credentials and it answers in time; the
// offline Mandarin voice otherwise. The requests and the synthesis run on a worker thread, so the
// window that speaks stays live; the audio is played on the user-interface thread, from a
// temporary file that is removed once it has been played. One text is prepared at a time: texts
// said meanwhile wait as one, the newest, and an older text still being prepared sends no further
// request, so quick repeats never queue requests that the newest must wait for.
class VoiceSpeaker : public QObject, public Speaker {
    Q_OBJECT

public:
    // `service` is asked at every text, so changed settings and credentials apply at once.
    VoiceSpeaker(std::function<SpeechService()> service, AudioPlayer &player,
                 QObject *parent = nullptr);

    void say(const QString &text) override;

signals:
    // A text's audio file went to the player (online: the service's MP3; else the offline WAV).
    void handedToPlayer(const QString &text, bool online);

private:
    struct Preparation;

    void deliver(quint64 number, const QString &text, const QString &path, bool online);

    std::function<SpeechService()> m_service;
    AudioPlayer &m_player;
    // Shared with the worker, which may outlive the speaker by the request it is in.
    std::shared_ptr<Preparation> m_preparation;
};

} // namespace cxycg
