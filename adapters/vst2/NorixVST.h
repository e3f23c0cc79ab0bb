// Presents one framework plug-in (a Norix::NorixOS) to a VST 2.4 host. Made by the library's VST 2.4 entry point
// on the host callback; it reads the product description, creates the effect through the plug-in factory,
// declares busses, parameters and programs, and translates every host request into the framework interface. It
// also serves the effect's host services (Norix::NorixCallback) with VST 2.4 host calls.
//
// Audio always runs through the wrapper's own buffers, so hosts that pass the same buffers as input and output are
// served correctly, and a host block longer than the announced block size is processed in slices of it.
// Requests that reset or rebuild the effect's state are kept apart from a running block by a process gate.
#pragma once

#include "core/CoreThreads.h"
#include "framework/CBlockRunner.h"
#include "framework/CChannelBufferSet.h"
#include "framework/CMidiEvent.h"
#include "framework/CPluginDescriptorList.h"
#include "framework/CProcessGate.h"
#include "framework/CTransportInfo.h"
#include "framework/NorixCallback.h"
#include "framework/ParameterChangeListener.h"
#include "platform/vst2/AudioEffectX.h"

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace Norix {
class CProperty;
class NorixOS;
} // namespace Norix

class CNorixVST2_Editor;

class NorixVST : public AudioEffectX,
                 public Norix::ParameterChangeListener,
                 public Norix::NorixCallback,
                 private Norix::IBlockSlices {
public:
    // Channels each way the wrapper serves at most (the framework's 24 stereo busses).
    static constexpr int kMaxChannels = 48;
    // Parameter names and labels: hosts take up to 31 characters and the terminator (the interface's 8 is a
    // historic minimum that would cut names into duplicates). Value texts keep to the interface's 8.
    static constexpr size_t kParamNameLength = 31;
    // MIDI events kept between two blocks; later ones in the same block are dropped.
    static constexpr size_t kEventCapacity = 1024;

    // [main thread] Creates the effect and completes the effect record (see hasEffect()).
    explicit NorixVST(audioMasterCallback host);
    // [main thread] Deletes the effect, then releases the buffers.
    ~NorixVST() override;

    // False when the factory made no effect; such a wrapper answers every request with nothing.
    bool hasEffect() const { return effect_ != nullptr; }
    Norix::NorixOS* getEffect() const { return effect_; }

    // ---- AudioEffect / AudioEffectX ----
    void idle() override;                                                           // [main thread]
    void suspend() override;                                                        // [main thread]
    void resume() override;                                                         // [main thread]
    // [main thread] Rates outside 8 kHz to 768 kHz are ignored.
    void setSampleRate(float rate) override;
    // [main thread] Buffers are sized for at most kMaxBufferFrames frames; longer blocks run in slices.
    void setBlockSize(int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) noexcept override; // [audio thread]
    int32_t processEvents(VstEvents* events) noexcept override;                     // [audio thread]
    void setParameter(int32_t index, float value) override;                         // [any thread]
    float getParameter(int32_t index) override;                                     // [any thread]
    // [main thread] The rest.
    int32_t getProgram() override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t size, bool isPreset) override;
    bool canParameterBeAutomated(int32_t index) override;
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool getInputProperties(int32_t index, VstPinProperties* pin) override;
    bool getOutputProperties(int32_t index, VstPinProperties* pin) override;
    // [main thread] Mono or stereo each way; any other layout answers false and changes nothing.
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool setBypass(bool on) override;
    int32_t getNumMidiInputChannels() override;
    int32_t getNumMidiOutputChannels() override;
    bool getEffectName(char* text) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    intptr_t canDo(const char* text) override;
    int32_t getPlugCategory() override;
    int32_t getNextShellPlugin(char* text) override;

    // ---- Norix::ParameterChangeListener ----
    // [any thread] Reports a change of a host-visible property to the host, unless the host itself set that
    // property. A value that moves while the host's change is applied (a split moved aside by the one the host
    // set) is reported once the change is in.
    void parameterChanged(Norix::CProperty* property) noexcept override;

    // ---- Norix::NorixCallback ----
    void masterIdle() override;                               // [main thread]
    bool getHostVendorString(char* text) override;            // [main thread]
    bool getHostProductString(char* text) override;           // [main thread]
    int getHostVendorVersion() override;                      // [main thread]
    bool updateDisplay() override;                            // [main thread]
    bool ioChanged() override;                                // [main thread]
    bool setNumInputs(int busses) override;                   // [main thread]
    bool setNumOutputs(int busses) override;                  // [main thread]
    int setLatency(int samples) override;                     // [main thread]
    bool beginEdit(int hostIndex) override;                   // [UI thread]
    bool endEdit(int hostIndex) override;                     // [UI thread]
    // [any thread] The editor's report of an edit (performEdit). A change of a property reaches the host through the
    // wrapper's listener already (parameterChanged); the edit's report of the same value is not sent again, so the
    // host hears of each change once. A value the listener did not report goes to the host here.
    void setParameterAutomated(int hostIndex, float normalized) override;
    float getTempo() override;                                // [any thread]
    int getHostInterface() override;                          // [any thread]
    void parametersChanged() override;                        // [main thread]
    // [the thread that loads] None of the host's own earlier values is its last word any more. After its own load
    // the host reads every value back: the loaded values are what it has, and each is reported again once it moves
    // away from them. After the editor's load the host has what it was told as the values moved (each one reported
    // from this wrapper's listener, a value that a set of the host's under way moves meanwhile included), which
    // stands.
    void valuesLoaded() override;

    CNorixVST2_Editor* getEditorWindow() const { return editorWindow_; }

    // For tests: the channel counts of the wrapper's buffers and their frames.
    size_t inputBufferChannels() const { return inputBuffers_.count(); }
    size_t outputBufferChannels() const { return outputBuffers_.count(); }
    size_t bufferFrames() const { return inputBuffers_.frames(); }

