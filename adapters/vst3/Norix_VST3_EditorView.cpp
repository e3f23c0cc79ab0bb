#include "adapters/vst3/Norix_VST3_EditorView.h"

#include "adapters/vst3/Norix_VST3.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixOS.h"
#include "platform/plat_ui.h"

#include <atomic>
#include <cstdint>
#include <cstring>

using namespace Steinberg;

// What the host's run loop calls: it forwards to the view while the view is attached, and to nothing once the view
// let go of it (the run loop may hold it a little longer, and may call it on another thread while the view lets
// go). The view pointer is read and cleared only inside the UI scope.
class Norix_VST3_EditorView::RunLoopClient : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    explicit RunLoopClient(Norix_VST3_EditorView* view) : view_(view) {}

    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        NORIX_VST3_QUERY(iid, obj, Linux::IEventHandler, this);
        NORIX_VST3_QUERY(iid, obj, Linux::ITimerHandler, this);
        if (sameId(iid, FUnknown::iid.data)) {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs_; }
    uint32 release() override
    {
        const uint32 left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // [any thread] The host's run loop, on whichever thread it runs.
    void onFDIsSet(Linux::FileDescriptor) override { call(); }
    void onTimer() override { call(); }
    // [UI thread, inside the UI scope]
    void detach() { view_ = nullptr; }

private:
    virtual ~RunLoopClient() = default;
    void call()
    {
        PlatUiScope ui;
        if (view_ != nullptr)
            view_->onRunLoop();
    }

    Norix_VST3_EditorView* view_;
    std::atomic<uint32> refs_{1};
};

Norix_VST3_EditorView::Norix_VST3_EditorView(Norix_VST3* wrapper, const ViewRect& rect)
    : CPluginView(&rect), wrapper_(wrapper)
{
    if (wrapper_ != nullptr)
        wrapper_->addRef();
}

Norix_VST3_EditorView::~Norix_VST3_EditorView()
{
    // A host that releases the view without removing it first leaves nothing open behind.
    closeEditor();
    if (wrapper_ != nullptr) {
        wrapper_->forgetView(this);
        wrapper_->release();
    }
}

Norix::IPluginEditor* Norix_VST3_EditorView::editor() const
{
    if (effectGone_ || wrapper_ == nullptr || wrapper_->getEffect() == nullptr)
        return nullptr;
    return wrapper_->getEffect()->getEditor();
}

tresult Norix_VST3_EditorView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
}

tresult Norix_VST3_EditorView::attached(void* parent, FIDString type)
{
    Norix_VST3::HostCall call(wrapper_);
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultOk)
        return kResultFalse;
    if (editor() == nullptr)
        return kResultFalse;
    closeEditor(); // attached twice: the editor moves to the new window
    // The editor's clock is the host's run loop: a host that offers none cannot show it.
    IPlugFrame* plugFrame = getFrame();
    Linux::IRunLoop* runLoop = nullptr;
    if (plugFrame == nullptr ||
        plugFrame->queryInterface(Linux::IRunLoop::iid.data, reinterpret_cast<void**>(&runLoop)) != kResultOk ||
        runLoop == nullptr)
        return kResultFalse;
    int fd = -1;
    {
        PlatUiScope ui;
        Norix::IPluginEditor* effectEditor = editor();
        hostParent_ = plat_x11_parent_create(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)));
        if (effectEditor == nullptr || !effectEditor->open(hostParent_)) {
            plat_x11_parent_destroy(hostParent_);
            hostParent_ = nullptr;
            runLoop->release();
            return kResultFalse;
        }
        open_ = true;
        runLoopClient_ = new RunLoopClient(this);
        fd = plat_window_connection_fd();
        plat_window_idle(); // shown at once, drawn
    }
    // The host's run loop is registered with outside the UI scope: a run loop that calls its handlers under a lock
    // of its own, while this thread waited inside the scope for that lock, would stop both threads.
    runLoop_ = runLoop;
    if (fd >= 0)
        handlerRegistered_ = runLoop_->registerEventHandler(runLoopClient_, fd) == kResultOk;
    timerRegistered_ = runLoop_->registerTimer(runLoopClient_, kTimerMs) == kResultOk;
    return CPluginView::attached(parent, type);
}

