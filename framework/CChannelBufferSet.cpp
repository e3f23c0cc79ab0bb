/*
 * Owns a set of equally long float buffers and copies or clears them within their bounds. allocate
 * builds the set, and on an empty set the clear and copy calls do nothing. The lock is only
 * offered to callers: the methods here do not take it themselves, so whoever shares the set
 * between threads must hold it around them.
 */
#include "framework/CChannelBufferSet.h"

#include "dspvector/DspVector.h"
#include "platform/plat_vector.h"

#include <climits>
#include <new>

namespace Norix {

namespace {
// The vector primitives take an int length.
inline int toLength(size_t n) noexcept
{
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}
} // namespace

CChannelBufferSet::CChannelBufferSet()
{
    lock_.create();
}

CChannelBufferSet::~CChannelBufferSet()
{
    freeChannels();
    lock_.destroy();
}

void CChannelBufferSet::freeChannels()
{
    if (channels_ != nullptr) {
        for (size_t i = 0; i < count_; ++i)
            DSP::freeBuffer(channels_[i]);
        delete[] channels_;
    }
    channels_ = nullptr;
    count_ = 0;
    frames_ = 0;
}

void CChannelBufferSet::allocate(size_t frames, size_t channels)
{
    // The old buffers go first, so a refused or failed request leaves an empty set, not the
    // previous one.
    freeChannels();
    // The upper bound keeps a channel's size in bytes, at 4 per sample, within an int.
    if (channels == 0 || frames == 0 || frames > static_cast<size_t>(INT_MAX / 4))
        return;
    float** array = new (std::nothrow) float*[channels]();
    if (array == nullptr)
        return;
    for (size_t i = 0; i < channels; ++i) {
        array[i] = DSP::allocBuffer(static_cast<int>(frames));
        if (array[i] == nullptr) {
            // Frees the i buffers made so far; the members are set only once every buffer exists.
            for (size_t k = 0; k < i; ++k)
                DSP::freeBuffer(array[k]);
            delete[] array;
            return;
        }
    }
    channels_ = array;
    count_ = channels;
    frames_ = frames;
}

void CChannelBufferSet::clear() noexcept
{
    clear(frames_);
}

void CChannelBufferSet::clear(size_t count) noexcept
{
    if (channels_ == nullptr)
        return;
    const int n = toLength(count < frames_ ? count : frames_);
    for (size_t i = 0; i < count_; ++i)
        platVecZero(channels_[i], n);
}

void CChannelBufferSet::clearRange(size_t start, size_t count) noexcept
{
    if (channels_ == nullptr)
        return;
    if (start > frames_)
        start = frames_;
    // Subtracting after the clamp above avoids both an unsigned wrap and an overflowing start +
    // count: with 512 frames, start 500 and count 100 clear 12 samples.
    const size_t n = count > frames_ - start ? frames_ - start : count;
    for (size_t i = 0; i < count_; ++i)
        platVecZero(channels_[i] + start, toLength(n));
}

void CChannelBufferSet::copyIn(float* const* source, size_t sourceCount, int frames) noexcept
{
    if (channels_ == nullptr || source == nullptr || frames <= 0)
        return;
    const int n = toLength(static_cast<size_t>(frames) < frames_ ? static_cast<size_t>(frames) : frames_);
    // Channels of the set beyond sourceCount keep their old contents.
    const size_t channels = sourceCount < count_ ? sourceCount : count_;
    for (size_t i = 0; i < channels; ++i)
        platVecCopy(source[i], channels_[i], n); // a null source channel is refused
}

void CChannelBufferSet::copyOut(float* const* destination, size_t destinationCount, int frames) const noexcept
{
    if (channels_ == nullptr || destination == nullptr || frames <= 0)
        return;
    // frames is above 0 here, so the cast cannot turn a negative length into a huge one.
    const int n = toLength(static_cast<size_t>(frames) < frames_ ? static_cast<size_t>(frames) : frames_);
    const size_t channels = destinationCount < count_ ? destinationCount : count_;
    for (size_t i = 0; i < channels; ++i)
        platVecCopy(channels_[i], destination[i], n);
}

bool CChannelBufferSet::tryLock() noexcept
{
    return lock_.tryEnter();
}

void CChannelBufferSet::unlock() noexcept
{
    lock_.leave();
}

} // namespace Norix
