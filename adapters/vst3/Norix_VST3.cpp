/*
 * Adapts one effect to a VST3 host as a single object that is component and controller at once.
 * initialize creates the effect, then declares buses and parameters from the descriptor and from
 * the effect's own properties; terminate detaches and deletes again in the order the listeners
 * need. State loads, program changes, activation and setup work on the effect inside the process
 * gate's control scope. Restart flags, latency changes and unit notices collect in atomics, and
 * deliverHostNotices passes them on only while no host call is counted as running. Load counters
 * and per-parameter records track which values the host already knows.
 */
#include "adapters/vst3/Norix_VST3.h"

#include "core/CoreStrings.h"
#include "core/CoreUnicode.h"
#include "adapters/HostLimits.h"
#include "adapters/PluginFactory.h"
#include "adapters/vst3/NorixVST3Parameter.h"
#include "adapters/vst3/Norix_VST3_EditorView.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"
#include "platform/plat_ui.h"
#include "platform/vst3/StringListParameter.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Null text comes out as an empty string. The capacity counts TChar units, not bytes.
void textTo16(const char* text, TChar* out, int capacity)
{
    char16_t wide[512];
    const size_t length = text != nullptr ? strnlen(text, sizeof wide - 1) : 0;
    char copy[512];
    std::memcpy(copy, text != nullptr ? text : "", length);
    copy[length] = '\0';
    Core::utf8ToWide(copy, wide, -1);
    copyString16(wide, out, capacity);
}

// Reads up to count bytes, calling the stream again after short reads; the number of bytes read.
int32 readFully(IBStream* stream, void* buffer, int32 count)
{
    int32 total = 0;
    while (total < count) {
        int32 got = 0;
        // A stream that reports success with zero bytes also ends the loop; otherwise it would
        // spin forever at the end of the data.
        if (stream->read(static_cast<char*>(buffer) + total, count - total, &got) != kResultOk || got <= 0)
            break;
        // The clamp keeps total at or below count even when a stream reports more bytes than it
        // was asked for, so the write position stays inside the buffer.
        total += std::min(got, count - total);
    }
    return total;
}

// Unlike readFully, this makes a single call and treats a short write as a failure. The cast is
// there because IBStream::write takes a non-const pointer.
bool writeFully(IBStream* stream, const void* data, int32 count)
{
    int32 written = 0;
    const tresult result = stream->write(const_cast<void*>(data), count, &written);
    return result == kResultOk && written == count;
}

// Reads size bytes into out, growing it only as bytes arrive (a damaged size field never makes it allocate what
// it claims). False when fewer than size bytes came or memory ran out.
bool readChunk(IBStream* stream, int32 size, std::vector<char>& out)
{
    // A size of 150000 is read as pieces of 65536, 65536 and 18928 bytes. If the stream ends after
    // 70000 bytes, the second piece comes up short and no third one is ever allocated.
    constexpr int32 kPiece = 64 * 1024;
    try {
        while (static_cast<int32>(out.size()) < size) {
            const int32 want = std::min(kPiece, size - static_cast<int32>(out.size()));
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(want));
            const int32 got = readFully(stream, out.data() + at, want);
            // On failure out keeps the length of the last resize, with a tail that was never read,
            // so the caller must discard it.
            if (got != want)
                return false;
        }
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace

Norix_VST3::Norix_VST3(const Norix::CPluginDescriptor& descriptor, int descriptorIndex)
    : descriptor_(descriptor), descriptorIndex_(descriptorIndex)
{
    // Room is reserved once here, so that filling either container up to its limit needs no
    // allocation later.
    eventQueue_.reserve(kEventRoom);
    heldChanges_.reserve(kHeldChangeRoom);
    // The program property: programs 0 .. count - 1.
    programProperty_.setName("VST3PrgChange");
    programProperty_.setKey("VST3PrgChange");
    programProperty_.setShortName("VST3PrgChange");
    programProperty_.setId(static_cast<int32_t>(kProgramParamId));
    programProperty_.setType(Norix::CProperty::kTypeInteger);
    programProperty_.setMin(0.0f);
    // Eight programs give a maximum of 7; a descriptor without programs gives 0 rather than -1.
    programProperty_.setMax(static_cast<float>(std::max(descriptor_.programCount - 1, 0)));
    // The ids run on from the base without gaps. Both addParameters and
    // getMidiControllerAssignment index this table by channel times kMidiControllersPerChannel
    // plus controller, and the two must stay in step.
    for (int32 i = 0; i < kMidiControllerIds; ++i)
        midiControllerIds_[i] = static_cast<int32>(kMidiControllerBase) + i;
    scratch_.allocate(kScratchFrames);
}

Norix_VST3::~Norix_VST3()
{
    // terminate deletes the effect; a host that never called it leaves it here.
    if (effect_ != nullptr) {
        detachParameters();
        delete effect_;
        effect_ = nullptr;
    }
}

bool Norix_VST3::createEffect()
{
    // A second call keeps the effect that is already there, so repeated initialization does not
    // leak one.
    if (effect_ == nullptr)
        effect_ = createPluginInstance(this, descriptor_.uniqueId);
    return effect_ != nullptr;
}

// The base class answers first, and the three interfaces added here are tried only when it
// declines. An id that nobody knows leaves a null pointer behind along with the error.
tresult Norix_VST3::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (SingleComponentEffect::queryInterface(iid, obj) == kResultOk)
        return kResultOk;
    NORIX_VST3_QUERY(iid, obj, IUnitInfo, this);
    NORIX_VST3_QUERY(iid, obj, IProgramListData, this);
    NORIX_VST3_QUERY(iid, obj, IMidiMapping, this);
    *obj = nullptr;
    return kNoInterface;
}

