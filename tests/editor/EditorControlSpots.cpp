/*
 * Turns controls of an open editor into window pixels that a test can press, paired with the id of
 * the parameter expected to change. Knobs and sliders are searched for in the frame's view tree,
 * while the other spots come from the display or page that owns them. A control that can't be
 * found gives a default ControlSpot, so callers check found before using the coordinates.
 */
#include "tests/editor/EditorControlSpots.h"

#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/CMultibandDisplay_MuteSolo.h"
#include "editor/multiband/CMultibandDisplay_TopBar.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/system/CSysPageItem.h"
#include "editor/system/Vesto_MiniDial.h"
#include "editor/window/CMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/support/ViewTree.h"
#include "toolkit/controls/CControl.h"

#include <gtest/gtest.h>

namespace EditorTest {

namespace {

// The casts drop the fraction: a centre at 41.5 becomes pixel 41.
ControlSpot spotAt(const CViewPoint& at, int parameterId)
{
    ControlSpot spot;
    spot.found = true;
    spot.x = static_cast<int>(at.x);
    spot.y = static_cast<int>(at.y);
    spot.parameterId = parameterId;
    return spot;
}

// No ViewTree::inWindow conversion happens here, so the box must already be in window coordinates.
ControlSpot boxCentre(const CViewRect& box, int parameterId)
{
    return spotAt(CViewPoint((box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0), parameterId);
}

CSysPageDisplay* shownSystemPage(CMBCEditor& editor)
{
    CSysPageDisplay* page = editor.getSystemPage();
    return page != nullptr && page->isVisible() ? page : nullptr;
}

} // namespace

ControlSpot knobSpot(CMBCEditor& editor, int parameterId)
{
    Vesto::CView* knob = ViewTree::findView(editor.getFrame(), [parameterId](Vesto::CView* v) {
        // The type test comes first because the static_cast is valid only for a control.
        return v->isTypeOf("CKnob") && static_cast<Vesto::CControl*>(v)->getTag() == parameterId;
    });
    if (knob == nullptr)
        return {};
    return spotAt(ViewTree::inWindow(knob, knob->getViewSize().getCenter()), parameterId);
}

ControlSpot sliderSpot(CMBCEditor& editor, int parameterId)
{
    Vesto::CView* slider = ViewTree::findView(editor.getFrame(), [parameterId](Vesto::CView* v) {
        if (!v->isTypeOf("Vesto_HorizontalSlider"))
            return false;
        const Norix::CProperty* p = static_cast<Vesto::CControl*>(v)->getParameter();
        // A slider may have no parameter bound, so null is ruled out before its id is compared.
        return p != nullptr && p->getId() == parameterId;
    });
    if (slider == nullptr)
        return {};
    return spotAt(ViewTree::inWindow(slider, slider->getMouseableArea().getCenter()), parameterId);
}

ControlSpot crossoverSpot(CMBCEditor& editor)
{
    CMultibandDisplay_MainDisplay* main = editor.getMultibandDisplay()->getMainDisplay();
    // Lays the display out before the handle is read, so the rectangle matches the current state.
    // With top 100 and bottom 200, y becomes 180.
    main->updateLayout();
    const CViewRect& line = main->getBand(0).crossoverHandle;
    return spotAt(ViewTree::inWindow(main, CViewPoint((line.left + line.right) / 2.0,
                                                      line.bottom - (line.bottom - line.top) / 5.0)),
                  MBCParam::kLowSplit);
}

ControlSpot outputGainDialSpot(CMBCEditor& editor)
{
    CSysPageDisplay* page = shownSystemPage(editor);
    if (page == nullptr)
        return {};
    // The cast is unchecked: the row at this index has to be a CSysPageDialItem.
    auto* row = static_cast<CSysPageDialItem*>(page->getRow(CSysPageDisplay::kOutputGainRow));
    return boxCentre(row->getDial()->getKnobBox(), MBCParam::kAbsoluteGain);
}

ControlSpot limiterReleaseDialSpot(CMBCEditor& editor)
{
    CSysPageDisplay* page = shownSystemPage(editor);
    if (page == nullptr)
        return {};
    auto* row = static_cast<CSysPageLimiterItem*>(page->getRow(CSysPageDisplay::kLimiterRow));
    Vesto_MiniDial* dial = row->getReleaseDial();
    // The id comes from the dial's own parameter, so an unbound dial counts as not found.
    if (dial == nullptr || dial->getParameter() == nullptr)
        return {};
    return boxCentre(dial->getKnobBox(), dial->getParameter()->getId());
}

ControlSpot muteSoloStripSpot(CMBCEditor& editor)
{
    CMultibandDisplay_MuteSolo* strip = editor.getMultibandDisplay()->getStrip();
    if (strip == nullptr)
        return {};
    // The spot is found, but -1 says that no parameter belongs to it.
    return spotAt(ViewTree::inWindow(strip, strip->getViewSize().getCenter()), -1);
}

CViewPoint emptyTopBarSpot(CMBCEditor& editor)
{
    CMultibandDisplay_TopBar* bar = editor.getMultibandDisplay()->getTopBar();
    const CViewRect& r = bar->getViewSize();
    const double y = (r.top + r.bottom) / 2.0;
    // Starts one pixel inside the right edge and steps left until itemAt returns a negative index
    // or the left edge is reached.
    double x = r.right - 1.0;
    while (x > r.left && bar->itemAt(CViewPoint(x, y)) >= 0)
        x -= 1.0;
    // EXPECT doesn't end the function, so a point is returned even when the bar is full; ASSERT
    // can't be used in a function that returns a value.
    EXPECT_LT(bar->itemAt(CViewPoint(x, y)), 0) << "no room between the top bar's items";
    return ViewTree::inWindow(bar, CViewPoint(x, y));
}

} // namespace EditorTest
