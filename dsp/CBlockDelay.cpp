#include "dsp/CBlockDelay.h"

#include "dsp/vector/DspVector.h"
#include "framework/CStereoBuffer.h"
#include "platform/plat_vector.h"

#include <algorithm>

namespace DSP {

namespace {
constexpr int kDefaultBlockSize = 512;
constexpr int kMaxLength = 0x7fffffff / 4 - 2;
} // namespace

CBlockDelay::~CBlockDelay()
{
    DSP::freeBuffer(lineLeft_);
    DSP::freeBuffer(lineRight_);
    DSP::freeBuffer(scratch_);
}

void CBlockDelay::setMaxLength(int n)
{
    if (n < 0)
        return;
    reserved_.store(true, std::memory_order_relaxed);
    if (n > capacity_.load(std::memory_order_relaxed))
        growLines(std::min(n, kMaxLength));
}

void CBlockDelay::setMaxBlockSize(int frames)
{
    if (frames <= scratchCapacity_ || frames > kMaxLength)
        return;
    float* fresh = DSP::allocBuffer(frames + 2);
    if (fresh == nullptr)
        return; // keep the smaller scratch: longer blocks go in more pieces
    DSP::freeBuffer(scratch_);
    scratch_ = fresh;
    scratchCapacity_ = frames;
}

void CBlockDelay::setLength(int n)
{
    n = std::clamp(n, 0, kMaxLength);
    if (n > capacity_.load(std::memory_order_relaxed)) {
        if (reserved_.load(std::memory_order_relaxed) || !growLines(n))
            n = capacity_.load(std::memory_order_relaxed);
    }
    delay_.store(n, std::memory_order_release);
}

bool CBlockDelay::growLines(int n)
{
    if (scratch_ == nullptr)
        setMaxBlockSize(kDefaultBlockSize);
    float* left = DSP::allocBuffer(n + 2);
    float* right = DSP::allocBuffer(n + 2);
    if (left == nullptr || right == nullptr) {
        DSP::freeBuffer(left);
        DSP::freeBuffer(right);
        return false;
    }
    DSP::freeBuffer(lineLeft_);
    DSP::freeBuffer(lineRight_);
    lineLeft_ = left;
    lineRight_ = right;
    capacity_.store(n, std::memory_order_relaxed);
    return true;
}

void CBlockDelay::process(Norix::CStereoBuffer& io, unsigned count) noexcept
{
    const int capacity = capacity_.load(std::memory_order_relaxed);
    if (capacity <= 0 || count == 0)
        return;
    const int frames = static_cast<int>(std::min<unsigned>(count, 0x7fffffff));
    const int delay = std::min(delay_.load(std::memory_order_acquire), capacity);
    processChannel(io.left(), lineLeft_, frames, delay, capacity);
    processChannel(io.right(), lineRight_, frames, delay, capacity);
}

void CBlockDelay::processChannel(float* x, float* line, int frames, int delay, int capacity) noexcept
{
    if (x == nullptr || line == nullptr)
        return;
    if (delay <= 0) {
        // The block passes unchanged; the history still follows it so that a later delay has real samples.
        if (frames >= capacity) {
            platVecCopy(x + frames - capacity, line, capacity);
        } else {
            platVecMove(line + frames, line, capacity - frames);
            platVecCopy(x, line + capacity - frames, frames);
        }
        return;
    }
    if (scratch_ == nullptr || scratchCapacity_ <= 0)
        return; // no memory for the copy: the block passes unchanged
    for (int done = 0; done < frames; done += scratchCapacity_)
        processPiece(x + done, line, std::min(scratchCapacity_, frames - done), delay, capacity);
}

void CBlockDelay::processPiece(float* x, float* line, int frames, int delay, int capacity) noexcept
{
    platVecCopy(x, scratch_, frames);
    // Output: the last `delay` samples of the history, then the start of this piece.
    platVecCopy(line + capacity - delay, x, std::min(frames, delay));
    if (frames > delay)
        platVecCopy(scratch_, x + delay, frames - delay);
    // History: drop the oldest `frames` samples and append the piece.
    if (frames >= capacity) {
        platVecCopy(scratch_ + frames - capacity, line, capacity);
    } else {
        platVecMove(line + frames, line, capacity - frames);
        platVecCopy(scratch_, line + capacity - frames, frames);
    }
}

void CBlockDelay::clear() noexcept
{
    const int capacity = capacity_.load(std::memory_order_relaxed);
    platVecZero(lineLeft_, capacity);
    platVecZero(lineRight_, capacity);
}

} // namespace DSP