tresult Norix_VST3::initialize(FUnknown* context)
{
    // Marks a host call as running for the whole function. The effect may report a latency or
    // display change while it is being set up, and such notices then wait instead of calling back
    // into the host.
    HostCall call(this);
    const tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;
    if (!createEffect())
        return kInternalError;
    try {
        // Needs the effect to exist already, because the parameter list is built from its
        // properties.
        declareBussesAndParameters();
        CProcessGate::ControlScope scope(gate_);
        // Must follow the bus declaration: one buffer is made for each declared input bus, and
        // before it there would be none.
        allocateCleanInputs(std::max(bufferFramesFor(processSetup.maxSamplesPerBlock), kScratchFrames));
        effect_->setSampleRate(static_cast<float>(processSetup.sampleRate));
        effect_->setBlockSize(bufferFramesFor(processSetup.maxSamplesPerBlock));
    } catch (...) {
        return kOutOfMemory;
    }
    return kResultOk;
}

void Norix_VST3::declareBussesAndParameters()
{
    TChar name[128];
    textTo16("Root", name, 128);
    // The root unit names its program list by kProgramParamId. The same number identifies the
    // program parameter and the list in getProgramListInfo, which is how the host connects the
    // three.
    units_.push_back(std::make_unique<Unit>(name, kRootUnitId, kNoParentUnitId,
                                            static_cast<ProgramListID>(kProgramParamId)));

    if (descriptor_.inputBusCount > 0) {
        textTo16("Stereo In", name, 128);
        addAudioInput(name, SpeakerArr::kStereo);
    }
    // Added after the main input, so the sidechain is input bus 1 when there is a main input and
    // bus 0 when there is none. The bus order is what the host's indices refer to.
    if (descriptor_.hasSidechain) {
        textTo16("Sidechain", name, 128);
        addAudioInput(name, SpeakerArr::kStereo, kAux);
    }
    // Counts from 1 because the number is shown to the user: an effect called X gets "X Stereo Out
    // 1" first.
    for (int i = 1; i <= descriptor_.outputBusCount; ++i) {
        const std::string text =
            Core::formatString("%s Stereo Out %i", descriptor_.name != nullptr ? descriptor_.name : "", i);
        textTo16(text.c_str(), name, 128);
        addAudioOutput(name, SpeakerArr::kStereo);
    }
    if (descriptor_.pluginType == Norix::kPluginMidiEffect || descriptor_.pluginType == Norix::kPluginInstrument) {
        textTo16("Midi In", name, 128);
        addEventInput(name, descriptor_.midiChannelCount);
    }

    addParameters();
}

