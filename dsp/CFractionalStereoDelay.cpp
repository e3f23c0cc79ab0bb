/*
 * Runs two independent fractional delay rings of equal length, one per channel, each with its own
 * write index, through the shared fractionalDelay routine.
 */
#include "dsp/CFractionalStereoDelay.h"

#include "dsp/CFractionalDelay.h"
#include "dspvector/DspVector.h"

namespace DSP::DELAY {

CFractionalStereoDelay::~CFractionalStereoDelay()
{
    DSP::freeBuffer(bufferLeft_);
    DSP::freeBuffer(bufferRight_);
}

void CFractionalStereoDelay::setLength(int length)
{
    DSP::freeBuffer(bufferLeft_);
    DSP::freeBuffer(bufferRight_);
    bufferLeft_ = length >= 1 ? DSP::allocBuffer(length + 1) : nullptr;
    bufferRight_ = length >= 1 ? DSP::allocBuffer(length + 1) : nullptr;
    // Follows the requested length alone; whether a channel has its ring is decided by its
    // pointer, which process tests separately.
    length_ = length >= 1 ? length : 0;
    writeIndexLeft_ = 1;
    writeIndexRight_ = 1;
}

void CFractionalStereoDelay::process(const float* inL, const float* inR, float* outL, float* outR, float delayLeft,
                                     float delayRight, int count) noexcept
{
    if (bufferLeft_ != nullptr)
        fractionalDelay(inL, outL, delayLeft, bufferLeft_, length_, &writeIndexLeft_, count);
    // The left block is complete by now, so inR must not share memory with outL.
    if (bufferRight_ != nullptr)
        fractionalDelay(inR, outR, delayRight, bufferRight_, length_, &writeIndexRight_, count);
}

} // namespace DSP::DELAY
