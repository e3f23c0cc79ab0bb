#include "host/effects/CInProcessEffect.h"

#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"
#include "host/common/HostMessages.h"
#include "host/parameters/ParameterValues.h"
#include "host/presets/PresetFile.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Host {

CInProcessEffect::CInProcessEffect(const Factory& create, const InProcessTraits& traits)
    : plugin_(create(&callback_)), traits_(traits)
{
}

CInProcessEffect::~CInProcessEffect()
{
    if (plugin_)
        plugin_->suspend();
}

bool CInProcessEffect::prepare(double sampleRate, int maxBlockFrames, std::string& error)
{
    if (!plugin_) {
        error = Messages::effectNotCreated();
        return false;
    }
    if (!(sampleRate > 0.0) || maxBlockFrames < 1) {
        error = Messages::badPrepare(sampleRate, maxBlockFrames);
        return false;
    }
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlockFrames;
    plugin_->suspend();
    plugin_->setSampleRate(static_cast<float>(sampleRate));
    plugin_->setBlockSize(maxBlockFrames);
    plugin_->resume();
    return true;
}

int CInProcessEffect::latencySamples()
{
    return plugin_->getInitialDelay();
}

int CInProcessEffect::parameterCount()
{
    return plugin_->getParameterCount();
}

bool CInProcessEffect::parameterInfo(int index, ParameterInfo& info)
{
    Norix::CProperty* property = plugin_->getParameter(index);
    if (property == nullptr)
        return false;
    info.key = property->getKey();
    info.name = property->getName();
    info.displayType = property->getType();
    // A property on a fixed span takes any value of the span from a host, whatever range it has now.
    info.fixedSpan = property->isAutomatable() && property->hasNormalizedSpan();
    info.min = info.fixedSpan ? property->getNormalizedMin() : property->getMin();
    info.max = info.fixedSpan ? property->getNormalizedMax() : property->getMax();
    info.defaultValue = property->getDefault();
    info.curve = property->getCurve();
    info.value = property->getValue();
    info.hostIndex = property->isAutomatable() ? property->getHostIndex() : -1;
    info.settable = true;
    return true;
}

bool CInProcessEffect::setParameter(int index, float plainValue)
{
    Norix::CProperty* property = plugin_->getParameter(index);
    if (property == nullptr)
        return false;
    if (!property->isAutomatable()) {
        property->setValue(plainValue);
        return true;
    }
    // As a host sets it, through the property's own mapping over its normalized scale (the range, or the fixed
    // span).
    const PlainOf plainOf = [property](double normalized) { return property->toPlain(normalized); };
    property->setNormalizedValue(hostNormalized(plainOf, property->toNormalized(plainValue), plainValue,
                                                property->getNormalizedMin(), property->getNormalizedMax()));
    return true;
}

bool CInProcessEffect::loadPreset(const std::string& path, std::string& error)
{
    // The file read and checked as for a plug-in loaded as a library; the chunk goes to the effect as a host hands
    // a program chunk over, and the effect's refusal is the verdict.
    std::vector<uint8_t> chunk;
    if (!readProgramChunk(path, static_cast<uint32_t>(traits_.uniqueId), chunk, error))
        return false;
    if (!plugin_->loadState(chunk.data(), static_cast<int>(chunk.size()), true)) {
        error = Messages::corruptPreset(path);
        return false;
    }
    return true;
}

void CInProcessEffect::reset()
{
    plugin_->suspend();
    plugin_->resume();
}

void CInProcessEffect::process(float* const* inputs, float* const* outputs, int frames,
                               const HostTransport& transport) noexcept
{
    if (frames <= 0)
        return;
    runner_.beginBlock(*plugin_);
    callback_.setTempo(static_cast<float>(transport.tempo));

    // The command-line host plays in 4/4.
    Norix::CTransportInfo info;
    info.samplePos = transport.samplePos;
    info.ppqPos = transport.ppqPos;
    info.barStartPos = std::floor(transport.ppqPos / 4.0) * 4.0;
    info.tempo = static_cast<float>(transport.tempo);
    info.samplesToNextBeat = Norix::samplesToNextBeat(transport.tempo, transport.ppqPos, sampleRate_);
    info.playing = transport.playing;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;

    // One slice: the channels are the caller's own, as long as the block; sub-blocks no longer than the block size
    // the effect was prepared for.
    Norix::CBlockRunner::Block block;
    block.transport = &info;
    block.frames = frames;
    block.sampleRate = sampleRate_;
    block.sliceFrames = frames;
    block.maxSubBlock = maxBlock_;
    blockInputs_ = inputs;
    blockOutputs_ = outputs;
    runner_.run(*plugin_, block, *this);
    blockInputs_ = nullptr;
    blockOutputs_ = nullptr;
}

void CInProcessEffect::beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept
{
    if (blockInputs_ != nullptr) {
        for (int c = 0; c < 2; ++c) {
            channels.inputs[c] = blockInputs_[c] + offset;
            Norix::CBlockRunner::scrubNonFinite(channels.inputs[c], frames);
        }
        channels.numInputs = 1;
    }
    if (blockOutputs_ != nullptr) {
        channels.outputs[0] = blockOutputs_[0] + offset;
        channels.outputs[1] = blockOutputs_[1] + offset;
        channels.numOutputs = 1;
    }
}

} // namespace Host