// Each effect parameter takes its host index as its ParamID. beginEdit, endEdit and
// setParameterAutomated rely on this when they cast an index to an id. A null property leaves a
// gap in the ids and does not shift those after it.
void Norix_VST3::addParameters()
{
    const int count = effect_->getHostParameterCount();
    // The two extra places are for the bypass and the program parameter; the MIDI controller
    // parameters come on top.
    parameters.init(count + 2);
    effectParameters_.clear();
    effectParameters_.reserve(static_cast<size_t>(count));
    bool haveBypass = false;
    for (int j = 0; j < count; ++j) {
        Norix::CProperty* p = effect_->getHostParameter(j);
        if (p == nullptr)
            continue;
        std::string key = p->getKey();
        Core::toUpperCase(key);
        // The key was put in upper case, so "kBypass" and "bypass" both match. Only the first
        // match becomes the host's bypass; a later one stays an ordinary parameter.
        const bool bypass = !haveBypass && (key == "BYPASS" || key == "KBYPASS");
        if (bypass) {
            haveBypass = true;
            bypassParamId_ = static_cast<ParamID>(j);
        }
        char title[Norix::CProperty::kNameCapacity];
        copyHostParameterTitle(effect_, p, title, sizeof title);
        // Switches and whole numbers offer their steps, so that hosts step their automation instead of gliding
        // across them; the bypass is a switch whatever its property.
        const int32 steps = bypass ? 1 : p->getStepCount();
        auto* parameter = new NorixVST3Parameter(p, static_cast<ParamID>(j), false, steps, bypass, title);
        // Only parameters the container accepted are listed. The list holds plain pointers and
        // deletes nothing.
        if (parameters.addParameter(parameter) != nullptr)
            effectParameters_.push_back(parameter);
        p->addListener(this, false);
    }
    // Kept the same length as effectParameters_, so index i means the same parameter in both when
    // an editor load is compared.
    editorLoadBefore_.assign(effectParameters_.size(), 0.0f);
    // An effect without a bypass property still offers the host one, as a list with the two
    // entries Off and On. It is not a NorixVST3Parameter, so the loops over bound parameters pass
    // it by.
    if (!haveBypass) {
        TChar text[128];
        textTo16("Bypass", text, 128);
        auto* list = new StringListParameter(text, kBypassParamId, nullptr,
                                             ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, kRootUnitId);
        textTo16("Off", text, 128);
        list->appendString(text);
        textTo16("On", text, 128);
        list->appendString(text);
        parameters.addParameter(list);
        bypassParamId_ = kBypassParamId;
    }
    // Programs 0 .. count - 1: as many steps as programs after the first.
    parameters.addParameter(new NorixVST3Parameter(&programProperty_, kProgramParamId, true,
                                                   std::max(descriptor_.programCount - 1, 0), false));
    programProperty_.addListener(this, false);

    // VST3 delivers controllers as parameter changes, so every channel and controller pair needs a
    // parameter of its own. Controller 7 on channel 2 gets the title "kMidiCC7-Channel 2" and the
    // id at index 2 * kMidiControllersPerChannel + 7. With no flags set, hosts do not offer these
    // for automation.
    if (descriptor_.pluginType != Norix::kPluginEffect) {
        for (int32 channel = 0; channel < kMidiChannels; ++channel)
            for (int32 controller = 0; controller < kMidiControllersPerChannel; ++controller) {
                TChar title[128];
                const std::string text = Core::formatString("kMidiCC%i-Channel %i", controller, channel);
                textTo16(text.c_str(), title, 128);
                parameters.addParameter(new Parameter(
                    title, static_cast<ParamID>(midiControllerIds_[channel * kMidiControllersPerChannel + controller]),
                    nullptr, 0.0, 0, ParameterInfo::kNoFlags, kRootUnitId));
            }
    }
}

// Must run while the effect is alive, since it walks the effect's properties. Both callers delete
// the effect only afterwards.
void Norix_VST3::detachParameters()
{
    // Every bound parameter leaves its property's listeners before the properties die, and so does this
    // wrapper: no listener outlives terminate.
    effectParameters_.clear();
    for (int32 i = 0; i < parameters.getParameterCount(); ++i)
        if (auto* bound = dynamic_cast<NorixVST3Parameter*>(parameters.getParameterByIndex(i)))
            bound->detach();
    if (effect_ != nullptr) {
        const int count = effect_->getHostParameterCount();
        for (int j = 0; j < count; ++j)
            if (Norix::CProperty* p = effect_->getHostParameter(j))
                p->removeListener(this);
    }
    programProperty_.removeListener(this);
}

// Calls each bound parameter's listener by hand, as though its property had just announced a
// change. The program parameter is included, because it is bound to a property too.
void Norix_VST3::syncParameters()
{
    // A state load may set properties without telling their listeners.
    for (int32 i = 0; i < parameters.getParameterCount(); ++i)
        if (auto* bound = dynamic_cast<NorixVST3Parameter*>(parameters.getParameterByIndex(i)))
            if (Norix::CProperty* property = bound->getProperty())
                bound->parameterChanged(property);
}

