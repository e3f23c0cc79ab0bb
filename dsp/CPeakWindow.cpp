/*
 * Collects sample magnitudes in a ring and rescans the whole ring on each push to find its bounds.
 * A new length travels as a stored value plus a posted request, and push takes it up before it
 * writes, so length_ and writeIndex_ change on the audio thread while processing runs.
 */
#include "dsp/CPeakWindow.h"

#include "dspvector/DspVector.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
// With 4-byte floats the ring stays just below 2 GiB: 536870911 * 4 = 2147483644 bytes.
constexpr int kMaxLength = 0x7fffffff / 4;
}

CPeakWindow::~CPeakWindow()
{
    DSP::freeBuffer(ring_);
}

void CPeakWindow::setMaxLength(int n)
{
    if (n < 0)
        return;
    // Set before the early return, so a ring that is already large enough also counts as reserved
    // and setLength stops reallocating.
    reserved_.store(true, std::memory_order_relaxed);
    n = std::min(n, kMaxLength);
    if (n <= capacity_.load(std::memory_order_relaxed))
        return;
    float* fresh = DSP::allocBuffer(n);
    if (fresh == nullptr)
        return;
    DSP::freeBuffer(ring_);
    ring_ = fresh;
    capacity_.store(n, std::memory_order_relaxed);
    length_ = 0; // the next push takes up the requested length afresh
    lengthRequest_.rearm();
}

void CPeakWindow::setLength(int n)
{
    n = std::clamp(n, 0, kMaxLength);
    if (n > capacity_.load(std::memory_order_relaxed)) {
        if (!reserved_.load(std::memory_order_relaxed)) {
            // Set-up: grow as a reserved window of this size would, without marking it reserved.
            float* fresh = DSP::allocBuffer(n);
            if (fresh != nullptr) {
                DSP::freeBuffer(ring_);
                ring_ = fresh;
                capacity_.store(n, std::memory_order_relaxed);
            }
        }
        n = std::min(n, capacity_.load(std::memory_order_relaxed));
    }
    // The length is stored before the request is posted, so that the push that takes the request
    // has the new length to read.
    requestedLength_.store(n, std::memory_order_relaxed);
    lengthRequest_.post();
}

void CPeakWindow::applyPendingLength() noexcept
{
    if (!lengthRequest_.take())
        return;
    length_ = std::min(requestedLength_.load(std::memory_order_relaxed), capacity_.load(std::memory_order_relaxed));
    writeIndex_ = 0;
    platVecZero(ring_, length_);
}

void CPeakWindow::push(const float* values, unsigned count) noexcept
{
    applyPendingLength();
    if (ring_ == nullptr || length_ <= 0) {
        minimum_ = 1.0f;
        maximum_ = 1.0f;
        return;
    }
    // Null values store nothing, but the bounds are still recomputed, which matters right after a
    // restart.
    if (values != nullptr) {
        for (unsigned i = 0; i < count; ++i) {
            ring_[writeIndex_] = std::fabs(values[i]);
            if (++writeIndex_ == length_)
                writeIndex_ = 0;
        }
    }
    float lo = ring_[0];
    float hi = ring_[0];
    for (int i = 1; i < length_; ++i) {
        lo = std::min(lo, ring_[i]);
        hi = std::max(hi, ring_[i]);
    }
    // The reported minimum never exceeds 1. Zeros left from the restart count as samples: a window
    // of 4 that has received 0.5 and -2 reports minimum 0 and maximum 2.
    minimum_ = std::min(1.0f, lo);
    maximum_ = std::max(0.0f, hi);
}

} // namespace DSP
