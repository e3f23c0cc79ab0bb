#include "engine/dynamics/CDetectorWindow.h"

#include "dspvector/DspVector.h"
#include "engine/dynamics/DetectorWindowKernels.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace DetectorWindowKernels {

void processSse2(State& state, const float* left, const float* right, float* out, int count, bool vectors) noexcept
{
    processBlock<false>(state, left, right, out, count, vectors);
}

} // namespace DetectorWindowKernels

using DetectorWindowKernels::kRingSlack;
using DetectorWindowKernels::Kind;

CDetectorWindow::~CDetectorWindow()
{
    DSP::freeBuffer(ring_);
}

bool CDetectorWindow::reserve(int maxLength)
{
    maxLength = std::max(maxLength, 1);
    if (maxLength <= capacity_)
        return true;
    float* fresh = DSP::allocBuffer(maxLength + kRingSlack);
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
    scanRing_ = true;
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
    scanRing_ = true;
}

void CDetectorWindow::clearRing() noexcept
{
    platVecZero(ring_, slots_);
    scanRing_ = true;
}

void CDetectorWindow::clear() noexcept
{
    restart(length_);
    maximum_ = 0.0f;
    countdown_ = -1;
    sinceReset_ = 0.0f;
}

void CDetectorWindow::process(const float* left, const float* right, float* out, int count) noexcept
{
    if (count <= 0 || out == nullptr)
        return;
    if (ring_ == nullptr || left == nullptr || right == nullptr) {
        platVecZero(out, count);
        return;
    }
    // Every sample goes through the ring, also in silence, so that the output does not depend on where the blocks
    // are cut: a silent block after sound still holds the maximum until its countdown runs out, as the same
    // samples inside a longer block do. out may be one of the inputs: each sample is read before it is written.
    DetectorWindowKernels::State run{ring_, slots_, length_, writePos_, countdown_, maximum_, sinceReset_, scanRing_};
    if (kind_ == Kind::Avx2 || kind_ == Kind::Avx512) // the AVX2 form serves AVX-512 processors too
        DetectorWindowKernels::processAvx2(run, left, right, out, count);
    else
        DetectorWindowKernels::processSse2(run, left, right, out, count, kind_ != Kind::Scalar);
    writePos_ = run.writePos;
    countdown_ = run.countdown;
    maximum_ = run.maximum;
    sinceReset_ = run.sinceReset;
    scanRing_ = run.scanRing;
}

} // namespace DSP
