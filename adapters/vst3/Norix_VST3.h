// The VST 3 face of one framework plug-in: a single-component effect (component, audio processor and edit
// controller in one object) that owns the effect, declares its busses, shows its host-visible properties as VST 3
// parameters, keeps its state in the host's stream and offers it the host's services.
#pragma once

#include "framework/CBlockRunner.h"
#include "framework/CProcessGate.h"
#include "framework/CMidiEvent.h"
#include "framework/CPluginDescriptor.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "framework/CTransportInfo.h"
#include "framework/NorixCallback.h"
#include "framework/ParameterChangeListener.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "platform/vst3/Unit.h"

#include <atomic>
#include <memory>
#include <vector>

class Norix_VST3_EditorView;

namespace Norix {
class NorixOS;
}
class NorixVST3Parameter;

class Norix_VST3 : public Steinberg::Vst::SingleComponentEffect,
                   public Norix::NorixCallback,
                   public Norix::ParameterChangeListener,
                   public Steinberg::Vst::IUnitInfo,
                   public Steinberg::Vst::IProgramListData,
                   public Steinberg::Vst::IMidiMapping,
                   private Norix::IBlockSlices {
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using TBool = Steinberg::TBool;
    using TChar = Steinberg::TChar;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    // Ids of the wrapper's own parameters and of its program list.
    static constexpr ParamID kProgramParamId = 0x506C7374;     // 'Plst'
    static constexpr ParamID kBypassParamId = 0x4D427970;      // 'MByp', when the effect has no bypass property
    static constexpr ParamID kMidiControllerBase = 0x43303030; // 'C000'
    static constexpr int32 kMidiControllersPerChannel = 130;   // 0..127, channel pressure, pitch bend
    static constexpr int32 kMidiChannels = 16;
    static constexpr int32 kMidiControllerIds = kMidiChannels * kMidiControllersPerChannel;
    static constexpr int32 kScratchFrames = 4096;
    static constexpr int32 kEventRoom = 4096; // events held per block; more are dropped
    // Parameters whose changes are held for the next block while blocks give way to a host's call; more are dropped.
    static constexpr int32 kHeldChangeRoom = 4096;
    static constexpr int32 kTailSamples = 44100;
    // A state chunk larger than this is taken for a damaged stream.
    static constexpr int32 kMaxStateChunk = 256 * 1024 * 1024;
    // A host value the effect holds within this of what the host sent is the host's own value after the single
    // precision round trip, and is not sent back.
    static constexpr double kEchoTolerance = 1e-5;

    // [main thread] A wrapper for descriptor (a copy is kept), the descriptorIndex-th of the product. The effect
    // is made by createEffect (or by initialize).
    Norix_VST3(const Norix::CPluginDescriptor& descriptor, int descriptorIndex);
    ~Norix_VST3() override;

    // A host's call into the plug-in, for its length. Hosts may hold locks of their own while they call us (a state
    // or program load, a value set) and take them again when we call them back, so nothing inside calls the host's
    // component handler: what the host must learn waits for the next safe point (deliverHostNotices). Nests.
    // [any thread]
    class HostCall {
    public:
        explicit HostCall(Norix_VST3* wrapper) : wrapper_(wrapper)
        {
            if (wrapper_ != nullptr)
                wrapper_->hostCalls_.fetch_add(1);
        }
        ~HostCall()
        {
            if (wrapper_ != nullptr)
                wrapper_->hostCalls_.fetch_sub(1);
        }
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

    private:
        Norix_VST3* wrapper_;
    };

    // [main thread] Makes the effect through the plug-in factory when there is none; false when none could be
    // made.
    bool createEffect();
    Norix::NorixOS* getEffect() const { return effect_; }
    const Norix::CPluginDescriptor& getDescriptor() const { return descriptor_; }
    int getDescriptorIndex() const { return descriptorIndex_; }
    ParamID getBypassParamId() const { return bypassParamId_; }

    // FUnknown [any thread]: also the unit, program-list and MIDI-mapping interfaces.
    tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    uint32 addRef() override { return SingleComponentEffect::addRef(); }
    uint32 release() override { return SingleComponentEffect::release(); }

    // IPluginBase [main thread]. initialize answers kInternalError when no effect can be made and kOutOfMemory
    // when memory runs out.
    tresult initialize(Steinberg::FUnknown* context) override;
    tresult terminate() override;

    // IComponent [main thread]
    tresult setActive(TBool state) override;
    // Stream: size (int32), program (int32), then size bytes of effect chunk. No stream, a short or damaged
    // stream, or a chunk the effect refuses gives kResultFalse and changes nothing.
    tresult setState(Steinberg::IBStream* state) override;
    tresult getState(Steinberg::IBStream* state) override;

    // IAudioProcessor
    // [main thread] Accepts only the arrangements of the declared busses (stereo each).
    tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                               Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    // [any thread] The latency; the host knows it from then on.
    uint32 getLatencySamples() override;
    // [main thread] Refuses sample rates outside 8 kHz to 768 kHz; buffers are sized for at most
    // kMaxBufferFrames frames, longer blocks are processed in pieces.
    tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // [audio thread] After every block (flush blocks and refused blocks too), each parameter whose value moved
    // inside the effect (a state load, a neighbour's range) is reported in the output parameter changes; values
    // the host sent in the block are not sent back, except in the first block that runs after a load of a state
    // or a program: there every value the host sent is answered with the effect's. A value the host sends again
    // unchanged while the effect holds another is answered with the effect's once, until the host is told of a
    // move again.
    tresult process(Steinberg::Vst::ProcessData& data) noexcept override;
    uint32 getTailSamples() override;

    // IEditController [main thread]
    // The component's state is already applied by setState (this object is the component): the parameters take
    // the effect's values. The host hears of those that moved after the call returns: in the output parameter
    // changes of the next block, and, with a component handler, by a request to read them all again
    // (kParamValuesChanged) at the next safe point.
    tresult setComponentState(Steinberg::IBStream* state) override;
    // Through the parameter's range and curve, the normalized value clamped to 0..1 (NaN as 0).
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    // The plain value through the parameter's range and curve, the result clamped to 0..1 (NaN as 0).
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    // Only the program parameter takes host values here; the host hears of the program's values as after
    // setComponentState.
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    // The view for "editor" (exactly) when the effect has an editor, sized to the editor; null otherwise.
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;
    // [UI thread] A view going away leaves the list of living views.
    void forgetView(Norix_VST3_EditorView* view);
    // [UI thread] A safe point, outside every host's call (an open view's run-loop tick): the restart requests and
    // unit notifications held back meanwhile go to the host's component handler, and so does a latency that
    // changed while active since the host last read it. Does nothing while a host's call runs.
    void deliverHostNotices();
    size_t openViewCount() const { return openViews_.size(); }

    // Norix::NorixCallback
    bool updateDisplay() override;                          // [main thread]
    bool ioChanged() override;                              // [main thread]
    bool setNumInputs(int busses) override;                 // [main thread]
    bool setNumOutputs(int busses) override;                // [main thread]
    // [main thread] Stores the latency. A change the host has not read (getLatencySamples) is reported
    // (kLatencyChanged) while active, at the next safe point; hosts read the latency when they activate us.
    int setLatency(int samples) override;
    bool beginEdit(int hostIndex) override;                 // [UI thread]
    bool endEdit(int hostIndex) override;                   // [UI thread]
    void setParameterAutomated(int hostIndex, float normalized) override; // [UI thread]
    float getTempo() override;                              // [any thread]
    int getHostInterface() override;                        // [any thread]
    void parametersChanged() override;                      // [main thread]
    // [the thread that loads] The host's values sent before the load say nothing of what its controls show after
    // it: from the next block on, each value it sends is fresh (see NorixVST3Parameter::markSentByHost).
    void valuesLoaded() override;
    // [UI thread] A preset the editor loads reaches the host as the editor's own edits do: each value the load
    // changes, or that differs from what the host holds, is an edit (begun, performed and ended), so that hosts
    // whose controls or queues of changes follow the edits they heard (Carla sends them again in every block) keep
    // the preset. The host then holds the value: the next block does not report it again.
    void beginEditorLoad() override;
    void endEditorLoad() override;

    // Norix::ParameterChangeListener [any thread]: nothing to do.
    void parameterChanged(Norix::CProperty* property) noexcept override;

    // IUnitInfo [main thread]
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
    tresult getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex, TChar* name) override;
    tresult getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex, Steinberg::CString attributeId,
                           TChar* attributeValue) override;
    tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex, Steinberg::int16 midiPitch,
                                TChar* name) override;
    Steinberg::Vst::UnitID getSelectedUnit() override;
    // kResultOk for a unit of the list (it becomes the selected unit), else kResultFalse.
    tresult selectUnit(Steinberg::Vst::UnitID unitId) override;
    tresult getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                         int32 channel, Steinberg::Vst::UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, Steinberg::IBStream* data) override;

    // IProgramListData [main thread]
    tresult programDataSupported(Steinberg::Vst::ProgramListID listId) override;
    tresult getProgramData(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                           Steinberg::IBStream* data) override;
    tresult setProgramData(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                           Steinberg::IBStream* data) override;

    // IMidiMapping [main thread]
    tresult getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                        Steinberg::Vst::CtrlNumber midiControllerNumber, ParamID& id) override;

