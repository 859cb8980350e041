#pragma once

// What a bench gives the windows it drives for their sounds and spoken totals: nothing is played.

#include "voice/speaker.h"
#include "widgets/sound.h"

namespace cxycg::bench {

class SilentSound : public Sound {
public:
    void play(SoundCue) override {}
};

class SilentSpeaker : public Speaker {
public:
    void say(const QString &) override {}
};

} // namespace cxycg::bench
