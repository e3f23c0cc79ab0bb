/*
 * Loads a VST 3 module on Linux and drives its plug-in and editor, supplying the objects a host
 * has to offer. Vst3Module::load opens the library and fetches the factory, and createPlugin wraps
 * the component, processor and controller in a Vst3Plugin. That is initialized first, then set up,
 * activated, switched to processing and run. Memory streams, parameter queues and event lists
 * carry data across the interface, and the component handler records the plug-in's reports under a
 * mutex. Vst3EditorView pairs the editor with a Vst3PlugFrame, whose runOnce serves the plug-in's
 * descriptors and timers.
 */
#include "host/effects/Vst3Loader.h"

#include "platform/vst3/vst3_string.h"

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <time.h>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Host {

namespace {

// Asks an object for another of its interfaces. By the VST 3 rules a successful query adds a
// reference, so the caller owns the result and must release it; a null object or an unsupported
// interface gives null.
template <class Interface>
Interface* queryFrom(FUnknown* object)
{
    void* obj = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.data, &obj) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string vst3String(const TChar* text, int capacity)
{
    // UTF-8 needs at most four bytes for a character, hence four for each of up to 128 units and
    // one for the terminator. A larger capacity is cut to 128.
    char buffer[4 * 128 + 1];
    string16ToUtf8(text, std::min(capacity, 128), buffer, sizeof buffer);
    return buffer;
}

// ---- Vst3MemoryStream ----

tresult Vst3MemoryStream::queryInterface(const TUID iid, void** obj)
{
    // Each macro line answers a matching id and returns; falling through means that none matched,
    // and VST 3 then expects a null pointer in obj.
    NORIX_VST3_QUERY(iid, obj, IBStream, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    // The position is clamped to the size because seek may put it past the end: with 10 bytes and
    // position 12 the rest is 10 - 10 = 0 instead of an unsigned wrap. From position 8, a request
    // for 5 gets 2.
    size_t n = std::min(static_cast<size_t>(numBytes), bytes_.size() - std::min(position_, bytes_.size()));
    // A positive readPiece_ caps each read, so the plug-in sees short reads and has to go on by
    // the count it is given: with 3 set, a request for 10 gets 3.
    if (readPiece_ > 0)
        n = std::min(n, static_cast<size_t>(readPiece_));
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    // Reading at the end is not an error: the result is kResultOk with a count of 0.
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult Vst3MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    // Writing replaces bytes from the position on and grows the stream where needed: 5 bytes at
    // position 8 of 10 end at 13, replacing two and adding three. After a seek past the end,
    // resize fills the gap with zeros.
    const size_t end = position_ + static_cast<size_t>(numBytes);
    if (end > bytes_.size())
        bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(numBytes));
    position_ = end;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult Vst3MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position_);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(bytes_.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // With 10 bytes, kIBSeekEnd and -4 give 6. A target before the start is refused and the
    // position kept; one past the end is accepted, and read and write cope with it.
    const int64 target = base + pos;
    if (target < 0)
        return kResultFalse;
    position_ = static_cast<size_t>(target);
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult Vst3MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64>(position_);
    return kResultOk;
}

// ---- Parameter changes and events ----

tresult Vst3ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    NORIX_VST3_QUERY(iid, obj, IParamValueQueue, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= count_)
        return kResultFalse;
    sampleOffset = offsets_[index];
    value = values_[index];
    return kResultOk;
}

tresult Vst3ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // A full queue refuses the point instead of growing. Points stay in order of arrival, so the
    // caller must add them by rising sample offset, as VST 3 expects.
    if (count_ >= kMaxPoints)
        return kResultFalse;
    offsets_[count_] = sampleOffset;
    values_[count_] = value;
    index = count_++;
    return kResultOk;
}

// The queues are made once, at least one of them, so room settles how many different parameters
// one block can change.
Vst3ParameterChanges::Vst3ParameterChanges(int room) : queues_(static_cast<size_t>(std::max(room, 1))) {}

