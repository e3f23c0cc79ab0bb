// Peak and RMS levels of audio, and their decibel values.
#pragma once

#include "host/AudioBuffer.h"

namespace Host {

struct Levels {
    double peak = 0.0; // largest magnitude over every channel
    double rms = 0.0;  // root mean square over every sample of every channel
};

Levels measureLevels(const AudioBuffer& audio);

// Levels below this are shown as silence ("-inf"): half a step of 24-bit audio, where it rounds to zero.
constexpr double kSilenceFloorDb = -144.49;

// 20 log10(x); -infinity for 0.
double toDb(double linear);

} // namespace Host
