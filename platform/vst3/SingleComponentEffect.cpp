/*
 * Answers the host's component, processor and controller calls from the state of one object. Bus
 * calls pick one of four lists by media type and direction and then index into it; parameter calls
 * find a Parameter by id or index and hand the work to it. Edit calls run the other way, out to
 * the host's handler once one is set. initialize takes a reference to the host context, and
 * terminate gives up both host references and empties the busses and parameters, so these must be
 * declared again after a later initialize.
 */
#include "platform/vst3/SingleComponentEffect.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

SingleComponentEffect::SingleComponentEffect() = default;

SingleComponentEffect::~SingleComponentEffect()
{
    // terminate nulls both pointers after releasing them, so these releases happen only for
    // references it has not already given back.
    if (componentHandler_ != nullptr)
        componentHandler_->release();
    if (hostContext_ != nullptr)
        hostContext_->release();
}

tresult SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // On a match the macro adds a reference and returns from this method. Each interface needs its
    // own cast, because the bases are separate subobjects with their own method tables.
    NORIX_VST3_QUERY(iid, obj, IComponent, this);
    NORIX_VST3_QUERY(iid, obj, IAudioProcessor, this);
    NORIX_VST3_QUERY(iid, obj, IEditController, this);
    NORIX_VST3_QUERY(iid, obj, IEditController2, this);
    // IComponent is the one fixed path to these shared bases. It makes each query for FUnknown
    // yield the same pointer, which callers may compare to tell whether two interfaces belong to
    // one object.
    if (sameId(iid, IPluginBase::iid.data) || sameId(iid, FUnknown::iid.data)) {
        addRef();
        *obj = static_cast<IComponent*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 SingleComponentEffect::addRef()
{
    // Relaxed order is enough, as a caller can only add a reference through one that is already
    // held.
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 SingleComponentEffect::release()
{
    // The acquire-release order makes the other threads' earlier writes visible to the thread that
    // deletes. The result is kept in a local because no member may be read after the delete.
    const uint32 left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult SingleComponentEffect::initialize(FUnknown* context)
{
    // A repeated call keeps the first context and adds no reference. terminate clears the flag, so
    // the object can be initialized again.
    if (initialized_)
        return kResultFalse;
    initialized_ = true;
    hostContext_ = context;
    if (hostContext_ != nullptr)
        hostContext_->addRef();
    return kResultOk;
}

tresult SingleComponentEffect::terminate()
{
    initialized_ = false;
    // Parameter and bus pointers handed out earlier dangle once these two calls are done.
    parameters.removeAll();
    removeAllBusses();
    if (componentHandler_ != nullptr) {
        componentHandler_->release();
        componentHandler_ = nullptr;
    }
    if (hostContext_ != nullptr) {
        hostContext_->release();
        hostContext_ = nullptr;
    }
    return kResultOk;
}

tresult SingleComponentEffect::getControllerClassId(TUID)
{
    return kNotImplemented; // the component is its own controller
}

tresult SingleComponentEffect::setIoMode(IoMode)
{
    return kNotImplemented;
}

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
    // A direction other than kInput counts as output. A media type other than audio or event gives
    // null, which callers turn into a count of 0 or kInvalidArgument.
    if (type == kAudio)
        return dir == kInput ? &audioInputs : &audioOutputs;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : &eventOutputs;
    return nullptr;
}

void SingleComponentEffect::removeAllBusses()
{
    audioInputs.busses.clear();
    audioOutputs.busses.clear();
    eventInputs.busses.clear();
    eventOutputs.busses.clear();
}

int32 SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
    const BusList* list = getBusList(type, dir);
    return list != nullptr ? list->count() : 0;
}

tresult SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = getBusList(type, dir);
    const Bus* bus = list != nullptr ? list->at(index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    // Cleared first so that nothing of the caller's old record remains in parts not set below. A
    // failed lookup returns earlier and leaves info untouched.
    std::memset(&info, 0, sizeof info);
    info.mediaType = type;
    info.direction = dir;
    info.channelCount = bus->getChannelCount(type);
    copyString16(bus->name, info.name, 128);
    info.busType = bus->busType;
    info.flags = bus->flags;
    return kResultOk;
}

tresult SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = getBusList(type, dir);
    Bus* bus = list != nullptr ? list->at(index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    bus->active = state != 0;
    return kResultOk;
}

tresult SingleComponentEffect::setActive(TBool)
{
    return kResultOk;
}

tresult SingleComponentEffect::setState(IBStream*)
{
    return kNotImplemented;
}

tresult SingleComponentEffect::getState(IBStream*)
{
    return kNotImplemented;
}

tresult SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts)
{
    // Both counts and both pointers are checked before the first write, so a refused call changes
    // no bus. Fewer arrangements than busses are accepted: with two inputs and numIns 1, input 0
    // changes and input 1 keeps its arrangement. A null array is allowed when its count is 0.
    if (numIns < 0 || numOuts < 0 || numIns > audioInputs.count() || numOuts > audioOutputs.count())
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    for (int32 i = 0; i < numIns; ++i)
        audioInputs.busses[static_cast<size_t>(i)].arrangement = inputs[i];
    for (int32 i = 0; i < numOuts; ++i)
        audioOutputs.busses[static_cast<size_t>(i)].arrangement = outputs[i];
    return kResultOk;
}

tresult SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    BusList* list = getBusList(kAudio, dir);
    const Bus* bus = list != nullptr ? list->at(index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    arr = bus->arrangement;
    return kResultOk;
}

tresult SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 SingleComponentEffect::getLatencySamples()
{
    return 0;
}

