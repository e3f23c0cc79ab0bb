// The ring buffer and length logic of a whole-sample mono delay line.
//
// Memory and length are kept apart so that a length can change while the audio thread runs:
// - memory (the ring) is sized only by setMaxDelayMs / setMaxDelaySamples and setSampleRate, which hosts and
//   owners call while processing is stopped; the ring only ever grows;
// - a length change (setDelaySamples, setDelayMs, from any thread) stores the new length; the audio thread picks
//   it up at its next sample or block and moves the read index only. The ring keeps its history, so right after
//   a change the output is the input that many samples earlier.
// Once a maximum has been reserved, lengths beyond it are clamped to it and nothing is ever reallocated. A line
// without a reserved maximum grows to the first lengths it is given (set-up use, before any processing).
#pragma once

#include "dsp/CDspBaseObject.h"

#include <atomic>

namespace DSP::DELAY {

class CMonoDelayBase : public DSP::CDspBaseObject {
public:
    CMonoDelayBase() = default;
    ~CMonoDelayBase() override;

    // [main thread, processing stopped] Rescales the delay in samples by new rate / old rate (truncated) and
    // resizes a reserved maximum for the new rate. A rate of exactly 0 is only stored; a later rate after 0
    // keeps the length in samples. Negative or non-finite rates are refused.
    void setSampleRate(float rate) override;
    float getSampleRate() const noexcept override; // [any thread]
    // [audio thread, or processing stopped] Zeroes the ring.
    void reset() noexcept override;

    // Per-sample processing of this base does nothing; blocks run through processSample.
    void processSample(const float* in, float* out) noexcept override;
    void processStereoSample(const float* inL, const float* inR, float* outL, float* outR) noexcept override;
    void processBlock(const float* in, float* out, int count) noexcept override;
    void processStereoBlock(const Norix::CStereoBuffer& in, Norix::CStereoBuffer& out,
                            unsigned count) noexcept override;
    void processStereoSampleInPlace(float* left, float* right) noexcept override;
    void processSampleInPlace(float* x) noexcept override;
    void processBlockInPlace(float* x, unsigned count) noexcept override;
    void processStereoBlockInPlace(Norix::CStereoBuffer& io, unsigned count) noexcept override;
    int getLatencySamples() const noexcept override; // always 0

    // [any thread] Delay of trunc(ms * rate * 0.001) + 1 samples.
    virtual void setDelayMs(float ms);
    // [any thread] Delay of n samples (negative n counts as 0). Within the reserved maximum this only moves
    // indices; beyond it the length is clamped. Without a reserved maximum a longer length grows the ring, which
    // is only allowed while processing is stopped.
    virtual void setDelaySamples(int n);
    virtual int getDelaySamples() const noexcept; // [any thread] the length last set
    virtual int getDelayMs() const noexcept;      // [any thread] trunc(delay / rate * 1000)

    // [main thread, processing stopped] Reserve the ring for delays up to ms (at any later sample rate too) or
    // up to n samples at the current rate. From then on no length change reallocates.
    void setMaxDelayMs(float ms);
    void setMaxDelaySamples(int n);

    // Inspection: the reserved capacity in samples, the floats allocated, the ring itself.
    int getCapacity() const noexcept { return capacity_.load(std::memory_order_relaxed); }
    int getBufferSize() const noexcept { return size_; }
    const float* getBuffer() const noexcept { return buffer_; }
    float getDelayMsSetting() const noexcept { return delayMs_.load(std::memory_order_relaxed); }

protected:
    // [audio thread] Takes up a length set from another thread: moves the read index behind the write index.
    void applyPendingDelay() noexcept
    {
        const int d = delay_.load(std::memory_order_acquire);
        if (d != appliedDelay_)
            moveReadIndex(d);
    }
    void moveReadIndex(int d) noexcept;
    // [processing stopped] Grows the ring to hold n samples of delay; false when memory runs out.
    bool grow(int n);
    // Capacity needed for maxDelayMs_ at rate.
    int reservedSamplesAt(float rate) const noexcept;

    // Settings (written by parameter threads, read by the audio thread).
    std::atomic<int> delay_{0};        // delay in samples, as last set
    std::atomic<float> delayMs_{0.0f}; // last value given to setDelayMs
    float feedback_ = 0.0f;            // share of the old ring content added to a written sample (always 0 here)

    // Memory (changed only while processing is stopped).
    float* buffer_ = nullptr;          // the ring, size_ floats
    int size_ = 0;                     // floats in buffer_: 2 * capacity + 1
    std::atomic<int> capacity_{0};     // largest delay the ring holds
    std::atomic<bool> reserved_{false}; // a maximum was reserved: lengths are clamped, never grow the ring
    double maxDelayMs_ = 0.0;          // the reserved maximum as a time, resized with the sample rate

    // Running state (audio thread).
    int writeIndex_ = 0;
    int readIndex_ = 0;
    int appliedDelay_ = 0;             // the length the indices stand for
};

} // namespace DSP::DELAY
