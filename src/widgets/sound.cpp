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

} // namespace

QByteArray confirmationChime()
{
    QList<qint16> samples;
    appendTone(&samples, 880.0, 0.13);  // A5
    appendTone(&samples, 1318.5, 0.17); // E6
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

EffectSound::EffectSound() = default;

EffectSound::~EffectSound() = default;

void EffectSound::play(SoundCue cue)
{
    switch (cue) {
    case SoundCue::Confirmation:
        break;
    }
    if (!m_effect) {
        m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/cxycg-chime-XXXXXX.wav"));
        // Without a file there is nothing to play; a missing chime must not stop the entry.
        if (!m_file.open() || m_file.write(confirmationChime()) < 0 || !m_file.flush())
            return;
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setSource(QUrl::fromLocalFile(m_file.fileName()));
    }
    m_effect->play();
}

} // namespace cxycg
