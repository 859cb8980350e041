#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <memory>

class QSoundEffect;

namespace cxycg {

// The sounds the windows play to confirm what they did.
enum class SoundCue { Confirmation };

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

// Sound through Qt Multimedia. The chime is made in memory and written once to a temporary file,
// which is what the sound effect plays from.
class EffectSound : public Sound {
public:
    EffectSound();
    ~EffectSound() override;
    void play(SoundCue cue) override;

private:
    QTemporaryFile m_file;
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace cxycg
