// The audio path of the AAX interface: each render procedure walks its batch of instance contexts, and each
// instance's wrapper turns its context into events, a transport and sub-blocks of the framework's process call.
#include "adapters/aax/NorixAAXRender.h"

#include "adapters/aax/NorixAAXDescription.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/CProcessContext.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kNoTempo = 10.0;

bool monoInput(NorixAAXLayout layout)
{
    return layout != NorixAAXLayout::StereoStereo;
}

bool monoOutput(NorixAAXLayout layout)
{
    return layout == NorixAAXLayout::MonoMono;
}

int32_t stemOf(bool mono)
{
    return mono ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
}

void renderBatch(void* const instancesBegin[], const void* instancesEnd, NorixAAXLayout layout) noexcept
{
    if (instancesBegin == nullptr)
        return;
    for (void* const* instance = instancesBegin; instance != instancesEnd; ++instance) {
        const auto* context = static_cast<const NorixAAXContext*>(*instance);
        if (context == nullptr || context->wrapper == nullptr)
            continue;
        Norix_AAX_Wrapper* wrapper = *context->wrapper;
        if (wrapper == nullptr)
            continue; // the host has not let the instance fill its private data yet
        wrapper->renderInstance(*context, layout);
    }
}

} // namespace

void processAlgorithmStereoStereo(void* const instancesBegin[], const void* instancesEnd)
{
    renderBatch(instancesBegin, instancesEnd, NorixAAXLayout::StereoStereo);
}

void processAlgorithmMonoStereo(void* const instancesBegin[], const void* instancesEnd)
{
    renderBatch(instancesBegin, instancesEnd, NorixAAXLayout::MonoStereo);
}

void processAlgorithmMonoMono(void* const instancesBegin[], const void* instancesEnd)
{
    renderBatch(instancesBegin, instancesEnd, NorixAAXLayout::MonoMono);
}

