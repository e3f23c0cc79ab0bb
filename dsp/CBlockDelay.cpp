#include "dsp/CBlockDelay.h"

#include "dspvector/DspVector.h"
#include "framework/CStereoBuffer.h"

#include <algorithm>
#include <cstring>

namespace DSP {

namespace {
constexpr int kDefaultBlockSize = 512;
constexpr int kMaxLength = 0x7fffffff / 8 - 2;

// The copies of a piece of frames samples at write position `write` of a ring of ringSize samples, read `delay`
// behind (see processPiece), each made by copy.
template <class Copy>
inline void movePiece(float* x, float* ring, int ringSize, int write, int frames, int delay, Copy copy) noexcept
{
    const int first = std::min(frames, ringSize - write);
    copy(ring + write, x, first);
    copy(ring, x + first, frames - first);
    if (delay <= 0)
        return;
    int read = write - delay;
    if (read < 0)
        read += ringSize;
    const int head = std::min(frames, ringSize - read);
    copy(x, ring + read, head);
    copy(x + head, ring, frames - head);
}

} // namespace

CBlockDelay::~CBlockDelay()
{
    DSP::freeBuffer(ringLeft_);
    DSP::freeBuffer(ringRight_);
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
    if (frames <= pieceCapacity_ || frames > kMaxLength)
        return;
    // Keeps the smaller pieces when memory ran out: longer blocks go in more pieces.
    allocateRings(capacity_.load(std::memory_order_relaxed), frames, true);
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
    return allocateRings(n, pieceCapacity_ > 0 ? pieceCapacity_ : kDefaultBlockSize, false);
}

bool CBlockDelay::allocateRings(int capacity, int pieceCapacity, bool keepHistory)
{
    const int size = capacity + pieceCapacity;
    float* left = DSP::allocBuffer(size);
    float* right = DSP::allocBuffer(size);
    if (left == nullptr || right == nullptr) {
        DSP::freeBuffer(left);
        DSP::freeBuffer(right);
        return false;
    }
    if (keepHistory && ringLeft_ != nullptr) {
        // The newest samples of the old rings, oldest first, at the start of the new ones.
        const int kept = std::min(ringSize_, size);
        for (int c = 0; c < 2; ++c) {
            const float* from = c == 0 ? ringLeft_ : ringRight_;
            float* to = c == 0 ? left : right;
            const int start = ((writePos_ - kept) % ringSize_ + ringSize_) % ringSize_;
            const int first = std::min(kept, ringSize_ - start);
            DSP::copySamples(to, from + start, first);
            DSP::copySamples(to + first, from, kept - first);
        }
        writePos_ = kept % size;
    } else {
        writePos_ = 0;
    }
    DSP::freeBuffer(ringLeft_);
    DSP::freeBuffer(ringRight_);
    ringLeft_ = left;
    ringRight_ = right;
    ringSize_ = size;
    pieceCapacity_ = pieceCapacity;
    capacity_.store(capacity, std::memory_order_relaxed);
    return true;
}

void CBlockDelay::process(Norix::CStereoBuffer& io, unsigned count) noexcept
{
    const int capacity = capacity_.load(std::memory_order_relaxed);
    if (capacity <= 0 || count == 0 || ringLeft_ == nullptr)
        return;
    const int frames = static_cast<int>(std::min<unsigned>(count, 0x7fffffff));
    const int delay = std::min(delay_.load(std::memory_order_acquire), capacity);
    float* left = io.left();
    float* right = io.right();
    for (int done = 0; done < frames; done += pieceCapacity_) {
        const int n = std::min(pieceCapacity_, frames - done);
        if (left != nullptr)
            processPiece(left + done, ringLeft_, n, delay);
        if (right != nullptr)
            processPiece(right + done, ringRight_, n, delay);
        writePos_ += n;
        if (writePos_ >= ringSize_)
            writePos_ -= ringSize_;
    }
}

// The piece goes into the ring at the write position; its output is read `delay` samples behind. The ring holds
// capacity + the piece: nothing the output needs has been overwritten. With no delay the piece passes unchanged
// and the history still follows it, so that a later delay has real samples.
// Short pieces copy inline and long ones through the library, chosen once for the piece's copies.
void CBlockDelay::processPiece(float* x, float* ring, int frames, int delay) const noexcept
{
    if (frames < DSP::kLibraryCopyFrom)
        movePiece(x, ring, ringSize_, writePos_, frames, delay,
                  [](float* to, const float* from, int n) { DSP::copyFewSamples(to, from, n); });
    else
        movePiece(x, ring, ringSize_, writePos_, frames, delay,
                  [](float* to, const float* from, int n) { DSP::copySamples(to, from, n); });
}

void CBlockDelay::clear() noexcept
{
    if (ringLeft_ == nullptr)
        return;
    std::memset(ringLeft_, 0, sizeof(float) * static_cast<size_t>(ringSize_));
    std::memset(ringRight_, 0, sizeof(float) * static_cast<size_t>(ringSize_));
}

} // namespace DSP