void Norix_VST3_EditorView::closeEditor()
{
    // Unregistered outside the UI scope (see attached); a call the run loop makes after this finds the client
    // detached.
    if (runLoop_ != nullptr) {
        if (timerRegistered_)
            runLoop_->unregisterTimer(runLoopClient_);
        if (handlerRegistered_)
            runLoop_->unregisterEventHandler(runLoopClient_);
        timerRegistered_ = false;
        handlerRegistered_ = false;
        runLoop_->release();
        runLoop_ = nullptr;
    }
    PlatUiScope ui;
    if (runLoopClient_ != nullptr) {
        runLoopClient_->detach();
        runLoopClient_->release();
        runLoopClient_ = nullptr;
    }
    if (open_) {
        open_ = false;
        if (Norix::IPluginEditor* effectEditor = editor())
            effectEditor->close();
    }
    plat_x11_parent_destroy(hostParent_);
    hostParent_ = nullptr;
}

tresult Norix_VST3_EditorView::removed()
{
    Norix_VST3::HostCall call(wrapper_);
    closeEditor();
    return CPluginView::removed();
}

void Norix_VST3_EditorView::detachFromEffect()
{
    closeEditor();
    PlatUiScope ui;
    effectGone_ = true;
}

void Norix_VST3_EditorView::onRunLoop()
{
    if (!open_)
        return;
    plat_window_idle();
    // The host's run loop calls us from none of its calls into the plug-in: what the host is to learn from
    // them goes now.
    if (!effectGone_ && wrapper_ != nullptr)
        wrapper_->deliverHostNotices();
}

tresult Norix_VST3_EditorView::onWheel(float distance)
{
    Norix_VST3::HostCall call(wrapper_);
    PlatUiScope ui;
    Norix::IPluginEditor* effectEditor = editor();
    return effectEditor != nullptr && effectEditor->onWheel(distance) ? kResultOk : kResultFalse;
}

Norix::EditorKey Norix_VST3_EditorView::keyRecord(char16 key, int16 keyCode, int16 modifiers)
{
    Norix::EditorKey record;
    const int low = keyCode & 0xFF;
    record.virtualKey = low;
    if ((modifiers & 1) != 0)
        record.modifiers |= 1; // shift
    if ((modifiers & 2) != 0)
        record.modifiers |= 2; // alternate
    if ((modifiers & 4) != 0)
        record.modifiers |= 8; // command: the toolkit's control
    if ((modifiers & 8) != 0)
        record.modifiers |= 4; // control
    uint32_t c = key;
    if (c == 0 && low >= 128)
        c = static_cast<uint32_t>(low - 80); // the virtual keys from 128 on stand for ASCII characters
    // Only a character that is one byte of UTF-8 is passed on.
    record.character = c != 0 && c < 0x80 ? static_cast<int32_t>(c) : 0;
    return record;
}

tresult Norix_VST3_EditorView::passKey(bool down, char16 key, int16 keyCode, int16 modifiers)
{
    Norix_VST3::HostCall call(wrapper_);
    PlatUiScope ui;
    Norix::IPluginEditor* effectEditor = editor();
    if (!open_ || effectEditor == nullptr)
        return kResultFalse;
    const Norix::EditorKey record = keyRecord(key, keyCode, modifiers);
    const bool handled = down ? effectEditor->onKeyDown(record) : effectEditor->onKeyUp(record);
    return handled ? kResultOk : kResultFalse;
}

tresult Norix_VST3_EditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    return passKey(true, key, keyCode, modifiers);
}

tresult Norix_VST3_EditorView::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    return passKey(false, key, keyCode, modifiers);
}
