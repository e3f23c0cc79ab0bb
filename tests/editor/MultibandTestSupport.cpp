/*
 * Puts a multiband display of its own into the open editor and drives it with clicks sent to the
 * window. Opening fetches the frame and builds the display into it; closing sets both pointers to
 * null, so the click helpers need an open editor.
 */
#include "tests/editor/MultibandTestSupport.h"

#include "editor/common/EditorLayout.h"
#include "engine/effect/MBCParamTable.h"
#include "toolkit/views/IFrame.h"

#include <vector>

namespace EditorTest {

void MultibandFixture::SetUp()
{
    EditorFixture::SetUp();
    setParam(*effect, MBCParam::kBandCount, 4.0f);
    openEditor();
}

void MultibandFixture::TearDown()
{
    // The display was given a raw pointer to the effect, so the editor closes before the base
    // fixture tears down.
    closeEditor();
    EditorFixture::TearDown();
}

void MultibandFixture::openEditor()
{
    ASSERT_TRUE(editor()->open(ToolkitTest::hostWindow()));
    frame = editor()->getFrame();
    buildDisplay();
}

void MultibandFixture::buildDisplay()
{
    const EditorLayout::Rect& r = EditorLayout::kMultibandDisplay;
    display = new CMultibandDisplay(CViewRect(r.left, r.top, r.right, r.bottom), frame, effect.get());
    frame->addView(display);
    // In the editor's drawing order too: right above the editor's own display, below the views that overlap it
    // (the master dry/wet dial and its value straddle its top edge).
    std::vector<Vesto::CView*> above;
    // The flag is updated after the test, so the editor's own display isn't collected: from a,
    // own, dial, value, display come dial and value.
    bool pastOwn = false;
    for (int32_t i = 0; i < frame->getNbViews(); ++i) {
        Vesto::CView* view = frame->getView(i);
        if (pastOwn && view != display)
            above.push_back(view);
        pastOwn = pastOwn || (view != display && view->isTypeOf("CMultibandDisplay"));
    }
    // A second loop, because reordering the views during the first would shift the indices it runs
    // over.
    for (Vesto::CView* view : above)
        frame->bringToFront(view);
    ToolkitTest::pumpUi();
}

void MultibandFixture::closeEditor()
{
    // A test may have closed the editor already; TearDown then comes through here again.
    if (editor() != nullptr && editor()->isOpen())
        editor()->close();
    display = nullptr;
    frame = nullptr;
    ToolkitTest::pumpUi();
}

PlatWindow* MultibandFixture::window() const
{
    return frame != nullptr ? static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow()) : nullptr;
}

void MultibandFixture::click(double x, double y, unsigned button, unsigned modifiers)
{
    // The offset is added before the fraction is cut: x = 10.5 gives 127.
    const int fx = static_cast<int>(kLeft + x);
    const int fy = static_cast<int>(kTop + y);
    ToolkitTest::press(window(), fx, fy, button, modifiers);
    ToolkitTest::release(window(), fx, fy, button, modifiers);
}

void MultibandFixture::clickMute(int band)
{
    const CViewRect& box = strip()->getBand(band).muteBox;
    click(box.left + 6, box.top + 6);
}

void MultibandFixture::clickSolo(int band)
{
    const CViewRect& box = strip()->getBand(band).soloBox;
    click(box.left + 6, box.top + 6);
}

void MultibandFixture::clickItem(int item)
{
    const CViewRect& r = topBar()->getItem(item).clickRect;
    click(r.left + 5, r.top + 5);
}

std::string MultibandFixture::flags(const bool* f)
{
    // Reads exactly four elements, so the array must hold at least that many.
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += f[k] ? '1' : '0';
    return s;
}

std::string MultibandFixture::audible() const
{
    // Asks the effect's bands, not the display, so it shows what a click changed in the engine.
    std::string s;
    for (int k = 0; k < 4; ++k)
        s += effect->getBand(k).isAudible() ? '1' : '0';
    return s;
}

} // namespace EditorTest
