// The audio path of Norix_VST3: one VST 3 block becomes events, queued parameter changes and sub-blocks of the
// framework's process call.
#include "adapters/vst3/Norix_VST3.h"

#include "adapters/vst3/NorixVST3Parameter.h"
#include "framework/CProcessContext.h"
#include "framework/NorixOS.h"
#include "framework/TempoTiming.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kPitchBendScale = 16383.0;
constexpr double kMidiScale = 127.0;
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kDefaultTempo = 1.0;

void copyFinite(const float* from, float* to, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        to[i] = std::isfinite(from[i]) ? from[i] : 0.0f;
}

} // namespace

void Norix_VST3::pushEvent(const Norix::CMidiEvent& event) noexcept
{
    if (eventQueue_.size() < eventQueue_.capacity())
        eventQueue_.push_back(event); // never grows: the room was reserved at construction
}

void Norix_VST3::silenceOutputs(ProcessData& data) noexcept
{
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
            if (bus.channelBuffers32[c] != nullptr)
                std::memset(bus.channelBuffers32[c], 0, sizeof(float) * static_cast<size_t>(data.numSamples));
    }
}

namespace {

// The value of a queue's last point (clamped to 0..1, NaN as 0) and its offset; false for an empty or broken queue.
bool lastPointOf(IParamValueQueue* queue, int32& offset, ParamValue& value) noexcept
{
    if (queue == nullptr)
        return false;
    const int32 points = queue->getPointCount();
    if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
        return false;
    if (!(value >= 0.0))
        value = 0.0; // NaN too
    else if (value > 1.0)
        value = 1.0;
    return true;
}

} // namespace

void Norix_VST3::takeParameterChanges(IParameterChanges* changes, bool applyNow) noexcept
{
    // What the host sent with blocks that gave way to one of its calls comes first, at this block's start, unless
    // this block changes the parameter again (a block holds one change of a parameter: the latest).
    const int32 count = changes != nullptr ? changes->getParameterCount() : 0;
    for (const HeldChange& held : heldChanges_) {
        bool changedAgain = false;
        for (int32 i = 0; i < count && !changedAgain; ++i) {
            IParamValueQueue* queue = changes->getParameterData(i);
            changedAgain = queue != nullptr && queue->getParameterId() == held.id && queue->getPointCount() > 0;
        }
        if (!changedAgain)
            takeParameterChange(held.id, 0, held.value, applyNow);
    }
    heldChanges_.clear();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        int32 offset = 0;
        ParamValue value = 0.0;
        if (lastPointOf(queue, offset, value))
            takeParameterChange(queue->getParameterId(), offset, value, applyNow);
    }
}

void Norix_VST3::holdParameterChanges(IParameterChanges* changes) noexcept
{
    if (changes == nullptr)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        int32 offset = 0;
        ParamValue value = 0.0;
        if (!lastPointOf(queue, offset, value))
            continue;
        const ParamID id = queue->getParameterId();
        auto held = std::find_if(heldChanges_.begin(), heldChanges_.end(),
                                 [id](const HeldChange& change) { return change.id == id; });
        if (held != heldChanges_.end())
            held->value = value; // the later block's value
        else if (heldChanges_.size() < heldChanges_.capacity())
            heldChanges_.push_back(HeldChange{id, value}); // never grows: the room was reserved at construction
    }
}