private:
    void addParameters();
    void detachParameters();
    void syncParameters();
    NorixVST3Parameter* findBoundParameter(ParamID id) const;
    // [audio thread] The host's parameter changes of one block, after those held from blocks that gave way:
    // MIDI-controller ids become events, the others are queued for the sub-blocks (applyNow: set at once, for
    // blocks that process no audio).
    void takeParameterChanges(Steinberg::Vst::IParameterChanges* changes, bool applyNow) noexcept;
    void takeParameterChange(ParamID id, int32 offset, ParamValue value, bool applyNow) noexcept;
    // [audio thread] The last value of each parameter the host changes in a block that gives way to one of its
    // calls (a state load, a re-configuration), held for the next block that runs.
    void holdParameterChanges(Steinberg::Vst::IParameterChanges* changes) noexcept;
    void takeEvents(Steinberg::Vst::IEventList* events) noexcept;
    void pushEvent(const Norix::CMidiEvent& event) noexcept;
    void silenceOutputs(Steinberg::Vst::ProcessData& data) noexcept;
    // [audio thread] The block behind the gate.
    tresult processBlock(Steinberg::Vst::ProcessData& data) noexcept;
    // [audio thread] The block runner's slices: the host's channels in place, the scratch buffer where the host
    // leaves one out, scrubbed copies of inputs that are not finite.
    void beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept override;
    bool guards(const float* channel) const noexcept override;
    // [audio thread] Reports the parameters whose values moved inside the effect since the host last heard.
    // afterLoad: the block is the first to run after a load of the host's (a state or a program): every parameter
    // the host sent in it, or in the blocks that gave way to the load, is reported with the effect's value, and so
    // is every parameter the load changed from what the host was told before it.
    void reportParameterMoves(Steinberg::Vst::IParameterChanges* changes, bool afterLoad) noexcept;
    // [main thread, gate held] A load of the host's has set the effect's values: the host reads them back as the
    // load returns (NorixVST3Parameter::hostLoaded), and the next block is the first after a load.
    void countHostLoad();
    // [main thread] A restart request (flags) for the host's component handler, made now outside every host's
    // call, else held for the next safe point; none without a component handler.
    void requestRestart(int32 flags);
    // [UI thread] notifyUnitSelection and notifyProgramListChange through the host's unit handler, if it has one.
    void notifyUnitHandler();
    // [main thread, gate held] Sizes the clean input copies for the declared inputs and frames.
    void allocateCleanInputs(int frames);
    tresult activate(bool on);
    void declareBussesAndParameters();
    tresult setupProcessingGated(Steinberg::Vst::ProcessSetup& setup);

    Norix::NorixOS* effect_ = nullptr;              // owned
    std::vector<Norix_VST3_EditorView*> openViews_; // the living views (not owned: each holds a reference here)
    Norix::CPluginDescriptor descriptor_;
    std::vector<Norix::CMidiEvent> eventQueue_;     // capacity kEventRoom, kept
    struct HeldChange {
        ParamID id;
        ParamValue value;
    };
    std::vector<HeldChange> heldChanges_;           // [audio thread] capacity kHeldChangeRoom, kept
    int descriptorIndex_;
    Norix::CProperty programProperty_;              // "VST3PrgChange", 0 .. program count - 1
    ParamID bypassParamId_ = kBypassParamId;
    // The parameters bound to the effect's host-visible properties, in host order (set up in initialize).
    std::vector<NorixVST3Parameter*> effectParameters_;
    std::vector<std::unique_ptr<Steinberg::Vst::Unit>> units_;
    Steinberg::Vst::UnitID selectedUnit_ = Steinberg::Vst::kRootUnitId;
    std::atomic<int32> latency_{0};
    // The latency the host last read or was told had changed; -1 before it first asks.
    std::atomic<int32> hostLatency_{-1};
    // Host's calls running now (HostCall), and what the host is to learn once none runs: restart flags, and
    // whether the unit handler is to be told.
    std::atomic<int> hostCalls_{0};
    std::atomic<int32> pendingRestart_{0};
    std::atomic<bool> pendingUnitNotice_{false};
    int32 midiControllerIds_[kMidiControllerIds];
    Norix::CStereoBuffer scratch_;                  // left: outputs with no host channel; right: mono copies
    // Copies of input busses whose samples are not all finite, scrubbed to silence (one per declared input).
    std::vector<std::unique_ptr<Norix::CStereoBuffer>> cleanInputs_;
    Steinberg::Vst::ProcessData* blockData_ = nullptr; // [audio thread] the running block
    // Runs each block; a channel whose output is no longer finite is silenced.
    Norix::CBlockRunner runner_{Norix::CBlockRunner::Guard::Channel};
    std::atomic<float> tempo_{10.0f};
    std::atomic<bool> active_{false};
    // Keeps state loads, (de)activation and set-up from overlapping a block.
    CProcessGate gate_;
    // The host's loads of a state or a program, counted while the load holds the gate; and the count the last
    // block that ran saw [audio thread]. Hosts read every value back once a load returns, so a value the effect
    // takes from the host in the first block after a load may be one the host's control no longer shows.
    std::atomic<uint32> loads_{0};
    uint32 loadsSeen_ = 0;
    // Whole states and presets loaded into the effect (the host's loads and the editor's), counted as each ends;
    // and the count the last block that ran saw [audio thread].
    std::atomic<uint32> valueLoads_{0};
    uint32 valueLoadsSeen_ = 0;
    // [UI thread] The normalized values of effectParameters_ as the editor's load began (sized in addParameters).
    std::vector<float> editorLoadBefore_;
};
