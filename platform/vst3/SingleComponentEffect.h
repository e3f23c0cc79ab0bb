// An effect whose one object is component, audio processor and edit controller at once. It keeps the busses, the
// parameter container, the process set-up and the host's component handler, and gives a default answer for every
// operation a derived effect does not override. Reference counted; the last release deletes it.
#pragma once

#include "platform/vst3/BusList.h"
#include "platform/vst3/ParameterContainer.h"
#include "platform/vst3/vst3_controller.h"
#include "platform/vst3/vst3_processor.h"

#include <atomic>

namespace Steinberg {
namespace Vst {

class SingleComponentEffect : public IComponent, public IAudioProcessor, public IEditController,
                              public IEditController2 {
public:
    SingleComponentEffect();
    virtual ~SingleComponentEffect();
    SingleComponentEffect(const SingleComponentEffect&) = delete;
    SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

    // FUnknown [any thread]: answers the component, processor and controller interfaces and the plug-in base.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IPluginBase [main thread]: keeps the host context (kResultFalse when already initialized); terminate drops
    // the parameters, the busses, the component handler and the context.
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // IComponent [main thread]
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    // IAudioProcessor
    // [main thread] Sets each arrangement on the audio bus of the same position; refuses more arrangements than
    // busses.
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override; // 32-bit only
    uint32 getLatencySamples() override;
    // [main thread] Refuses sample sizes other than 32-bit; stores the set-up.
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData& data) noexcept override; // [audio thread]
    uint32 getTailSamples() override;

    // IEditController [main thread]
    tresult setComponentState(IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(FIDString name) override;

    // IEditController2 [main thread]
    tresult setKnobMode(int32 mode) override;
    tresult openHelp(TBool onlyCheck) override;
    tresult openAboutBox(TBool onlyCheck) override;

    // Forwarding to the host's component handler; kResultFalse without one. [main thread]
    tresult beginEdit(ParamID id);
    tresult performEdit(ParamID id, ParamValue valueNormalized);
    tresult endEdit(ParamID id);
    tresult restartComponent(int32 flags);

    IComponentHandler* getComponentHandler() const { return componentHandler_; }
    FUnknown* getHostContext() const { return hostContext_; }
    const ProcessSetup& getProcessSetup() const { return processSetup; }
    bool isInitialized() const { return initialized_; }

protected:
    // [main thread] Bus declarations; name may be null.
    Bus* addAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType type = kMain,
                       uint32 flags = BusInfo::kDefaultActive);
    Bus* addAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType type = kMain,
                        uint32 flags = BusInfo::kDefaultActive);
    Bus* addEventInput(const TChar* name, int32 channels = 16, BusType type = kMain,
                       uint32 flags = BusInfo::kDefaultActive);
    Bus* addEventOutput(const TChar* name, int32 channels = 16, BusType type = kMain,
                        uint32 flags = BusInfo::kDefaultActive);
    BusList* getBusList(MediaType type, BusDirection dir);
    void removeAllBusses();

    FUnknown* unknown() { return static_cast<IComponent*>(this); }

    ParameterContainer parameters;
    BusList audioInputs{kAudio, kInput};
    BusList audioOutputs{kAudio, kOutput};
    BusList eventInputs{kEvent, kInput};
    BusList eventOutputs{kEvent, kOutput};
    // realtime, 32-bit, 1024 samples, 44100 Hz until the host sets it up.
    ProcessSetup processSetup{kRealtime, kSample32, 1024, 44100.0};

private:
    std::atomic<uint32> refCount_{1};
    bool initialized_ = false;
    FUnknown* hostContext_ = nullptr;
    IComponentHandler* componentHandler_ = nullptr;
};

} // namespace Vst
} // namespace Steinberg
