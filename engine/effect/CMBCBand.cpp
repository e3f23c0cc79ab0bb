/*
 * Allocates and clears the working buffers of one band and carries its restart across threads.
 * requestRestart lets the compressor, limiter and pattern handle their own part and posts a
 * request for the rest; takeResetRequest then clears delays, signal buffers and scopes on the
 * audio thread when one is pending. blockFrames_ ties the parts together: it is set to a size only
 * after every allocation for that size succeeded.
 */
#include "engine/effect/CMBCBand.h"

#include "dspvector/DspVector.h"

#include <cstring>

CMBCBand::CMBCBand() = default;

CMBCBand::~CMBCBand()
{
    freeBlockBuffers();
}

void CMBCBand::freeBlockBuffers() noexcept
{
    DSP::freeBuffer(dpcGain);
    DSP::freeBuffer(inputScope);
    DSP::freeBuffer(outputScope);
    dpcGain = nullptr;
    inputScope = nullptr;
    outputScope = nullptr;
}

bool CMBCBand::allocateBlockBuffers(int frames)
{
    if (frames < 1)
        return false;
    buffer.allocate(frames);
    dry.allocate(frames);
    DSP::reallocBuffer(&dpcGain, frames);
    DSP::reallocBuffer(&inputScope, frames);
    DSP::reallocBuffer(&outputScope, frames);
    // A failure anywhere leaves blockFrames_ at 0, which makes the scope views empty and keeps
    // clearRunningState from writing to scopes that may be null.
    const bool ok = buffer.frames() == frames && dry.frames() == frames && dpcGain != nullptr &&
                    inputScope != nullptr && outputScope != nullptr && compressor.resizeBuffers(frames) &&
                    limiter.resizeBuffers(frames);
    blockFrames_ = ok ? frames : 0;
    return ok;
}

void CMBCBand::requestRestart() noexcept
{
    compressor.restart();
    limiter.restart();
    dpc.resetPosition();
    resetRequest_.post();
}

bool CMBCBand::takeResetRequest() noexcept
{
    if (!resetRequest_.take())
        return false;
    clearRunningState();
    return true;
}

void CMBCBand::clearRunningState() noexcept
{
    dpcDelay.reset();
    meterDelay.reset();
    buffer.clear(0);
    dry.clear(0);
    if (blockFrames_ > 0) {
        memset(inputScope, 0, sizeof(float) * static_cast<size_t>(blockFrames_));
        memset(outputScope, 0, sizeof(float) * static_cast<size_t>(blockFrames_));
    }
}

void CMBCBand::setMeterPeaksForTest(float inLeft, float inRight, float outLeft, float outRight) noexcept
{
    inPeakLeft = inLeft;
    inPeakRight = inRight;
    outPeakLeft = outLeft;
    outPeakRight = outRight;
}
