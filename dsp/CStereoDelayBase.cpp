/*
 * Passes each accepted setting on to both mono lines, so the channels keep one length and one
 * rate. The pair holds its own copy of the rate for turning milliseconds into samples.
 */
#include "dsp/CStereoDelayBase.h"

#include <cmath>

namespace DSP::DELAY {

void CStereoDelayBase::setDelayMs(float ms)
{
    const float product = ms * getSampleRate();
    // 1.5 ms at 44100 Hz is 66.15 samples, cut to 66. NaN and negative results fail the test below
    // and become 0.
    const double n = std::trunc(static_cast<double>(product) * 0.001);
    // The lines clamp to their own limits; keep the conversion itself defined.
    setDelaySamples(n > 0.0 ? (n < 1e9 ? static_cast<int>(n) : 1000000000) : 0);
}

void CStereoDelayBase::setDelaySamples(int n)
{
    leftDelay_.setDelaySamples(n);
    rightDelay_.setDelaySamples(n);
}

void CStereoDelayBase::setSampleRate(float rate)
{
    // Zero passes; negative, infinite and NaN rates are dropped before either line sees them.
    if (rate != 0.0f && (!(rate > 0.0f) || !std::isfinite(rate)))
        return;
    sampleRate_.store(rate, std::memory_order_relaxed);
    leftDelay_.setSampleRate(rate);
    rightDelay_.setSampleRate(rate);
}

float CStereoDelayBase::getSampleRate() const noexcept
{
    return sampleRate_.load(std::memory_order_relaxed);
}

int CStereoDelayBase::getDelaySamples() const noexcept
{
    return leftDelay_.getDelaySamples();
}

void CStereoDelayBase::reset() noexcept
{
    leftDelay_.reset();
    rightDelay_.reset();
}

void CStereoDelayBase::setMaxDelayMs(float ms)
{
    leftDelay_.setMaxDelayMs(ms);
    rightDelay_.setMaxDelayMs(ms);
}

void CStereoDelayBase::setMaxDelaySamples(int n)
{
    leftDelay_.setMaxDelaySamples(n);
    rightDelay_.setMaxDelaySamples(n);
}

} // namespace DSP::DELAY
