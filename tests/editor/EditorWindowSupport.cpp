/*
 * Gives window tests a running editor and turns gestures into input on its window. Setup rebuilds
 * the effect against the recording host and opens the editor; the accessors then reach frame,
 * window and readout through that editor on every call, so nothing is cached across a reopen.
 * Gestures go to whichever window is current and need it open, while time moves only when a test
 * pumps.
 */
#include "tests/editor/EditorWindowSupport.h"

#include "editor/common/EditorLayout.h"
#include "editor/system/CSysPageDisplay.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/IFrame.h"

#include <algorithm>
#include <cstdlib>

namespace EditorTest {

void EditorWindowFixture::SetUp()
{
    EditorFixture::SetUp();
    // The effect again, as a VST 3 host makes it.
    host.hostInterface = Norix::kHostInterfaceVst3;
    // The host interface is set before this, so the effect's constructor already sees VST 3.
    effect = std::make_unique<CMBCPlugin>(&host);
    openEditor();
}

void EditorWindowFixture::TearDown()
{
    // Closed before the base teardown, while the effect and its editor still exist.
    if (editor() != nullptr)
        editor()->close();
    EditorFixture::TearDown();
    // One tick lets the idle list drop the closed editor and stop its timer.
    ToolkitTest::pumpUi();
}

void EditorWindowFixture::openEditor()
{
    CMBCEditor* e = editor();
    ASSERT_NE(e, nullptr);
    if (e->isOpen())
        e->close();
    ASSERT_TRUE(e->open(ToolkitTest::hostWindow()));
    pump(2);
}

CFrame* EditorWindowFixture::frame() const
{
    return editor() != nullptr ? editor()->getFrame() : nullptr;
}

PlatWindow* EditorWindowFixture::window() const
{
    CFrame* f = frame();
    if (f == nullptr || f->getPlatformFrame() == nullptr)
        return nullptr;
    return static_cast<PlatWindow*>(f->getPlatformFrame()->getSystemWindow());
}

std::string EditorWindowFixture::readout() const
{
    const char* text = static_cast<const char*>(editor()->getReadoutParameter()->getUserData());
    // A std::string must not be built from a null pointer, so missing text reads as empty.
    return text != nullptr ? text : "";
}

void EditorWindowFixture::click(int x, int y, unsigned button, unsigned modifiers)
{
    ToolkitTest::press(window(), x, y, button, modifiers);
    ToolkitTest::release(window(), x, y, button, modifiers);
}

void EditorWindowFixture::dragBy(int x, int y, int dx, int dy, unsigned button, unsigned modifiers)
{
    ToolkitTest::press(window(), x, y, button, modifiers);
    // At least one move is sent, even for a zero drag. With dx = 25 and dy = -40 there are 4
    // moves, at x + 6, 12, 18 and 25; multiplying before dividing makes the last land exactly on
    // the release point.
    const int steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 10);
    for (int i = 1; i <= steps; ++i)
        ToolkitTest::move(window(), x + dx * i / steps, y + dy * i / steps, modifiers);
    ToolkitTest::release(window(), x + dx, y + dy, button, modifiers);
}

void EditorWindowFixture::showSystemPage(bool shown)
{
    CSysPageDisplay* page = editor()->getSystemPage();
    // The button toggles, so pressing it when the page already matches would undo the request.
    if (page != nullptr && page->isVisible() != shown)
        pressSystemButton();
}

bool EditorWindowFixture::send(PlatInputKind kind, int x, int y, int held, unsigned button, int wheelDelta)
{
    PlatInputEvent e;
    e.kind = kind;
    e.where = PlatPoint{x, y};
    e.button = button;
    e.heldBefore = held;
    e.wheelDelta = wheelDelta;
    return window()->deliver(e);
}

void EditorWindowFixture::pressSystemButton()
{
    const EditorLayout::Rect& area = EditorLayout::kSystemButtonMouse;
    click(static_cast<int>((area.left + area.right) / 2), static_cast<int>((area.top + area.bottom) / 2));
}

void EditorWindowFixture::pump(int steps)
{
    for (int i = 0; i < steps; ++i)
        ToolkitTest::pumpUi();
}

} // namespace EditorTest
