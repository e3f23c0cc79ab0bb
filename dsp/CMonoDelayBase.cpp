/*
 * Keeps a ring and the distance between its write and read index, for delay lines whose sample
 * processing a derived class supplies. Lengths given as a time or rescaled for a new rate end in
 * setDelaySamples, which only stores the result; applyPendingDelay later compares it with
 * appliedDelay_ and has moveReadIndex place the read index. The base neither advances the indices
 * nor calls applyPendingDelay, so a processing override has to do both. Block and in-place calls
 * narrow down to the virtual processSample and processStereoSample.
 */
#include "dsp/CMonoDelayBase.h"

#include "dspvector/DspVector.h"
#include "framework/CStereoBuffer.h"
#include "platform/plat_vector.h"

#include <cmath>

namespace DSP::DELAY {

namespace {
// The ring holds 2n + 1 floats; keep that within what the allocator accepts.
constexpr int kMaxDelaySamples = (0x7fffffff / 4 - 1) / 2;

// The range is tested before the cast because converting a double outside the range of int is
// undefined. The negated comparison also catches NaN, which fails every ordered comparison.
int clampLength(double n) noexcept
{
    if (!(n > 0.0))
        return 0; // also NaN
    if (n > kMaxDelaySamples)
        return kMaxDelaySamples;
    return static_cast<int>(n);
}
} // namespace

CMonoDelayBase::~CMonoDelayBase()
{
    DSP::freeBuffer(buffer_);
}

void CMonoDelayBase::setSampleRate(float rate)
{
    if (rate == 0.0f) {
        sampleRate_.store(0.0f, std::memory_order_relaxed);
        return;
    }
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    const float old = sampleRate_.load(std::memory_order_relaxed);
    sampleRate_.store(rate, std::memory_order_relaxed);
    // The ring has to grow before the length is rescaled: setDelaySamples clamps a reserved line
    // to its capacity, so a length doubled from 48000 to 96000 would otherwise be cut to the old
    // maximum.
    if (reserved_.load(std::memory_order_relaxed)) {
        const int needed = reservedSamplesAt(rate);
        if (needed > capacity_.load(std::memory_order_relaxed))
            grow(needed);
    }
    if (!(old > 0.0f))
        return; // nothing to rescale from
    const float ratio = rate / old;
    setDelaySamples(clampLength(std::trunc(static_cast<float>(getDelaySamples()) * ratio)));
}

float CMonoDelayBase::getSampleRate() const noexcept
{
    return sampleRate_.load(std::memory_order_relaxed);
}

// Only the samples are cleared. The indices and the length stay, so the line continues from the
// same position with silent history.
void CMonoDelayBase::reset() noexcept
{
    platVecZero(buffer_, size_); // refused without a ring
}

void CMonoDelayBase::processSample(const float*, float*) noexcept {}

void CMonoDelayBase::processStereoSample(const float*, const float*, float*, float*) noexcept {}

// The in-place variant passes the same address as in and out, so a processSample override has to
// read its input before it writes its output.
void CMonoDelayBase::processBlock(const float* in, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        processSample(in + i, out + i);
}

void CMonoDelayBase::processStereoBlock(const Norix::CStereoBuffer& in, Norix::CStereoBuffer& out,
                                        unsigned count) noexcept
{
    float* inL = in.left();
    float* inR = in.right();
    float* outL = out.left();
    float* outR = out.right();
    if (inL == nullptr || inR == nullptr || outL == nullptr || outR == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
        processStereoSample(inL + i, inR + i, outL + i, outR + i);
}

void CMonoDelayBase::processStereoSampleInPlace(float* left, float* right) noexcept
{
    processStereoSample(left, right, left, right);
}

void CMonoDelayBase::processSampleInPlace(float* x) noexcept
{
    processSample(x, x);
}

void CMonoDelayBase::processBlockInPlace(float* x, unsigned count) noexcept
{
    processBlock(x, x, static_cast<int>(count));
}

void CMonoDelayBase::processStereoBlockInPlace(Norix::CStereoBuffer& io, unsigned count) noexcept
{
    processStereoBlock(io, io, count);
}

int CMonoDelayBase::getLatencySamples() const noexcept
{
    return 0;
}

void CMonoDelayBase::setDelayMs(float ms)
{
    delayMs_.store(ms, std::memory_order_relaxed);
    const float product = ms * getSampleRate();
    const int n = clampLength(std::trunc(static_cast<double>(product) * 0.001));
    // 10 ms at 48000 gives trunc(480000 * 0.001) = 480, stored as 481. At the upper limit the
    // extra sample is dropped.
    setDelaySamples(n < kMaxDelaySamples ? n + 1 : n);
}

void CMonoDelayBase::setDelaySamples(int n)
{
    if (n < 0)
        n = 0;
    if (n > kMaxDelaySamples)
        n = kMaxDelaySamples;
    const int capacity = capacity_.load(std::memory_order_relaxed);
    if (n > capacity) {
        // A reserved line never reallocates on a length change; an unreserved one grows (set-up only).
        if (reserved_.load(std::memory_order_relaxed) || !grow(n))
            n = capacity_.load(std::memory_order_relaxed);
    }
    // Pairs with the acquire load in applyPendingDelay. The indices stay untouched here because
    // they belong to the audio thread.
    delay_.store(n, std::memory_order_release);
}

int CMonoDelayBase::getDelaySamples() const noexcept
{
    return delay_.load(std::memory_order_relaxed);
}

int CMonoDelayBase::getDelayMs() const noexcept
{
    const float rate = getSampleRate();
    if (!(rate > 0.0f))
        return 0;
    return static_cast<int>(std::trunc(static_cast<float>(getDelaySamples()) / rate * 1000.0f));
}

void CMonoDelayBase::setMaxDelayMs(float ms)
{
    if (!(ms >= 0.0f) || !std::isfinite(ms))
        return;
    maxDelayMs_ = ms;
    reserved_.store(true, std::memory_order_relaxed);
    // Without a positive sample rate this yields 0 and allocates nothing; setSampleRate then sizes
    // the ring from maxDelayMs_ once a rate arrives.
    const int needed = reservedSamplesAt(getSampleRate());
    if (needed > capacity_.load(std::memory_order_relaxed))
        grow(needed);
}

void CMonoDelayBase::setMaxDelaySamples(int n)
{
    if (n < 0)
        return;
    if (n > kMaxDelaySamples)
        n = kMaxDelaySamples;
    const float rate = getSampleRate();
    // Kept as a time so that a rate change can resize it: 480 samples at 48000 become 10 ms, which
    // reserves 961 samples at 96000. With no rate there is no time to keep, and the ring stays at
    // n samples.
    maxDelayMs_ = rate > 0.0f ? n * 1000.0 / rate : 0.0;
    reserved_.store(true, std::memory_order_relaxed);
    if (n > capacity_.load(std::memory_order_relaxed))
        grow(n);
}

int CMonoDelayBase::reservedSamplesAt(float rate) const noexcept
{
    if (!(rate > 0.0f) || maxDelayMs_ <= 0.0)
        return 0;
    // One sample more than the time gives, so that setDelayMs with the maximum time fits as well.
    const int n = clampLength(std::ceil(maxDelayMs_ * rate * 0.001));
    return n < kMaxDelaySamples ? n + 1 : n;
}

void CMonoDelayBase::moveReadIndex(int d) noexcept
{
    if (size_ <= 0) {
        appliedDelay_ = d;
        return;
    }
    if (d >= size_)
        d = size_ - 1; // cannot happen while lengths stay within the capacity
    // One wrap is enough because d is below size_. With 963 floats, write index 100 and d = 481, r
    // is -381 and wraps to 582.
    int r = writeIndex_ - d;
    if (r < 0)
        r += size_;
    readIndex_ = r;
    appliedDelay_ = d;
}

bool CMonoDelayBase::grow(int n)
{
    const int size = 2 * n + 1;
    float* fresh = DSP::allocBuffer(size);
    if (fresh == nullptr)
        return false; // keep the old ring and its capacity
    float* old = buffer_;
    buffer_ = fresh;
    size_ = size;
    capacity_.store(n, std::memory_order_relaxed);
    // History is not carried over: the indices restart at the front of the new ring, and
    // moveReadIndex restores the stored length behind them.
    writeIndex_ = 0;
    readIndex_ = 0;
    appliedDelay_ = 0;
    moveReadIndex(delay_.load(std::memory_order_relaxed));
    DSP::freeBuffer(old);
    return true;
}

} // namespace DSP::DELAY
