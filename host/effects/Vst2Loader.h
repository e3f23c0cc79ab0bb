// A VST 2.4 plug-in library loaded the way a Linux host loads it: dlopen, the "VSTPluginMain" (or "main") entry
// point called with this host's callback, and from then on only the effect record's dispatcher, process and
// parameter entries. The callback answers as a plain host: version 2400, no shell, the transport this object
// holds, and it records the automation and edit gestures the plug-in reports.
//
//     std::string error;
//     auto plugin = Host::Vst2Plugin::load(path, error);
//     plugin->setSampleRate(48000.0f);
//     plugin->setBlockSize(512);
//     plugin->resume();
//     plugin->process(inputs, outputs, 512);
#pragma once

#include "platform/vst2/VstInterface.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Host {

// How the host callback answers a plug-in.
struct Vst2HostOptions {
    intptr_t hostVersion = kVstVersion; // 0 makes a well-behaved plug-in refuse to load
    int32_t currentUniqueId = 0;        // the id a shell host asks for
    std::string productString = "oxr-render";
    int32_t vendorVersion = 1;
};

class Vst2Plugin {
public:
    // One automation report of the plug-in (audioMasterAutomate).
    struct Automation {
        int32_t index;
        float value;
    };

    // One edit gesture the plug-in reported: begin (audioMasterBeginEdit), perform (audioMasterAutomate), end.
    struct Gesture {
        enum Kind { Begin, Perform, End } kind;
        int32_t index;
        float value;
    };

    using Options = Vst2HostOptions;

    // [main thread] Loads the library at path and creates its effect. Null with a message when the library, its
    // entry point or a valid effect record is missing.
    static std::unique_ptr<Vst2Plugin> load(const std::string& path, std::string& error,
                                            const Options& options = Options());
    // [main thread] Suspends and closes the effect, then unloads the library.
    ~Vst2Plugin();
    Vst2Plugin(const Vst2Plugin&) = delete;
    Vst2Plugin& operator=(const Vst2Plugin&) = delete;

    AEffect* effect() const { return effect_; }
    // [any thread] A dispatcher call on the effect.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;

    // ---- Requests a host makes [main thread] ----
    void setSampleRate(float rate);
    void setBlockSize(int32_t frames);
    void resume() { dispatch(effMainsChanged, 0, 1); }
    void suspend() { dispatch(effMainsChanged, 0, 0); }
    // Parameter texts (read into a host buffer of 256 bytes).
    std::string parameterName(int32_t index) const { return text(effGetParamName, index); }
    std::string parameterLabel(int32_t index) const { return text(effGetParamLabel, index); }
    std::string parameterDisplay(int32_t index) const { return text(effGetParamDisplay, index); }
    std::string text(int32_t opcode, int32_t index = 0) const;
    intptr_t canDo(const char* capability) const;
    // A copy of the program (true) or bank chunk; empty when the plug-in gives none.
    std::vector<uint8_t> getChunk(bool program) const;
    // The plug-in's answer to the chunk (0: refused).
    intptr_t setChunk(const std::vector<uint8_t>& chunk, bool program) const;
    int32_t uniqueId() const { return effect_->uniqueID; }
    int32_t latency() const { return effect_->initialDelay; }

    // [any thread] Parameters, normalized.
    void setParameter(int32_t index, float value) const { effect_->setParameter(effect_, index, value); }
    float getParameter(int32_t index) const { return effect_->getParameter(effect_, index); }

    // ---- The editor, as a host drives it [UI thread] ----
    bool hasEditor() const { return (effect_->flags & effFlagsHasEditor) != 0; }
    // effEditGetRect: the editor's width and height; false when the plug-in gives no rectangle.
    bool editorSize(int& width, int& height) const;
    // effEditOpen with the host's X11 window; true when the plug-in opened its editor there.
    bool openEditor(uint32_t window) const;
    // effEditIdle, as a host's idle timer calls it.
    void idleEditor() const;
    void closeEditor() const;
    // effEditKeyDown / effEditKeyUp, and the wheel as hosts send it through effVendorSpecific.
    intptr_t editorKey(bool down, int32_t character, uint8_t virtualKey, uint8_t modifiers) const;
    intptr_t editorWheel(float distance) const;

    // [audio thread] One block through processReplacing.
    void process(float** inputs, float** outputs, int32_t frames) const
    {
        effect_->processReplacing(effect_, inputs, outputs, frames);
    }

    // ---- What the callback answers and records ----
    // [audio thread, before a block] The time info handed to the plug-in; with setTimeInfoAvailable(false) the
    // host gives none.
    VstTimeInfo& timeInfo() { return timeInfo_; }
    void setTimeInfoAvailable(bool on) { timeInfoAvailable_.store(on, std::memory_order_relaxed); }
    // [any thread] Automation reports so far (a copy), and how often the plug-in announced changed I/O and asked
    // for its display to be updated.
    std::vector<Automation> automations() const;
    void clearAutomations();
    // [any thread] Begin, perform and end of edits so far, in order (a copy).
    std::vector<Gesture> gestures() const;
    void clearGestures();
    // [main thread, before the plug-in runs] Called on the reporting thread for each automation report, once it is
    // recorded: what a host does in answer (a test can act from another thread while the plug-in is inside its
    // report). Empty: nothing.
    void setAutomationHook(std::function<void(int32_t index, float value)> hook) { automationHook_ = std::move(hook); }
    int ioChangedCount() const { return ioChanged_.load(std::memory_order_relaxed); }
    int displayUpdateCount() const { return displayUpdates_.load(std::memory_order_relaxed); }
    int idleCount() const { return idles_.load(std::memory_order_relaxed); }

private:
    Vst2Plugin() = default;
    static intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    void* library_ = nullptr;
    AEffect* effect_ = nullptr;
    Options options_;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    VstTimeInfo timeInfo_{};
    std::atomic<bool> timeInfoAvailable_{true};
    mutable std::mutex mutex_;
    std::vector<Automation> automations_;
    std::vector<Gesture> gestures_;
    std::function<void(int32_t, float)> automationHook_;
    std::atomic<int> ioChanged_{0};
    std::atomic<int> displayUpdates_{0};
    std::atomic<int> idles_{0};
};

} // namespace Host
