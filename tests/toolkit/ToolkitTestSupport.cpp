#include "tests/toolkit/ToolkitTestSupport.h"

#include "framework/CProperty.h"
#include "platform/plat_timer.h"
#include "support/PngWriter.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/platform/CDragContainer.h"
#include "toolkit/views/IFrame.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace ToolkitTest {

// ---- RecordingView ----

RecordingView::RecordingView(const CViewRect& size, CRgba c) : CView(size), colour(c) {}

// Appends exactly one event, so the wheel and key handlers can fill in their extra fields through
// events.back() straight afterwards.
void RecordingView::record(const char* what, const CViewPoint& where, int32_t buttons)
{
    RecordedEvent e;
    e.what = what;
    e.where = where;
    e.buttons = buttons;
    events.push_back(e);
}

int RecordingView::count(const std::string& what) const
{
    int n = 0;
    for (const RecordedEvent& e : events)
        n += e.what == what ? 1 : 0;
    return n;
}

void RecordingView::draw(CPaintContext* context)
{
    ++drawCount;
    context->setFillColor(colour);
    context->drawRect(size, 1);
    CView::draw(context);
}

int RecordingView::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    record("down", where, buttons);
    // Runs after the event is recorded and before the answer is read, so the callback may still
    // change downAnswer. The view itself has to be alive when the callback returns.
    if (onDown)
        onDown();
    return downAnswer;
}

int RecordingView::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    record("up", where, buttons);
    return Vesto::kMouseHandled;
}

int RecordingView::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    record("moved", where, buttons);
    return movedAnswer;
}

int RecordingView::onMouseEntered(const CViewPoint& where, const int32_t& buttons)
{
    record("entered", where, buttons);
    return Vesto::kMouseHandled;
}

int RecordingView::onMouseExited(const CViewPoint& where, const int32_t& buttons)
{
    record("exited", where, buttons);
    return Vesto::kMouseHandled;
}

bool RecordingView::onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons)
{
    record("wheel", where, buttons);
    events.back().distance = distance;
    return wheelAnswer;
}

int32_t RecordingView::onKeyDown(CKeyCode& key)
{
    record("keydown", CViewPoint(), 0);
    events.back().key = key;
    return keyAnswer;
}

int32_t RecordingView::onKeyUp(CKeyCode& key)
{
    record("keyup", CViewPoint(), 0);
    events.back().key = key;
    return keyAnswer;
}

void RecordingView::onDragEnter(Vesto::CDragContainer*, const CViewPoint& where)
{
    record("dragenter", where, 0);
}

void RecordingView::onDragLeave(Vesto::CDragContainer*, const CViewPoint& where)
{
    record("dragleave", where, 0);
}

void RecordingView::onDragMove(Vesto::CDragContainer*, const CViewPoint& where)
{
    record("dragmove", where, 0);
}

bool RecordingView::onDrop(Vesto::CDragContainer* drag, const CViewPoint& where)
{
    record("drop", where, 0);
    int32_t size = 0, type = 0;
    // Each item is read as a C string and its size is ignored, so drops on this view must carry
    // null-terminated text.
    for (void* item = drag->first(size, type); item != nullptr; item = drag->next(size, type))
        droppedItems.emplace_back(static_cast<const char*>(item));
    return dropAnswer;
}

void RecordingView::looseFocus()
{
    record("looseFocus", CViewPoint(), 0);
}

bool RecordingView::isTypeOf(const char* name) const
{
    // The claim is by name only: the class derives from CView and has no control behind it.
    if (actsAsControl && strcmp(name, "CControl") == 0)
        return true;
    return CView::isTypeOf(name);
}

int RecordingView::modifierClicked(int32_t buttons)
{
    record("modifier", CViewPoint(), buttons);
    return modifierAnswer;
}

// ---- RecordingEffect ----

