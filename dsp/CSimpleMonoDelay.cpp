#include "dsp/CSimpleMonoDelay.h"

namespace DSP::DELAY {

float CSimpleMonoDelay::tick(float x) noexcept
{
    applyPendingDelay();
    if (buffer_ == nullptr)
        return x;
    return step(x);
}

void CSimpleMonoDelay::processBlock(const float* in, float* out, int count) noexcept
{
    if (in == nullptr || out == nullptr || count <= 0)
        return;
    applyPendingDelay();
    if (buffer_ == nullptr) {
        if (in != out)
            for (int i = 0; i < count; ++i)
                out[i] = in[i];
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] = step(in[i]);
}

void CSimpleMonoDelay::processInPlace(float* x, unsigned count) noexcept
{
    if (x == nullptr)
        return;
    applyPendingDelay();
    if (buffer_ == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
        x[i] = step(x[i]);
}

void CSimpleMonoDelay::write(const float* x, unsigned count) noexcept
{
    if (x == nullptr)
        return;
    applyPendingDelay();
    if (buffer_ == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i) {
        buffer_[writeIndex_] = x[i];
        if (++writeIndex_ == size_)
            writeIndex_ = 0;
    }
}

} // namespace DSP::DELAY
