#include "widgets/sound.h"

#include <QDataStream>
#include <QDir>
#include <QSoundEffect>
#include <QUrl>
#include <QtMath>

namespace cxycg {
namespace {

constexpr int sampleRate = 22050;

// A tone that starts at once and fades out, so the two notes ring like a bell and never click.
void appendTone(QList<qint16> *samples, double frequency, double seconds)
{
    const int count = static_cast<int>(seconds * sampleRate);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double attack = qMin(1.0, i / 80.0);
        const double decay = qExp(-6.0 * t / seconds);
        const double wave = qSin(2 * M_PI * frequency * t) + 0.3 * qSin(4 * M_PI * frequency * t);
        samples->append(static_cast<qint16>(9000 * attack * decay * wave));
    }
}

// The tones as a complete WAV file.
QByteArray waveFile(const QList<qint16> &samples)
{
    const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);

    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (qint16 sample : std::as_const(samples))
        out << sample;
    return wav;
}

} // namespace

QByteArray confirmationChime()
{
    QList<qint16> samples;
    appendTone(&samples, 880.0, 0.13);  // A5
    appendTone(&samples, 1318.5, 0.17); // E6
    return waveFile(samples);
}

QByteArray deletionSound()
{
    QList<qint16> samples;
    appendTone(&samples, 659.3, 0.10); // E5
    appendTone(&samples, 440.0, 0.16); // A4, falling: something went away
    return waveFile(samples);
}

EffectSound::EffectSound() = default;

EffectSound::~EffectSound() = default;

void EffectSound::play(SoundCue cue)
{
    Played &played = m_sounds[static_cast<int>(cue)];
    if (!played.effect) {
        played.file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                       QStringLiteral("/cxycg-sound-XXXXXX.wav"));
        const QByteArray wave = cue == SoundCue::Deletion ? deletionSound() : confirmationChime();
        // Without a file there is nothing to play; a missing sound must not stop the work.
        if (!played.file->open() || played.file->write(wave) < 0 || !played.file->flush())
            return;
        played.effect = std::make_unique<QSoundEffect>();
        played.effect->setSource(QUrl::fromLocalFile(played.file->fileName()));
    }
    played.effect->play();
}

} // namespace cxycg
