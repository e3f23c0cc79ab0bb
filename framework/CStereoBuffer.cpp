/*
 * Manages two float channels and whether they are to be freed. ownership_ decides: only an owner
 * frees or grows its channels, only a view moves its pointers, and allocate and borrow release the
 * old state before taking a new one.
 */
#include "framework/CStereoBuffer.h"

#include "dspvector/DspVector.h"
#include "platform/plat_vector.h"

namespace Norix {

namespace {
// About 3.16e-6 in magnitude, or -110 dB relative to 1.0.
constexpr float kSilenceSquare = 1e-11f;
}

CStereoBuffer::CStereoBuffer(const CStereoBuffer& source, int frames)
{
    borrow(source, frames);
}

void CStereoBuffer::freeChannels() noexcept
{
    DSP::freeBuffer(left_);
    DSP::freeBuffer(right_);
}

void CStereoBuffer::allocate(int frames)
{
    release();
    float* left = DSP::allocBuffer(frames);
    float* right = DSP::allocBuffer(frames);
    // Both channels or none; copyFrom recognises a failure by ownership_ not being kOwner
    // afterwards.
    if (left == nullptr || right == nullptr) {
        DSP::freeBuffer(left);
        DSP::freeBuffer(right);
        return;
    }
    left_ = left;
    right_ = right;
    frames_ = frames;
    bytes_ = frames * 4;
    ownership_ = kOwner;
}

void CStereoBuffer::borrow(const CStereoBuffer& source, int frames) noexcept
{
    // The pointers are read before release clears them, so a view can borrow from itself to change
    // its length.
    borrow(source.left_, source.right_, frames);
}

void CStereoBuffer::copyFrom(const CStereoBuffer& source, int frames)
{
    if (frames <= 0 || source.left_ == nullptr || source.right_ == nullptr)
        return;
    if (frames > source.frames_)
        frames = source.frames_;
    if (frames > frames_) {
        if (ownership_ != kOwner)
            return;
        // Growing drops the old samples, also those beyond the copied range.
        allocate(frames);
        if (ownership_ != kOwner)
            return;
    }
    if (left_ == nullptr || right_ == nullptr)
        return;
    platVecCopy(source.left_, left_, frames);
    platVecCopy(source.right_, right_, frames);
}

void CStereoBuffer::clear(int frames) noexcept
{
    // Negative counts and counts past the end mean the whole length, too.
    if (frames <= 0 || frames > frames_)
        frames = frames_;
    platVecZero(left_, frames);
    platVecZero(right_, frames);
}

void CStereoBuffer::advance(int frames) noexcept
{
    if (ownership_ != kView)
        return;
    // frames_ stays as it is, so the caller keeps count of the frames that remain.
    if (left_ != nullptr)
        left_ += frames;
    if (right_ != nullptr)
        right_ += frames;
}

bool CStereoBuffer::isSilent(int channel, int frames) const noexcept
{
    if (channel != 0 && channel != 1)
        return false;
    const float* data = channel == 0 ? left_ : right_;
    if (frames > frames_ || data == nullptr)
        return false;
    for (int i = 0; i < frames; ++i)
        if (data[i] * data[i] > kSilenceSquare)
            return false;
    return true;
}

bool CStereoBuffer::isSilent(int frames) const noexcept
{
    // More frames than the buffer holds count as not silent; zero frames count as silent.
    if (frames > frames_ || left_ == nullptr || right_ == nullptr)
        return false;
    for (int i = 0; i < frames; ++i)
        if (left_[i] * left_[i] > kSilenceSquare || right_[i] * right_[i] > kSilenceSquare)
            return false;
    return true;
}

} // namespace Norix
