// What oxr-render prints about a render.
#pragma once

#include "host/AudioBuffer.h"
#include "host/CBandGainTracker.h"

#include <ostream>
#include <string>

namespace Host {

struct RenderReport {
    std::string inputName;  // the file, or "demo signal"
    int inputChannels = 2;
    double sampleRate = 44100.0;
    size_t frames = 0;
    std::string format;
    double tempo = 120.0;
    int blockFrames = 512;
    int reportedLatency = 0;
    int measuredLatency = -1; // -1: the impulse never came through
    AudioBuffer const* input = nullptr;
    AudioBuffer const* output = nullptr;
    CBandGainTracker const* bandGains = nullptr;
    std::string outputPath;
};

void printReport(std::ostream& out, const RenderReport& report);

} // namespace Host