void Norix_AAX_Wrapper::silenceOutputs(const NorixAAXContext& context, NorixAAXLayout layout,
                                       int frames) const noexcept
{
    if (context.outputs == nullptr || frames <= 0)
        return;
    const int channels =
        (monoOutput(layout) ? 1 : 2) +
        2 * auxOutputStemCount(descriptor_, stemOf(monoInput(layout)), stemOf(monoOutput(layout)));
    for (int c = 0; c < channels; ++c)
        if (context.outputs[c] != nullptr)
            std::memset(context.outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
}

void Norix_AAX_Wrapper::renderInstance(const NorixAAXContext& context, NorixAAXLayout layout) noexcept
{
    const int frames = context.bufferLength != nullptr ? std::max(*context.bufferLength, 0) : 0;
    AAX_ITransport* transport = context.transport != nullptr ? context.transport->GetTransport() : nullptr;

    // MIDI, into the list made at initialisation (events beyond its room are dropped).
    events_.clear();
    if (receivesMidi_ && context.midiIn != nullptr) {
        AAX_CMidiStream* stream = static_cast<AAX_IMIDINode*>(context.midiIn)->GetNodeBuffer();
        if (stream != nullptr && stream->mBuffer != nullptr)
            for (uint32_t i = 0; i < stream->mBufferSize && events_.size() < events_.capacity(); ++i) {
                const AAX_CMidiPacket& packet = stream->mBuffer[i];
                Norix::CMidiEvent event{};
                event.sampleOffset = static_cast<int32_t>(packet.mTimestamp);
                event.status = packet.mData[0];
                event.data1 = packet.mData[1];
                event.data2 = packet.mData[2];
                event.data3 = packet.mData[3];
                events_.push_back(event);
            }
    }
    if (plugin_ == nullptr) {
        events_.clear();
        return; // no effect: the outputs stay the host's
    }
    CProcessGate::AudioScope gate(gate_);
    if (!gate.entered() || context.inputs == nullptr || context.outputs == nullptr) {
        // A state load holds the effect (or the host gave no channels): this call renders silence.
        events_.clear();
        silenceOutputs(context, layout, frames);
        return;
    }
    runner_.beginBlock(*plugin_);
    if (!events_.empty()) {
        plugin_->processEvents(&events_);
        events_.clear();
    }

    // Transport; what the host does not answer stays at tempo 10, stopped, position 0.
    double tempo = kNoTempo;
    bool playing = false;
    int64_t location = 0;
    int32_t numerator = 0;
    int32_t denominator = 0;
    if (transport != nullptr) {
        transport->GetCurrentTempo(&tempo);
        transport->GetCurrentMeter(&numerator, &denominator);
        transport->IsTransportPlaying(&playing);
        transport->GetCurrentNativeSampleLocation(&location);
    }
    if (!(tempo > 0.0) || !std::isfinite(tempo))
        tempo = kNoTempo; // never a division by zero
    if (location < 0)
        location = 0;
    double rate = context.sampleRate != nullptr ? static_cast<double>(*context.sampleRate) : 0.0;
    if (!(rate > 0.0) || !std::isfinite(rate))
        rate = plugin_->getSampleRate();

    // Channel pairs: the one input stem (a mono channel on both sides), a side chain as one more input, the main
    // output (a mono output renders into the private pair) and the auxiliary output stems.
    constexpr int kMaxPairs = Norix::CProcessContext::kMaxBusses;
    float* inputs[2 * kMaxPairs] = {};
    float* outputs[2 * kMaxPairs] = {};
    const bool monoIn = monoInput(layout);
    const bool monoOut = monoOutput(layout);
    int numIn = std::clamp(plugin_->getNumInputs(), 0, 1);
    if (numIn == 1) {
        inputs[0] = context.inputs[0];
        inputs[1] = monoIn ? context.inputs[0] : context.inputs[1];
    }
    if (descriptor_.hasSidechain && context.sideChain != nullptr && *context.sideChain > 0) {
        float* sideChain = context.inputs[*context.sideChain];
        inputs[2 * numIn] = inputs[2 * numIn + 1] = sideChain;
        ++numIn;
    }
    const int aux = std::min(auxOutputStemCount(descriptor_, stemOf(monoIn), stemOf(monoOut)), kMaxPairs - 1);
    const int numOut = std::clamp(plugin_->getNumOutputs(), 0, 1 + aux);
    float* const hostMono = monoOut ? context.outputs[0] : nullptr;
    const int mainChannels = monoOut ? 1 : 2;
    for (int k = 0; k < numOut; ++k) {
        if (k == 0 && monoOut) {
            outputs[0] = monoOut_.left();
            outputs[1] = monoOut_.right();
        } else if (k == 0) {
            outputs[0] = context.outputs[0];
            outputs[1] = context.outputs[1];
        } else {
            outputs[2 * k] = context.outputs[mainChannels + 2 * (k - 1)];
            outputs[2 * k + 1] = context.outputs[mainChannels + 2 * (k - 1) + 1];
        }
    }
    // A host that leaves out a channel the layout promises gets silence rather than a crash.
    bool complete = !(monoOut && numOut > 0 && hostMono == nullptr);
    for (int c = 0; c < 2 * numIn; ++c)
        complete = complete && inputs[c] != nullptr;
    for (int c = 0; c < 2 * numOut; ++c)
        complete = complete && outputs[c] != nullptr;
    if (!complete) {
        silenceOutputs(context, layout, frames);
        return;
    }

    Norix::CTransportInfo t;
    t.samplePos = static_cast<double>(location);
    t.tempo = static_cast<float>(tempo);
    t.ppqPos = t.samplePos / (rate * (60.0 / tempo));
    t.barStartPos = 0.0;
    t.samplesToNextBeat = Norix::samplesToNextBeat(tempo, t.ppqPos, rate);
    t.playing = playing;
    t.timeSigNumerator = numerator;
    t.timeSigDenominator = denominator;

    // The host's channels in place; a mono output renders into the private pair, one piece at a time, and is
    // copied out after each.
    struct Slices final : Norix::IBlockSlices {
        float* const* inputs;
        int numIn;
        float* const* outputs;
        int numOut;
        float* hostMono;
        Norix::CStereoBuffer& pair;

        Slices(float* const* in, int nIn, float* const* out, int nOut, float* mono, Norix::CStereoBuffer& p)
            : inputs(in), numIn(nIn), outputs(out), numOut(nOut), hostMono(mono), pair(p)
        {
        }
        void beginSlice(int offset, int, Norix::CSliceChannels& channels) noexcept override
        {
            for (int c = 0; c < 2 * numIn; ++c)
                channels.inputs[c] = inputs[c] + offset;
            for (int c = 0; c < 2 * numOut; ++c)
                channels.outputs[c] = outputs[c] + offset;
            if (hostMono != nullptr) {
                channels.outputs[0] = pair.left();
                channels.outputs[1] = pair.right();
            }
            channels.numInputs = numIn;
            channels.numOutputs = numOut;
        }
        void endSlice(int offset, int frames) noexcept override
        {
            if (hostMono != nullptr)
                std::memcpy(hostMono + offset, pair.left(), sizeof(float) * static_cast<size_t>(frames));
        }
    };
    const bool intoPair = monoOut && numOut > 0;
    Slices slices(inputs, numIn, outputs, numOut, intoPair ? hostMono : nullptr, monoOut_);
    Norix::CBlockRunner::Block block;
    block.transport = &t;
    block.frames = frames;
    block.sampleRate = rate;
    block.sliceFrames = intoPair ? monoOut_.frames() : frames;
    runner_.run(*plugin_, block, slices);
}