void Norix_VST3::takeParameterChange(ParamID id, int32 offset, ParamValue value, bool applyNow) noexcept
{
    if (id >= kMidiControllerBase && id < kMidiControllerBase + static_cast<ParamID>(kMidiControllerIds)) {
        const int32 k = static_cast<int32>(id - kMidiControllerBase);
        const int32 channel = k / kMidiControllersPerChannel;
        const int32 controller = k % kMidiControllersPerChannel;
        Norix::CMidiEvent event{};
        event.sampleOffset = offset;
        event.channel = static_cast<uint8_t>(channel);
        if (controller == 129) {
            const int v = static_cast<int>(value * kPitchBendScale);
            event.status = static_cast<uint8_t>(0xE0 + (channel & 15));
            event.data1 = static_cast<uint8_t>(v & 0x7F);
            event.data2 = static_cast<uint8_t>((v >> 7) & 0x7F);
        } else if (controller < 128) {
            event.status = static_cast<uint8_t>(0xB0 + (channel & 15));
            event.data1 = static_cast<uint8_t>(controller);
            event.data2 = static_cast<uint8_t>(static_cast<int>(value * kMidiScale));
        }
        pushEvent(event);
        return;
    }

    if (id == kBypassParamId && bypassParamId_ == kBypassParamId) {
        if (Parameter* bypass = parameters.getParameter(id)) {
            if (bypass->setNormalized(value))
                activate(value == 0.0); // on suspends, off resumes and resets
        }
        return;
    }

    NorixVST3Parameter* parameter = findBoundParameter(id);
    if (parameter == nullptr || id == kProgramParamId)
        return;
    const bool fresh = parameter->markSentByHost(value);
    if (parameter->isBeingEdited())
        return;
    Norix::CProperty* property = parameter->getProperty();
    if (property == nullptr)
        return;
    if (property->getValueTaker() != nullptr && parameter->wasTold()) {
        // What the host was told of a split, sent back before it said anything of its own (its control follows the
        // output parameter changes): no value of the host's, also where the split has moved since (its next report
        // tells the host). The host's changes of one block come in any order, so this is judged by what the host
        // was told before the block, not by where the values of the block have taken the split meanwhile.
        if (parameter->sendsBackWhatItWasTold(value, kEchoTolerance))
            return;
        // The host's earlier value sent again unchanged, after it was told another: nothing new of the host's (a
        // host that sends every value it has set again in every block, while its control shows what it was told).
        if (!fresh)
            return;
    }
    parameter->setTold(false);
    if (static_cast<double>(property->getNormalizedValue()) == value)
        return;
    // A change the full hand-over cannot take is set at once, like one of a block without audio.
    if (applyNow || effect_->handOverParameterChange(property, static_cast<float>(value), offset) ==
                        Norix::NorixOS::HandOver::Full) {
        // What the property took (its reactions may have bounded it); a value left to another thread that
        // places the values now reaches the parameter from there.
        if (property->offerNormalized(parameter, static_cast<float>(value)))
            parameter->mirrorNormalized(property->getNormalizedValue());
    } else {
        parameter->mirrorNormalized(value);
    }
}

void Norix_VST3::takeEvents(IEventList* events) noexcept
{
    if (events == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e;
        std::memset(&e, 0, sizeof e);
        if (events->getEvent(i, e) != kResultOk)
            continue;
        Norix::CMidiEvent event{};
        event.sampleOffset = e.sampleOffset;
        switch (e.type) {
        case Event::kNoteOnEvent:
            event.status = static_cast<uint8_t>(0x90 | (e.noteOn.channel & 15));
            event.data1 = static_cast<uint8_t>(e.noteOn.pitch & 0x7F);
            event.data2 = static_cast<uint8_t>(static_cast<int>(e.noteOn.velocity * kMidiScale) & 0x7F);
            event.note = e.noteOn.pitch;
            event.type = Norix::kMidiNoteOn;
            event.velocity = e.noteOn.velocity;
            event.channel = static_cast<uint8_t>(e.noteOn.channel);
            break;
        case Event::kNoteOffEvent:
            event.status = static_cast<uint8_t>(0x80 | (e.noteOff.channel & 15));
            event.data1 = static_cast<uint8_t>(e.noteOff.pitch & 0x7F);
            event.note = e.noteOff.pitch;
            event.type = Norix::kMidiNoteOff;
            event.channel = static_cast<uint8_t>(e.noteOff.channel);
            break;
        case Event::kDataEvent: {
            if (e.data.size == 0 || e.data.bytes == nullptr)
                continue;
            const uint32 n = std::min<uint32>(e.data.size, 4);
            uint8_t bytes[4] = {0, 0, 0, 0};
            std::memcpy(bytes, e.data.bytes, n);
            event.status = bytes[0];
            event.data1 = bytes[1];
            event.data2 = bytes[2];
            event.data3 = bytes[3];
            event.type = bytes[0] & 0xF0;
            break;
        }
        default:
            continue;
        }
        pushEvent(event);
    }
}

tresult Norix_VST3::process(ProcessData& data) noexcept
{
    CProcessGate::AudioScope gate(gate_);
    if (!gate.entered() || effect_ == nullptr || scratch_.left() == nullptr) {
        // A state load or re-configuration holds the effect: this block stays silent, and the host's parameter
        // changes wait for the next block that runs.
        holdParameterChanges(data.inputParameterChanges);
        silenceOutputs(data);
        return kResultOk;
    }
    // The first block to run after a load of the host's takes the changes held from the blocks that gave way to
    // it and those the host queued before it, while the host reads the loaded values back. The load counted
    // itself while it held the gate, before this block could enter.
    const uint32 loads = loads_.load(std::memory_order_acquire);
    const bool afterLoad = loads != loadsSeen_;
    loadsSeen_ = loads;
    // After a load (the host's or the editor's) the host's values sent before it are no longer what it last said:
    // a value it sends now is its latest word, even one it sent before the load.
    const uint32 valueLoads = valueLoads_.load(std::memory_order_acquire);
    if (valueLoads != valueLoadsSeen_) {
        valueLoadsSeen_ = valueLoads;
        for (NorixVST3Parameter* parameter : effectParameters_)
            parameter->forgetHostSends();
    }
    const tresult result = processBlock(data);
    reportParameterMoves(data.outputParameterChanges, afterLoad);
    return result;
}

