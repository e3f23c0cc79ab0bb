// Runs one host block through an effect, the same way for every plug-in interface:
//
//   [adapter: events, transport]  scheduleQueuedChanges, then per slice (a piece no longer than the adapter's
//   buffers) and per sub-block within it: processQueuedChanges, process, the advance of views and transport;
//   the non-finite guard after each slice; clearQueuedChanges at the end.
//
// The adapter turns its interface's block into events and a transport, and supplies the channels of each slice
// through IBlockSlices; what the interfaces do differently is an option of the runner or a hook of the slices.
// The musical position advances at the block's tempo; a tempo at or below zero (no tempo known) counts at the
// floor tempo the framework's beat timing uses, so the position and the distance to the next beat stay in step.
#pragma once

#include "framework/CProcessContext.h"
#include "framework/CRequest.h"
#include "framework/CTransportInfo.h"

namespace Norix {

class NorixOS;

// The channels of one slice: up to 2 * kMaxBusses pointers each way (bus b is channels 2b and 2b + 1).
struct CSliceChannels {
    float* inputs[2 * CProcessContext::kMaxBusses] = {};
    float* outputs[2 * CProcessContext::kMaxBusses] = {};
    int numInputs = 0;  // stereo busses
    int numOutputs = 0; // stereo busses
};

// What an adapter supplies for the slices of a block. All calls are [audio].
class IBlockSlices {
public:
    // The channels of the slice [offset, offset + frames) of the block. The inputs the effect reads hold only
    // finite samples (the adapter scrubs or copies what the host gave).
    virtual void beginSlice(int offset, int frames, CSliceChannels& channels) noexcept = 0;
    // Before each sub-block: applies the queued changes due now and cuts *frames at the next pending one. The
    // default is the effect's processQueuedChanges.
    virtual void applyQueuedChanges(NorixOS& effect, int* frames) noexcept;
    // After each sub-block of frames frames.
    virtual void subBlockDone(int frames) noexcept;
    // Whether the guard checks an output channel (false for a scratch channel no host reads).
    virtual bool guards(const float* channel) const noexcept;
    // After the slice's guard.
    virtual void endSlice(int offset, int frames) noexcept;

protected:
    ~IBlockSlices() = default;
};

class CBlockRunner {
public:
    // What the guard does with a slice whose output is no longer finite: nothing, silence each such channel, or
    // silence every output channel of the slice. The effect is then reset before the next block.
    enum class Guard { Off, Channel, AllChannels };

    // The tempo the position advances at when the block's tempo is not above zero (beats per minute).
    static constexpr double kFloorTempo = 10.0;

    // One block.
    struct Block {
        CTransportInfo* transport = nullptr; // the block's transport; advanced by the frames processed
        int frames = 0;
        double sampleRate = 0.0;   // for the advance of the musical position; not above zero: no advance
        int sliceFrames = 0;       // the adapter's buffer room; below 1: nothing is processed
        int maxSubBlock = 0;       // the host's own sub-block limit; 0: none
        bool scheduleChanges = true; // false leaves the changes handed in waiting for the next block
    };

    explicit CBlockRunner(Guard guard) noexcept : guard_(guard) {}

    // [audio] Before the block's events: the reset a non-finite output asked for.
    void beginBlock(NorixOS& effect) noexcept;
    // [any] Resets the effect before its next block.
    void requestReset() noexcept { resetRequest_.post(); }

    // [audio] Schedules the changes handed in, processes the block slice by slice, then clears the change queue.
    // False when nothing was processed (no frames, or no buffer room): the adapter's outputs are then its own.
    bool run(NorixOS& effect, const Block& block, IBlockSlices& slices) noexcept;

    // [any] Quarter notes per sample at tempo (the floor tempo when not above zero); 0 for a rate not above zero.
    static double beatsPerSample(double tempo, double sampleRate) noexcept;
    // [any] Whether every sample is finite; replaces every non-finite sample by 0.
    static bool allFinite(const float* samples, int frames) noexcept;
    static void scrubNonFinite(float* samples, int frames) noexcept;

private:
    void runSlice(NorixOS& effect, CTransportInfo& transport, IBlockSlices& slices, int offset, int frames,
                  int limit, double beatsPerSample) noexcept;
    void guardOutputs(const CSliceChannels& channels, const IBlockSlices& slices, int frames) noexcept;

    Guard guard_;
    CRequest resetRequest_;
};

} // namespace Norix