tresult Norix_VST3::terminate()
{
    HostCall call(this);
    // Views still open close their editor before the effect (and its editor) goes; the list is emptied without
    // releasing them (each still holds its reference on this wrapper).
    for (Norix_VST3_EditorView* view : openViews_)
        view->detachFromEffect();
    openViews_.clear();
    {
        // Keeps audio blocks out while the parameters, the units and the effect are taken away, so
        // that no block meets a half-removed effect.
        CProcessGate::ControlScope scope(gate_);
        active_.store(false, std::memory_order_relaxed);
        detachParameters();
        units_.clear();
        delete effect_;
        effect_ = nullptr;
    }
    // What the host was still to learn was about this effect, and the handler goes with terminate.
    pendingRestart_.store(0);
    pendingUnitNotice_.store(false);
    return SingleComponentEffect::terminate();
}

// Rebuilds the whole set, one stereo buffer per input bus. Both callers hold the gate, because a
// block must not be using the old buffers as they are freed.
void Norix_VST3::allocateCleanInputs(int frames)
{
    cleanInputs_.clear();
    for (int32 b = 0; b < audioInputs.count(); ++b) {
        auto buffer = std::make_unique<Norix::CStereoBuffer>();
        buffer->allocate(frames);
        cleanInputs_.push_back(std::move(buffer));
    }
}

tresult Norix_VST3::activate(bool on)
{
    // With no effect there is nothing to switch, and that counts as success.
    if (effect_ == nullptr)
        return kResultOk;
    CProcessGate::ControlScope scope(gate_);
    if (on) {
        effect_->resume();
        effect_->reset();
    } else {
        effect_->suspend();
    }
    return kResultOk;
}

tresult Norix_VST3::setActive(TBool state)
{
    // Hosts read the latency as they activate us; one that does not hears of a change at the next safe point
    // (some answer kLatencyChanged by deactivating and activating us: never from in here).
    HostCall call(this);
    const tresult result = activate(state != 0);
    // Follows the host's request even when there is no effect. deliverHostNotices reports a
    // latency change only while this is set.
    active_.store(state != 0, std::memory_order_relaxed);
    return result;
}

tresult Norix_VST3::setState(IBStream* state)
{
    HostCall call(this);
    if (state == nullptr || effect_ == nullptr)
        return kResultFalse;
    // The state starts with two 32-bit integers, the chunk size and the program number, followed
    // by that many bytes of chunk. getState writes the same layout, so a change to one must be
    // made in both.
    int32 header[2] = {0, 0};
    if (readFully(state, header, sizeof header) != static_cast<int32>(sizeof header))
        return kResultFalse;
    const int32 size = header[0];
    const int32 program = header[1];
    // At least 1, so that an effect declaring no programs still accepts its own saved program 0.
    const int32 programCount = std::max(descriptor_.programCount, 1);
    // Both fields are checked before anything is allocated or applied, so a bad header leaves the
    // effect as it was.
    if (size <= 0 || size > kMaxStateChunk || program < 0 || program >= programCount)
        return kResultFalse;
    std::vector<char> chunk;
    if (!readChunk(state, size, chunk))
        return kResultFalse; // nothing applied
    bool loaded = false;
    {
        // Taken only after the whole chunk has been read, so a slow stream does not hold up the
        // audio.
        CProcessGate::ControlScope scope(gate_);
        const int previousProgram = effect_->getProgram();
        // The program is selected before the chunk is loaded, so that the chunk's values are the
        // ones left standing. The former program is remembered for the case that the chunk is
        // refused.
        effect_->setProgram(program);
        loaded = loadEffectState(effect_, chunk.data(), size, true);
        if (!loaded)
            effect_->setProgram(previousProgram); // the effect refused the chunk: nothing changes
        else
            countHostLoad();
    }
    if (!loaded)
        return kResultFalse;
    // Runs only after a successful load and outside the gate, bringing the controller's values in
    // line with the effect.
    syncParameters();
    return kResultOk;
}

