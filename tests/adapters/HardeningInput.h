// The input of the adapters' hardening runs: two tones, silence, or a run of NaN, +inf and -inf.
#pragma once

#include <cmath>
#include <limits>

namespace HardeningInput {

enum class Input { Tones, Silence, NonFinite };

// Sample i of a block that starts frames samples into the run (at 48 kHz).
inline float sample(Input input, long frames, int i)
{
    const double t = static_cast<double>(frames + i) / 48000.0;
    if (input == Input::Tones)
        return static_cast<float>(0.4 * std::sin(2 * M_PI * 110 * t) + 0.3 * std::sin(2 * M_PI * 3100 * t));
    if (input == Input::NonFinite)
        return (i % 3 == 0)   ? std::numeric_limits<float>::quiet_NaN()
               : (i % 3 == 1) ? std::numeric_limits<float>::infinity()
                              : -std::numeric_limits<float>::infinity();
    return 0.0f;
}

} // namespace HardeningInput