tresult Vst3ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    NORIX_VST3_QUERY(iid, obj, IParameterChanges, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

IParamValueQueue* Vst3ParameterChanges::getParameterData(int32 index)
{
    // Queues from count_ on are spare and stay hidden from the plug-in.
    return index >= 0 && index < count_ ? &queues_[static_cast<size_t>(index)] : nullptr;
}

IParamValueQueue* Vst3ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // A parameter has one queue per block: a known id gets its own back, a new id takes the next
    // spare one. When none is left the result is null and index stays as it was.
    for (int32 i = 0; i < count_; ++i)
        if (queues_[static_cast<size_t>(i)].getParameterId() == id) {
            index = i;
            return &queues_[static_cast<size_t>(i)];
        }
    if (count_ >= static_cast<int32>(queues_.size()))
        return nullptr;
    index = count_;
    queues_[static_cast<size_t>(count_)].reset(id);
    return &queues_[static_cast<size_t>(count_++)];
}

bool Vst3ParameterChanges::add(ParamID id, int32 sampleOffset, ParamValue value)
{
    int32 index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    int32 point = 0;
    // False when no queue is free for the id or its queue is full; the change is then not in the
    // block.
    return queue != nullptr && queue->addPoint(sampleOffset, value, point) == kResultOk;
}

tresult Vst3EventList::queryInterface(const TUID iid, void** obj)
{
    NORIX_VST3_QUERY(iid, obj, IEventList, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= getEventCount())
        return kResultFalse;
    e = events_[static_cast<size_t>(index)];
    return kResultOk;
}

tresult Vst3EventList::addEvent(Event& e)
{
    // The reserved capacity is the limit, so push_back here never reallocates; an event beyond it
    // is refused.
    if (events_.size() >= events_.capacity())
        return kResultFalse;
    events_.push_back(e);
    return kResultOk;
}

// ---- Host objects ----

tresult Vst3ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    NORIX_VST3_QUERY(iid, obj, IComponentHandler, this);
    NORIX_VST3_QUERY(iid, obj, IUnitHandler, this);
    // The class has two interface bases, each with an FUnknown of its own, so the conversion must
    // name one. Using the same one each time keeps the FUnknown pointer stable, by which COM-style
    // objects are told apart.
    if (sameId(iid, FUnknown::iid.data)) {
        addRef();
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3ComponentHandler::beginEdit(ParamID id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Edits are kept in order of arrival, so a gesture reads back as Begin, Perform, End. Begin
    // and End have no value and carry 0.0.
    edits_.push_back({Edit::Begin, id, 0.0});
    return kResultOk;
}

tresult Vst3ComponentHandler::performEdit(ParamID id, ParamValue value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    edits_.push_back({Edit::Perform, id, value});
    return kResultOk;
}

tresult Vst3ComponentHandler::endEdit(ParamID id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    edits_.push_back({Edit::End, id, 0.0});
    return kResultOk;
}

tresult Vst3ComponentHandler::restartComponent(int32 flags)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The request is recorded and acknowledged, but nothing is restarted here; the flags can be
    // read through restarts.
    restarts_.push_back(flags);
    return kResultOk;
}

tresult Vst3ComponentHandler::notifyUnitSelection(UnitID)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Both unit calls raise this one counter; which unit or program list was meant is not kept.
    ++unitNotifications_;
    return kResultOk;
}

tresult Vst3ComponentHandler::notifyProgramListChange(ProgramListID, int32)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++unitNotifications_;
    return kResultOk;
}

std::vector<int32> Vst3ComponentHandler::restarts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made under the lock, so the caller can walk it while the plug-in adds further
    // reports.
    return restarts_;
}

std::vector<Vst3ComponentHandler::Edit> Vst3ComponentHandler::edits() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return edits_;
}

int Vst3ComponentHandler::unitNotifications() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unitNotifications_;
}

