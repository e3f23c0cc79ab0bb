// Any number of owned float channels of equal length, with a lock for a producer and a consumer on different
// threads (the audio thread only ever try-locks it). None of the data operations takes the lock itself.
#pragma once

#include "core/CoreThreads.h"

#include <cstddef>

namespace Norix {

class CChannelBufferSet {
public:
    CChannelBufferSet();
    virtual ~CChannelBufferSet();
    CChannelBufferSet(const CChannelBufferSet&) = delete;
    CChannelBufferSet& operator=(const CChannelBufferSet&) = delete;

    // [main thread] Frees every channel and the array; count and frames 0.
    void freeChannels();
    // [main thread] Frees what it holds, then allocates channels zeroed channels of frames floats. When memory
    // runs out the set ends empty.
    void allocate(size_t frames, size_t channels);
    // [any thread] Zeroes every channel (all frames, or the first min(frames, count)).
    void clear() noexcept;
    void clear(size_t count) noexcept;
    // [any thread] Zeroes count samples from start in every channel, cut at the end of the channels.
    void clearRange(size_t start, size_t count) noexcept;
    // [any thread] Copies frames samples of source[i] into channel i for i < min(count, sourceCount). frames is
    // cut to the set's frames; a negative frames or a null source (or null source channel) copies nothing.
    void copyIn(float* const* source, size_t sourceCount, int frames) noexcept;
    // [any thread] The same from channel i into destination[i].
    void copyOut(float* const* destination, size_t destinationCount, int frames) const noexcept;
    // [any thread, audio thread too] Enters the lock without waiting; true when entered.
    bool tryLock() noexcept;
    // [any thread] Leaves the lock after a successful tryLock.
    void unlock() noexcept;

    float** channels() const noexcept { return channels_; }
    float* channel(size_t index) const noexcept { return index < count_ ? channels_[index] : nullptr; }
    size_t count() const noexcept { return count_; }
    size_t frames() const noexcept { return frames_; }

private:
    float** channels_ = nullptr;
    size_t count_ = 0;
    size_t frames_ = 0;
    Core::Threads::CriticalSection lock_;
};

} // namespace Norix
