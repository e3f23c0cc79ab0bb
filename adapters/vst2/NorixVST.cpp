#include "adapters/vst2/NorixVST.h"

#include "adapters/HostLimits.h"
#include "adapters/PluginFactory.h"
#include "framework/CProcessContext.h"
#include "framework/CProperty.h"
#include "adapters/vst2/CNorixVST2_Editor.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"
#include "platform/plat_ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kTimeInfoEverything = 0xFFFF;
// Wheel requests that hosts send through vendorSpecific, and the request that resets the effect.
constexpr int32_t kWheelIndexUpper = vstFourCC('s', 't', 'C', 'A');
constexpr int32_t kWheelIndexLower = vstFourCC('s', 't', 'C', 'a');
constexpr intptr_t kWheelValue = vstFourCC('W', 'h', 'e', 'e');
constexpr int32_t kResetIndex = vstFourCC('d', 'A', 'u', 'd');
constexpr intptr_t kResetValue = vstFourCC('k', 'R', 'S', 'T');

// Copies at most maxLength characters of source and the terminator into text (maxLength + 1 bytes at most), as
// the interface's text sizes allow.
void copyText(char* text, const char* source, size_t maxLength)
{
    if (text == nullptr)
        return;
    const size_t length = source != nullptr ? strnlen(source, maxLength) : 0;
    if (length > 0)
        std::memcpy(text, source, length);
    text[length] = '\0';
}

void resetTimeInfo(VstTimeInfo& ti)
{
    ti = VstTimeInfo{};
    ti.sampleRate = 44100.0;
    ti.tempo = 120.0;
}

int clampChannels(int count)
{
    return std::clamp(count, 0, NorixVST::kMaxChannels);
}

} // namespace

NorixVST::NorixVST(audioMasterCallback host) : AudioEffectX(host, 0, 0)
{
    build();
    // Returned to the entry point, which hands the record to the host.
    insideEntryPoint_ = false;
}

void NorixVST::build()
{
    // Fields; the channel counts start at 2 and 2, the announced ones at the record's.
    announcedInputs_.store(getAeffect()->numInputs, std::memory_order_relaxed);
    announcedOutputs_.store(getAeffect()->numOutputs, std::memory_order_relaxed);
    resetTimeInfo(defaultTimeInfo_);
    events_.reserve(kEventCapacity);

    // The product description; entry 0 is the default descriptor.
    describePlugins(&descriptors_);
    if (descriptors_.count() == 0)
        return;
    descriptor_ = *descriptors_.get(0);
    shellIndex_ = 0;

    int32_t wanted = 0;
    if (descriptors_.count() > 1) {
        // A shell: the host asks for one of the descriptors by its unique id, or enumerates them (wanted 0). Only
        // a shell asks: hosts that answer through the effect record (Audacity) cannot answer yet.
        wanted = getCurrentUniqueId();
        setUniqueID(0);
        shellIndex_ = 0;
        if (canHostDo("shellCategory") != 1)
            wanted = descriptors_.get(0)->uniqueId;
        category_ = wanted == 0 ? kPlugCategShell : kPlugCategUnknown;
        effect_ = createPluginInstance(this, wanted);
        for (int i = 0; i < descriptors_.count(); ++i)
            if (descriptors_.get(i)->uniqueId == wanted)
                descriptor_ = *descriptors_.get(i);
    } else {
        wanted = descriptors_.get(0)->uniqueId;
        effect_ = createPluginInstance(this, wanted);
    }
    if (effect_ == nullptr || wanted == 0)
        return; // no effect, or a shell being enumerated
    applyDescriptor(descriptor_, descriptors_.count() > 1);
}

NorixVST::~NorixVST()
{
    // The editor window goes before the effect whose editor it shows (closed when the host left it open).
    setEditor(nullptr);
    delete editorWindow_;
    editorWindow_ = nullptr;
    delete effect_;
    effect_ = nullptr;
}

