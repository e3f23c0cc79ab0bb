#include "dsp/CSimpleMonoDelay.h"

#include "dspvector/DspVector.h"

#include <algorithm>

namespace DSP::DELAY {

namespace {
// Shortest delay whose blocks are moved as copies; shorter ones are stepped sample by sample.
constexpr int kMinBlockCopy = 16;
} // namespace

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
    // The read index trails the write index by d. Without feedback, a stretch of at most d samples that wraps
    // neither index reads nothing it writes: it moves as two block copies, in to the ring, then out.
    int d = writeIndex_ - readIndex_;
    if (d < 0)
        d += size_;
    if (feedback_ != 0.0f || d < kMinBlockCopy) {
        for (unsigned i = 0; i < count; ++i)
            x[i] = step(x[i]);
        return;
    }
    for (unsigned done = 0; done < count;) {
        const int n = std::min({static_cast<int>(std::min<unsigned>(count - done, 0x7fffffff)), d,
                                size_ - writeIndex_, size_ - readIndex_});
        DSP::copySamples(buffer_ + writeIndex_, x + done, n);
        DSP::copySamples(x + done, buffer_ + readIndex_, n);
        writeIndex_ += n;
        if (writeIndex_ == size_)
            writeIndex_ = 0;
        readIndex_ += n;
        if (readIndex_ == size_)
            readIndex_ = 0;
        done += static_cast<unsigned>(n);
    }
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
