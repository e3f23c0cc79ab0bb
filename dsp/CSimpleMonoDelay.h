// The plain whole-sample mono delay: each sample comes out delay samples later.
#pragma once

#include "dsp/CMonoDelayBase.h"

namespace DSP::DELAY {

class CSimpleMonoDelay : public CMonoDelayBase {
public:
    CSimpleMonoDelay() = default;

    // [audio thread] out[i] = tick(in[i]); in and out may be the same.
    void processBlock(const float* in, float* out, int count) noexcept override;

    // [audio thread] One sample in, the sample of delay samples ago out. The write comes before the read, so a
    // delay of 0 passes x straight through. A line without a ring passes everything through.
    virtual float tick(float x) noexcept;
    // [audio thread] x[i] = tick(x[i]).
    virtual void processInPlace(float* x, unsigned count) noexcept;
    // [audio thread] Writes count samples without reading: the effective delay grows by count (modulo the ring).
    virtual void write(const float* x, unsigned count) noexcept;

private:
    // One sample on indices that are already in step with the length.
    float step(float x) noexcept
    {
        float* ring = buffer_;
        ring[writeIndex_] = feedback_ != 0.0f ? x + ring[writeIndex_] * feedback_ : x;
        const float y = ring[readIndex_];
        if (++writeIndex_ == size_)
            writeIndex_ = 0;
        if (++readIndex_ == size_)
            readIndex_ = 0;
        return y;
    }
};

} // namespace DSP::DELAY
