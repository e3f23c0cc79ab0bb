// Shared pieces of the toolkit tests: views that record what reaches them, an effect that records the edits an
// editor forwards, an editor whose views a test builds, a stepped clock with the UI pump, input handed to a window
// the way a back end hands it, and an in-memory PNG encoder.
#pragma once

#include "framework/NorixOS.h"
#include "platform/plat_window.h"
#include "support/ToolkitScene.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CVestopiaEditor.h"
#include "toolkit/views/CViewContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ToolkitTest {

// ---- A view that records ----

struct RecordedEvent {
    std::string what;   // "down", "up", "moved", "entered", "exited", "wheel", "keydown", "keyup", "dragenter",
                        // "dragmove", "dragleave", "drop", "looseFocus", "modifier"
    CViewPoint where;
    int32_t buttons = 0;
    float distance = 0.0f;
    CKeyCode key;
};

class RecordingView : public Vesto::CView {
public:
    explicit RecordingView(const CViewRect& size, CRgba colour = CRgba(200, 60, 60, 255));

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseEntered(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;
    bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons) override;
    int32_t onKeyDown(CKeyCode& key) override;
    int32_t onKeyUp(CKeyCode& key) override;
    void onDragEnter(Vesto::CDragContainer* drag, const CViewPoint& where) override;
    void onDragLeave(Vesto::CDragContainer* drag, const CViewPoint& where) override;
    void onDragMove(Vesto::CDragContainer* drag, const CViewPoint& where) override;
    bool onDrop(Vesto::CDragContainer* drag, const CViewPoint& where) override;
    void looseFocus() override;
    bool isTypeOf(const char* name) const override;
    int modifierClicked(int32_t buttons) override;
    const char* getClassName() const override { return "RecordingView"; }

    // What the view answers.
    int downAnswer = Vesto::kMouseHandled;
    int movedAnswer = Vesto::kMouseNotImplemented;
    bool wheelAnswer = true;
    int32_t keyAnswer = -1;
    bool dropAnswer = true;
    bool actsAsControl = false; // answers isTypeOf("CControl")
    int modifierAnswer = 0;     // answer of modifierClicked
    // Called from onMouseDown (after recording), for tests that change the tree mid-press.
    std::function<void()> onDown;
    // Drawing: a filled rectangle of the view's size in colour.
    CRgba colour;

    std::vector<RecordedEvent> events;
    std::vector<std::string> droppedItems;
    int drawCount = 0;
    std::string lastEvent() const { return events.empty() ? std::string() : events.back().what; }
    int count(const std::string& what) const;

private:
    void record(const char* what, const CViewPoint& where, int32_t buttons);
};

// ---- An effect that records the edits forwarded to it ----

class RecordingEffect : public Norix::NorixOS {
public:
    RecordingEffect() : Norix::NorixOS(nullptr) {}
    void beginParameterEdit(Norix::CProperty* property) override;
    void endParameterEdit(Norix::CProperty* property) override;
    void automateParameter(Norix::CProperty* property) override;
    float getTempo() override { return tempo; }

    float tempo = 120.0f;
    std::vector<std::string> edits; // "begin", "perform", "end" with the property's id
};

// ---- An editor whose views the test builds ----

class TestEditor : public Vesto::CVestopiaEditor {
public:
    explicit TestEditor(Norix::NorixOS* effect = nullptr, int width = 200, int height = 150);
    void buildGUI(CFrame* frame) override;
    void afterIdle() override
    {
        if (idlePasses++ == 0)
            openDuringFirstPass = isOpen();
    }

    void setZoom(double zoom) { zoomFactor = zoom; }
    Core::Threads::CriticalSection& lock() { return editorLock; }
    PlatWindow* window() const;

    std::function<void(CFrame*)> build;
    int idlePasses = 0;
    bool openDuringBuild = true;     // isOpen as seen from buildGUI
    bool openDuringFirstPass = true; // isOpen as seen from the first idle pass
};

// ---- Clock and pump ----

// Replaces the timers' clock with one the test steps; restores the real one when it goes.
class SteppedClock {
public:
    SteppedClock();
    ~SteppedClock();
    static void advance(int64_t ms);
    static int64_t now();
};

// One UI step: the clock moves by ms, due timers fire (the idle list drives open editors), windows paint.
void pumpUi(int64_t ms = 25);

// Host automation beside the UI: round(i) runs on a second thread for at least `rounds` rounds and goes on until
// this (the UI) thread has made `passes` UI steps meanwhile, so the two overlap however the threads are scheduled;
// then finish() runs there. This thread steps the UI all the while. The UI steps made.
int automateWhileUiRuns(int rounds, int passes, const std::function<void(int)>& round,
                        const std::function<void()>& finish);

// The opaque token tests hand over as the host's window.
void* hostWindow();

// ---- Input, as a back end hands it to a window ----

bool press(PlatWindow* window, int x, int y, unsigned button = kPlatButtonLeft, unsigned modifiers = 0,
           bool doubleClick = false);
bool release(PlatWindow* window, int x, int y, unsigned button = kPlatButtonLeft, unsigned modifiers = 0);
bool move(PlatWindow* window, int x, int y, unsigned modifiers = 0);
bool wheel(PlatWindow* window, int x, int y, int delta, unsigned modifiers = 0);
bool key(PlatWindow* window, int platformKey, bool down = true, unsigned modifiers = 0);
bool drag(PlatWindow* window, PlatInputKind kind, int x, int y, const PlatDropData* data, int* effect = nullptr);

// ---- Pixels ----

// The pixel at (x, y) of a top-down BGRA block as CRgba.
CRgba pixelAt(const unsigned char* firstRow, int stride, int x, int y);
CRgba surfacePixel(const PlatSurface& surface, int x, int y);
// The frame's offscreen pixel at (x, y) (image coordinates, top-down).
CRgba offscreenPixel(CFrame* frame, int x, int y);
// Saves the surface as PNG into the test output folder; returns the path.
std::string saveSurface(const PlatSurface& surface, const std::string& fileName);

// ---- A fixture: an editor (with a recording effect) open in a headless window, on a stepped clock ----

class EditorFixture : public ::testing::Test {
protected:
    // Opens the editor; build (when set) creates the views.
    void open(int width = 200, int height = 150, std::function<void(CFrame*)> build = nullptr);
    void TearDown() override;

    CFrame* frame() const { return editor ? editor->getFrame() : nullptr; }
    PlatWindow* window() const { return editor ? editor->window() : nullptr; }
    // Adds a recording view to the frame (or to parent) and returns it.
    RecordingView* addView(const CViewRect& size, Vesto::CViewContainer* parent = nullptr);

    SteppedClock clock;
    RecordingEffect effect;
    std::unique_ptr<TestEditor> editor;
};

// A view-size rectangle helper.
inline CViewRect rect(double l, double t, double r, double b)
{
    return CViewRect(l, t, r, b);
}

} // namespace ToolkitTest
