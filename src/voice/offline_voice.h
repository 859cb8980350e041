#pragma once

#include <QByteArray>
#include <QString>

namespace cxycg {

// Speech as 16-bit signed mono samples in the machine's byte order.
struct PcmAudio {
    QByteArray samples;
    int sampleRate = 0;
};

// Speaks the text with the Mandarin voice of espeak-ng into memory, with no audio device. Empty
// when the voice is not installed. Safe to call from any thread: the synthesiser is one per
// process, and calls take turns.
PcmAudio synthesizeOffline(const QString &text);

// The samples as a WAV file's bytes.
QByteArray wavOf(const PcmAudio &audio);

} // namespace cxycg