tresult Norix_VST3::getState(IBStream* state)
{
    if (state == nullptr || effect_ == nullptr)
        return kResultFalse;
    // Only reads: the effect builds its chunk under a lock of its own, which no block takes, so the audio runs on
    // meanwhile (hosts save their projects while they play).
    void* data = nullptr;
    const int32 program = effect_->getProgram();
    const int32 size = effect_->getChunk(&data);
    if (size <= 0 || data == nullptr)
        return kResultFalse;
    // Writing stops at the first failure. The chunk memory is the effect's own and is not freed
    // here.
    if (!writeFully(state, &size, 4) || !writeFully(state, &program, 4) || !writeFully(state, data, size))
        return kResultFalse;
    return kResultOk;
}

tresult Norix_VST3::setComponentState(IBStream* state)
{
    // This object is its own component: setState has applied the state already (applying it again would load
    // the chunk twice). The controller's values follow the effect. The host, which may have taken the declared
    // defaults for the values, learns them once this call has returned: the values still unknown to it go out
    // with the next block, and it is asked to read them all again at the next safe point.
    HostCall call(this);
    if (state == nullptr || effect_ == nullptr)
        return kResultFalse;
    syncParameters();
    requestRestart(kParamValuesChanged);
    return kResultOk;
}

// Called with the gate held, after the new values are in place. It records each loaded value as
// known to the host, so that the load is not sent back as if it were a series of edits.
void Norix_VST3::countHostLoad()
{
    // The host reads every value back as the load returns: the exchange goes on from the loaded values.
    for (NorixVST3Parameter* parameter : effectParameters_)
        if (Norix::CProperty* property = parameter->getProperty())
            parameter->hostLoaded(property->getNormalizedValue());
    loads_.fetch_add(1, std::memory_order_release); // before the gate lets the next block in
}

void Norix_VST3::requestRestart(int32 flags)
{
    // Without a handler the request is dropped, not stored for one that arrives later.
    if (getComponentHandler() == nullptr)
        return;
    // Flags are merged: if values and titles both change during one host call, the host gets a
    // single restart carrying both.
    pendingRestart_.fetch_or(flags);
    deliverHostNotices();
}

void Norix_VST3::deliverHostNotices()
{
    if (hostCalls_.load() > 0 || getComponentHandler() == nullptr)
        return; // the host may hold its locks: the next safe point
    // Taking and clearing in one step means a flag set by another thread after this point is kept
    // for the next delivery and not lost.
    int32 flags = pendingRestart_.exchange(0);
    const int32 latency = latency_.load(std::memory_order_relaxed);
    const int32 known = hostLatency_.load(std::memory_order_relaxed);
    // If the host knows a latency of 0 and the effect now reports 64, the flag is added and 64 is
    // recorded, so the next pass finds no difference. A negative known value adds no flag, as
    // there is nothing to correct.
    if (active_.load(std::memory_order_relaxed) && known >= 0 && latency != known)
        flags |= kLatencyChanged;
    if ((flags & kLatencyChanged) != 0)
        hostLatency_.store(latency, std::memory_order_relaxed); // the host reads it in answer
    if ((flags & kParamValuesChanged) != 0) {
        // The host reads every value in answer: it knows them all.
        for (NorixVST3Parameter* parameter : effectParameters_) {
            parameter->setHostKnown(static_cast<float>(parameter->getNormalized()));
            parameter->setTold(true);
        }
    }
    // All records are updated before this call, because the host may call back into this object
    // from inside it.
    if (flags != 0)
        restartComponent(flags);
    // The exchange turns several display updates into one notice.
    if (pendingUnitNotice_.exchange(false))
        notifyUnitHandler();
}

// Accepts only the layout that is already declared: the counts and every arrangement must match.
// Null arrays are allowed only where the count is zero.
tresult Norix_VST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts)
{
    if (numIns != audioInputs.count() || numOuts != audioOutputs.count())
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (inputs[i] != audioInputs.busses[static_cast<size_t>(i)].arrangement)
            return kResultFalse;
    for (int32 i = 0; i < numOuts; ++i)
        if (outputs[i] != audioOutputs.busses[static_cast<size_t>(i)].arrangement)
            return kResultFalse;
    return SingleComponentEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

uint32 Norix_VST3::getLatencySamples()
{
    // Each read also records what the host has now seen, so that an unchanged latency causes no
    // restart later. The raw value is recorded, even a negative one that the host gets as 0,
    // because deliverHostNotices compares raw values.
    const int32 latency = latency_.load(std::memory_order_relaxed);
    hostLatency_.store(latency, std::memory_order_relaxed);
    return latency > 0 ? static_cast<uint32>(latency) : 0;
}

uint32 Norix_VST3::getTailSamples()
{
    return kTailSamples;
}

tresult Norix_VST3::setupProcessing(ProcessSetup& setup)
{
    HostCall call(this);
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue || setup.maxSamplesPerBlock < 0 ||
        !isSupportedSampleRate(setup.sampleRate))
        return kResultFalse;
    // Buffer allocation can throw, and an exception must not cross into the host, so it becomes an
    // error code here.
    try {
        return setupProcessingGated(setup);
    } catch (...) {
        return kOutOfMemory;
    }
}

