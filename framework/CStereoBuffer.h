// A pair of float channels (left, right) that either owns its two buffers or views someone else's samples.
#pragma once

#include <cstdint>

namespace Norix {

class CStereoBuffer {
public:
    enum Ownership : int32_t { kEmpty = -1, kView = 0, kOwner = 1 };

    CStereoBuffer() = default;
    // A view of source's channels with the given frames.
    CStereoBuffer(const CStereoBuffer& source, int frames);
    ~CStereoBuffer() { release(); }
    CStereoBuffer& operator=(const CStereoBuffer&) = delete;
    CStereoBuffer(const CStereoBuffer&) = delete;

    // [not per block] Releases its channels, then owns two new zeroed channels of frames samples. When memory
    // runs out (or frames < 1) the buffer stays empty.
    void allocate(int frames);
    // [audio thread] Releases its channels, then views source's channels with the given frames.
    void borrow(const CStereoBuffer& source, int frames) noexcept;
    // [audio thread] Makes this buffer a view of two channel pointers.
    void borrow(float* left, float* right, int frames) noexcept
    {
        release();
        left_ = left;
        right_ = right;
        frames_ = frames < 0 ? 0 : frames;
        bytes_ = frames_ * 4;
        ownership_ = kView;
    }
    // [audio thread] Copies frames samples of both channels of source. An owned buffer that is too short grows
    // first (allocation: not in steady state); a view or empty buffer that is too short copies nothing. Never
    // reads past source's frames.
    void copyFrom(const CStereoBuffer& source, int frames);
    // [audio thread] Zeroes frames samples of both channels (0 = the whole length; never past the end).
    void clear(int frames) noexcept;
    // [audio thread] A view moves both channel pointers forward; owned and empty buffers are unchanged.
    void advance(int frames) noexcept;
    // [audio thread] Every sample of that channel (0 left, 1 right) over frames squares to at most 1e-11.
    bool isSilent(int channel, int frames) const noexcept;
    // [audio thread] Both channels silent over frames samples.
    bool isSilent(int frames) const noexcept;

    float* left() const noexcept { return left_; }
    float* right() const noexcept { return right_; }
    int frames() const noexcept { return frames_; }
    int bytes() const noexcept { return bytes_; }
    Ownership ownership() const noexcept { return ownership_; }

private:
    // Views and empty buffers are let go inline (they come and go block by block); owned channels are freed.
    void release() noexcept
    {
        if (ownership_ == kOwner)
            freeChannels();
        left_ = nullptr;
        right_ = nullptr;
        frames_ = 0;
        bytes_ = 0;
        ownership_ = kEmpty;
    }
    void freeChannels() noexcept;

    float* left_ = nullptr;
    float* right_ = nullptr;
    int32_t frames_ = 0;
    int32_t bytes_ = 0;
    Ownership ownership_ = kEmpty;
};

} // namespace Norix
