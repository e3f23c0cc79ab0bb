// What oxr-render prints about a render.
#pragma once

#include "host/audio/AudioFile.h"
#include "host/audio/Levels.h"
#include "host/render/CBandGainTracker.h"

#include <ostream>
#include <string>

namespace Host {

struct RenderReport {
    std::string inputName;  // the file, or "demo signal"
    std::string presetName; // the preset loaded, with its kind ("factory preset \"...\"", "file \"...\""); empty: none
    int inputChannels = 2;
    double sampleRate = 44100.0;
    size_t frames = 0;
    std::string format;
    double tempo = 120.0;
    int blockFrames = 512;
    int reportedLatency = 0;
    int measuredLatency = -1; // -1: the impulse never came through
    Levels input;          // of the input
    Levels output;         // of the file written (after dither and clipping in a fixed-point file)
    double effectPeak = 0.0; // of the effect's output, before the file's dither and clipping
    CBandGainTracker const* bandGains = nullptr;
    std::string outputPath;
    SampleFormat sampleFormat = SampleFormat::Float32;
    bool rf64 = false;            // the file is RF64 (beyond 4 GiB), not WAV
    int64_t clippedSamples = 0;   // in a fixed-point output
    bool masterLimiterReachable = false; // the format can switch the master limiter on
};

// Levels below kSilenceFloorDb print as "-inf"; an effect output that peaks above 0 dBFS adds a warning with the
// remedy.
void printReport(std::ostream& out, const RenderReport& report);

} // namespace Host
