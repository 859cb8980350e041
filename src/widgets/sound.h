#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <memory>

class QSoundEffect;

namespace cxycg {

// The sounds the windows play to confirm what they did.
enum class SoundCue { Confirmation, Deletion };

// Plays a named sound without waiting for it to end. Windows take it in their constructor, so
// tests hand them one that records what was played and needs no audio device.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void play(SoundCue cue) = 0;
};

// The confirmation chime: two rising tones, mono 16-bit PCM at 22,050 Hz, about 0.3 s, as a
// complete WAV file.
QByteArray confirmationChime();
// The deletion sound: two falling tones, about 0.26 s.
QByteArray deletionSound();

// Sound through Qt Multimedia.
class EffectSound : public Sound {
public:
    EffectSound();
    ~EffectSound() override;
    void play(SoundCue cue) override;

private:
    // A sound is made in memory and written once to a temporary file, which its effect plays.
    struct Played {
        std::unique_ptr<QTemporaryFile> file;
        std::unique_ptr<QSoundEffect> effect;
    };
    Played m_sounds[2];
};

} // namespace cxycg