tresult SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
    // The check is a virtual call, so an override that accepts another sample size widens this
    // method too. A refused set-up leaves the stored one as it was.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult SingleComponentEffect::setProcessing(TBool)
{
    return kNotImplemented;
}

tresult SingleComponentEffect::process(ProcessData&) noexcept
{
    return kNotImplemented;
}

uint32 SingleComponentEffect::getTailSamples()
{
    return 0;
}

tresult SingleComponentEffect::setComponentState(IBStream*)
{
    return kNotImplemented;
}

int32 SingleComponentEffect::getParameterCount()
{
    return parameters.getParameterCount();
}

tresult SingleComponentEffect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    const Parameter* parameter = parameters.getParameterByIndex(paramIndex);
    if (parameter == nullptr)
        return kResultFalse;
    info = parameter->getInfo();
    return kResultOk;
}

tresult SingleComponentEffect::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string)
{
    const Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr || string == nullptr)
        return kResultFalse;
    // string must have room for 128 units: toString fills a String128, and the bare pointer
    // carries no size to check.
    parameter->toString(valueNormalized, string);
    return kResultOk;
}

tresult SingleComponentEffect::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    const Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr || string == nullptr)
        return kResultFalse;
    return parameter->fromString(string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue SingleComponentEffect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    const Parameter* parameter = parameters.getParameter(id);
    // The return type has no room for an error, so an unknown id gives the value back unchanged.
    return parameter != nullptr ? parameter->toPlain(valueNormalized) : valueNormalized;
}

ParamValue SingleComponentEffect::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    const Parameter* parameter = parameters.getParameter(id);
    return parameter != nullptr ? parameter->toNormalized(plainValue) : plainValue;
}

ParamValue SingleComponentEffect::getParamNormalized(ParamID id)
{
    const Parameter* parameter = parameters.getParameter(id);
    // An unknown id reads as 0.0, which a caller cannot tell from a parameter that stands at 0.
    return parameter != nullptr ? parameter->getNormalized() : 0.0;
}

tresult SingleComponentEffect::setParamNormalized(ParamID id, ParamValue value)
{
    Parameter* parameter = parameters.getParameter(id);
    if (parameter == nullptr)
        return kResultFalse;
    // Out-of-range values are clamped by this call. Its result is dropped, so kResultOk means that
    // the id exists, not that the value changed. The host's handler is not told.
    parameter->setNormalized(value);
    return kResultOk;
}

tresult SingleComponentEffect::setComponentHandler(IComponentHandler* handler)
{
    // Setting the same handler again must not touch its count. For a different one, the new
    // reference is taken before the old is released, in case the old handler was what kept the new
    // one alive. Null just drops the current handler.
    if (handler == componentHandler_)
        return kResultTrue;
    if (handler != nullptr)
        handler->addRef();
    if (componentHandler_ != nullptr)
        componentHandler_->release();
    componentHandler_ = handler;
    return kResultTrue;
}

IPlugView* SingleComponentEffect::createView(FIDString)
{
    return nullptr;
}

tresult SingleComponentEffect::setKnobMode(int32)
{
    return kResultFalse;
}

tresult SingleComponentEffect::openHelp(TBool)
{
    return kResultFalse;
}

tresult SingleComponentEffect::openAboutBox(TBool)
{
    return kResultFalse;
}

tresult SingleComponentEffect::beginEdit(ParamID id)
{
    return componentHandler_ != nullptr ? componentHandler_->beginEdit(id) : kResultFalse;
}

tresult SingleComponentEffect::performEdit(ParamID id, ParamValue valueNormalized)
{
    // Only tells the host. The parameter's own value is not stored here, so that takes a separate
    // setParamNormalized.
    return componentHandler_ != nullptr ? componentHandler_->performEdit(id, valueNormalized) : kResultFalse;
}

tresult SingleComponentEffect::endEdit(ParamID id)
{
    return componentHandler_ != nullptr ? componentHandler_->endEdit(id) : kResultFalse;
}

tresult SingleComponentEffect::restartComponent(int32 flags)
{
    return componentHandler_ != nullptr ? componentHandler_->restartComponent(flags) : kResultFalse;
}

namespace {

Bus* addBus(BusList& list, const TChar* name, SpeakerArrangement arrangement, int32 channels, BusType type,
            uint32 flags)
{
    Bus bus;
    copyString16(name, bus.name, 128);
    bus.busType = type;
    bus.flags = flags;
    // The flag sets only the starting state; activateBus later changes active and leaves flags
    // alone.
    bus.active = (flags & BusInfo::kDefaultActive) != 0;
    bus.arrangement = arrangement;
    bus.channelCount = channels;
    list.busses.push_back(bus);
    // Points at the list's own copy, not at the local bus, so changes made through it take effect.
    return &list.busses.back();
}

} // namespace

Bus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType type,
                                          uint32 flags)
{
    // An audio bus is described by its arrangement and passes 0 for channels. Event busses do the
    // reverse, with an empty arrangement and a channel count.
    return addBus(audioInputs, name, arrangement, 0, type, flags);
}

Bus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType type,
                                           uint32 flags)
{
    return addBus(audioOutputs, name, arrangement, 0, type, flags);
}

Bus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType type, uint32 flags)
{
    return addBus(eventInputs, name, SpeakerArr::kEmpty, channels, type, flags);
}

Bus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType type, uint32 flags)
{
    return addBus(eventOutputs, name, SpeakerArr::kEmpty, channels, type, flags);
}

} // namespace Vst
} // namespace Steinberg