private:
    // [main thread] Construction: the product description, the effect and the record.
    void build();
    // [main thread] Steps of construction after the effect exists, for the chosen descriptor.
    void applyDescriptor(const Norix::CPluginDescriptor& descriptor, bool shellMember);
    // [main thread] Both buffer sets for the block size and the bus and channel counts; call inside the gate.
    void allocateBuffers();
    // [main thread] The channel counts the effect record announces.
    void announceInputs(int channels);
    void announceOutputs(int channels);
    // [any thread] The host channels a block reads and writes: the declared arrangement within the announcement.
    int hostInputChannels() const noexcept;
    int hostOutputChannels() const noexcept;
    Norix::CProperty* hostParameter(int32_t index) const;
    bool isMidiDriven() const;
    // [any thread] audioMasterAutomate with the index and the value, remembered as reported.
    void reportToHost(int hostIndex, float normalized) noexcept;
    // [any thread] True when the value is the one the host has for the index.
    bool alreadyReported(int hostIndex, float normalized) const noexcept;
    // [any thread] True while a value of the host's own is being applied to the index.
    bool hostIsSetting(int hostIndex) const noexcept;
    // [any thread] Reports each value that moved while a host's change was applied, once, unless the host has it
    // (a value the host is setting now waits for that set to end).
    void reportMovedValues() noexcept;
    // [audio thread] The block runner's slices: the host's channels copied through the wrapper's buffers, at most
    // the buffers' frames at a time; the change queue runs only while quantising.
    void beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept override;
    void applyQueuedChanges(Norix::NorixOS& effect, int* frames) noexcept override;
    void endSlice(int offset, int frames) noexcept override;

    // While the wrapper is built inside the host's entry point (VSTPluginMain) the host does not hold the effect
    // record yet: it is asked only what a host answers for every plug-in alike (its version, names and
    // capabilities), never what it answers through the record (the current unique id, time info, I/O changes,
    // display updates, idle, edits). [main thread] Cleared as construction ends.
    bool insideEntryPoint_ = true;
    Norix::NorixOS* effect_ = nullptr;                  // owned
    CNorixVST2_Editor* editorWindow_ = nullptr;         // owned; null when the effect has no editor
    // The threads applying a host's value now (what it changes is reported once it is in), and those inside an
    // automation report to the host (a host that calls back from inside its report is not taken). A host may set
    // values from two threads at once: what one thread does never turns the other's value away.
    Core::Threads::ThreadMarks applyingHostChange_;
    Core::Threads::ThreadMarks sendingToHost_;
    VstTimeInfo defaultTimeInfo_{};                     // used when the host gives no time info
    std::atomic<int> hostSetInProgress_{0};             // the host's setParameter calls running now
    int inputBusCount_ = 1;
    int outputBusCount_ = 1;
    int shellIndex_ = 0;
    int category_ = kPlugCategShell;
    Norix::CPluginDescriptor descriptor_;
    Norix::CPluginDescriptorList descriptors_;
    std::vector<Norix::CMidiEvent> events_;              // reserved up front; filled between blocks
    // Channels the host declared by speaker arrangement; the silent path reads them outside the gate.
    std::atomic<int> inputChannelCount_{2};
    std::atomic<int> outputChannelCount_{2};
    std::atomic<int> announcedInputs_{0};   // the effect record's channel counts
    std::atomic<int> announcedOutputs_{0};
    std::atomic<bool> loadingState_{false}; // a chunk load runs: its changes are no automation
    // What the wrapper keeps per host index.
    struct HostValue {
        // The value the host has: the last one reported with audioMasterAutomate or set by the host (NaN before
        // the first).
        std::atomic<float> reported{0.0f};
        std::atomic<float> sent{0.0f};           // the host's last setParameter value (NaN before the first)
        // The host's last word on the value is its own: it set the value after the last report (and after the
        // last state load), so it holds what sent names.
        std::atomic<bool> sentLast{false};
        std::atomic<int> hostSetting{0};         // host setParameter calls applying their value now
        std::atomic<bool> queuedByHost{false};   // in the effect's change queue while the audio thread applies it
        std::atomic<bool> moved{false};          // moved while a host's change was applied: to be reported
        // What the host had been told when its value, sent again unchanged while the effect holds another, was
        // answered with the effect's (NaN: not answered since its last new value). Answered once until told again.
        std::atomic<float> answeredAt{std::numeric_limits<float>::quiet_NaN()};
    };
    // [any thread] The index's entry; null outside the host indices.
    HostValue* hostValue(int hostIndex) const noexcept;
    // [any thread] True when the host holds the property's value: its own last word names it, or it was told it.
    static bool hostHolds(const HostValue& slot, const Norix::CProperty& property) noexcept;
    std::unique_ptr<HostValue[]> hostValues_;
    int hostValueCount_ = 0;
    Norix::CChannelBufferSet inputBuffers_;
    Norix::CChannelBufferSet outputBuffers_;
    CProcessGate gate_;
    Norix::CTransportInfo transport_;                   // the running block's transport (audio thread)
    // The running block's host channels (audio thread), and the runner that processes it in slices; a slice whose
    // output is no longer finite is silenced whole.
    float** blockInputs_ = nullptr;
    float** blockOutputs_ = nullptr;
    Norix::CBlockRunner runner_{Norix::CBlockRunner::Guard::AllChannels};
};