void NorixVST::applyDescriptor(const Norix::CPluginDescriptor& descriptor, bool shellMember)
{
    descriptor_ = descriptor;
    category_ = kPlugCategUnknown;
    setInitialDelay(effect_->getInitialDelay());

    const int hostCount = effect_->getHostParameterCount();
    hostValues_ = std::make_unique<HostValue[]>(static_cast<size_t>(std::max(hostCount, 0)));
    for (int i = 0; i < hostCount; ++i) {
        hostValues_[static_cast<size_t>(i)].reported.store(std::numeric_limits<float>::quiet_NaN(),
                                                           std::memory_order_relaxed);
        hostValues_[static_cast<size_t>(i)].sent.store(std::numeric_limits<float>::quiet_NaN(),
                                                       std::memory_order_relaxed);
    }
    hostValueCount_ = hostCount;
    for (int i = 0; i < hostCount; ++i)
        if (Norix::CProperty* p = effect_->getHostParameter(i))
            p->addListener(this, false);

    setUniqueID(descriptor_.uniqueId);
    inputBusCount_ = descriptor_.inputBusCount;
    outputBusCount_ = descriptor_.outputBusCount;
    if (descriptor_.hasSidechain) {
        // One more input bus, except for Cubase before version 7000.
        char product[64] = {};
        getHostProductString(product);
        for (char& c : product)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::strcmp(product, "cubase") != 0 || getHostVendorVersion() >= 7000)
            ++inputBusCount_;
    }
    inputChannelCount_ = clampChannels(2 * inputBusCount_);
    outputChannelCount_ = clampChannels(2 * outputBusCount_);
    announceInputs(inputChannelCount_.load());
    announceOutputs(outputChannelCount_.load());

    if (descriptor_.pluginType == Norix::kPluginInstrument && !shellMember) {
        isSynth(true);
        category_ = kPlugCategSynth;
    }
    programsAreChunks(true);
    canDoubleReplacing(false);
    setNumParams(hostCount);
    setNumPrograms(descriptor_.programCount);
    resetTimeInfo(defaultTimeInfo_);
    // The editor window, with the has-editor flag, when the effect has an editor.
    delete editorWindow_;
    editorWindow_ = nullptr;
    if (Norix::IPluginEditor* effectEditor = effect_->getEditor())
        editorWindow_ = new CNorixVST2_Editor(this, effectEditor);
    setEditor(editorWindow_);

    effect_->setSampleRate(getSampleRate());
    effect_->setBlockSize(bufferFramesFor(getBlockSize()));
    allocateBuffers();
}

void NorixVST::announceInputs(int channels)
{
    AudioEffect::setNumInputs(channels);
    announcedInputs_.store(channels, std::memory_order_relaxed);
}

void NorixVST::announceOutputs(int channels)
{
    AudioEffect::setNumOutputs(channels);
    announcedOutputs_.store(channels, std::memory_order_relaxed);
}

int NorixVST::hostInputChannels() const noexcept
{
    return std::min(inputChannelCount_.load(), announcedInputs_.load(std::memory_order_relaxed));
}

int NorixVST::hostOutputChannels() const noexcept
{
    return std::min(outputChannelCount_.load(), announcedOutputs_.load(std::memory_order_relaxed));
}

void NorixVST::allocateBuffers()
{
    // Blocks longer than the buffers are processed in slices of them.
    const int frames = bufferFramesFor(getBlockSize());
    const int inputs = std::max({2 * inputBusCount_, inputChannelCount_.load(), 2});
    const int outputs = std::max({2 * outputBusCount_, outputChannelCount_.load(), 2});
    inputBuffers_.allocate(static_cast<size_t>(frames), static_cast<size_t>(clampChannels(inputs)));
    outputBuffers_.allocate(static_cast<size_t>(frames), static_cast<size_t>(clampChannels(outputs)));
}

Norix::CProperty* NorixVST::hostParameter(int32_t index) const
{
    if (effect_ == nullptr || index < 0 || index >= effect_->getHostParameterCount())
        return nullptr;
    return effect_->getHostParameter(index);
}

bool NorixVST::isMidiDriven() const
{
    return descriptor_.pluginType == Norix::kPluginMidiEffect || descriptor_.pluginType == Norix::kPluginInstrument;
}

// ---- Lifecycle and timing ----

void NorixVST::idle()
{
    if (effect_ != nullptr)
        if (Norix::IPluginEditor* editor = effect_->getEditor()) {
            PlatUiScope ui;
            editor->idle();
        }
}

void NorixVST::suspend()
{
    if (effect_ == nullptr)
        return;
    CProcessGate::ControlScope scope(gate_);
    effect_->reset();
}

void NorixVST::resume()
{
    if (effect_ == nullptr)
        return;
    {
        CProcessGate::ControlScope scope(gate_);
        effect_->reset();
    }
    AudioEffectX::resume();
}

void NorixVST::setSampleRate(float rate)
{
    if (effect_ == nullptr || !isSupportedSampleRate(rate))
        return;
    CProcessGate::ControlScope scope(gate_);
    AudioEffect::setSampleRate(rate);
    effect_->setSampleRate(rate);
}

