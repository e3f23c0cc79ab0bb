// The VST 2.4 editor a host opens through the editor opcodes. It makes one child window, "NORIX_VST2", inside the
// window the host hands over (an X11 window id on Linux), opens the effect's editor in that child, and passes the
// host's size requests, idle calls, keys and wheel on to the effect's editor.
//
// The host's idle call (effEditIdle) is the editor's only clock: it reads the display's waiting events, idles the
// editor, pumps the platform timers (which drive the idle list and the timer service), paints and sends what was
// painted to the server.
//
// Threads: the host calls every operation on a UI thread of its, not necessarily the same one each time (hosts open
// and close on their main thread and may idle on another). Each operation enters the window layer's UI
// (platform/plat_ui.h), so calls from different threads take turns, and the editor draws and ticks on the thread
// of effEditIdle.
#pragma once

#include "framework/IPluginEditor.h"
#include "platform/plat_window.h"
#include "platform/vst2/AEffEditor.h"

#include <string>

class AudioEffect;

class CNorixVST2_Editor : public AEffEditor, private PlatWindowOwner {
public:
    // effectEditor may be null (then the editor has nothing to show); it belongs to the effect.
    CNorixVST2_Editor(AudioEffect* wrapper, Norix::IPluginEditor* effectEditor);
    // Closes an open editor: no window of it stays behind when a host destroys the effect without closing first.
    ~CNorixVST2_Editor() override;

    // The effect editor's rectangle as 16-bit top, left, bottom, right; false without an effect editor.
    bool getRect(ERect** rect) override;
    // False (nothing open) without an effect editor, for a null parent, when the child window cannot be made
    // (no display, no such window) or the effect editor cannot open in it. Never throws.
    bool open(void* parentWindow) override;
    // Closes the effect editor, then destroys the child window. Nothing without an open editor.
    void close() override;
    bool isOpen() const override { return child_ != nullptr; }
    void idle() override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool onWheel(float distance) override;
    bool setKnobMode(int32_t) override { return false; }
    // Redraws through a toolkit frame this wrapper would hold; it never holds one, so it returns at once.
    void drawRect(const ERect* rect);

    const std::string& getClassName() const { return className_; }
    bool isClassRegistered() const { return classRegistered_; }
    PlatWindow* getChildWindow() const { return child_; }

private:
    bool onWindowInput(PlatWindow&, PlatInputEvent&) override { return false; }
    void onWindowPaint(PlatWindow&, PlatSurface&) override {}

    Norix::IPluginEditor* effectEditor_;
    ERect size_{0, 0, 0, 0};
    // The window class of the original platform has no X11 counterpart: its per-instance name is kept, and
    // "registering" it always succeeds.
    bool classRegistered_ = true;
    void* hostWindow_ = nullptr;
    PlatX11Parent* hostParent_ = nullptr;
    PlatWindow* child_ = nullptr;
    std::string className_;
    Norix::EditorRect viewRect_{0.0, 0.0, 100.0, 100.0};
};
