/*
 * Splits one channel into four bands by subtracting lowpass outputs, and adds such bands back
 * together. Three lowpasses run on the same input, and the last band is whatever the other three
 * leave, so the four sum to the input apart from rounding.
 */
#include "dsp/CLadderCrossover.h"

#include <initializer_list>

namespace DSP {

bool CLadderCrossover::setCoefficients(float gA, float gB, float gC) noexcept
{
    // All three are checked before any is stored, so a refused set leaves the previous one whole.
    // The negated test also refuses NaN.
    for (float g : {gA, gB, gC})
        if (!(g > 0.0f && g <= 1.0f))
            return false;
    gA_ = gA;
    gB_ = gB;
    gC_ = gC;
    return true;
}

void CLadderCrossover::process(float* bandsOut[4], float* const* in, int count) noexcept
{
    if (count < 1 || bandsOut == nullptr || in == nullptr || in[0] == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
        if (bandsOut[k] == nullptr)
            return;
    const float* x = in[0];
    for (int i = 0; i < count; ++i) {
        const float la = filterA_.processLowpass(x[i], gA_);
        const float lb = filterB_.processLowpass(x[i], gB_);
        const float lc = filterC_.processLowpass(x[i], gC_);
        const float band0 = la;
        const float band1 = lb - la;
        // Equals lc - lb: with x 1, la 0.2, lb 0.5 and lc 0.9 the bands are 0.2, 0.3, 0.4 and 0.1.
        const float band2 = (lc - la) - band1;
        bandsOut[0][i] = band0;
        bandsOut[1][i] = band1;
        bandsOut[2][i] = band2;
        // x[i] is read again after three bands are written, so the input must not share memory
        // with bands 0 to 2.
        bandsOut[3][i] = x[i] - ((band0 + band1) + band2);
    }
}

void CLadderCrossover::sumBands(float** out, float* const* bands, int count) noexcept
{
    if (count < 1 || out == nullptr || bands == nullptr || out[0] == nullptr)
        return;
    // out needs two entries even for mono, where the second is null.
    const bool stereo = out[1] != nullptr;
    const int channels = stereo ? 2 : 1;
    for (int k = 0; k < 4 * channels; ++k)
        if (bands[k] == nullptr)
            return;
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < 4; ++k) {
            // Stereo bands are interleaved by channel: band 2 is bands[4] on the left and bands[5]
            // on the right. They are added to what out already holds.
            const float* band = bands[stereo ? ch + 2 * k : k];
            float* o = out[ch];
            for (int i = 0; i < count; ++i)
                o[i] += band[i];
        }
}

} // namespace DSP