void NorixVST::setBlockSize(int32_t frames)
{
    if (effect_ == nullptr || frames <= 0)
        return;
    CProcessGate::ControlScope scope(gate_);
    AudioEffect::setBlockSize(frames);
    effect_->setBlockSize(bufferFramesFor(frames));
    allocateBuffers();
}

bool NorixVST::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    if (effect_ == nullptr)
        return false;
    // The effect processes mono and stereo; any other layout is refused and changes nothing.
    auto supported = [](const VstSpeakerArrangement* a) {
        return a == nullptr || a->numChannels == 1 || a->numChannels == 2;
    };
    if (!supported(input) || !supported(output))
        return false;
    CProcessGate::ControlScope scope(gate_);
    if (input != nullptr)
        inputChannelCount_ = input->numChannels;
    if (output != nullptr)
        outputChannelCount_ = output->numChannels;
    allocateBuffers();
    return true;
}

bool NorixVST::setBypass(bool on)
{
    if (effect_ == nullptr)
        return false;
    CProcessGate::ControlScope scope(gate_);
    effect_->reset();
    effect_->setBypass(on);
    return true;
}

// ---- Audio ----

int32_t NorixVST::processEvents(VstEvents* events) noexcept
{
    if (events == nullptr || effect_ == nullptr)
        return 1;
    for (int32_t i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = events->events[i];
        if (e == nullptr || e->type != kVstMidiType)
            continue;
        if (events_.size() >= events_.capacity())
            break; // the reserved room is full: no allocation on the audio thread
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
        Norix::CMidiEvent m{};
        m.sampleOffset = midi->deltaFrames;
        m.status = static_cast<uint8_t>(midi->midiData[0]);
        m.data1 = static_cast<uint8_t>(midi->midiData[1]);
        m.data2 = static_cast<uint8_t>(midi->midiData[2]);
        m.type = m.status & 0xF0;
        m.velocity = static_cast<float>(m.data2 & 0x7F) / 127.0f;
        events_.push_back(m);
    }
    return 1;
}