tresult Norix_VST3::setupProcessingGated(ProcessSetup& setup)
{
    CProcessGate::ControlScope scope(gate_);
    if (setup.sampleRate != processSetup.sampleRate && effect_ != nullptr)
        effect_->setSampleRate(static_cast<float>(setup.sampleRate));
    if (setup.maxSamplesPerBlock != processSetup.maxSamplesPerBlock) {
        // Blocks longer than the buffers are processed in pieces (see process).
        const int frames = std::max(bufferFramesFor(setup.maxSamplesPerBlock), kScratchFrames);
        // The buffers never fall below kScratchFrames, however small the host's blocks are, while
        // the effect is told the block size without that floor.
        scratch_.allocate(frames);
        allocateCleanInputs(frames);
        if (effect_ != nullptr)
            effect_->setBlockSize(bufferFramesFor(setup.maxSamplesPerBlock));
    }
    // Comes last because the comparisons above need the previous setup, which this call replaces.
    return SingleComponentEffect::setupProcessing(setup);
}

namespace {

// 1.7 becomes 1.0 and -0.2 becomes 0.0. The first test is written so that NaN fails it and falls
// through to 0.0.
ParamValue clampNormalized(ParamValue v)
{
    return v >= 0.0 ? (v <= 1.0 ? v : 1.0) : 0.0; // NaN too
}

} // namespace

ParamValue Norix_VST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    return SingleComponentEffect::normalizedParamToPlain(id, clampNormalized(valueNormalized));
}

ParamValue Norix_VST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    // Clamped on the way out, since the plain range differs from parameter to parameter; a plain
    // value beyond it ends at 0 or 1.
    return clampNormalized(SingleComponentEffect::plainParamToNormalized(id, plainValue));
}

tresult Norix_VST3::setParamNormalized(ParamID id, ParamValue value)
{
    HostCall call(this);
    if (id != kProgramParamId)
        return kResultOk; // the host's mirror of values the effect already has
    Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr)
        return kResultOk;
    SingleComponentEffect::setParamNormalized(id, value);
    const ParamValue plain = parameter->toPlain(value);
    if (effect_ != nullptr) {
        CProcessGate::ControlScope scope(gate_);
        effect_->setProgram(static_cast<int>(plain));
        countHostLoad(); // a load too: the host reads the program's values back
        valuesLoaded();
    }
    requestRestart(kParamValuesChanged);
    return kResultOk;
}

IPlugView* Norix_VST3::createView(FIDString name)
{
    // Only the view type "editor" is offered, and only while an effect exists.
    if (name == nullptr || std::strcmp(name, "editor") != 0 || effect_ == nullptr)
        return nullptr;
    Norix::IPluginEditor* editor = effect_->getEditor();
    Norix::EditorRect rect;
    {
        PlatUiScope ui; // the editor's rectangle belongs to its UI
        if (editor == nullptr || !editor->getRect(&rect))
            return nullptr;
    }
    // The view starts at the origin, so the rectangle's right and bottom serve as width and
    // height.
    const ViewRect size{0, 0, static_cast<int32>(rect.right), static_cast<int32>(rect.bottom)};
    auto* view = new Norix_VST3_EditorView(this, size);
    // Remembered without a reference of its own, so that terminate can detach views still open.
    // The caller owns the returned one, and forgetView must remove it from the list before it
    // dies.
    openViews_.push_back(view);
    return view;
}

// A view that is not listed is ignored, as happens when it closes after terminate has emptied the
// list.
void Norix_VST3::forgetView(Norix_VST3_EditorView* view)
{
    auto it = std::find(openViews_.begin(), openViews_.end(), view);
    if (it != openViews_.end())
        openViews_.erase(it);
}

bool Norix_VST3::updateDisplay()
{
    if (getComponentHandler() != nullptr) {
        pendingUnitNotice_.store(true);
        deliverHostNotices();
    }
    return true;
}

