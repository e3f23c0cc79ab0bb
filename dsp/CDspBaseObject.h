// Abstract base of the per-sample processors: it holds the sample rate and declares the processing entry points
// that every processor answers (single samples, blocks, stereo, in place).
#pragma once

#include <atomic>

namespace Norix {
class CStereoBuffer;
}

namespace DSP {

class CDspBaseObject {
public:
    CDspBaseObject() = default;
    virtual ~CDspBaseObject() = default;
    CDspBaseObject(const CDspBaseObject&) = delete;
    CDspBaseObject& operator=(const CDspBaseObject&) = delete;

    // [main thread, processing stopped] Hosts set the rate while processing is stopped.
    virtual void setSampleRate(float rate) = 0;
    // [any thread]
    virtual float getSampleRate() const noexcept = 0;
    // [audio thread, or processing stopped] Clears the running state.
    virtual void reset() noexcept = 0;

    // [audio thread] Processing, one sample or a block, mono or stereo.
    virtual void processSample(const float* in, float* out) noexcept = 0;
    virtual void processStereoSample(const float* inL, const float* inR, float* outL, float* outR) noexcept = 0;
    virtual void processBlock(const float* in, float* out, int count) noexcept = 0;
    virtual void processStereoBlock(const Norix::CStereoBuffer& in, Norix::CStereoBuffer& out,
                                    unsigned count) noexcept = 0;
    virtual void processStereoSampleInPlace(float* left, float* right) noexcept = 0;
    virtual void processSampleInPlace(float* x) noexcept = 0;
    virtual void processBlockInPlace(float* x, unsigned count) noexcept = 0;
    virtual void processStereoBlockInPlace(Norix::CStereoBuffer& io, unsigned count) noexcept = 0;

    // [any thread] Extra latency the processor adds beyond what its settings say, in samples.
    virtual int getLatencySamples() const noexcept = 0;

protected:
    // Settings. Written with processing stopped, read by parameter threads too, hence atomic.
    std::atomic<float> sampleRate_{44100.0f};
};

} // namespace DSP