void NorixVST::processReplacing(float** inputs, float** outputs, int32_t frames) noexcept
{
    if (frames <= 0)
        return;
    if (effect_ == nullptr || !gate_.tryEnterAudio()) {
        // No effect, or a host request is rebuilding its state right now: this block is silent.
        if (outputs != nullptr)
            for (int c = 0; c < hostOutputChannels(); ++c)
                if (outputs[c] != nullptr)
                    std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    runner_.beginBlock(*effect_);

    if (!events_.empty()) {
        effect_->processEvents(&events_);
        events_.clear(); // the storage stays
    }

    // Transport from the host's time info, or the default one.
    const VstTimeInfo* ti = getTimeInfo(kTimeInfoEverything);
    if (ti == nullptr)
        ti = &defaultTimeInfo_;
    const float rate = getSampleRate();
    transport_ = Norix::CTransportInfo{};
    transport_.samplePos = ti->samplePos;
    transport_.ppqPos = ti->ppqPos;
    transport_.barStartPos = ti->barStartPos;
    transport_.tempo = static_cast<float>(ti->tempo);
    transport_.samplesToNextBeat = Norix::samplesToNextBeat(ti->tempo, ti->ppqPos, rate);
    transport_.transportChanged = (ti->flags & kVstTransportChanged) != 0;
    transport_.playing = (ti->flags & kVstTransportPlaying) != 0;
    transport_.cycleActive = (ti->flags & kVstTransportCycleActive) != 0;
    transport_.recording = (ti->flags & kVstTransportRecording) != 0;
    transport_.automationWriting = (ti->flags & kVstAutomationWriting) != 0;
    transport_.automationReading = (ti->flags & kVstAutomationReading) != 0;
    transport_.timeSigNumerator = ti->timeSigNumerator;
    transport_.timeSigDenominator = ti->timeSigDenominator;

    // Slices no longer than the buffers, so that a block longer than the announced block size needs no memory.
    Norix::CBlockRunner::Block block;
    block.transport = &transport_;
    block.frames = frames;
    block.sampleRate = rate;
    block.sliceFrames = static_cast<int>(std::min(inputBuffers_.frames(), outputBuffers_.frames()));
    block.scheduleChanges = hostSetInProgress_.load() == 0;
    blockInputs_ = inputs;
    blockOutputs_ = outputs;
    if (!runner_.run(*effect_, block, *this) && outputs != nullptr) {
        for (int c = 0; c < hostOutputChannels(); ++c)
            if (outputs[c] != nullptr)
                std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
    }
    gate_.leaveAudio();
}

void NorixVST::beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept
{
    float* hostInputs[kMaxChannels] = {};
    // Never more channel pointers than the effect record announces.
    const int numIn = blockInputs_ != nullptr ? hostInputChannels() : 0;
    for (int c = 0; c < numIn; ++c)
        hostInputs[c] = blockInputs_[c] != nullptr ? blockInputs_[c] + offset : nullptr;

    // Inputs: the host's channels, silence where it has none, a mono input on both channels; non-finite samples
    // are silenced.
    inputBuffers_.clear(static_cast<size_t>(frames));
    inputBuffers_.copyIn(hostInputs, static_cast<size_t>(numIn), frames);
    if (numIn < 2 && inputBuffers_.count() >= 2)
        std::memcpy(inputBuffers_.channel(1), inputBuffers_.channel(0), sizeof(float) * static_cast<size_t>(frames));
    for (size_t c = 0; c < inputBuffers_.count(); ++c)
        Norix::CBlockRunner::scrubNonFinite(inputBuffers_.channel(c), frames);

    const size_t inputs = std::min<size_t>(inputBuffers_.count(), kMaxChannels);
    const size_t outputs = std::min<size_t>(outputBuffers_.count(), kMaxChannels);
    for (size_t c = 0; c < inputs; ++c)
        channels.inputs[c] = inputBuffers_.channels()[c];
    for (size_t c = 0; c < outputs; ++c)
        channels.outputs[c] = outputBuffers_.channels()[c];
    channels.numInputs = static_cast<int>(inputBuffers_.count() / 2);
    channels.numOutputs = static_cast<int>(outputBuffers_.count() / 2);
}

void NorixVST::applyQueuedChanges(Norix::NorixOS& effect, int* frames) noexcept
{
    // Outside quantising the host's changes were set at once; a host setParameter in progress keeps the queue.
    if (effect.getQuantizeMode() == Norix::NorixOS::kQuantizeOff || hostSetInProgress_.load() > 0)
        return;
    // The queue holds the host's own values: none is reported back, and what they move is reported afterwards.
    const int queued = effect.getQueuedChangeCount();
    for (int i = 0; i < queued; ++i) {
        const Norix::CQueuedParameterChange* change = effect.getQueuedChange(i);
        if (change != nullptr && change->property != nullptr)
            if (HostValue* slot = hostValue(change->property->getHostIndex()))
                slot->queuedByHost.store(true, std::memory_order_release);
    }
    {
        Core::Threads::ThreadMarks::Scope applying(applyingHostChange_);
        effect.processQueuedChanges(frames);
    }
    if (queued == 0)
        return;
    for (int i = 0; i < hostValueCount_; ++i)
        hostValues_[static_cast<size_t>(i)].queuedByHost.store(false, std::memory_order_release);
    reportMovedValues();
}

void NorixVST::endSlice(int offset, int frames) noexcept
{
    float* hostOutputs[kMaxChannels] = {};
    const int numOut = blockOutputs_ != nullptr ? hostOutputChannels() : 0;
    for (int c = 0; c < numOut; ++c)
        hostOutputs[c] = blockOutputs_[c] != nullptr ? blockOutputs_[c] + offset : nullptr;
    outputBuffers_.copyOut(hostOutputs, static_cast<size_t>(numOut), frames);
}

// ---- Parameters ----

void NorixVST::setParameter(int32_t index, float value)
{
    if (effect_ == nullptr)
        return;
    hostSetInProgress_.fetch_add(1);
    Norix::CProperty* p = hostParameter(index);
    // The host calling back from inside this thread's own automation report: only a change being applied goes on.
    // A value from another thread is taken whatever this one does.
    const bool take = p != nullptr && (!sendingToHost_.holdsCurrent() || applyingHostChange_.holdsCurrent());
    if (take) {
        // The host's last word on the value, before anything places it: whichever thread places it compares what
        // it places with this, and the value is not reported back.
        HostValue* slot = hostValue(index);
        float previous = std::numeric_limits<float>::quiet_NaN();
        if (slot != nullptr) {
            slot->hostSetting.fetch_add(1, std::memory_order_acq_rel);
            previous = slot->sent.exchange(value, std::memory_order_relaxed);
            slot->sentLast.store(true);
        }
        const bool sentAgain = std::memcmp(&previous, &value, sizeof value) == 0;
        // Queued changes are applied only while quantising; otherwise the value is set at once and nothing is
        // handed to the audio thread (it would only be dropped there).
        bool queued = false;
        bool inNow = true;
        {
            Core::Threads::ThreadMarks::Scope applying(applyingHostChange_);
            const bool quantising = effect_->getQuantizeMode() != Norix::NorixOS::kQuantizeOff;
            queued = quantising && effect_->queueParameterChange(p, value, 0);
            if (!queued)
                inNow = p->offerNormalized(nullptr, value);
        }
        if (slot != nullptr) {
            slot->hostSetting.fetch_sub(1, std::memory_order_acq_rel);
            if (queued || (inNow && p->getValue() == p->valueNamedBy(value))) {
                // The effect took the host's value (a switch or a whole number: the step of it that the host
                // reads back too): the host has it.
                slot->reported.store(value, std::memory_order_relaxed);
            } else {
                // The effect holds another value (a split frequency kept apart from its neighbours), or another
                // thread is placing this one now: the host learns where the effect keeps it, once for each new
                // value of its own. The same value sent again, after the host was told where the effect keeps it,
                // may show on the host's control again (a typed value, a slider at the end of its travel): it is
                // answered once more, and then no more until the host is told of a move again (some hosts send the
                // same value in every block). A value another thread places is compared and reported once it is in
                // (that thread's notice of it marks it).
                const float told = slot->reported.load(std::memory_order_relaxed);
                const float answeredAt = slot->answeredAt.load(std::memory_order_relaxed);
                if (!sentAgain) {
                    slot->answeredAt.store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
                    slot->reported.store(value, std::memory_order_relaxed);
                } else if (inNow && std::memcmp(&told, &value, sizeof value) != 0 &&
                           std::memcmp(&told, &answeredAt, sizeof told) != 0) {
                    slot->answeredAt.store(told, std::memory_order_relaxed);
                    slot->reported.store(value, std::memory_order_relaxed);
                }
                if (inNow)
                    slot->moved.store(true);
            }
        }
    }
    hostSetInProgress_.fetch_sub(1);
    // The values the host's value moved (splits moved aside, or the host's own split kept elsewhere) now that it
    // is in.
    if (take)
        reportMovedValues();
}

float NorixVST::getParameter(int32_t index)
{
    Norix::CProperty* p = hostParameter(index);
    return p != nullptr ? p->getNormalizedValue() : 0.0f;
}

void NorixVST::parameterChanged(Norix::CProperty* property) noexcept
{
    if (property == nullptr)
        return;
    const int hostIndex = property->getHostIndex();
    if (!property->isAutomatable() || hostIndex < 0 || loadingState_.load(std::memory_order_acquire))
        return; // not the host's, or a load's value
    HostValue* slot = hostValue(hostIndex);
    if (hostIsSetting(hostIndex)) {
        // The value the host is setting: no echo. Where the effect keeps another value, the host is told once its
        // set is in.
        if (slot != nullptr && !hostHolds(*slot, *property))
            slot->moved.store(true);
        return;
    }
    if (applyingHostChange_.holdsCurrent()) {
        // A value that this thread's host change moves is reported once the change is in: once, however often it
        // moves on the way, and after the change, so that a host that sets the value back from inside the report
        // is refused as during any report.
        if (slot != nullptr)
            slot->moved.store(true);
        return;
    }
    if (getAudioMaster() != nullptr)
        reportToHost(hostIndex, property->getNormalizedValue());
}

void NorixVST::reportMovedValues() noexcept
{
    // A value that moves again while it is reported (another thread places values meanwhile) is looked at again, so
    // that the host's last word is where the value ends; what still moves after that is left to the next look.
    for (int pass = 0; pass < 3; ++pass) {
        bool again = false;
        for (int i = 0; i < hostValueCount_; ++i) {
            HostValue& slot = hostValues_[static_cast<size_t>(i)];
            // A value the host is setting waits for that set to end, which looks again.
            if (!slot.moved.load() || hostIsSetting(i) || !slot.moved.exchange(false))
                continue;
            Norix::CProperty* property = hostParameter(i);
            if (property == nullptr)
                continue;
            const float normalized = property->getNormalizedValue();
            if (hostHolds(slot, *property)) {
                // Back at what the host's own last value names (a split that a neighbour had moved aside, whose
                // automation lane sent its value again meanwhile), or told already.
                slot.reported.store(normalized, std::memory_order_relaxed);
                continue;
            }
            if (getAudioMaster() != nullptr)
                reportToHost(i, normalized);
            if (property->getNormalizedValue() != normalized) {
                slot.moved.store(true);
                again = true;
            }
        }
        if (!again)
            return;
    }
}

void NorixVST::reportToHost(int hostIndex, float normalized) noexcept
{
    if (HostValue* slot = hostValue(hostIndex)) {
        slot->reported.store(normalized, std::memory_order_relaxed);
        slot->sentLast.store(false);
    }
    Core::Threads::ThreadMarks::Scope sending(sendingToHost_);
    callHost(audioMasterAutomate, hostIndex, 0, nullptr, normalized);
}

bool NorixVST::hostHolds(const HostValue& slot, const Norix::CProperty& property) noexcept
{
    const float normalized = property.getNormalizedValue();
    if (slot.sentLast.load()) {
        const float sent = slot.sent.load(std::memory_order_relaxed);
        if (std::memcmp(&sent, &normalized, sizeof sent) == 0 || property.getValue() == property.valueNamedBy(sent))
            return true;
    }
    const float last = slot.reported.load(std::memory_order_relaxed);
    return std::memcmp(&last, &normalized, sizeof last) == 0;
}

bool NorixVST::alreadyReported(int hostIndex, float normalized) const noexcept
{
    // Compared bit for bit: the listener's report and the edit's read the same property value.
    const HostValue* slot = hostValue(hostIndex);
    if (slot == nullptr)
        return false;
    const float last = slot->reported.load(std::memory_order_relaxed);
    return std::memcmp(&last, &normalized, sizeof(float)) == 0;
}

bool NorixVST::hostIsSetting(int hostIndex) const noexcept
{
    const HostValue* slot = hostValue(hostIndex);
    return slot != nullptr && (slot->hostSetting.load(std::memory_order_acquire) > 0 ||
                               slot->queuedByHost.load(std::memory_order_acquire));
}

NorixVST::HostValue* NorixVST::hostValue(int hostIndex) const noexcept
{
    return hostIndex >= 0 && hostIndex < hostValueCount_ ? &hostValues_[static_cast<size_t>(hostIndex)] : nullptr;
}

bool NorixVST::canParameterBeAutomated(int32_t index)
{
    Norix::CProperty* p = hostParameter(index);
    return p != nullptr && p->isAutomatable();
}

void NorixVST::getParameterLabel(int32_t index, char* text)
{
    char unit[Norix::CProperty::kUnitCapacity] = {};
    if (Norix::CProperty* p = hostParameter(index))
        p->copyUnit(unit, sizeof(unit));
    copyText(text, unit, kParamNameLength);
}

void NorixVST::getParameterDisplay(int32_t index, char* text)
{
    char display[Norix::CProperty::kValueTextCapacity] = {};
    if (Norix::CProperty* p = hostParameter(index))
        Norix::formatPropertyDisplay(p, display, sizeof(display), true, false, true);
    copyText(text, display, kVstMaxParamStrLen);
}

void NorixVST::getParameterName(int32_t index, char* text)
{
    // The title no other parameter shares (band rows name their band).
    char name[Norix::CProperty::kNameCapacity] = {};
    copyHostParameterTitle(effect_, hostParameter(index), name, sizeof(name));
    copyText(text, name, kParamNameLength);
}

bool NorixVST::getParameterProperties(int32_t index, VstParameterProperties* properties)
{
    if (effect_ == nullptr || properties == nullptr)
        return false;
    std::memset(properties, 0, sizeof(*properties));
    Norix::CProperty* p = hostParameter(index);
    if (p == nullptr)
        return false;
    char name[Norix::CProperty::kNameCapacity] = {};
    copyHostParameterTitle(effect_, p, name, sizeof(name));
    copyText(properties->label, name, kVstMaxLabelLen - 1);
    p->copyName(name, sizeof(name));
    copyText(properties->shortLabel, name, kVstMaxShortLabelLen - 1);
    // Switches and whole numbers say so, so that hosts step their automation instead of gliding across them. A
    // whole number gives its step in the normalized values the host sends; the integer range and step fields are
    // left out, since hosts take an integer range as the values to send.
    const int32_t steps = p->getStepCount();
    if (steps > 0 && p->getType() == Norix::CProperty::kTypeOnOff) {
        properties->flags = kVstParameterIsSwitch;
    } else if (steps > 0) {
        properties->flags = kVstParameterUsesFloatStep;
        properties->stepFloat = 1.0f / static_cast<float>(steps);
        properties->smallStepFloat = properties->stepFloat;
        properties->largeStepFloat = properties->stepFloat;
    }
    return true;
}

// ---- Programs and chunks ----

int32_t NorixVST::getProgram()
{
    return effect_ != nullptr ? effect_->getProgram() : 0;
}

void NorixVST::setProgram(int32_t program)
{
    if (effect_ != nullptr)
        effect_->setProgram(program);
}

void NorixVST::setProgramName(char* name)
{
    if (effect_ == nullptr || name == nullptr)
        return;
    char bounded[kVstMaxProgNameLen + 1];
    copyText(bounded, name, kVstMaxProgNameLen);
    effect_->setProgramName(bounded);
}

void NorixVST::getProgramName(char* name)
{
    char text[256] = {};
    if (effect_ != nullptr)
        effect_->getProgramName(text);
    text[sizeof(text) - 1] = '\0';
    copyText(name, text, kVstMaxProgNameLen);
}

bool NorixVST::getProgramNameIndexed(int32_t, int32_t index, char* text)
{
    char name[256] = {};
    const bool found = effect_ != nullptr && effect_->getProgramNameIndexed(index, name);
    if (found) {
        name[sizeof(name) - 1] = '\0';
        copyText(text, name, kVstMaxProgNameLen);
    }
    return found;
}

int32_t NorixVST::getChunk(void** data, bool isPreset)
{
    if (data == nullptr)
        return 0;
    *data = nullptr;
    if (effect_ == nullptr)
        return 0;
    const int size = isPreset ? effect_->getChunk(data) : effect_->getBankChunk(data);
    if (size <= 0 || *data == nullptr) {
        *data = nullptr;
        return 0;
    }
    return size;
}

int32_t NorixVST::setChunk(void* data, int32_t size, bool isPreset)
{
    if (effect_ == nullptr || data == nullptr || size <= 0)
        return 0;
    bool loaded = false;
    {
        CProcessGate::ControlScope scope(gate_);
        effect_->clearQueuedChanges();
        // The values a load sets are not automation: the host hears of them as a display update.
        loadingState_.store(true, std::memory_order_release);
        loaded = loadEffectState(effect_, data, size, isPreset);
        loadingState_.store(false, std::memory_order_release);
    }
    if (!loaded)
        return 0; // refused: the effect keeps its state (a load it takes reaches valuesLoaded)
    updateDisplay();
    return size;
}

// ---- Busses, identity and capabilities ----

bool NorixVST::getInputProperties(int32_t index, VstPinProperties* pin)
{
    if (effect_ == nullptr || pin == nullptr || index < 0 || index >= 2 * inputBusCount_)
        return false;
    pin->flags = kVstPinIsActive | kVstPinIsStereo;
    pin->arrangementType = kSpeakerArrStereo;
    return true;
}

bool NorixVST::getOutputProperties(int32_t index, VstPinProperties* pin)
{
    if (effect_ == nullptr || pin == nullptr || index < 0 || index >= 2 * outputBusCount_)
        return false;
    copyText(pin->label, descriptor_.name, kVstMaxLabelLen - 1);
    pin->flags = kVstPinIsActive | kVstPinIsStereo;
    pin->arrangementType = kSpeakerArrStereo;
    return true;
}

int32_t NorixVST::getNumMidiInputChannels()
{
    return isMidiDriven() ? descriptor_.midiChannelCount : 0;
}

int32_t NorixVST::getNumMidiOutputChannels()
{
    return isMidiDriven() ? descriptor_.midiChannelCount : 0;
}

bool NorixVST::getEffectName(char* text)
{
    copyText(text, descriptor_.name, kVstMaxEffectNameLen);
    return true;
}

bool NorixVST::getVendorString(char* text)
{
    copyText(text, descriptor_.vendorName, kVstMaxVendorStrLen - 1);
    return true;
}

bool NorixVST::getProductString(char* text)
{
    copyText(text, descriptor_.suiteName, kVstMaxProductStrLen - 1);
    return true;
}

int32_t NorixVST::getVendorVersion()
{
    return descriptor_.versionNumber;
}

intptr_t NorixVST::vendorSpecific(int32_t index, intptr_t value, void*, float opt)
{
    if (effect_ == nullptr)
        return 0;
    if (value == kWheelValue && (index == kWheelIndexUpper || index == kWheelIndexLower)) {
        Norix::IPluginEditor* editor = effect_->getEditor();
        if (editor == nullptr)
            return 0;
        PlatUiScope ui; // the editor's views belong to its UI
        editor->onWheel(opt);
        return 1;
    }
    if (value == kResetValue && index == kResetIndex) {
        CProcessGate::ControlScope scope(gate_);
        effect_->reset();
        return 1;
    }
    return 0;
}

intptr_t NorixVST::canDo(const char* text)
{
    if (text == nullptr)
        return 0;
    if (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "sendVstMidiEvent") == 0 ||
        std::strcmp(text, "receiveVstEvents") == 0) {
        if (isMidiDriven())
            return 1;
    }
    if (std::strcmp(text, "receiveVstTimeInfo") == 0 || std::strcmp(text, "bypass") == 0)
        return 1;
    return 0;
}

