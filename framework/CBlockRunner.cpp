/*
 * Drives an effect through one host block in nested steps: run cuts the block into slices, and
 * runSlice cuts each slice into sub-blocks at the effect's limit and at pending changes. The
 * transport is copied into the slice's context, advanced there and written back, so each slice
 * starts where the one before ended. A non-finite output only posts a reset request, which
 * beginBlock takes up, so the adapter must call beginBlock before run.
 */
#include "framework/CBlockRunner.h"

#include "framework/NorixOS.h"
#include "framework/ThreadContract.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norix {

void IBlockSlices::applyQueuedChanges(NorixOS& effect, int* frames) noexcept
{
    effect.processQueuedChanges(frames);
}

void IBlockSlices::subBlockDone(int) noexcept {}

bool IBlockSlices::guards(const float*) const noexcept
{
    return true;
}

void IBlockSlices::endSlice(int, int) noexcept {}

void CBlockRunner::beginBlock(NorixOS& effect) noexcept
{
    if (resetRequest_.take())
        effect.reset();
}

double CBlockRunner::beatsPerSample(double tempo, double sampleRate) noexcept
{
    // Written as a negation so that a NaN rate also gives 0.
    if (!(sampleRate > 0.0))
        return 0.0;
    const double bpm = tempo > 0.0 ? tempo : kFloorTempo; // also catches NaN
    // At 120 bpm and 48000 Hz this is 120 / 2880000, one beat in 24000 samples.
    return bpm / (60.0 * sampleRate);
}

bool CBlockRunner::allFinite(const float* samples, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        if (!std::isfinite(samples[i]))
            return false;
    return true;
}

void CBlockRunner::scrubNonFinite(float* samples, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
}

bool CBlockRunner::run(NorixOS& effect, const Block& block, IBlockSlices& slices) noexcept
{
    ThreadContract::BlockScope inside(effect.blockThread());
    CTransportInfo none;
    CTransportInfo& transport = block.transport != nullptr ? *block.transport : none;
    const int frames = block.frames;
    if (block.scheduleChanges)
        effect.scheduleQueuedChanges(&transport, frames);

    int limit = effect.getMaxSubBlockSize();
    if (limit <= 0 || limit > frames)
        limit = frames;
    if (block.maxSubBlock > 0)
        limit = std::min(limit, block.maxSubBlock);
    const double beats = beatsPerSample(transport.tempo, block.sampleRate);

    const bool runs = frames > 0 && block.sliceFrames > 0;
    if (runs) {
        // With 1000 frames, room for 512 and a limit of 200, the slices are 512 and 488, cut into
        // 200, 200, 112 and 200, 200, 88 when no change falls between.
        for (int offset = 0; offset < frames;) {
            const int slice = std::min(frames - offset, block.sliceFrames);
            runSlice(effect, transport, slices, offset, slice, limit, beats);
            offset += slice;
        }
    }
    // Also reached when nothing was processed.
    effect.clearQueuedChanges();
    return runs;
}

void CBlockRunner::runSlice(NorixOS& effect, CTransportInfo& transport, IBlockSlices& slices, int offset,
                            int frames, int limit, double beatsPerSample) noexcept
{
    CSliceChannels channels;
    slices.beginSlice(offset, frames, channels);
    CProcessContext context(channels.inputs, channels.numInputs, channels.outputs, channels.numOutputs, frames);
    context.transport = transport;

    for (int remaining = frames; remaining > 0;) {
        context.frames = std::min(remaining, limit);
        slices.applyQueuedChanges(effect, &context.frames);
        // At least one frame, or a cut to 0 would loop forever; at most what remains, or the
        // effect would run past the slice.
        const int sub = std::clamp(context.frames, 1, remaining);
        context.frames = sub;
        effect.process(&context);
        slices.subBlockDone(sub);
        context.advanceInputs(sub);
        context.advanceOutputs(sub);
        context.transport.samplesToNextBeat -= sub;
        context.transport.samplePos += sub;
        context.transport.ppqPos += sub * beatsPerSample;
        remaining -= sub;
    }
    transport = context.transport;

    // Comes before endSlice, so the adapter's hook sees the outputs after the guard has dealt with
    // them.
    guardOutputs(channels, slices, frames);
    slices.endSlice(offset, frames);
}

void CBlockRunner::guardOutputs(const CSliceChannels& channels, const IBlockSlices& slices, int frames) noexcept
{
    if (guard_ == Guard::Off)
        return;
    // Two channels per stereo bus, clamped so that the index stays within the pointer array.
    const int count = 2 * std::clamp(channels.numOutputs, 0, CProcessContext::kMaxBusses);
    bool faulty = false;
    for (int c = 0; c < count; ++c) {
        float* channel = channels.outputs[c];
        if (channel == nullptr || !slices.guards(channel) || allFinite(channel, frames))
            continue;
        faulty = true;
        if (guard_ == Guard::Channel)
            std::memset(channel, 0, sizeof(float) * static_cast<size_t>(frames));
    }
    if (!faulty)
        return;
    // Needs a second pass, because the faulty channel may come after ones already checked and left
    // alone.
    if (guard_ == Guard::AllChannels)
        for (int c = 0; c < count; ++c)
            if (channels.outputs[c] != nullptr && slices.guards(channels.outputs[c]))
                std::memset(channels.outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    requestReset();
}

} // namespace Norix
