/*
 * Adapts a Vst2Plugin to the host's effect interface. Parameter calls go through the product
 * table, whose rows hold the index and range that the plug-in is addressed with, so loadVst2Effect
 * first checks that the library matches that table. prepare must come before process, since it
 * sets the rate and block size and switches the effect on.
 */
#include "host/effects/Vst2HostedEffect.h"

#include "host/common/HostMessages.h"
#include "host/parameters/ParameterValues.h"
#include "host/parameters/ProductParameters.h"
#include "host/presets/BandPresets.h"
#include "host/presets/PresetFile.h"

#include <vector>

namespace Host {

CVst2HostedEffect::CVst2HostedEffect(std::unique_ptr<Vst2Plugin> plugin) : plugin_(std::move(plugin)) {}

bool CVst2HostedEffect::prepare(double sampleRate, int maxBlockFrames, std::string& error)
{
    // The negated comparison also refuses a NaN sample rate, which a test for <= 0 would let
    // through.
    if (!(sampleRate > 0.0) || maxBlockFrames < 1) {
        error = Messages::badPrepare(sampleRate, maxBlockFrames);
        return false;
    }
    AEffect* effect = plugin_->effect();
    if (effect->numInputs < 2 || effect->numOutputs < 2) {
        error = "the VST 2.4 plug-in has " + std::to_string(effect->numInputs) + " inputs and " +
                std::to_string(effect->numOutputs) + " outputs; a stereo effect is needed";
        return false;
    }
    sampleRate_ = sampleRate;
    // Rate and block size are changed while the effect is switched off; resume comes last, so that
    // blocks can follow at once.
    plugin_->suspend();
    plugin_->setSampleRate(static_cast<float>(sampleRate));
    plugin_->setBlockSize(maxBlockFrames);
    plugin_->resume();
    return true;
}

int CVst2HostedEffect::latencySamples()
{
    return plugin_->latency();
}

int CVst2HostedEffect::parameterCount()
{
    // Counts the table's rows, including those that cannot be set, so it can exceed the plug-in's
    // own numParams.
    return static_cast<int>(productParameters().size());
}

bool CVst2HostedEffect::parameterInfo(int index, ParameterInfo& info)
{
    if (index < 0 || index >= parameterCount())
        return false;
    info = productParameters()[static_cast<size_t>(index)];
    // Only a settable row has its live value read, through hostIndex, which need not equal the
    // row's index; other rows keep the value from the table.
    if (info.settable)
        info.value = plainFromNormalized(info, plugin_->getParameter(info.hostIndex));
    return true;
}

bool CVst2HostedEffect::setParameter(int index, float plainValue)
{
    if (index < 0 || index >= parameterCount())
        return false;
    const ParameterInfo& info = productParameters()[static_cast<size_t>(index)];
    if (!info.settable)
        return false;
    plugin_->setParameter(info.hostIndex, hostNormalized(info, plainValue));
    return true;
}

bool CVst2HostedEffect::loadPreset(const std::string& path, std::string& error)
{
    std::vector<uint8_t> chunk;
    if (!readProgramChunk(path, static_cast<uint32_t>(plugin_->uniqueId()), chunk, error))
        return false;
    if (plugin_->setChunk(chunk, true) == 0) {
        error = Messages::corruptPreset(path);
        return false;
    }
    return true;
}

bool CVst2HostedEffect::loadBandPreset(const std::string& path, int band, std::string& error)
{
    std::vector<uint8_t> chunk;
    if (!readProgramChunk(path, static_cast<uint32_t>(plugin_->uniqueId()), chunk, error))
        return false;
    std::vector<uint8_t> state;
    // The state is set only when the merge succeeded, so a band preset refused by
    // stateWithBandPreset leaves the running effect as it was. A 0 from setChunk means the plug-in
    // refused the result.
    if (!stateWithBandPreset(plugin_->getChunk(true), chunk, band, state) || plugin_->setChunk(state, true) == 0) {
        error = Messages::corruptPreset(path);
        return false;
    }
    return true;
}

void CVst2HostedEffect::reset()
{
    // Switching off and on is the whole reset; the effect is left switched on, even if it was off
    // before.
    plugin_->suspend();
    plugin_->resume();
}

void CVst2HostedEffect::process(float* const* inputs, float* const* outputs, int frames,
                                const HostTransport& transport) noexcept
{
    if (frames <= 0)
        return;
    // This is the record the plug-in gets when it asks for the time, so it must be filled before
    // the block is processed.
    VstTimeInfo& ti = plugin_->timeInfo();
    ti.samplePos = transport.samplePos;
    ti.sampleRate = sampleRate_;
    ti.ppqPos = transport.ppqPos;
    ti.tempo = transport.tempo;
    // Rounds down to the start of a 4/4 bar: at 9.5 quarter notes, 9.5 / 4 = 2.375 is cut to 2,
    // and the bar starts at 8.
    ti.barStartPos = static_cast<double>(static_cast<int64_t>(transport.ppqPos / 4.0)) * 4.0;
    ti.timeSigNumerator = 4;
    ti.timeSigDenominator = 4;
    ti.flags = kVstTempoValid | kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid |
               (transport.playing ? kVstTransportPlaying : 0);
    plugin_->process(const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
}

std::unique_ptr<IHostedEffect> loadVst2Effect(const std::string& path, std::string& error)
{
    std::unique_ptr<Vst2Plugin> plugin = Vst2Plugin::load(path, error);
    if (!plugin)
        return nullptr;
    // A different parameter count would mean that the table's indices address other parameters.
    // Returning null destroys the plug-in object, which closes the effect and unloads its library.
    if (plugin->uniqueId() != kProductUniqueId || plugin->effect()->numParams != productHostParameterCount()) {
        error = Messages::notTheProduct(path, plugin->uniqueId(), plugin->effect()->numParams,
                                        productHostParameterCount());
        return nullptr;
    }
    return std::make_unique<CVst2HostedEffect>(std::move(plugin));
}

} // namespace Host
