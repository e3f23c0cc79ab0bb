// A stereo pair of whole-sample delay lines that share one length and sample rate.
#pragma once

#include "dsp/CSimpleMonoDelay.h"

#include <atomic>

namespace DSP::DELAY {

class CStereoDelayBase {
public:
    CStereoDelayBase() = default;
    virtual ~CStereoDelayBase() = default;
    CStereoDelayBase(const CStereoDelayBase&) = delete;
    CStereoDelayBase& operator=(const CStereoDelayBase&) = delete;

    // [any thread] Delay of trunc(ms * rate * 0.001) samples on both channels (one less than a mono line).
    virtual void setDelayMs(float ms);
    // [any thread] Delay of n samples on both channels; see CMonoDelayBase::setDelaySamples.
    virtual void setDelaySamples(int n);
    // [main thread, processing stopped] Both lines rescale their delay to the new rate.
    virtual void setSampleRate(float rate);
    virtual float getSampleRate() const noexcept; // [any thread]
    virtual int getDelaySamples() const noexcept; // [any thread] the left line's length
    // [audio thread, or processing stopped] Zeroes both lines.
    virtual void reset() noexcept;

    // [main thread, processing stopped] Reserve both lines for delays up to ms (at any later rate) or n samples.
    void setMaxDelayMs(float ms);
    void setMaxDelaySamples(int n);

    const CSimpleMonoDelay& leftLine() const noexcept { return leftDelay_; }
    const CSimpleMonoDelay& rightLine() const noexcept { return rightDelay_; }

protected:
    // Settings.
    std::atomic<float> sampleRate_{44100.0f};

    // The two lines (each with its own copy of the rate).
    CSimpleMonoDelay leftDelay_;
    CSimpleMonoDelay rightDelay_;
};

} // namespace DSP::DELAY
