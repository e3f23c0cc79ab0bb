// Loads a VST 3 module the way a Linux host does: the bundle's shared library, ModuleEntry, GetPluginFactory,
// the class list, then one plug-in: its component, audio processor and edit controller, driven through
// initialize, setupProcessing, setActive, setProcessing, process with parameter changes and transport, and the
// state streams. The host-side objects the plug-in calls back (host context, component handler, streams,
// parameter changes, event lists) are here too.
#pragma once

#include "platform/vst3/vst3_controller.h"
#include "platform/vst3/vst3_factory.h"
#include "platform/vst3/vst3_processor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

// Reference counting for host objects that live on the host's stack or inside another object: the count is only
// watched, the object is never deleted through it.
class Vst3HostObject {
public:
    Steinberg::uint32 hostAddRef() { return ++refs_; }
    Steinberg::uint32 hostRelease() { return --refs_; }

private:
    std::atomic<Steinberg::uint32> refs_{1};
};

// A growable byte stream in memory. [owning thread]
class Vst3MemoryStream : public Steinberg::IBStream, private Vst3HostObject {
public:
    Vst3MemoryStream() = default;
    explicit Vst3MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::tresult read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult tell(Steinberg::int64* pos) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void rewind() { position_ = 0; }
    // Reads hand out at most this many bytes per call (0: no limit), as some hosts' streams do.
    void setReadPiece(Steinberg::int32 bytes) { readPiece_ = bytes; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    Steinberg::int32 readPiece_ = 0;
};

// One parameter's points of a block.
class Vst3ParamValueQueue : public Steinberg::Vst::IParamValueQueue, private Vst3HostObject {
public:
    static constexpr int kMaxPoints = 64;

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::Vst::ParamID getParameterId() override { return id_; }
    Steinberg::int32 getPointCount() override { return count_; }
    Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                Steinberg::int32& index) override;

    void reset(Steinberg::Vst::ParamID id)
    {
        id_ = id;
        count_ = 0;
    }

private:
    Steinberg::Vst::ParamID id_ = 0;
    Steinberg::int32 count_ = 0;
    Steinberg::int32 offsets_[kMaxPoints] = {};
    Steinberg::Vst::ParamValue values_[kMaxPoints] = {};
};

// The parameter changes of one block; room for a fixed number of parameters, so that filling it allocates
// nothing. [owning thread]
class Vst3ParameterChanges : public Steinberg::Vst::IParameterChanges, private Vst3HostObject {
public:
    explicit Vst3ParameterChanges(int room = 256);

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::int32 getParameterCount() override { return count_; }
    Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID& id,
                                                       Steinberg::int32& index) override;

    // Adds a point to the queue of id (made when missing); false when there is no room.
    bool add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);
    void clear() { count_ = 0; }

private:
    std::vector<Vst3ParamValueQueue> queues_;
    Steinberg::int32 count_ = 0;
};

// The events of one block. [owning thread]
class Vst3EventList : public Steinberg::Vst::IEventList, private Vst3HostObject {
public:
    explicit Vst3EventList(int room = 512) { events_.reserve(static_cast<size_t>(room)); }

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::int32 getEventCount() override { return static_cast<Steinberg::int32>(events_.size()); }
    Steinberg::tresult getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult addEvent(Steinberg::Vst::Event& e) override;

    void clear() { events_.clear(); }

private:
    std::vector<Steinberg::Vst::Event> events_;
};