namespace {

// Property 7 gives "begin:7"; a null property gives "begin:-1", so such an edit still shows up in
// the list.
std::string editName(const char* what, Norix::CProperty* property)
{
    return std::string(what) + ":" + std::to_string(property != nullptr ? property->getId() : -1);
}

} // namespace

void RecordingEffect::beginParameterEdit(Norix::CProperty* property)
{
    edits.push_back(editName("begin", property));
}

void RecordingEffect::endParameterEdit(Norix::CProperty* property)
{
    edits.push_back(editName("end", property));
}

void RecordingEffect::automateParameter(Norix::CProperty* property)
{
    edits.push_back(editName("perform", property));
}

// ---- TestEditor ----

TestEditor::TestEditor(Norix::NorixOS* effect, int width, int height) : CVestopiaEditor(effect)
{
    setEditorSize(width, height);
}

void TestEditor::buildGUI(CFrame* frame)
{
    // Read before the test's callback runs, so it holds the state at the moment the editor asks
    // for its views.
    openDuringBuild = isOpen();
    if (build)
        build(frame);
}

// Null before the editor has a frame or its frame a platform side; the input helpers accept that
// and report the event as unused.
PlatWindow* TestEditor::window() const
{
    if (frame == nullptr || frame->getPlatformFrame() == nullptr)
        return nullptr;
    return static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow());
}

// ---- EditorFixture ----

void EditorFixture::open(int width, int height, std::function<void(CFrame*)> build)
{
    editor = std::make_unique<TestEditor>(&effect, width, height);
    // Has to be set before open(), which is when the views are built.
    editor->build = std::move(build);
    editor->open(hostWindow());
}

void EditorFixture::TearDown()
{
    // The editor is missing if the test never opened one. It is closed before it is destroyed, and
    // both happen while the effect it points to still exists, as that is a member of the fixture.
    if (editor)
        editor->close();
    editor.reset();
    // One tick lets the idle list drop the closed editor and stop its timer.
    pumpUi();
}

RecordingView* EditorFixture::addView(const CViewRect& size, Vesto::CViewContainer* parent)
{
    // Without a parent the view goes into the frame, so the editor must be open by then.
    auto* view = new RecordingView(size);
    (parent != nullptr ? parent : static_cast<Vesto::CViewContainer*>(frame()))->addView(view);
    return view;
}

// ---- Clock and pump ----

namespace {

// Not reset by SteppedClock, so time runs on from one test to the next; tests should measure
// differences, not absolute values.
std::atomic<int64_t> g_now{1000000};

int64_t steppedNow()
{
    return g_now.load();
}

// Only its address is used, as a window handle that is not null.
int g_hostWindowToken = 0;

} // namespace

SteppedClock::SteppedClock()
{
    plat_timer_set_clock(&steppedNow);
}

SteppedClock::~SteppedClock()
{
    plat_timer_set_clock(nullptr);
}

void SteppedClock::advance(int64_t ms)
{
    g_now += ms;
}

int64_t SteppedClock::now()
{
    return g_now.load();
}

// The order matters: the time moves first so that timers become due, and windows paint last so
// that whatever the timers changed is drawn in the same step.
void pumpUi(int64_t ms)
{
    SteppedClock::advance(ms);
    plat_timer_pump();
    plat_window_pump();
}

int automateWhileUiRuns(int rounds, int passes, const std::function<void(int)>& round,
                        const std::function<void()>& finish)
{
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::thread automation([&] {
        // Both limits must be met. With 100 rounds and 20 passes, a thread that finishes its 100
        // rounds after only 3 UI steps carries on until the 20th.
        for (int i = 0; i < rounds || made.load() < passes; ++i)
            round(i);
        finish();
        // Set after finish(), so the UI keeps stepping while finish() runs, and the count returned
        // can exceed the passes asked for.
        done.store(true);
    });
    while (!done.load()) {
        pumpUi();
        ++made;
    }
    automation.join();
    return made.load();
}

