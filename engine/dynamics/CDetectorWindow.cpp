#include "engine/dynamics/CDetectorWindow.h"

#include "dspvector/DspVector.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {
constexpr float kSilence = 1e-12f;
}

CDetectorWindow::~CDetectorWindow()
{
    DSP::freeBuffer(ring_);
}

bool CDetectorWindow::reserve(int maxLength)
{
    maxLength = std::max(maxLength, 1);
    if (maxLength <= capacity_)
        return true;
    float* fresh = DSP::allocBuffer(maxLength);
    if (fresh == nullptr)
        return false;
    if (ring_ != nullptr)
        platVecCopy(ring_, fresh, slots_);
    DSP::freeBuffer(ring_);
    ring_ = fresh;
    capacity_ = maxLength;
    return true;
}

void CDetectorWindow::restart(int n) noexcept
{
    length_ = std::clamp(n, 0, capacity_);
    slots_ = std::max(length_, 1);
    writePos_ = 0;
    platVecZero(ring_, slots_);
}

void CDetectorWindow::resize(int n) noexcept
{
    n = std::clamp(n, 0, capacity_);
    if (n == length_ || ring_ == nullptr)
        return;
    const int slots = std::max(n, 1);
    // Oldest peak first, then keep the newest ones at the end of the new window, written from its start.
    std::rotate(ring_, ring_ + writePos_, ring_ + slots_);
    if (slots < slots_) {
        std::memmove(ring_, ring_ + (slots_ - slots), sizeof(float) * static_cast<size_t>(slots));
    } else if (slots > slots_) {
        std::memmove(ring_ + (slots - slots_), ring_, sizeof(float) * static_cast<size_t>(slots_));
        platVecZero(ring_, slots - slots_);
    }
    length_ = n;
    slots_ = slots;
    writePos_ = 0;
    countdown_ = std::min(countdown_, length_);
}

void CDetectorWindow::clearRing() noexcept
{
    platVecZero(ring_, slots_);
}

float CDetectorWindow::ringMaximum() const noexcept
{
    return ring_ != nullptr ? DSP::vectorMax(ring_, slots_) : 0.0f;
}

void CDetectorWindow::process(const float* left, const float* right, float* out, int count) noexcept
{
    if (count <= 0 || out == nullptr)
        return;
    if (ring_ == nullptr || left == nullptr || right == nullptr) {
        platVecZero(out, count);
        return;
    }
    if (DSP::vectorPeak(left, count) < kSilence && DSP::vectorPeak(right, count) < kSilence &&
        ringMaximum() < kSilence) {
        platVecZero(out, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float v = std::max(std::fabs(left[i]), std::fabs(right[i]));
        ring_[writePos_] = v;
        if (++writePos_ >= slots_)
            writePos_ = 0;
        if (--countdown_ <= 0) {
            maximum_ = ringMaximum();
            countdown_ = length_;
        }
        out[i] = maximum_;
        if (v > maximum_) {
            maximum_ = v;
            countdown_ = length_;
        }
    }
}

} // namespace DSP