int32_t NorixVST::getPlugCategory()
{
    return isSynthFlagSet() ? kPlugCategSynth : category_;
}

int32_t NorixVST::getNextShellPlugin(char* text)
{
    category_ = kPlugCategUnknown;
    if (shellIndex_ >= descriptors_.count()) {
        shellIndex_ = 0;
        if (text != nullptr)
            text[0] = '\0';
        return 0;
    }
    const Norix::CPluginDescriptor* d = descriptors_.get(shellIndex_++);
    copyText(text, d->name, kVstMaxNameLen - 1);
    return d->uniqueId;
}

// ---- Host services for the effect ----

void NorixVST::masterIdle()
{
    if (!insideEntryPoint_)
        AudioEffect::masterIdle();
}

bool NorixVST::getHostVendorString(char* text)
{
    return AudioEffectX::getHostVendorString(text);
}

bool NorixVST::getHostProductString(char* text)
{
    return AudioEffectX::getHostProductString(text);
}

int NorixVST::getHostVendorVersion()
{
    return AudioEffectX::getHostVendorVersion();
}

bool NorixVST::updateDisplay()
{
    return !insideEntryPoint_ && AudioEffectX::updateDisplay();
}

bool NorixVST::ioChanged()
{
    // Inside the entry point the record is still ours: the host reads its channels and latency when it gets it.
    return !insideEntryPoint_ && AudioEffectX::ioChanged();
}

