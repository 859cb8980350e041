/*
 * Synthesises Mandarin speech into memory with espeak-ng and wraps the samples as a mono 16-bit
 * WAV file. The synthesiser is set up once, on the first call, in synchronous mode, so
 * espeak_Synth returns only after every sample has passed through collectSamples, which appends
 * them to the QByteArray given as user data. One mutex makes calls take turns on the single
 * synthesiser. wavOf uses nothing from the synthesiser and writes a 44-byte header before the
 * samples.
 */
#include "voice/offline_voice.h"

#include <QtEndian>
#include <espeak-ng/speak_lib.h>
#include <mutex>

namespace cxycg {
namespace {

std::mutex synthesiserMutex;

int collectSamples(short *samples, int count, espeak_EVENT *events)
{
    if (samples && count > 0 && events && events->user_data) {
        auto *out = static_cast<QByteArray *>(events->user_data);
        out->append(reinterpret_cast<const char *>(samples), qsizetype(count) * 2);
    }
    return 0;
}

// The synthesiser's sample rate once it is ready with the Mandarin voice, else 0.
int readySynthesiser()
{
    // A static local, so a failed set-up stays 0 for the rest of the process and is never retried.
    static int sampleRate = [] {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate <= 0)
            return 0;
        espeak_SetSynthCallback(collectSamples);
        return espeak_SetVoiceByName("cmn") == EE_OK ? rate : 0;
    }();
    return sampleRate;
}

void appendLittleEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

PcmAudio synthesizeOffline(const QString &text)
{
    const std::lock_guard<std::mutex> lock(synthesiserMutex);
    PcmAudio audio;
    audio.sampleRate = readySynthesiser();
    if (audio.sampleRate == 0 || text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    // The size includes the terminating zero after the UTF-8 bytes.
    const espeak_ERROR result =
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, &audio.samples);
    if (result != EE_OK)
        return {};
    return audio;
}

QByteArray wavOf(const PcmAudio &audio)
{
    QByteArray out;
    const quint32 dataBytes = quint32(audio.samples.size());
    out.append("RIFF");
    // The RIFF size counts everything after its own eight bytes: the 36 header bytes that follow
    // plus the samples, so 1000 sample bytes give 1036.
    appendLittleEndian(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    appendLittleEndian(out, 16, 4);
    appendLittleEndian(out, 1, 2); // PCM
    appendLittleEndian(out, 1, 2); // mono
    appendLittleEndian(out, quint32(audio.sampleRate), 4);
    // Bytes per second: the rate times two bytes for each mono sample.
    appendLittleEndian(out, quint32(audio.sampleRate) * 2, 4);
    appendLittleEndian(out, 2, 2);
    appendLittleEndian(out, 16, 2);
    out.append("data");
    appendLittleEndian(out, dataBytes, 4);
    // The samples are in the machine's order; WAV wants little-endian.
    for (qsizetype i = 0; i + 1 < audio.samples.size(); i += 2) {
        const qint16 sample = qFromUnaligned<qint16>(audio.samples.constData() + i);
        appendLittleEndian(out, quint16(sample), 2);
    }
    return out;
}

} // namespace cxycg
