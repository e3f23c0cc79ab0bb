// The toolkit's editor base: the object through which a host-format adapter opens, drives and closes a plug-in's
// GUI inside a host window. It owns the root frame while open, forwards the host's keys and wheel to it, runs the
// idle pass that lets the frame redraw (from the framework's idle list), forwards the controls' edit gestures to the
// effect, and shows a queued message once the editor has been open for a second.
//
// Threads: everything runs on the host's UI thread except isOpen, which the effect also reads on its audio thread
// (an atomic), and updateMeters, which the effect calls there. The editor lock keeps the idle pass and the teardown
// apart: idle only tries it and skips a pass when it is busy; close and the destructor wait for it.
#pragma once

#include "core/CoreThreads.h"
#include "framework/IPluginEditor.h"
#include "toolkit/base/VestoGeometry.h"
#include "toolkit/views/VestoEvents.h"

#include <atomic>
#include <cstdint>

class CFrame;
class CPngBitmap;
struct Vesto_ObjectConstructorInfoBase;

namespace Norix {
class CProperty;
class NorixOS;
} // namespace Norix

namespace Vesto {

class CViewContainer;

class CVestopiaEditor : public Norix::IPluginEditor {
public:
    static constexpr int kMessageCaptionSize = 256;
    static constexpr int kMessageTextSize = 2048;
    // A queued message waits this long after open before it is shown.
    static constexpr uint64_t kMessageDelayMs = 1000;

    // effect may be null; it is not owned.
    explicit CVestopiaEditor(Norix::NorixOS* effect);
    // [UI thread] Closes the editor when it is still open, leaves the idle list and releases the lock.
    ~CVestopiaEditor() override;
    CVestopiaEditor(const CVestopiaEditor&) = delete;
    CVestopiaEditor& operator=(const CVestopiaEditor&) = delete;

    virtual void reservedHook() {}
    // [UI thread] The editor rectangle times the zoom factor, in a copy the host may keep; true.
    virtual bool getRect(CViewRect** out);
    // [UI thread] The same rectangle for a host-format adapter.
    bool getRect(Norix::EditorRect* rect) override;
    // [UI thread] Makes the frame inside systemWindow (newFrame), builds the views (buildGUI), runs one idle pass, then
    // counts as open and registers with the idle list. An open editor is closed first. True; false (nothing open)
    // for a null systemWindow or when the frame's window could not be made.
    bool open(void* systemWindow) override;
    // [UI thread] Under the editor lock: leaves the idle list, no longer open, removes and forgets every view and
    // forgets the frame.
    void close() override;
    // [UI thread] Tries the editor lock (skips the pass when busy); the frame's idle; the queued message when due;
    // afterIdle.
    void idle() override;
    // [UI thread] Redraws rect (any corner order; the whole frame when null) outside the idle cycle.
    virtual void draw(const CViewRect* rect);
    // [UI thread] The host's key record passed to the frame; true when the frame answered above 0.
    virtual bool onKeyDown(CKeyCode& key);
    virtual bool onKeyUp(CKeyCode& key);
    // [UI thread] The same from a host-format adapter (character, virtual key and modifier bits as the host gives
    // them).
    bool onKeyDown(const Norix::EditorKey& key) override;
    bool onKeyUp(const Norix::EditorKey& key) override;
    // [UI thread] The wheel at the frame's last mouse location; the frame's answer (false without a frame).
    bool onWheel(float distance) override;
    virtual void afterIdle() {}
    // [audio thread] The effect hands meter readings here after its blocks; nothing in the base.
    virtual void updateMeters(int frames, float sampleRate) noexcept;
    // [UI thread] The controls' edit gestures, forwarded to the effect.
    virtual void beginEdit(Norix::CProperty* property);
    virtual void endEdit(Norix::CProperty* property);
    virtual void performEdit(Norix::CProperty* property);
    // [UI thread] Editor rectangle := (0, 0, width, height); with a frame, the frame's setSize (else 0).
    virtual int setEditorSize(int width, int height);
    // [UI thread] Derived editors create their views here.
    virtual void buildGUI(CFrame* frame);
    virtual void setBackground(CPngBitmap* bitmap);
    // [UI thread] A new frame on size inside systemWindow; derived editors make their own frame class.
    virtual CFrame* newFrame(const CViewRect& size, void* systemWindow, CVestopiaEditor* editor);
    // [any thread] True while open (from the end of open to the start of close).
    bool isOpen() const override { return systemWindow.load(std::memory_order_acquire) != nullptr; }

    // [UI thread] Builds the view a construction record describes (by its kind), adds it to parent (to the frame when
    // parent is null) and writes it into the record's result. The record's frame is filled in when null.
    void createView(Vesto_ObjectConstructorInfoBase* info, CViewContainer* parent);

    // The effect's tempo, 0 without an effect.
    float getTempo();
    Norix::NorixOS* getEffect() const { return effect; }
    CFrame* getFrame() const { return frame; }
    double getZoomFactor() const { return zoomFactor; }

    // Zoom conversions, in place (the argument is also returned): window pixels to view coordinates (divide)
    // and back (multiply).
    CViewPoint& toViewPoint(CViewPoint& point) const;
    CViewPoint& toWindowPoint(CViewPoint& point) const;
    CViewRect& toViewRect(CViewRect& rect) const;
    CViewRect& toWindowRect(CViewRect& rect) const;

    // [UI thread] Queues a message (caption and text shown as given, never as formats) for the first idle pass more
    // than a second after open. Both are cut to their buffers.
    void queueMessage(const char* caption, const char* text);
    bool isMessagePending() const { return message.pending != 0; }

protected:
    // The queued message: flag, caption and text, cleared as a whole.
    struct MessageSlot {
        uint8_t pending;
        char caption[kMessageCaptionSize];
        char text[kMessageTextSize];
    };

    CViewRect hostRect;
    CViewRect editorRect;
    CFrame* frame = nullptr;
    std::atomic<void*> systemWindow{nullptr};
    MessageSlot message;
    Norix::NorixOS* effect;
    uint64_t openTick = 0;
    Core::Threads::CriticalSection editorLock;
    double zoomFactor = 1.0;
};

// The second base of the VST 2.4 adapter's editor object: operations with no behaviour here.
class VestoEditorInterface {
public:
    virtual void reserved1() {}
    virtual int reserved2() { return 0; }
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual ~VestoEditorInterface() = default;
};

} // namespace Vesto