bool NorixVST::setNumInputs(int busses)
{
    inputBusCount_ = busses;
    announceInputs(clampChannels(2 * busses));
    return ioChanged();
}

bool NorixVST::setNumOutputs(int busses)
{
    outputBusCount_ = busses;
    announceOutputs(clampChannels(2 * busses));
    return ioChanged();
}

int NorixVST::setLatency(int samples)
{
    setInitialDelay(samples);
    return ioChanged() ? 1 : 0;
}

bool NorixVST::beginEdit(int hostIndex)
{
    if (hostIndex >= 0 && !insideEntryPoint_)
        AudioEffectX::beginEdit(hostIndex);
    return true;
}

bool NorixVST::endEdit(int hostIndex)
{
    if (hostIndex >= 0 && !insideEntryPoint_)
        AudioEffectX::endEdit(hostIndex);
    return true;
}

void NorixVST::setParameterAutomated(int hostIndex, float normalized)
{
    if (getAudioMaster() != nullptr && hostIndex >= 0 && !alreadyReported(hostIndex, normalized))
        reportToHost(hostIndex, normalized);
}

float NorixVST::getTempo()
{
    const VstTimeInfo* ti = insideEntryPoint_ ? nullptr : getTimeInfo(kVstTempoValid);
    return static_cast<float>(ti != nullptr ? ti->tempo : defaultTimeInfo_.tempo);
}

int NorixVST::getHostInterface()
{
    return Norix::kHostInterfaceVst2;
}

void NorixVST::valuesLoaded()
{
    // A load of the host's own runs inside setChunk (loadingState_); any other is the editor's.
    const bool hostLoad = loadingState_.load(std::memory_order_acquire);
    for (int i = 0; i < hostValueCount_; ++i) {
        HostValue& slot = hostValues_[static_cast<size_t>(i)];
        slot.sent.store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        slot.sentLast.store(false);
        slot.answeredAt.store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        if (hostLoad)
            if (Norix::CProperty* property = hostParameter(i))
                slot.reported.store(property->getNormalizedValue(), std::memory_order_relaxed);
    }
}

void NorixVST::parametersChanged()
{
    updateDisplay();
    ioChanged();
}
