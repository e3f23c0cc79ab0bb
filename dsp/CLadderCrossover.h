// Four complementary bands from three ladder lowpasses: band 0 below A, band 1 between A and B, band 2 between B
// and C, band 3 the rest, so that the four bands add up to the input.
#pragma once

#include "dsp/CLadderFilter.h"

namespace DSP {

class CLadderCrossover {
public:
    // [audio thread, or processing stopped] Stage coefficients of the three lowpasses (gA < gB < gC
    // gives bands from low to high); any outside (0, 1] refuses the whole call (false, nothing stored).
    bool setCoefficients(float gA, float gB, float gC) noexcept;
    float coefficient(int index) const noexcept { return index == 0 ? gA_ : index == 1 ? gB_ : gC_; }

    // [audio thread] Splits count samples of in[0] into bandsOut[0..3]; nothing when count < 1.
    void process(float* bandsOut[4], float* const* in, int count) noexcept;
    // [audio thread] Adds band buffers into out: stereo when out[1] is not null (bands interleaved by channel:
    // band 0 left, band 0 right, band 1 left, ...: eight buffers), mono otherwise (four buffers). Nothing for
    // count < 1.
    static void sumBands(float** out, float* const* bands, int count) noexcept;

private:
    // Running state.
    CLadderFilter filterA_;
    CLadderFilter filterB_;
    CLadderFilter filterC_;
    // Settings.
    float gA_ = 0.05f;
    float gB_ = 0.2f;
    float gC_ = 0.6f;
};

} // namespace DSP