tresult Norix_VST3::processBlock(ProcessData& data) noexcept
{
    // When the last block's output went non-finite: start again from clean filters and envelopes.
    runner_.beginBlock(*effect_);

    const int32 frames = data.numSamples;
    const bool missingInput = data.numInputs <= 0 && descriptor_.inputBusCount > 0;
    const bool missingOutput = data.numOutputs <= 0;
    const bool tooLong = frames > processSetup.maxSamplesPerBlock;
    // Changes of a block that processes no audio (a flush) are applied at once rather than left waiting.
    const bool applyNow = frames <= 0 || missingInput || missingOutput || tooLong;

    // 1. Parameter changes.
    takeParameterChanges(data.inputParameterChanges, applyNow);

    // 2. Nothing to process into.
    if (missingInput || missingOutput)
        return kResultOk;

    // 5, 6. Events.
    takeEvents(data.inputEvents);
    if (!eventQueue_.empty()) {
        effect_->processEvents(&eventQueue_);
        eventQueue_.clear();
    }

    // 7. Transport.
    Norix::CTransportInfo t;
    double rate = kDefaultSampleRate;
    if (const ProcessContext* pc = data.processContext) {
        t.samplePos = static_cast<double>(pc->projectTimeSamples);
        t.ppqPos = pc->projectTimeMusic;
        t.barStartPos = pc->barPositionMusic;
        t.tempo = static_cast<float>(pc->tempo);
        t.playing = (pc->state & ProcessContext::kPlaying) != 0;
        t.cycleActive = (pc->state & ProcessContext::kCycleActive) != 0;
        t.recording = (pc->state & ProcessContext::kRecording) != 0;
        if ((pc->state & ProcessContext::kTimeSigValid) != 0) {
            t.timeSigNumerator = pc->timeSigNumerator;
            t.timeSigDenominator = pc->timeSigDenominator;
        }
        if (pc->sampleRate > 0.0)
            rate = pc->sampleRate;
    } else {
        t.tempo = static_cast<float>(kDefaultTempo);
    }
    t.transportChanged = true;
    t.automationWriting = true;
    t.automationReading = true;
    t.samplesToNextBeat = Norix::samplesToNextBeat(t.tempo, t.ppqPos, processSetup.sampleRate);
    tempo_.store(t.tempo, std::memory_order_relaxed);

    // 8. Longer than promised.
    if (tooLong)
        return kResultFalse;

    // 9. Sub-blocks, cut at pending changes, within pieces no longer than the wrapper's buffers. 10. The queue
    // is cleared.
    Norix::CBlockRunner::Block block;
    block.transport = &t;
    block.frames = frames;
    block.sampleRate = rate;
    block.sliceFrames = scratch_.frames();
    blockData_ = &data;
    runner_.run(*effect_, block, *this);
    blockData_ = nullptr;
    return kResultOk;
}

