// The plain stereo delay: both channels of a buffer come out delay samples later.
#pragma once

#include "dsp/CStereoDelayBase.h"

namespace Norix {
class CStereoBuffer;
}

namespace DSP::DELAY {

class CSimpleStereoDelay : public CStereoDelayBase {
public:
    CSimpleStereoDelay() = default;

    // [audio thread] out = in delayed, channel by channel; in and out may be the same buffer.
    void process(const Norix::CStereoBuffer& in, Norix::CStereoBuffer& out, unsigned count) noexcept;
    // [audio thread] io delayed in place.
    void processInPlace(Norix::CStereoBuffer& io, unsigned count) noexcept;
    // [audio thread] One sample of each channel, replaced by its line's output.
    void processSample(float* left, float* right) noexcept;
};

} // namespace DSP::DELAY