void* hostWindow()
{
    return &g_hostWindowToken;
}

// ---- Input ----

namespace {

// The event is passed by reference because delivery may change it; drag reads the drop effect back
// from it.
bool send(PlatWindow* window, PlatInputEvent& event)
{
    return window != nullptr && window->deliver(event);
}

} // namespace

bool press(PlatWindow* window, int x, int y, unsigned button, unsigned modifiers, bool doubleClick)
{
    PlatInputEvent e;
    e.kind = kPlatInputButtonDown;
    e.where = PlatPoint{x, y};
    e.button = button;
    e.modifiers = modifiers;
    e.doubleClick = doubleClick;
    return send(window, e);
}

bool release(PlatWindow* window, int x, int y, unsigned button, unsigned modifiers)
{
    PlatInputEvent e;
    e.kind = kPlatInputButtonUp;
    e.where = PlatPoint{x, y};
    e.button = button;
    e.modifiers = modifiers;
    return send(window, e);
}

bool move(PlatWindow* window, int x, int y, unsigned modifiers)
{
    PlatInputEvent e;
    e.kind = kPlatInputMove;
    e.where = PlatPoint{x, y};
    e.modifiers = modifiers;
    return send(window, e);
}

bool wheel(PlatWindow* window, int x, int y, int delta, unsigned modifiers)
{
    PlatInputEvent e;
    e.kind = kPlatInputWheel;
    e.where = PlatPoint{x, y};
    e.wheelDelta = delta;
    e.modifiers = modifiers;
    return send(window, e);
}

bool key(PlatWindow* window, int platformKey, bool down, unsigned modifiers)
{
    PlatInputEvent e;
    e.kind = down ? kPlatInputKeyDown : kPlatInputKeyUp;
    e.key = platformKey;
    e.modifiers = modifiers;
    return send(window, e);
}

bool drag(PlatWindow* window, PlatInputKind kind, int x, int y, const PlatDropData* data, int* effect)
{
    PlatInputEvent e;
    e.kind = kind;
    e.where = PlatPoint{x, y};
    e.drop = data;
    // The effect works both ways: it goes in as what the source allows, copy or move if the caller
    // gave none, and comes back as what the window left there, even when the event was not used.
    e.dropEffect = effect != nullptr ? *effect : kPlatDropCopy | kPlatDropMove;
    const bool used = send(window, e);
    if (effect != nullptr)
        *effect = e.dropEffect;
    return used;
}

// ---- Pixels ----

CRgba pixelAt(const unsigned char* firstRow, int stride, int x, int y)
{
    // With a stride of 800 the pixel (3, 2) starts at byte 2 * 800 + 4 * 3 = 1612. Widening y
    // first keeps the product in pointer range and also allows a negative stride. The bytes lie
    // blue first, hence the swapped indices below.
    const unsigned char* p = firstRow + static_cast<intptr_t>(y) * stride + 4 * x;
    return CRgba(p[2], p[1], p[0], p[3]);
}

CRgba surfacePixel(const PlatSurface& surface, int x, int y)
{
    return pixelAt(surface.pixels, surface.stride, x, y);
}

CRgba offscreenPixel(CFrame* frame, int x, int y)
{
    Vesto::CWin32Bitmap* offscreen = frame->getOffscreen();
    // The bitmap is asked for the row, so this doesn't depend on the order in which it keeps its
    // rows in memory.
    const unsigned char* p = offscreen->imageRow(y) + 4 * x;
    return CRgba(p[2], p[1], p[0], p[3]);
}

std::string saveSurface(const PlatSurface& surface, const std::string& fileName)
{
    const std::string path = TestSupport::testOutputPath(fileName);
    TestSupport::writePng(path, surface.pixels, static_cast<unsigned>(surface.width),
                          static_cast<unsigned>(surface.height), surface.stride, false);
    return path;
}

} // namespace ToolkitTest