void Norix_VST3::beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept
{
    ProcessData& data = *blockData_;
    // 3. Channel pointers; what the host leaves out is the scratch buffer (which holds frames samples).
    float* const dump = scratch_.left();
    float* const monoCopy = scratch_.right();
    float** const inputs = channels.inputs;
    float** const outputs = channels.outputs;
    for (int k = 0; k < 2 * Norix::CProcessContext::kMaxBusses; ++k)
        inputs[k] = outputs[k] = dump;
    const int32 numIns = std::min<int32>(data.numInputs, Norix::CProcessContext::kMaxBusses);
    const int32 numOuts = std::min<int32>(data.numOutputs, Norix::CProcessContext::kMaxBusses);
    for (int32 b = 0; b < numIns && data.inputs != nullptr; ++b) {
        const AudioBusBuffers& bus = data.inputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        if (bus.numChannels >= 1 && bus.channelBuffers32[0] != nullptr)
            inputs[2 * b] = bus.channelBuffers32[0] + offset;
        if (bus.numChannels >= 2 && bus.channelBuffers32[1] != nullptr) {
            inputs[2 * b + 1] = bus.channelBuffers32[1] + offset;
        } else {
            inputs[2 * b + 1] = monoCopy;
            std::memmove(monoCopy, inputs[2 * b], sizeof(float) * static_cast<size_t>(frames));
        }
    }
    // Non-finite input never reaches the effect's filters: such a bus is read from a scrubbed copy.
    for (int32 b = 0; b < numIns; ++b) {
        if (Norix::CBlockRunner::allFinite(inputs[2 * b], frames) &&
            Norix::CBlockRunner::allFinite(inputs[2 * b + 1], frames))
            continue;
        Norix::CStereoBuffer* clean =
            b < static_cast<int32>(cleanInputs_.size()) ? cleanInputs_[static_cast<size_t>(b)].get() : nullptr;
        if (clean == nullptr || clean->left() == nullptr || clean->frames() < frames) {
            inputs[2 * b] = inputs[2 * b + 1] = dump;
            continue;
        }
        copyFinite(inputs[2 * b], clean->left(), frames);
        copyFinite(inputs[2 * b + 1], clean->right(), frames);
        inputs[2 * b] = clean->left();
        inputs[2 * b + 1] = clean->right();
    }
    for (int32 b = 0; b < numOuts && data.outputs != nullptr; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        if (bus.numChannels >= 1 && bus.channelBuffers32[0] != nullptr)
            outputs[2 * b] = bus.channelBuffers32[0] + offset;
        if (bus.numChannels >= 2 && bus.channelBuffers32[1] != nullptr)
            outputs[2 * b + 1] = bus.channelBuffers32[1] + offset;
    }
    // 4. The context's busses.
    channels.numInputs = numIns;
    channels.numOutputs = numOuts;
}

bool Norix_VST3::guards(const float* channel) const noexcept
{
    return channel != scratch_.left(); // the scratch buffer reaches no host
}

void Norix_VST3::reportParameterMoves(IParameterChanges* changes, bool afterLoad) noexcept
{
    for (NorixVST3Parameter* parameter : effectParameters_) {
        Norix::CProperty* property = parameter->getProperty();
        if (property == nullptr)
            continue;
        const float now = property->getNormalizedValue();
        ParamValue sent = 0.0;
        bool fresh = false;
        // Sent around a load (afterLoad), a value is reported whatever it is: the host's control shows the loaded
        // value it read back, or its own, whichever came last, and it is told the effect's. So is a value the load
        // changed from what the host was told before it, for a host that learns the loaded values from the blocks.
        const bool sentByHost = parameter->takeSentByHost(sent, fresh);
        const bool dueAfterLoad = afterLoad && parameter->takeReportAfterLoad();
        bool answerAgain = false;
        if (sentByHost && !afterLoad) {
            const bool holdsSent = std::fabs(static_cast<double>(now) - sent) <= kEchoTolerance;
            if (fresh) {
                parameter->setAnsweredAgain(false);
                // The host's own new value, give or take the single-precision round trip: not sent back.
                if (holdsSent) {
                    parameter->setHostKnown(now);
                    continue;
                }
                // The effect holds another value (a split frequency kept apart from its neighbours): the host's
                // new value is answered with it.
                parameter->setHostKnown(static_cast<float>(sent));
            } else {
                // A value sent again unchanged, while the effect holds another: the host may show it again (a typed
                // value, a slider at the end of its travel, a controller sent twice), or send it again in every
                // block while its control follows what it is told. It is answered with where the effect stands,
                // once until the host is told of a move again.
                answerAgain = !holdsSent && !parameter->answeredAgain();
            }
            // Otherwise what the host was last given, its own new value or a report, stands until it is told
            // otherwise.
            if (now == parameter->getHostKnown() && !answerAgain) {
                parameter->mirrorNormalized(now);
                continue;
            }
        } else if (!sentByHost && !dueAfterLoad && now == parameter->getHostKnown()) {
            continue;
        }
        // Moved inside the effect: the controller's value follows, and the host is told.
        parameter->mirrorNormalized(now);
        if (changes == nullptr)
            continue;
        int32 index = 0;
        IParamValueQueue* queue = changes->addParameterData(parameter->getInfo().id, index);
        int32 point = 0;
        if (queue != nullptr && queue->addPoint(0, now, point) == kResultOk) {
            parameter->setHostKnown(now);
            parameter->setTold(true);
            parameter->setAnsweredAgain(answerAgain);
        }
    }
}
