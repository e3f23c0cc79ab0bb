// Reading the DPC pattern's timing from the effect's output: a steady level through band 1, modulated by a
// pattern that rises evenly through its four steps, comes out at a level that tells the play position of every
// sample (away from the short blend at the end of each step).
#pragma once

#include "engine/dynamics/CDpcPattern.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TestSupport {

// The steady input level (well below every threshold of the init preset).
constexpr float kDpcProbeLevel = 0.1f;

// Step s runs from s / 4 to (s + 1) / 4: with strength 1 the gain is 1 + the play position in the pattern.
inline void setRisingDpcPattern(DSP::CDpcPattern& pattern)
{
    for (int s = 0; s < 4; ++s)
        pattern.setStep(s, 0.25f * s, 0.0f, 0.25f * (s + 1));
}
// The same pattern in band 0..3 of an effect, through its setDpcStep.
template <class Effect>
void setRisingDpcPattern(Effect& effect, int band)
{
    for (int s = 0; s < 4; ++s)
        effect.setDpcStep(band, s, 0.25f * s, 0.0f, 0.25f * (s + 1));
}

// The largest distance, in samples, between where the output says the pattern is and where the host's beat grid
// (steps of step samples from the start of the render) puts it, read on the first 32 samples of every step after
// the output of the first `settle` samples (the crossover's own start). latency: the effect's delay; level: the
// steady level that the gain multiplies (1 for the pattern's own curve).
inline double dpcGridError(const std::vector<float>& out, int latency, double step, double settle,
                           double level = kDpcProbeLevel)
{
    const double pattern = 4.0 * step;
    double worst = 0.0;
    for (long k = static_cast<long>(settle / step) + 1;; ++k) {
        const long start = static_cast<long>(std::ceil(k * step)) + latency;
        if (start + 40 > static_cast<long>(out.size()))
            break;
        for (long n = start + 2; n < start + 34; ++n) {
            const double expected = std::fmod(static_cast<double>(n - latency), pattern);
            const double shown = (out[static_cast<size_t>(n)] / level - 1.0) * pattern;
            double d = std::fabs(shown - expected);
            d = std::min(d, pattern - d); // across the wrap of the pattern
            worst = std::max(worst, d);
        }
    }
    return worst;
}

} // namespace TestSupport
