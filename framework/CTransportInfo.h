// Transport state at the first frame of a process call, filled by the host-format adapter.
#pragma once

#include <cstdint>

namespace Norix {

struct CTransportInfo {
    double samplePos = 0.0;      // project position in samples
    double ppqPos = 0.0;         // project position in quarter notes
    double barStartPos = 0.0;    // start of the current bar in quarter notes
    float tempo = 0.0f;          // beats per minute
    int32_t samplesToNextBeat = 0;
    bool transportChanged = false;
    bool playing = false;
    bool cycleActive = false;
    bool recording = false;
    bool automationWriting = false;
    bool automationReading = false;
    int32_t timeSigNumerator = 0;   // 0 when the host gives none
    int32_t timeSigDenominator = 0;
};

} // namespace Norix
