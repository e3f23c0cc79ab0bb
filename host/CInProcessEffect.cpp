/*
 * Adapts an effect object living in the host's process to the hosted-effect interface. The
 * constructor gives the factory a callback, through which process later publishes the tempo.
 * prepare must succeed before process, as it sets the block limit and sample rate used there.
 * Parameters go through the effect's property objects and presets through its chunk loader, while
 * process fills one reused context and hands the frames over in sub-blocks.
 */
#include "host/CInProcessEffect.h"

#include "framework/CProcessContext.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"
#include "host/HostMessages.h"
#include "host/ParameterValues.h"
#include "host/PresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Host {

// The effect receives the address of callback_, so that member must stay declared before plugin_:
// members are destroyed in reverse order. The factory may return null, which prepare reports; the
// parameter, preset and processing methods need an existing effect.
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
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!(sampleRate > 0.0) || maxBlockFrames < 1) {
        error = Messages::badPrepare(sampleRate, maxBlockFrames);
        return false;
    }
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlockFrames;
    // Rate and block size change only while the effect is suspended; resume then starts it with
    // both new values.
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
    info.min = property->getMin();
    info.max = property->getMax();
    info.defaultValue = property->getDefault();
    info.curve = property->getCurve();
    info.value = property->getValue();
    // -1 marks a property that has no place among the host's automatable parameters.
    info.hostIndex = property->isAutomatable() ? property->getHostIndex() : -1;
    info.settable = true;
    return true;
}

bool CInProcessEffect::setParameter(int index, float plainValue)
{
    Norix::CProperty* property = plugin_->getParameter(index);
    if (property == nullptr)
        return false;
    // A property that is not automatable has no host-side normalized value here, so the plain
    // value is stored directly.
    if (!property->isAutomatable()) {
        property->setValue(plainValue);
        return true;
    }
    // As a host sets it, through the property's own mapping.
    const PlainOf plainOf = [property](double normalized) { return property->toPlain(normalized); };
    property->setNormalizedValue(hostNormalized(plainOf, property->toNormalized(plainValue), plainValue,
                                                property->getMin(), property->getMax()));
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
    // The same suspend and resume pair as in prepare, with rate and block size left as they are.
    plugin_->suspend();
    plugin_->resume();
}

void CInProcessEffect::process(float* const* inputs, float* const* outputs, int frames,
                               const HostTransport& transport) noexcept
{
    if (frames <= 0)
        return;
    // The tempo reaches the effect by two routes, this callback and the transport below, and both
    // must carry the same value.
    callback_.setTempo(static_cast<float>(transport.tempo));

    // One context for every call (its bus views are many; only the first pair of each side is in use).
    Norix::CProcessContext& context = context_;
    // A null side is announced as zero buses. A side that is given must hold two channel pointers,
    // since both are read.
    context.numInputs = inputs != nullptr ? 1 : 0;
    context.numOutputs = outputs != nullptr ? 1 : 0;
    context.frames = frames;
    if (inputs != nullptr)
        context.inputs[0].borrow(inputs[0], inputs[1], frames);
    if (outputs != nullptr)
        context.outputs[0].borrow(outputs[0], outputs[1], frames);
    // Starts from defaults so that nothing of the previous call's transport, advanced by its
    // sub-blocks, remains.
    context.transport = Norix::CTransportInfo{};
    Norix::CTransportInfo& info = context.transport;
    info.samplePos = transport.samplePos;
    info.ppqPos = transport.ppqPos;
    // Positions count quarter notes and the metre is fixed at 4/4, so a bar starts at each
    // multiple of 4: position 9.5 gives 8.
    info.barStartPos = std::floor(transport.ppqPos / 4.0) * 4.0;
    info.tempo = static_cast<float>(transport.tempo);
    info.samplesToNextBeat = Norix::samplesToNextBeat(transport.tempo, transport.ppqPos, sampleRate_);
    info.playing = transport.playing;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;

    // Sub-blocks no longer than the prepared block and the effect's own limit.
    int limit = maxBlock_;
    const int pluginLimit = plugin_->getMaxSubBlockSize();
    // Zero or less means that the effect sets no limit of its own.
    if (pluginLimit > 0)
        limit = std::min(limit, pluginLimit);
    // At 120 beats per minute and 48000 Hz this is 120 / 2880000, or one quarter note in 24000
    // frames.
    const double ppqPerFrame = transport.tempo / (60.0 * sampleRate_);
    int remaining = frames;
    // With 1000 frames and a limit of 256 the effect gets 256, 256, 256 and 232. The limit must be
    // at least 1 for the loop to advance, which prepare ensures.
    while (remaining > 0) {
        const int n = std::min(remaining, limit);
        context.frames = n;
        plugin_->process(&context);
        // Moves the borrowed views past the frames just handled, so the next sub-block continues
        // where this one ended.
        context.advanceInputs(n);
        context.advanceOutputs(n);
        remaining -= n;
        // A stopped transport keeps its position through all sub-blocks. After the last one
        // nothing is advanced, as the next call brings its own position.
        if (remaining > 0 && transport.playing) {
            info.samplePos += n;
            info.ppqPos += n * ppqPerFrame;
            info.samplesToNextBeat -= n;
        }
    }
}

} // namespace Host