void Norix_VST3::notifyUnitHandler()
{
    IComponentHandler* handler = getComponentHandler();
    IUnitHandler* unitHandler = nullptr;
    // IUnitHandler is optional for a host, so one without it is simply not told. A successful
    // query hands over a reference, which is released at the end.
    if (handler == nullptr ||
        handler->queryInterface(IUnitHandler::iid.data, reinterpret_cast<void**>(&unitHandler)) != kResultOk ||
        unitHandler == nullptr)
        return;
    unitHandler->notifyUnitSelection(kRootUnitId);
    // The -1 is the SDK's value for all programs, so the host reads the names of the whole list
    // again.
    unitHandler->notifyProgramListChange(static_cast<ProgramListID>(kProgramParamId), -1);
    unitHandler->release();
}

bool Norix_VST3::ioChanged()
{
    requestRestart(kIoChanged | kLatencyChanged | kParamTitlesChanged);
    return true;
}

// The buses are fixed by the descriptor when they are declared, so the effect's wish for another
// number is refused, for inputs and outputs alike.
bool Norix_VST3::setNumInputs(int)
{
    return false;
}

bool Norix_VST3::setNumOutputs(int)
{
    return false;
}

int Norix_VST3::setLatency(int samples)
{
    latency_.store(samples, std::memory_order_relaxed);
    deliverHostNotices(); // reported now outside a host's call, else at the next safe point
    return 1;
}

NorixVST3Parameter* Norix_VST3::findBoundParameter(ParamID id) const
{
    // Null both for an unknown id and for a parameter that has no property behind it, such as the
    // added bypass or a MIDI controller.
    return dynamic_cast<NorixVST3Parameter*>(parameters.getParameter(id));
}

bool Norix_VST3::beginEdit(int hostIndex)
{
    if (hostIndex < 0)
        return false;
    Parameter* parameter = parameters.getParameter(static_cast<ParamID>(hostIndex));
    if (parameter == nullptr)
        return false;
    // Marks the parameter before the host hears of the gesture, so that values from the host do
    // not pull against the user's drag. The mark stays until endEdit, so each begin needs its end.
    if (auto* bound = dynamic_cast<NorixVST3Parameter*>(parameter))
        bound->setBeingEdited(true);
    return SingleComponentEffect::beginEdit(static_cast<ParamID>(hostIndex)) == kResultOk;
}

bool Norix_VST3::endEdit(int hostIndex)
{
    if (hostIndex < 0)
        return false;
    Parameter* parameter = parameters.getParameter(static_cast<ParamID>(hostIndex));
    if (parameter == nullptr)
        return false;
    if (auto* bound = dynamic_cast<NorixVST3Parameter*>(parameter))
        bound->setBeingEdited(false);
    return SingleComponentEffect::endEdit(static_cast<ParamID>(hostIndex)) == kResultOk;
}

void Norix_VST3::setParameterAutomated(int hostIndex, float normalized)
{
    if (hostIndex >= 0)
        performEdit(static_cast<ParamID>(hostIndex), normalized);
}

float Norix_VST3::getTempo()
{
    return tempo_.load(std::memory_order_relaxed);
}

int Norix_VST3::getHostInterface()
{
    return Norix::kHostInterfaceVst3;
}

void Norix_VST3::parametersChanged()
{
    requestRestart(kParamValuesChanged | kParamTitlesChanged);
}

void Norix_VST3::valuesLoaded()
{
    // Only counts the load and tells the host nothing, so it can be called with the gate held, as
    // setParamNormalized does.
    valueLoads_.fetch_add(1, std::memory_order_release);
}

// Takes a snapshot of every value before the editor loads something. endEditorLoad compares
// against it, so the two must be called as a pair, in this order.
void Norix_VST3::beginEditorLoad()
{
    for (size_t i = 0; i < effectParameters_.size() && i < editorLoadBefore_.size(); ++i)
        if (Norix::CProperty* property = effectParameters_[i]->getProperty())
            editorLoadBefore_[i] = property->getNormalizedValue();
}

void Norix_VST3::endEditorLoad()
{
    for (size_t i = 0; i < effectParameters_.size() && i < editorLoadBefore_.size(); ++i) {
        NorixVST3Parameter* parameter = effectParameters_[i];
        Norix::CProperty* property = parameter->getProperty();
        if (property == nullptr)
            continue;
        const float now = property->getNormalizedValue();
        // Skipped only if the load left the value alone and the host already has it. A value that
        // was and still is 0.5 is sent all the same when the host last knew 0.3.
        if (now == editorLoadBefore_[i] && now == parameter->getHostKnown())
            continue;
        // An edit of its own, without holding the parameter against the host's values meanwhile (as a drag does).
        const ParamID id = parameter->getInfo().id;
        SingleComponentEffect::beginEdit(id);
        performEdit(id, now);
        SingleComponentEffect::endEdit(id);
        // Recorded as known and told after the edit, so that the same value is not reported a
        // second time.
        parameter->setHostKnown(now);
        parameter->setTold(true);
    }
}