void Vst3ComponentHandler::clear()
{
    // One lock covers all three records, so a report from another thread is either dropped with
    // the old ones or kept whole.
    std::lock_guard<std::mutex> lock(mutex_);
    restarts_.clear();
    edits_.clear();
    unitNotifications_ = 0;
}

tresult Vst3HostApplication::queryInterface(const TUID iid, void** obj)
{
    NORIX_VST3_QUERY(iid, obj, IHostApplication, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3HostApplication::getName(TChar* name)
{
    if (name == nullptr)
        return kInvalidArgument;
    // The name buffer is a String128 by the interface's definition, hence the room of 128.
    copyAsciiToString16("oxr-render", name, 128);
    return kResultOk;
}

tresult Vst3HostApplication::createInstance(TUID, TUID, void** obj)
{
    // This host makes no objects for the plug-in. obj is still cleared, so that a caller who
    // overlooks the result finds null.
    if (obj != nullptr)
        *obj = nullptr;
    return kResultFalse;
}

// ---- Vst3Plugin ----

Vst3Plugin::~Vst3Plugin()
{
    // Undoes the start in reverse: processing, activity, the controller's link, termination, and
    // the references last, since the calls before need living objects. The checks let a plug-in
    // that createPlugin gave up halfway be destroyed too.
    if (processing_ && processor_ != nullptr)
        processor_->setProcessing(0);
    if (active_ && component_ != nullptr)
        component_->setActive(0);
    if (initialized_) {
        if (controller_ != nullptr) {
            controller_->setComponentHandler(nullptr);
            // A controller that came from the component by query is ended by the component's own
            // terminate; another call here would end it twice.
            if (separateController_)
                controller_->terminate();
        }
        component_->terminate();
    }
    if (controller_ != nullptr)
        controller_->release();
    if (processor_ != nullptr)
        processor_->release();
    if (component_ != nullptr)
        component_->release();
}

bool Vst3Plugin::initialize(std::string& error)
{
    if (initialized_)
        return true;
    if (component_->initialize(static_cast<IHostApplication*>(&hostApplication_)) != kResultOk) {
        error = "the VST 3 component refused to initialize";
        return false;
    }
    // Set before the controller is tried, so the destructor terminates the component even if the
    // controller refuses.
    initialized_ = true;
    if (controller_ != nullptr) {
        if (separateController_ &&
            controller_->initialize(static_cast<IHostApplication*>(&hostApplication_)) != kResultOk) {
            error = "the VST 3 controller refused to initialize";
            return false;
        }
        controller_->setComponentHandler(&handler_);
    }
    return true;
}

bool Vst3Plugin::setupProcessing(double sampleRate, int maxBlockFrames, std::string& error)
{
    const int32 numIns = component_->getBusCount(kAudio, kInput);
    const int32 numOuts = component_->getBusCount(kAudio, kOutput);
    // process passes two channels for each bus, so stereo is proposed for every one of them.
    std::vector<SpeakerArrangement> ins(static_cast<size_t>(numIns), SpeakerArr::kStereo);
    std::vector<SpeakerArrangement> outs(static_cast<size_t>(numOuts), SpeakerArr::kStereo);
    processor_->setBusArrangements(ins.data(), numIns, outs.data(), numOuts);
    // A VST 3 host has to activate the buses it uses, and does so here before setActive.
    for (int32 i = 0; i < numIns; ++i)
        component_->activateBus(kAudio, kInput, i, 1);
    for (int32 i = 0; i < numOuts; ++i)
        component_->activateBus(kAudio, kOutput, i, 1);
    if (processor_->canProcessSampleSize(kSample32) != kResultTrue) {
        error = "the VST 3 plug-in cannot process 32-bit samples";
        return false;
    }
    ProcessSetup setup{kRealtime, kSample32, maxBlockFrames, sampleRate};
    if (processor_->setupProcessing(setup) != kResultOk) {
        error = "the VST 3 plug-in refused the process set-up";
        return false;
    }
    // Remembered once the plug-in has accepted the set-up; a refusal keeps the earlier values.
    sampleRate_ = sampleRate;
    maxBlockFrames_ = maxBlockFrames;
    return true;
}

tresult Vst3Plugin::setActive(bool on)
{
    const tresult result = component_->setActive(on ? 1 : 0);
    // The flag follows the request, not the answer, so the destructor also deactivates a component
    // that returned something other than kResultOk.
    active_ = on;
    return result;
}

tresult Vst3Plugin::setProcessing(bool on)
{
    const tresult result = processor_->setProcessing(on ? 1 : 0);
    // As with active_, the request counts: a plug-in may answer kNotImplemented here and still
    // process.
    processing_ = on;
    return result;
}

tresult Vst3Plugin::process(float** inputs, int numIns, float** outputs, int numOuts, int frames,
                            IParameterChanges* changes, IEventList* events, ProcessContext* context,
                            IParameterChanges* outputChanges) noexcept
{
    // The bus records lie on the stack, so a block allocates nothing for them; a count above eight
    // is cut to eight, a negative one raised to zero.
    constexpr int kMaxBusses = 8;
    AudioBusBuffers inBusses[kMaxBusses];
    AudioBusBuffers outBusses[kMaxBusses];
    numIns = std::clamp(numIns, 0, kMaxBusses);
    numOuts = std::clamp(numOuts, 0, kMaxBusses);
    for (int b = 0; b < numIns; ++b) {
        inBusses[b].numChannels = 2;
        inBusses[b].silenceFlags = 0;
        // The channel pointers lie flat, two per bus: bus 0 takes inputs[0] and inputs[1], bus 1
        // takes inputs[2] and inputs[3]. The caller must supply 2 * numIns of them.
        inBusses[b].channelBuffers32 = inputs + 2 * b;
    }
    for (int b = 0; b < numOuts; ++b) {
        outBusses[b].numChannels = 2;
        outBusses[b].silenceFlags = 0;
        outBusses[b].channelBuffers32 = outputs + 2 * b;
    }
    // Zeroed, so that a field not set below, such as outputEvents, reaches the plug-in as null.
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = numIns;
    data.numOutputs = numOuts;
    data.inputs = numIns > 0 ? inBusses : nullptr;
    data.outputs = numOuts > 0 ? outBusses : nullptr;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outputChanges;
    data.inputEvents = events;
    data.processContext = context;
    return processor_->process(data);
}

bool Vst3Plugin::getState(std::vector<uint8_t>& bytes)
{
    Vst3MemoryStream stream;
    if (component_->getState(&stream) != kResultOk)
        return false;
    // Assigned after success, so a refusal leaves the caller's bytes alone.
    bytes = stream.bytes();
    return true;
}

tresult Vst3Plugin::setState(const std::vector<uint8_t>& bytes)
{
    // The component comes first and the controller then gets the same bytes, so that its values
    // follow. If the component refuses, the controller is left alone; the result returned is the
    // component's.
    const tresult result = setComponentOnlyState(bytes);
    if (result == kResultOk && controller_ != nullptr)
        setControllerComponentState(bytes);
    return result;
}

tresult Vst3Plugin::setComponentOnlyState(const std::vector<uint8_t>& bytes)
{
    Vst3MemoryStream stream(bytes);
    return component_->setState(&stream);
}

tresult Vst3Plugin::setControllerComponentState(const std::vector<uint8_t>& bytes)
{
    if (controller_ == nullptr)
        return kResultFalse;
    // A stream of its own, starting at position 0: the one the component read from would stand
    // wherever that reading stopped.
    Vst3MemoryStream stream(bytes);
    return controller_->setComponentState(&stream);
}

int Vst3Plugin::parameterCount()
{
    return controller_ != nullptr ? controller_->getParameterCount() : 0;
}

bool Vst3Plugin::parameterInfo(int index, ParameterInfo& info)
{
    return controller_ != nullptr && controller_->getParameterInfo(index, info) == kResultOk;
}

std::string Vst3Plugin::parameterTitle(int index)
{
    ParameterInfo info{};
    return parameterInfo(index, info) ? vst3String(info.title) : std::string();
}

std::string Vst3Plugin::valueText(ParamID id, double normalized)
{
    String128 text{};
    if (controller_ == nullptr || controller_->getParamStringByValue(id, normalized, text) != kResultOk)
        return std::string();
    return vst3String(text);
}

// ---- Vst3Module ----

std::string Vst3Module::bundleLibraryPath(const std::string& bundle)
{
    std::string path = bundle;
    // Without this, a trailing slash would leave the name empty. /x/Foo.vst3/ becomes /x/Foo.vst3
    // with the name Foo, which gives /x/Foo.vst3/Contents/x86_64-linux/Foo.so.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0)
        name.resize(name.size() - 5);
    return path + "/Contents/x86_64-linux/" + name + ".so";
}

std::unique_ptr<Vst3Module> Vst3Module::load(const std::string& path, std::string& error)
{
    // A directory is taken for a bundle and anything else for the library itself, so a path that
    // does not exist gets its message from dlerror.
    const std::string library = isDirectory(path) ? bundleLibraryPath(path) : path;
    std::unique_ptr<Vst3Module> module(new Vst3Module());
    // RTLD_NOW makes unresolved functions fail here instead of during a later call, and RTLD_LOCAL
    // keeps the module's symbols out of other libraries' lookups. From here on, an early return
    // closes the library through the module's destructor.
    module->library_ = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module->library_ == nullptr) {
        const char* why = ::dlerror();
        error = "cannot load the VST 3 module " + library + (why != nullptr ? std::string(": ") + why : "");
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntryProc>(::dlsym(module->library_, "ModuleEntry"));
    auto exit = reinterpret_cast<ModuleExitProc>(::dlsym(module->library_, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryProc>(::dlsym(module->library_, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr) {
        error = library + " lacks the VST 3 entry points (ModuleEntry, ModuleExit, GetPluginFactory)";
        return nullptr;
    }
    // On Linux, VST 3 wants ModuleEntry called with the dlopen handle before the factory is asked
    // for.
    if (!entry(module->library_)) {
        error = "ModuleEntry of " + library + " failed";
        return nullptr;
    }
    // Stored after ModuleEntry has succeeded, so the destructor calls ModuleExit just for an entry
    // that worked.
    module->moduleExit_ = exit;
    module->factory_ = getFactory();
    if (module->factory_ == nullptr) {
        error = library + " gives no VST 3 factory";
        return nullptr;
    }
    return module;
}

Vst3Module::~Vst3Module()
{
    // The order matters: the factory's code lies in the library, ModuleExit ends what ModuleEntry
    // began, and after dlclose none of it may be called. Plug-ins made from this module must be
    // gone by then.
    if (factory_ != nullptr)
        factory_->release();
    if (moduleExit_ != nullptr)
        moduleExit_();
    if (library_ != nullptr)
        ::dlclose(library_);
}

bool Vst3Module::factoryInfo(PFactoryInfo& info)
{
    return factory_->getFactoryInfo(&info) == kResultOk;
}

int Vst3Module::classCount()
{
    return factory_->countClasses();
}

bool Vst3Module::classInfo(int index, PClassInfo2& info)
{
    // Cleared first, because the older call below fills fewer fields; vendor, version and
    // subcategories then come out empty.
    std::memset(&info, 0, sizeof info);
    if (IPluginFactory2* factory2 = queryFrom<IPluginFactory2>(factory_)) {
        const bool ok = factory2->getClassInfo2(index, &info) == kResultOk;
        factory2->release();
        return ok;
    }
    // A factory without IPluginFactory2 still gives the basic class data, which is copied field by
    // field into the larger record.
    PClassInfo first{};
    if (factory_->getClassInfo(index, &first) != kResultOk)
        return false;
    std::memcpy(info.cid, first.cid, sizeof info.cid);
    info.cardinality = first.cardinality;
    std::memcpy(info.category, first.category, sizeof info.category);
    std::memcpy(info.name, first.name, sizeof info.name);
    return true;
}

std::unique_ptr<Vst3Plugin> Vst3Module::createPlugin(int index, std::string& error)
{
    PClassInfo2 info{};
    if (!classInfo(index, info)) {
        error = "the VST 3 factory has no class " + std::to_string(index);
        return nullptr;
    }
    // The plug-in object owns what is stored in it from here on, so each early return releases the
    // references gained so far. initialized_ is not yet set, so nothing is terminated.
    std::unique_ptr<Vst3Plugin> plugin(new Vst3Plugin());
    void* obj = nullptr;
    if (factory_->createInstance(info.cid, IComponent::iid.data, &obj) != kResultOk || obj == nullptr) {
        error = "the VST 3 factory could not create the component";
        return nullptr;
    }
    plugin->component_ = static_cast<IComponent*>(obj);
    plugin->processor_ = queryFrom<IAudioProcessor>(plugin->component_);
    if (plugin->processor_ == nullptr) {
        error = "the VST 3 component has no audio processor";
        return nullptr;
    }
    // The component may be its own controller; if not, it names the controller's class, which the
    // same factory creates.
    plugin->controller_ = queryFrom<IEditController>(plugin->component_);
    if (plugin->controller_ == nullptr) {
        // A separate controller class.
        TUID controllerId{};
        if (plugin->component_->getControllerClassId(controllerId) == kResultOk &&
            factory_->createInstance(controllerId, IEditController::iid.data, &obj) == kResultOk && obj != nullptr) {
            plugin->controller_ = static_cast<IEditController*>(obj);
            plugin->separateController_ = true;
        }
    }
    // A missing controller is no error at this point: controller_ stays null, and loadVst3Effect
    // is where such a plug-in is refused.
    return plugin;
}

} // namespace Host

namespace Host {

namespace {

// The monotonic clock keeps timers steady when the system time is set. 2 s and 345678901 ns give
// 2345.
int64_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

tresult Vst3PlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    NORIX_VST3_QUERY(iid, obj, IPlugFrame, this);
    // With the flag off, the plug-in is told that there is no run loop and meets a host without
    // one.
    if (offersRunLoop_)
        NORIX_VST3_QUERY(iid, obj, Linux::IRunLoop, this);
    if (sameId(iid, FUnknown::iid.data)) {
        addRef();
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3PlugFrame::resizeView(IPlugView*, ViewRect*)
{
    ++resizeRequests_;
    return kResultFalse; // this host's windows keep their size
}

tresult Vst3PlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    // The registration holds a reference until it is withdrawn. It is taken before the lock, so
    // the plug-in's code does not run while mutex_ is held.
    handler->addRef();
    std::lock_guard<std::mutex> guard(mutex_);
    handlers_.push_back(Handler{handler, fd});
    return kResultOk;
}

tresult Vst3PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [&](const Handler& h) { return h.handler == handler; });
        if (it == handlers_.end())
            return kInvalidArgument;
        handlers_.erase(it);
    }
    // Released after the lock is gone: this may destroy the handler, and plug-in code that then
    // called back into the frame would wait for mutex_ forever.
    handler->release();
    return kResultOk;
}

tresult Vst3PlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    handler->addRef();
    std::lock_guard<std::mutex> guard(mutex_);
    // First due one full interval from now. An interval of 0 was refused above, as it would be due
    // on every turn.
    timers_.push_back(Timer{handler, milliseconds, nowMs() + static_cast<int64_t>(milliseconds)});
    return kResultOk;
}

tresult Vst3PlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
        if (it == timers_.end())
            return kInvalidArgument;
        timers_.erase(it);
    }
    // Outside the lock for the same reason as in unregisterEventHandler.
    handler->release();
    return kResultOk;
}

