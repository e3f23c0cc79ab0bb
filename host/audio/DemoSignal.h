// The built-in demo signal: a few bars of synthesised music-like material (kick, snare and hi-hat transients, a
// bass line, sustained chords and a quiet noise bed) in stereo, so the effect can be heard and measured without
// an input file.
#pragma once

#include "host/audio/AudioBuffer.h"

namespace Host {

// Length of the demo: four bars of 4/4 at its tempo (8 s).
constexpr double kDemoTempo = 120.0;
constexpr int kDemoBars = 4;

// [main thread] The demo at the given rate, bars long (its four chords repeat): stereo, peak -3 dBFS; the same
// samples on every call.
AudioBuffer makeDemoSignal(double sampleRate, int bars = kDemoBars);

} // namespace Host