// Empty because the bound parameters listen to the same properties themselves and take each change
// from there.
void Norix_VST3::parameterChanged(Norix::CProperty*) noexcept
{
}

// ---- Units, program list, MIDI mapping ----

int32 Norix_VST3::getUnitCount()
{
    return static_cast<int32>(units_.size());
}

tresult Norix_VST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (unitIndex < 0 || unitIndex >= getUnitCount())
        return kResultFalse;
    info = units_[static_cast<size_t>(unitIndex)]->getInfo();
    return kResultOk;
}

int32 Norix_VST3::getProgramListCount()
{
    // One program leaves nothing to choose, so no list is offered. getProgramListInfo applies the
    // same test and must agree with this count.
    return descriptor_.programCount > 1 ? 1 : 0;
}

tresult Norix_VST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    if (descriptor_.programCount <= 1 || listIndex != 0)
        return kResultFalse;
    info.id = static_cast<ProgramListID>(kProgramParamId);
    textTo16("Presets", info.name, 128);
    info.programCount = descriptor_.programCount;
    return kResultOk;
}

tresult Norix_VST3::getProgramName(ProgramListID listId, int32 programIndex, TChar* name)
{
    if (listId != static_cast<ProgramListID>(kProgramParamId) || effect_ == nullptr || name == nullptr)
        return kResultFalse;
    // Zeroed first and terminated again after the call, so the name is a valid string even if the
    // effect writes nothing or fills the whole buffer.
    char text[256] = {};
    effect_->getProgramNameIndexed(programIndex, text);
    text[sizeof text - 1] = '\0';
    textTo16(text, name, 128);
    return kResultOk;
}

tresult Norix_VST3::getProgramInfo(ProgramListID, int32, CString attributeId, TChar* attributeValue)
{
    // This is the one attribute answered, with the same category for every program; any other gets
    // a refusal.
    if (attributeId == nullptr || attributeValue == nullptr || std::strcmp(attributeId, "MusicalInstrument") != 0)
        return kResultFalse;
    textTo16("Musical FX|Other", attributeValue, 128);
    return kResultOk;
}

tresult Norix_VST3::hasProgramPitchNames(ProgramListID, int32)
{
    return kResultFalse;
}

tresult Norix_VST3::getProgramPitchName(ProgramListID, int32, int16, TChar*)
{
    return kResultFalse;
}

UnitID Norix_VST3::getSelectedUnit()
{
    return selectedUnit_;
}

tresult Norix_VST3::selectUnit(UnitID unitId)
{
    // Only an existing unit can be selected; an unknown id leaves the selection as it was.
    for (const auto& unit : units_)
        if (unit->getInfo().id == unitId) {
            selectedUnit_ = unitId;
            return kResultOk;
        }
    return kResultFalse;
}

tresult Norix_VST3::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
    return kResultFalse;
}

tresult Norix_VST3::setUnitProgramData(int32, int32, IBStream*)
{
    return kResultFalse;
}

tresult Norix_VST3::programDataSupported(ProgramListID)
{
    return kResultOk;
}

tresult Norix_VST3::getProgramData(ProgramListID, int32, IBStream*)
{
    return kResultFalse;
}

tresult Norix_VST3::setProgramData(ProgramListID, int32, IBStream*)
{
    return kResultFalse;
}

tresult Norix_VST3::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                ParamID& id)
{
    // Plain effects are refused because addParameters declares no controller parameters for them,
    // and an id given out here would lead to nothing. The range checks keep the table index below
    // within the declared channels and controllers.
    if (busIndex != 0 || midiControllerNumber < 0 || midiControllerNumber >= kMidiControllersPerChannel ||
        channel < 0 || channel >= kMidiChannels || descriptor_.pluginType == Norix::kPluginEffect)
        return kResultFalse;
    id = static_cast<ParamID>(midiControllerIds_[channel * kMidiControllersPerChannel + midiControllerNumber]);
    return kResultOk;
}