// The host's component handler: records what the plug-in asks of the host. [any thread]
class Vst3ComponentHandler : public Steinberg::Vst::IComponentHandler,
                             public Steinberg::Vst::IUnitHandler,
                             private Vst3HostObject {
public:
    struct Edit {
        enum Kind { Begin, Perform, End } kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override;
    Steinberg::tresult notifyUnitSelection(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex) override;

    std::vector<Steinberg::int32> restarts() const;
    std::vector<Edit> edits() const;
    int unitNotifications() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Steinberg::int32> restarts_;
    std::vector<Edit> edits_;
    int unitNotifications_ = 0;
};

// The context handed to initialize: the host application.
class Vst3HostApplication : public Steinberg::IHostApplication, private Vst3HostObject {
public:
    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::tresult getName(Steinberg::TChar* name) override;
    Steinberg::tresult createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
};

// The host's plug frame of a view, with a run loop of its own (the Linux IRunLoop): it keeps the event handlers
// and timers a view registers and serves them from runOnce, as a host's UI loop does. A frame made without a run
// loop answers only IPlugFrame. [any thread] The run loop may turn on any thread, on several at once (as hosts
// that run it on a thread of their own do), while the view registers and unregisters on another.
class Vst3PlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop, private Vst3HostObject {
public:
    explicit Vst3PlugFrame(bool offersRunLoop = true) : offersRunLoop_(offersRunLoop) {}

    Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 addRef() override { return hostAddRef(); }
    Steinberg::uint32 release() override { return hostRelease(); }
    Steinberg::tresult resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // One turn of the loop: waits at most waitMs for a registered descriptor to be readable, calls the handlers
    // of those that are, then every timer that is due. A handler or timer unregistered meanwhile may still get
    // this turn's call.
    void runOnce(int waitMs);
    size_t eventHandlerCount() const;
    size_t timerCount() const;
    int resizeRequests() const { return resizeRequests_; }

private:
    struct Handler {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        Steinberg::uint64 interval;
        int64_t due;
    };
    bool offersRunLoop_;
    mutable std::mutex mutex_;      // guards the registrations
    std::vector<Handler> handlers_; // each holds a reference on its handler
    std::vector<Timer> timers_;     // each holds a reference on its handler
    std::atomic<int> resizeRequests_{0};
};

class Vst3Plugin;

// A plug-in's editor view as a host holds it: made by the controller's createView("editor"), given the host's
// plug frame, attached to the host's X11 window and removed again. [UI thread]
class Vst3EditorView {
public:
    // Null with a message when the controller gives no view.
    static std::unique_ptr<Vst3EditorView> create(Vst3Plugin& plugin, std::string& error, bool offersRunLoop = true);
    // Removes an attached view, takes its frame away and releases it.
    ~Vst3EditorView();
    Vst3EditorView(const Vst3EditorView&) = delete;
    Vst3EditorView& operator=(const Vst3EditorView&) = delete;

    // getSize: width and height; false when the view answers no size.
    bool size(int& width, int& height) const;
    // attached with the X11 window and the platform type (the Linux one by default).
    Steinberg::tresult attach(uint32_t window, const char* type = Steinberg::kPlatformTypeX11EmbedWindowID);
    Steinberg::tresult remove();
    bool isAttached() const { return attached_; }
    Steinberg::IPlugView* view() const { return view_; }
    Vst3PlugFrame& frame() { return frame_; }

private:
    explicit Vst3EditorView(bool offersRunLoop) : frame_(offersRunLoop) {}
    Steinberg::IPlugView* view_ = nullptr;
    Vst3PlugFrame frame_;
    bool attached_ = false;
};

class Vst3Module;

// One plug-in made by a module's factory. Host objects live here; the module must outlive it.
class Vst3Plugin {
public:
    ~Vst3Plugin(); // stops processing, deactivates, terminates and releases

    // [main thread] initialize with the host context and set the component handler; false with a message.
    bool initialize(std::string& error);
    // [main thread] Stereo arrangements on every audio bus, then the process set-up (32-bit, realtime).
    bool setupProcessing(double sampleRate, int maxBlockFrames, std::string& error);
    Steinberg::tresult setActive(bool on);
    Steinberg::tresult setProcessing(bool on);

    // [audio thread] One block: inputs and outputs are stereo pairs per bus (numIns / numOuts busses); changes,
    // events, context and the output parameter changes may be null.
    Steinberg::tresult process(float** inputs, int numIns, float** outputs, int numOuts, int frames,
                               Steinberg::Vst::IParameterChanges* changes, Steinberg::Vst::IEventList* events,
                               Steinberg::Vst::ProcessContext* context,
                               Steinberg::Vst::IParameterChanges* outputChanges = nullptr) noexcept;

    // [main thread] State through the component; setState also hands the state to the controller.
    bool getState(std::vector<uint8_t>& bytes);
    Steinberg::tresult setState(const std::vector<uint8_t>& bytes);
    // [main thread] The two halves of setState, for hosts that call them in their own order: the component's
    // setState, and the controller's setComponentState.
    Steinberg::tresult setComponentOnlyState(const std::vector<uint8_t>& bytes);
    Steinberg::tresult setControllerComponentState(const std::vector<uint8_t>& bytes);

    // [main thread] Parameters.
    int parameterCount();
    bool parameterInfo(int index, Steinberg::Vst::ParameterInfo& info);
    std::string parameterTitle(int index);
    std::string valueText(Steinberg::Vst::ParamID id, double normalized);

    Steinberg::Vst::IComponent* component() const { return component_; }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_; }
    Steinberg::Vst::IEditController* controller() const { return controller_; }
    Vst3ComponentHandler& handler() { return handler_; }
    double sampleRate() const { return sampleRate_; }
    int maxBlockFrames() const { return maxBlockFrames_; }

private:
    friend class Vst3Module;
    Vst3Plugin() = default;

    Steinberg::Vst::IComponent* component_ = nullptr;
    Steinberg::Vst::IAudioProcessor* processor_ = nullptr;
    Steinberg::Vst::IEditController* controller_ = nullptr;
    bool separateController_ = false;
    bool initialized_ = false;
    bool active_ = false;
    bool processing_ = false;
    Vst3HostApplication hostApplication_;
    Vst3ComponentHandler handler_;
    double sampleRate_ = 44100.0;
    int maxBlockFrames_ = 1024;
};

// A loaded VST 3 module. [main thread]
class Vst3Module {
public:
    ~Vst3Module(); // releases the factory, calls ModuleExit and unloads the library

    // path: a ".vst3" bundle folder (its Contents/x86_64-linux/<name>.so is loaded) or the shared library
    // itself. Null with a message when the library, an entry point or the factory is missing or ModuleEntry
    // fails.
    static std::unique_ptr<Vst3Module> load(const std::string& path, std::string& error);
    // The shared library inside a bundle folder.
    static std::string bundleLibraryPath(const std::string& bundle);

    Steinberg::IPluginFactory* factory() const { return factory_; }
    bool factoryInfo(Steinberg::PFactoryInfo& info);
    int classCount();
    // Falls back to the first-version record (the rest zeroed) when the factory has no second version.
    bool classInfo(int index, Steinberg::PClassInfo2& info);
    // The component of class index, with its processor and controller; null with a message.
    std::unique_ptr<Vst3Plugin> createPlugin(int index, std::string& error);

private:
    Vst3Module() = default;

    void* library_ = nullptr;
    Steinberg::IPluginFactory* factory_ = nullptr;
    Steinberg::ModuleExitProc moduleExit_ = nullptr;
};

// UTF-16 to UTF-8.
std::string vst3String(const Steinberg::TChar* text, int capacity = 128);

} // namespace Host
