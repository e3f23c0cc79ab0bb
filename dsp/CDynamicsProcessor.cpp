/*
 * Keeps the rate and bypass settings in relaxed atomics and turns times into per-sample factors.
 * The formulas use the rate passed in, so storing a new rate leaves factors computed earlier
 * unchanged.
 */
#include "dsp/CDynamicsProcessor.h"

#include <cmath>

namespace DSP {

namespace {
constexpr double kLn2 = 0.69314718055994530942;
}

void CDynamicsProcessor::setSampleRate(float fs)
{
    if (isValidSampleRate(fs))
        sampleRate_.store(fs, std::memory_order_relaxed);
}

void CDynamicsProcessor::setBypass(bool on) noexcept
{
    bypassed_.store(on, std::memory_order_relaxed);
}

float CDynamicsProcessor::attackCoefficient(float ms, float fs) noexcept
{
    if (ms == 0.0f)
        return 1.0f;
    // For example, 10 ms at 44100 Hz is 441 samples: 1 - exp(-0.6931 / 441) = 0.00157.
    return static_cast<float>(1.0 - std::exp(-kLn2 / (static_cast<double>(ms) * 0.001 * fs)));
}

float CDynamicsProcessor::releaseCoefficient(float ms, float fs) noexcept
{
    if (ms == 0.0f)
        return 1.0f;
    return static_cast<float>(std::exp(-kLn2 / (static_cast<double>(ms) * 0.001 * fs)));
}

float CDynamicsProcessor::autoReleaseFallFactor(float fs) noexcept
{
    // At 44100 Hz, 50 ms is 2205 samples: 1 - 0.01^(1 / 2205) = 0.00209.
    return static_cast<float>(1.0 - std::pow(0.01, 1.0 / (0.05 * fs)));
}

bool CDynamicsProcessor::isValidSampleRate(float fs) noexcept
{
    return std::isfinite(fs) && fs > 0.0f;
}

} // namespace DSP
