/*
 * Loads a VST 2.4 library, creates its effect and then carries calls in both directions. Requests
 * go out through the effect record's entries, mostly by dispatch; the plug-in's calls come back
 * through the static hostCallback, which finds the host object and hands them to answer. Reports
 * can arrive on another thread than the one that reads them, so the automation and gesture lists
 * share mutex_ and the counters are atomic. The effect must be closed before its library is
 * unloaded, because its code lives there.
 */
#include "host/effects/Vst2Loader.h"

#include <dlfcn.h>

#include <cstring>

namespace Host {

namespace {

// The plug-in calls back before the host knows its record (inside the entry point); this is the host object
// being loaded on this thread at that time.
thread_local Vst2Plugin* t_loading = nullptr;

constexpr size_t kTextBuffer = 256;

} // namespace

std::unique_ptr<Vst2Plugin> Vst2Plugin::load(const std::string& path, std::string& error, const Options& options)
{
    // The object owns what has been opened from the start, so each early return below unloads the
    // library through the destructor. The constructor is private, which rules out make_unique.
    std::unique_ptr<Vst2Plugin> plugin(new Vst2Plugin());
    plugin->options_ = options;
    // Filled before the entry point runs, since the plug-in may already ask for the time there.
    // The bar start is not flagged as valid, because none is set yet.
    plugin->timeInfo_.sampleRate = 44100.0;
    plugin->timeInfo_.tempo = 120.0;
    plugin->timeInfo_.timeSigNumerator = 4;
    plugin->timeInfo_.timeSigDenominator = 4;
    plugin->timeInfo_.flags = kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;

    // RTLD_NOW makes unresolved symbols fail here with a message rather than at a first call
    // during audio; RTLD_LOCAL keeps the library's symbols from resolving those of libraries
    // loaded later.
    plugin->library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->library_ == nullptr) {
        // dlerror may return null, which must not be appended to a string.
        const char* why = dlerror();
        error = "cannot load the VST 2.4 plug-in '" + path + "': " + (why != nullptr ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(plugin->library_, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<VstPluginMainProc>(dlsym(plugin->library_, "main"));
    if (entry == nullptr) {
        error = "'" + path + "' has no VST 2.4 entry point (VSTPluginMain or main)";
        return nullptr;
    }
    // Set only around the entry call, and per thread, so that loads on two threads do not mix up
    // their host objects.
    t_loading = plugin.get();
    AEffect* effect = entry(&Vst2Plugin::hostCallback);
    t_loading = nullptr;
    if (effect == nullptr) {
        error = "the VST 2.4 plug-in '" + path + "' made no effect";
        return nullptr;
    }
    // Checked before effect_ is set, so for a refused record the destructor skips the closing
    // calls and just unloads the library.
    if (effect->magic != kEffectMagic || effect->dispatcher == nullptr || effect->processReplacing == nullptr ||
        effect->setParameter == nullptr || effect->getParameter == nullptr) {
        error = "the VST 2.4 plug-in '" + path + "' returned an invalid effect record";
        return nullptr; // a record we cannot trust is not closed through its own dispatcher
    }
    // Both links must stand before effOpen: the plug-in may call back while opening, and t_loading
    // is already cleared by then.
    effect->user = plugin.get();
    plugin->effect_ = effect;
    plugin->dispatch(effOpen);
    return plugin;
}

Vst2Plugin::~Vst2Plugin()
{
    // effect_ is null when load gave up early; dispatch would then have no record to call through.
    if (effect_ != nullptr) {
        suspend();
        dispatch(effClose);
        effect_ = nullptr;
    }
    if (library_ != nullptr)
        dlclose(library_);
}

intptr_t Vst2Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void Vst2Plugin::setSampleRate(float rate)
{
    // Stored before the call, so a plug-in that asks for the rate from inside it gets the new one.
    sampleRate_ = rate;
    timeInfo_.sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Vst2Plugin::setBlockSize(int32_t frames)
{
    blockSize_ = frames;
    dispatch(effSetBlockSize, 0, frames);
}

std::string Vst2Plugin::text(int32_t opcode, int32_t index) const
{
    // Zeroed, so a plug-in that writes nothing gives an empty string; the last byte is set again
    // after the call to end a text that filled the buffer.
    char buffer[kTextBuffer] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[kTextBuffer - 1] = '\0';
    return buffer;
}

intptr_t Vst2Plugin::canDo(const char* capability) const
{
    return dispatch(effCanDo, 0, 0, const_cast<char*>(capability));
}

std::vector<uint8_t> Vst2Plugin::getChunk(bool program) const
{
    // The plug-in points data at its own memory, so the bytes are copied at once rather than the
    // pointer kept.
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t Vst2Plugin::setChunk(const std::vector<uint8_t>& chunk, bool program) const
{
    // Hosts hand over their own copy; the plug-in may not keep or change it beyond the call.
    std::vector<uint8_t> copy(chunk);
    return dispatch(effSetChunk, program ? 1 : 0, static_cast<intptr_t>(copy.size()),
                    copy.empty() ? nullptr : copy.data());
}

std::vector<Vst2Plugin::Automation> Vst2Plugin::automations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return automations_;
}

void Vst2Plugin::clearAutomations()
{
    std::lock_guard<std::mutex> lock(mutex_);
    automations_.clear();
}

intptr_t Vst2Plugin::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt)
{
    // A record whose user field is not set yet belongs to a plug-in still inside its entry point,
    // which is when t_loading applies.
    Vst2Plugin* host = effect != nullptr && effect->user != nullptr ? static_cast<Vst2Plugin*>(effect->user)
                                                                     : t_loading;
    // Without a host object the version is still answered; other requests get 0.
    if (host == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

intptr_t Vst2Plugin::answer(int32_t opcode, int32_t index, intptr_t, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return options_.hostVersion;
    case audioMasterCurrentId:
        return options_.currentUniqueId;
    case audioMasterIdle:
        idles_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    case audioMasterAutomate: {
        {
            // The inner scope releases the lock before the hook runs. The mutex is not recursive,
            // so a hook that read automations() under it would deadlock, as would one waiting for
            // another thread that does.
            std::lock_guard<std::mutex> lock(mutex_);
            automations_.push_back({index, opt});
            gestures_.push_back({Gesture::Perform, index, opt});
        }
        if (automationHook_)
            automationHook_(index, opt);
        return 0;
    }
    case audioMasterGetTime:
        // Hands out the address of the live record, not a copy, so the plug-in sees each later
        // change to it.
        return timeInfoAvailable_.load(std::memory_order_relaxed) ? reinterpret_cast<intptr_t>(&timeInfo_) : 0;
    case audioMasterIOChanged:
        ioChanged_.fetch_add(1, std::memory_order_relaxed);
        return 1;
    case audioMasterGetSampleRate:
        // The answer is an integer, so a fractional rate loses its fraction: 44100.5 is reported
        // as 44100.
        return static_cast<intptr_t>(sampleRate_);
    case audioMasterGetBlockSize:
        return blockSize_;
    case audioMasterGetVendorString:
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), "OXR");
        return 1;
    case audioMasterGetProductString:
        if (ptr != nullptr) {
            // strncpy leaves a name that is too long without a terminator, hence the explicit one
            // in the last byte.
            std::strncpy(static_cast<char*>(ptr), options_.productString.c_str(), kVstMaxProductStrLen - 1);
            static_cast<char*>(ptr)[kVstMaxProductStrLen - 1] = '\0';
        }
        return 1;
    case audioMasterGetVendorVersion:
        return options_.vendorVersion;
    case audioMasterCanDo:
        return 0;
    case audioMasterUpdateDisplay:
        displayUpdates_.fetch_add(1, std::memory_order_relaxed);
        return 1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        std::lock_guard<std::mutex> lock(mutex_);
        // Begin and End carry no value, so 0 is stored; the values are in the Perform entries that
        // audioMasterAutomate adds to the same list.
        gestures_.push_back({opcode == audioMasterBeginEdit ? Gesture::Begin : Gesture::End, index, 0.0f});
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace Host

namespace Host {

std::vector<Vst2Plugin::Gesture> Vst2Plugin::gestures() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gestures_;
}

void Vst2Plugin::clearGestures()
{
    std::lock_guard<std::mutex> lock(mutex_);
    gestures_.clear();
}

bool Vst2Plugin::editorSize(int& width, int& height) const
{
    ERect* rect = nullptr;
    // The plug-in sets rect to a rectangle of its own. When it gives none, width and height keep
    // what the caller had in them.
    if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

bool Vst2Plugin::openEditor(uint32_t window) const
{
    // The window id itself travels in the pointer argument; it is widened to pointer size first
    // and is never an address to read from.
    return dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window))) != 0;
}

void Vst2Plugin::idleEditor() const
{
    dispatch(effEditIdle);
}

void Vst2Plugin::closeEditor() const
{
    dispatch(effEditClose);
}

intptr_t Vst2Plugin::editorKey(bool down, int32_t character, uint8_t virtualKey, uint8_t modifiers) const
{
    // The character goes in index, the virtual key in value and the modifiers in the float
    // argument, which holds each 8-bit value exactly.
    return dispatch(down ? effEditKeyDown : effEditKeyUp, character, virtualKey, nullptr,
                    static_cast<float>(modifiers));
}

intptr_t Vst2Plugin::editorWheel(float distance) const
{
    // The two four-character codes in index and value mark this vendor call as a wheel move; the
    // distance goes in the float argument.
    return dispatch(effVendorSpecific, static_cast<int32_t>(vstFourCC('s', 't', 'C', 'A')),
                    static_cast<intptr_t>(vstFourCC('W', 'h', 'e', 'e')), nullptr, distance);
}

} // namespace Host
