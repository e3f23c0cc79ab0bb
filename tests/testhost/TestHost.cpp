/*
 * Plays the host for one plug-in: a test fills inputs and queues changes and events, then
 * processBlock hands the block to the runner, which calls back into beginSlice, applyQueuedChanges
 * and subBlockDone. Buffers, pointers and logs are sized once in the constructor, and the position
 * moves on after each block while playing.
 */
#include "tests/testhost/TestHost.h"

#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"

#include <algorithm>

namespace TestHost {

namespace {
constexpr size_t kEventRoom = 1024;
}

Driver::Driver(Norix::NorixOS& plugin, double sampleRate, int maxFrames, int inputBusses, int outputBusses)
    : plugin_(plugin), sampleRate_(sampleRate), maxFrames_(std::max(maxFrames, 0))
{
    // Two channels per bus. The extra sample keeps data() a real address even with a capacity of 0
    // frames.
    inputs_.assign(static_cast<size_t>(std::max(inputBusses, 0)) * 2, std::vector<float>(maxFrames_ + 1, 0.0f));
    outputs_.assign(static_cast<size_t>(std::max(outputBusses, 0)) * 2, std::vector<float>(maxFrames_ + 1, 0.0f));
    for (auto& c : inputs_)
        inputPointers_.push_back(c.data());
    for (auto& c : outputs_)
        outputPointers_.push_back(c.data());
    events_.reserve(kEventRoom);
    // Enough for a full block cut into one-frame sub-blocks.
    subBlocks_.reserve(static_cast<size_t>(maxFrames_) + 1);
    transport_.tempo = 120.0f;
    transport_.playing = true;
    transport_.timeSigNumerator = 4;
    transport_.timeSigDenominator = 4;
    plugin_.setSampleRate(static_cast<float>(sampleRate));
    plugin_.setBlockSize(maxFrames_);
}

void Driver::setPosition(double samplePos)
{
    transport_.samplePos = samplePos;
    // At 120 bpm and 48000 Hz, sample 48000 is beat 2. A later setTempo does not recompute this.
    transport_.ppqPos = samplePos * transport_.tempo / (60.0 * sampleRate_);
}

float* Driver::input(int channel)
{
    return channel >= 0 && channel < inputChannels() ? inputs_[channel].data() : nullptr;
}

float* Driver::output(int channel)
{
    return channel >= 0 && channel < outputChannels() ? outputs_[channel].data() : nullptr;
}

void Driver::fillInput(int channel, float value)
{
    if (float* c = input(channel))
        std::fill(c, c + maxFrames_, value);
}

void Driver::fillInputs(float value)
{
    for (int c = 0; c < inputChannels(); ++c)
        fillInput(c, value);
}

void Driver::clearOutputs(float value)
{
    for (auto& c : outputs_)
        std::fill(c.begin(), c.end(), value);
}

bool Driver::queueChange(Norix::CProperty* property, float normalized, int sampleOffset)
{
    return plugin_.queueParameterChange(property, normalized, sampleOffset);
}

void Driver::addEvent(const Norix::CMidiEvent& event)
{
    // Events beyond the reserved room are dropped silently, so the list never grows.
    if (events_.size() < events_.capacity())
        events_.push_back(event);
}

int Driver::processBlock(int frames)
{
    frames = std::clamp(frames, 0, maxFrames_);
    subBlocks_.clear();

    if (!events_.empty()) {
        plugin_.processEvents(&events_);
        events_.clear(); // keeps its room
    }

    // The runner gets a copy, so the position kept here is advanced only below, by the frames of
    // the whole block.
    Norix::CTransportInfo transport = transport_;
    transport.samplesToNextBeat = Norix::samplesToNextBeat(transport_.tempo, transport_.ppqPos, sampleRate_);
    Norix::CBlockRunner::Block block;
    block.transport = &transport;
    block.frames = frames;
    block.sampleRate = sampleRate_;
    block.sliceFrames = frames;
    block.maxSubBlock = hostSubBlock_;
    runner_.run(plugin_, block, *this);

    if (transport_.playing) {
        transport_.samplePos += frames;
        transport_.ppqPos += frames * Norix::CBlockRunner::beatsPerSample(transport_.tempo, sampleRate_);
    }
    return frames;
}

// Ignores the offset and hands out the buffer starts, which fits because processBlock sets the
// slice length to the whole block. Channels beyond kMaxBusses stereo pairs get no pointer.
void Driver::beginSlice(int, int, Norix::CSliceChannels& channels) noexcept
{
    for (int c = 0; c < inputChannels() && c < 2 * Norix::CProcessContext::kMaxBusses; ++c)
        channels.inputs[c] = inputPointers_[static_cast<size_t>(c)];
    for (int c = 0; c < outputChannels() && c < 2 * Norix::CProcessContext::kMaxBusses; ++c)
        channels.outputs[c] = outputPointers_[static_cast<size_t>(c)];
    channels.numInputs = inputChannels() / 2;
    channels.numOutputs = outputChannels() / 2;
}

void Driver::applyQueuedChanges(Norix::NorixOS& effect, int* frames) noexcept
{
    // Under OnlyWhenQuantizing with the mode off, queued changes are not applied here at all.
    if (policy_ == QueuePolicy::EverySubBlock || effect.getQuantizeMode() != Norix::NorixOS::kQuantizeOff)
        effect.processQueuedChanges(frames);
}

void Driver::subBlockDone(int frames) noexcept
{
    ++processCalls_;
    if (subBlocks_.size() < subBlocks_.capacity())
        subBlocks_.push_back(frames);
}

} // namespace TestHost