size_t Vst3PlugFrame::eventHandlerCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return handlers_.size();
}

size_t Vst3PlugFrame::timerCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return timers_.size();
}

void Vst3PlugFrame::runOnce(int waitMs)
{
    // The registrations are read under the lock; the handlers are called outside it, each with a reference of this
    // turn's own, so that a handler may register and unregister, and another thread may turn the loop meanwhile.
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        handlers = handlers_;
        for (const Handler& h : handlers)
            h.handler->addRef();
    }
    std::vector<pollfd> fds;
    for (const Handler& h : handlers)
        fds.push_back(pollfd{h.fd, POLLIN, 0});
    // Without descriptors there is no wait at all, so a caller that loops needs a pause of its
    // own. The wait is not shortened for a timer, which may therefore run late by about waitMs.
    if (!fds.empty())
        poll(fds.data(), fds.size(), waitMs);
    // fds and handlers share their indices. revents starts at 0, so a poll that times out calls
    // nobody; hang-ups and errors are passed on too, so that the handler can notice a closed
    // descriptor.
    for (size_t i = 0; i < fds.size(); ++i)
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            handlers[i].handler->onFDIsSet(fds[i].fd);
    for (const Handler& h : handlers)
        h.handler->release();

    std::vector<Linux::ITimerHandler*> due;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const int64_t now = nowMs();
        for (Timer& t : timers_) {
            if (t.due <= now) {
                // Counted from now and not from the old due time, so ticks missed in a stall are
                // dropped: a 20 ms timer due at 100 and reached at 175 runs once and is next due
                // at 195.
                t.due = now + static_cast<int64_t>(t.interval);
                t.handler->addRef();
                due.push_back(t.handler);
            }
        }
    }
    for (Linux::ITimerHandler* handler : due) {
        handler->onTimer();
        handler->release();
    }
}

