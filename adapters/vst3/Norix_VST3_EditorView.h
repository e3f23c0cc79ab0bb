// The VST 3 plug-in view through which a host shows the effect's editor: it opens the editor inside the host's
// X11 window (platform type "X11EmbedWindowID"), reports the editor's size, passes wheel and key input on, and
// runs the editor's clock from the host's run loop: an event handler on the display connection reads the
// server's events, and a timer pumps the platform timers (the idle list and the timer service) and paints. It
// cannot be resized.
//
// The run loop's handler and timer are a small object of the view's, not the view itself: the references a run
// loop keeps on what it calls never keep the view alive, so a host that releases an attached view still has it
// destroyed (which closes the editor and unregisters).
//
// Threads: the host calls the view's operations on its UI thread, and its run loop may call the handler and the
// timer on another thread (some hosts run it on a thread of their own, and call it from both while the view is
// attached or removed). Whatever touches the editor enters the window layer's UI (platform/plat_ui.h), so the
// calls take turns and the editor draws and ticks on the run loop's thread. Registering with the run loop and
// unregistering happen outside the UI scope.
#pragma once

#include "framework/IPluginEditor.h"
#include "platform/plat_window.h"
#include "platform/vst3/CPluginView.h"

class Norix_VST3;

class Norix_VST3_EditorView : public Steinberg::CPluginView {
public:
    // Interval of the run-loop timer that drives the editor.
    static constexpr Steinberg::uint64 kTimerMs = 15;

    // Holds a reference on wrapper for its whole life; rect is the editor's rectangle.
    Norix_VST3_EditorView(Norix_VST3* wrapper, const Steinberg::ViewRect& rect);

    // "X11EmbedWindowID": kResultOk; anything else kResultFalse.
    Steinberg::tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
    // Opens the editor in parent (an X11 window id) and registers with the plug frame's run loop. kResultFalse,
    // with nothing open, for another platform type, a null parent, an effect without an editor, a plug frame that
    // offers no run loop, or an editor that cannot open there (no display, no such window).
    Steinberg::tresult attached(void* parent, Steinberg::FIDString type) override;
    // Unregisters from the run loop, closes the editor.
    Steinberg::tresult removed() override;
    Steinberg::tresult onWheel(float distance) override;
    Steinberg::tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    Steinberg::tresult onFocus(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult canResize() override { return Steinberg::kResultFalse; }
    Steinberg::tresult checkSizeConstraint(Steinberg::ViewRect*) override { return Steinberg::kResultFalse; }

    // [UI thread, inside the UI scope] The run loop's calls (through the view's handler object): one idle step of
    // the windows, then a safe point for what the wrapper holds back from the host during the host's calls.
    void onRunLoop();

    // The editor's key record of a host's key: the key code's low byte as the virtual key; shift, alternate,
    // command and control as 1, 2, 8 and 4; the character when it is one byte of UTF-8 (a key code of 128 and
    // more without a character stands for the ASCII character code - 80), else 0.
    static Norix::EditorKey keyRecord(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers);

    // [UI thread] The wrapper terminates: an open editor closes now (its effect goes), and the view forgets it.
    void detachFromEffect();
    bool isEditorOpen() const { return open_; }

private:
    ~Norix_VST3_EditorView() override;
    Norix::IPluginEditor* editor() const;
    Steinberg::tresult passKey(bool down, Steinberg::char16 key, Steinberg::int16 keyCode,
                               Steinberg::int16 modifiers);
    void closeEditor();

    Norix_VST3* wrapper_;
    bool effectGone_ = false;
    bool open_ = false; // the editor is open in the host's window (the view's frame)
    PlatX11Parent* hostParent_ = nullptr;
    class RunLoopClient;
    Steinberg::Linux::IRunLoop* runLoop_ = nullptr; // one reference while attached
    RunLoopClient* runLoopClient_ = nullptr;        // one reference while attached
    bool handlerRegistered_ = false;
    bool timerRegistered_ = false;
};
