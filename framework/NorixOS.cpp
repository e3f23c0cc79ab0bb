/*
 * Gives an effect its default behaviour: lookups find nothing, chunks are empty and audio
 * processing does nothing, while timing, program, latency, bypass and bus counts are kept in
 * members. Calls meant for the host go through host_, which is tested for null before each use.
 * Bypass and reset work through the virtual suspend and resume, so a derived effect needs to
 * override only those. The fullest logic is in processEvents, which decodes a block's MIDI events
 * in place before it passes them to processEvent.
 */
#include "framework/NorixOS.h"

#include "framework/CProperty.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixCallback.h"

#include <atomic>
#include <utility>

namespace Norix {

namespace {

// The process-wide quantise mode, shared by every instance.
std::atomic<int> g_quantizeMode{NorixOS::kQuantizeOff};

int clampBusses(int busses)
{
    if (busses < 0)
        return 0;
    return busses > CProcessContext::kMaxBusses ? CProcessContext::kMaxBusses : busses;
}

// Moves the all-notes-off event at position i in front of the earlier events that share its sample offset,
// keeping their order behind it.
void moveAllNotesOff(std::vector<CMidiEvent>& events, size_t i) noexcept
{
    // Each swap puts the event displaced by the previous one back behind it. With A, B and the
    // all-notes-off X at one offset and i = 2, the list goes from A B X to X B A, then to X A B.
    // Events at other offsets keep their places.
    for (size_t k = 0; k < i; ++k)
        if (events[k].sampleOffset == events[i].sampleOffset)
            std::swap(events[k], events[i]);
}

// A note on without velocity is a note off: type 128 and status byte 0x80; the channel stays in its own field.
void markNoteOffIfSilent(CMidiEvent& e) noexcept
{
    // The exact comparison is enough for decoded events: a data byte of 0 divided by 127 gives
    // exactly 0.
    if (e.velocity == 0.0f) {
        e.type = kMidiNoteOff;
        e.status = 0x80;
    }
}

// An edit the host hears of: an automatable property that is one of the host's parameters (a host index).
bool isHostEdit(const CProperty* property)
{
    return property != nullptr && property->isAutomatable() && property->getHostIndex() >= 0;
}

} // namespace

NorixOS::NorixOS(NorixCallback* host)
    : host_(host), queue_(std::make_unique<CQueuedParameterChange[]>(kQueueCapacity)), inbox_(kQueueCapacity)
{
}

NorixOS::~NorixOS()
{
    setEditor(nullptr);
}

void NorixOS::setEditor(IPluginEditor* editor)
{
    // Without this test, setting the current editor again would delete it and leave editor_
    // dangling.
    if (editor == editor_)
        return;
    IPluginEditor* old = editor_;
    // The member changes before the delete, so code run by the old editor's destructor no longer
    // finds that editor through getEditor.
    editor_ = editor;
    delete old;
}

void NorixOS::parameterChanged(CProperty*) noexcept {}

void NorixOS::setProgramName(char*) {}

int NorixOS::getProgramName(char* name)
{
    if (name != nullptr)
        name[0] = '\0';
    return 0;
}

bool NorixOS::getProgramNameIndexed(int, char*)
{
    return false;
}

CProperty* NorixOS::getParameterByKey(const char*)
{
    return nullptr;
}

CProperty* NorixOS::getParameter(int)
{
    return nullptr;
}

CProperty* NorixOS::getParameterById(int)
{
    return nullptr;
}

CProperty* NorixOS::getHostParameter(int index)
{
    return getParameter(index);
}

int NorixOS::getParameterIndex(CProperty* property)
{
    if (property == nullptr)
        return -1;
    const int count = getParameterCount();
    // Matches by id, not by address, so a different property object with the same id is found too.
    // Indexes without a property are skipped, and the first match wins.
    for (int i = 0; i < count; ++i) {
        CProperty* p = getHostParameter(i);
        if (p != nullptr && p->getId() == property->getId())
            return i;
    }
    return -1;
}

int NorixOS::getParameterCount()
{
    return 0;
}

int NorixOS::getHostParameterCount()
{
    return getParameterCount();
}

void NorixOS::process(CProcessContext*) noexcept {}

void NorixOS::setSampleRate(float rate)
{
    sampleRate_ = rate;
}

float NorixOS::getSampleRate()
{
    return sampleRate_;
}

void NorixOS::setBlockSize(int frames)
{
    blockSize_ = frames;
}

int NorixOS::getBlockSize()
{
    return blockSize_;
}

void NorixOS::processEvent(CMidiEvent*) noexcept {}

void NorixOS::processEvents(std::vector<CMidiEvent>* events) noexcept
{
    if (events == nullptr)
        return;
    // Two passes: the whole list is decoded and reordered before the first event is handed out,
    // since an all-notes-off found late may have to move ahead of events decoded earlier.
    // Reordering only swaps, so count stays valid.
    const size_t count = events->size();
    for (size_t i = 0; i < count; ++i) {
        CMidiEvent& e = (*events)[i];
        e.channel = static_cast<uint8_t>(e.status & 0x0F);
        const int d1 = e.data1 & 0x7F;
        const int d2 = e.data2 & 0x7F;
        bool checkController = false;
        switch (e.status & 0xF0) {
        case 0x90:
            e.note = d1;
            e.type = kMidiNoteOn;
            e.velocity = static_cast<float>(d2) / 127.0f;
            markNoteOffIfSilent(e);
            break;
        case 0x80:
            e.note = d1;
            e.type = kMidiNoteOff;
            e.velocity = static_cast<float>(d2) / 127.0f;
            break;
        case 0xE0: {
            e.type = kMidiPitchBend;
            // The two 7-bit halves form a value from 0 to 16383, centred on 8192. Data bytes 0 and
            // 64 give 0, 127 and 127 give 8191, and 0 and 0 give -8192.
            int v = d2 * 128 + d1 - 8192;
            if (v > -2 && v < 2)
                v = 0; // a dead zone of one step around the centre
            // Full bend up (8191) and full bend down (-8192) both reach exactly 1.0 in size.
            e.value = v > 0 ? static_cast<float>(v) / 8191.0f : static_cast<float>(v) / 8192.0f;
            break;
        }
        case 0xB0:
            e.type = kMidiControlChange;
            e.controller = d1;
            e.value = static_cast<float>(d2) / 127.0f;
            checkController = true;
            break;
        default:
            // The type the adapter stored decides.
            if (e.type == kMidiNoteOn)
                markNoteOffIfSilent(e);
            else if (e.type == kMidiControlChange)
                checkController = true;
            break;
        }
        if (checkController) {
            // Reads data1 rather than the controller field, because events that arrive here
            // through the default case have not had controller filled in by this loop.
            if ((e.data1 & 0x7F) == 123)
                e.type = kMidiAllNotesOff;
            else if ((e.data1 & 0x7F) == 120)
                e.type = kMidiAllSoundOff;
        }
        // Runs after decoding, as the final type decides. The event swapped into position i comes
        // from an earlier position and is already decoded, so the loop can go on at i + 1; e then
        // refers to that other event.
        if (e.type == kMidiAllNotesOff && i > 0)
            moveAllNotesOff(*events, i);
    }
    for (size_t i = 0; i < count; ++i)
        processEvent(&(*events)[i]);
}

int NorixOS::getChunk(void** data)
{
    if (data != nullptr)
        *data = nullptr;
    return 0;
}

void NorixOS::setChunk(const void*, int) {}

int NorixOS::getBankChunk(void** data)
{
    return getChunk(data);
}

void NorixOS::setBankChunk(const void* data, int size)
{
    setChunk(data, size);
}

bool NorixOS::loadState(const void* data, int size, bool isPreset)
{
    // setChunk and setBankChunk return nothing, so this default cannot notice a refused chunk.
    if (isPreset)
        setChunk(data, size);
    else
        setBankChunk(data, size);
    // Comes last so that the host side is told only once the new values are in place.
    announceValuesLoaded();
    return true;
}

void NorixOS::announceValuesLoaded()
{
    if (host_ != nullptr)
        host_->valuesLoaded();
}

void NorixOS::setProgram(int index)
{
    program_ = index;
}

int NorixOS::getProgram()
{
    return program_;
}

int NorixOS::setInitialDelay(int samples)
{
    // Stored before the report, so a host that asks for the delay from within setLatency gets the
    // new value.
    initialDelay_ = samples;
    return host_ != nullptr ? host_->setLatency(samples) : 0;
}

int NorixOS::getInitialDelay()
{
    return initialDelay_;
}

int NorixOS::reservedSlot()
{
    return 0;
}

void NorixOS::resume() {}

void NorixOS::suspend() {}

void NorixOS::reset()
{
    suspend();
    resume();
}

void NorixOS::beginParameterEdit(CProperty* property)
{
    // Calls the host directly and not through the virtual beginEdit, so an override of beginEdit
    // does not see these edits. endParameterEdit and automateParameter bypass their index-based
    // counterparts in the same way.
    if (isHostEdit(property) && host_ != nullptr)
        host_->beginEdit(property->getHostIndex());
}

void NorixOS::beginEdit(int hostIndex)
{
    if (host_ != nullptr)
        host_->beginEdit(hostIndex);
}

void NorixOS::endParameterEdit(CProperty* property)
{
    if (isHostEdit(property) && host_ != nullptr)
        host_->endEdit(property->getHostIndex());
}

void NorixOS::endEdit(int hostIndex)
{
    if (host_ != nullptr)
        host_->endEdit(hostIndex);
}

void NorixOS::automateParameter(CProperty* property)
{
    // The value is read from the property now, so the caller must set the property before calling
    // this.
    if (isHostEdit(property) && host_ != nullptr)
        host_->setParameterAutomated(property->getHostIndex(), property->getNormalizedValue());
}

void NorixOS::setParameterAutomated(int hostIndex, float normalized)
{
    if (host_ != nullptr)
        host_->setParameterAutomated(hostIndex, normalized);
}

void NorixOS::beginLoad() {}

void NorixOS::endLoad() {}

void NorixOS::setBypass(bool on)
{
    // Set before the virtual call, so an override of suspend or resume that asks getBypass sees
    // the new state.
    bypass_ = on;
    if (on)
        suspend();
    else
        resume();
}

bool NorixOS::getBypass()
{
    return bypass_;
}

void NorixOS::setNumInputs(int busses)
{
    // The host is told the clamped count, not the requested one: a request for -1 is stored and
    // reported as 0. The host's answer is ignored and does not change the stored count.
    numInputs_ = clampBusses(busses);
    if (host_ != nullptr)
        host_->setNumInputs(numInputs_);
}

void NorixOS::setNumOutputs(int busses)
{
    numOutputs_ = clampBusses(busses);
    if (host_ != nullptr)
        host_->setNumOutputs(numOutputs_);
}

int NorixOS::getNumInputs()
{
    return numInputs_;
}

int NorixOS::getNumOutputs()
{
    return numOutputs_;
}

void NorixOS::masterIdle()
{
    if (host_ != nullptr)
        host_->masterIdle();
}

float NorixOS::getTempo()
{
    return host_ != nullptr ? host_->getTempo() : 10.0f;
}

int NorixOS::getMaxSubBlockSize()
{
    return -1;
}

const char* NorixOS::getHostInterfaceName()
{
    static const char* const kNames[] = {"-", "VST2", "VST3", "RTAS", "AU", "AAX", "Norix"};
    if (host_ == nullptr)
        return "NO_CALLBACK";
    const int code = host_->getHostInterface();
    // The bound must match the table above, which is indexed by the HostInterface values. A new
    // code needs both a name at its position and a higher limit here.
    if (code < 0 || code > 6)
        return "";
    return kNames[code];
}

void NorixOS::copyHostParameterTitle(CProperty* property, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    // Terminated first, so a null property yields an empty title instead of leaving old bytes in
    // the buffer.
    out[0] = '\0';
    if (property != nullptr)
        property->copyName(out, capacity);
}

bool NorixOS::applyParameterChange(int, float, CProperty*) noexcept
{
    return false;
}

void NorixOS::setQuantizeMode(int mode)
{
    // A value out of range keeps the previous mode. Relaxed order suffices because the mode is a
    // single number that publishes no other data.
    if (mode >= kQuantizeOff && mode <= kQuantizeMax)
        g_quantizeMode.store(mode, std::memory_order_relaxed);
}

int NorixOS::getQuantizeMode()
{
    return g_quantizeMode.load(std::memory_order_relaxed);
}

} // namespace Norix