std::unique_ptr<Vst3EditorView> Vst3EditorView::create(Vst3Plugin& plugin, std::string& error, bool offersRunLoop)
{
    if (plugin.controller() == nullptr) {
        error = "the plug-in has no edit controller";
        return nullptr;
    }
    IPlugView* view = plugin.controller()->createView("editor");
    if (view == nullptr) {
        error = "the plug-in gives no editor view";
        return nullptr;
    }
    std::unique_ptr<Vst3EditorView> editor(new Vst3EditorView(offersRunLoop));
    // createView hands over a reference, which the editor now owns and gives back in its
    // destructor.
    editor->view_ = view;
    // Set before attach, so the plug-in can already ask the frame for its run loop while it is
    // being attached.
    view->setFrame(&editor->frame_);
    return editor;
}

Vst3EditorView::~Vst3EditorView()
{
    if (view_ == nullptr)
        return;
    // The view leaves its window first, then forgets the frame, which is a member of this object
    // and dies with it, and is released last.
    if (attached_)
        view_->removed();
    view_->setFrame(nullptr);
    view_->release();
}

bool Vst3EditorView::size(int& width, int& height) const
{
    ViewRect rect{0, 0, 0, 0};
    if (view_->getSize(&rect) != kResultOk)
        return false;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    return true;
}

tresult Vst3EditorView::attach(uint32_t window, const char* type)
{
    // The window's 32-bit id is widened and passed as the pointer value itself, as VST 3 does for
    // X11; it is not an address to read from.
    const tresult result = view_->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(window)), type);
    attached_ = result == kResultOk;
    return result;
}

tresult Vst3EditorView::remove()
{
    if (!attached_)
        return kResultFalse;
    // Cleared before the call, so whatever the view answers, the destructor does not send removed
    // a second time.
    attached_ = false;
    return view_->removed();
}

} // namespace Host
