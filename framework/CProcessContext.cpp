/*
 * Pairs the host's flat channel pointers into stereo busses and shifts those views forward when a
 * block is processed in pieces, with the constructor's clamped counts bounding the loops.
 */
#include "framework/CProcessContext.h"

namespace Norix {

namespace {
int clampBusses(float* const* channels, int count) noexcept
{
    if (channels == nullptr || count < 0)
        return 0;
    return count > CProcessContext::kMaxBusses ? CProcessContext::kMaxBusses : count;
}
} // namespace

CProcessContext::CProcessContext(float* const* inputChannels, int numIn, float* const* outputChannels, int numOut,
                                 int frameCount) noexcept
{
    numInputs = clampBusses(inputChannels, numIn);
    numOutputs = clampBusses(outputChannels, numOut);
    frames = frameCount < 0 ? 0 : frameCount;
    // Each bus takes two neighbouring pointers, so numIn = 2 reads inputChannels[0] to [3].
    for (int i = 0; i < numInputs; ++i)
        inputs[i].borrow(inputChannels[2 * i], inputChannels[2 * i + 1], frames);
    for (int i = 0; i < numOutputs; ++i)
        outputs[i].borrow(outputChannels[2 * i], outputChannels[2 * i + 1], frames);
}

void CProcessContext::advanceInputs(int count) noexcept
{
    // numInputs is a public field that can change after construction; the second test keeps the
    // index inside the array.
    for (int i = 0; i < numInputs && i < kMaxBusses; ++i)
        inputs[i].advance(count);
}

void CProcessContext::advanceOutputs(int count) noexcept
{
    for (int i = 0; i < numOutputs && i < kMaxBusses; ++i)
        outputs[i].advance(count);
}

} // namespace Norix
