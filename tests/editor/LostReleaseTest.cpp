// A press whose release never reaches the editor ends where the drag left it, for every kind of control that holds
// a press: a band's knob, a band's threshold slider, the multiband display's crossover line and a dial of the system
// page. The whole editor is open in the headless window of an effect whose host records the edits; the drag goes
// through the window as a back end hands it, and then the release is lost in each way a back end reports it: the
// window loses the pointer (hidden or unmapped under the press), or a move or a press comes whose device holds no
// button. Afterwards the pointer comes back over the editor and clicks a spot of the display's top bar between its
// items, the device holding no button, as a window shown again hears it. The host hears one edit of the
// parameter, begun and ended, no value of it after the release was lost, and the value stays where the drag left it.
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/CMultibandDisplay_TopBar.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/system/CSysPageItem.h"
#include "editor/system/Vesto_MiniDial.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/support/EditPairing.h"
#include "tests/support/ViewTree.h"
#include "toolkit/controls/CControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace EditorTest;

namespace {

using ViewTree::findView;
using ViewTree::inWindow;

// How the release is lost after the drag.
enum class Loss {
    WindowLost,    // the window loses the pointer (kPlatInputCaptureLost)
    MoveNoButton,  // a move on along the drag whose device holds no button
    PressNoButton, // a press on the top bar's empty spot whose device holds no button
};

struct LossCase {
    const char* name;
    Loss loss;
};

const LossCase kLosses[] = {
    {"the window loses the pointer", Loss::WindowLost},
    {"a move with no button held", Loss::MoveNoButton},
    {"a press with no button held", Loss::PressNoButton},
};

class LostReleaseTest : public EditorWindowFixture {
protected:
    std::vector<EditPairing::Report> reports() const { return EditPairing::reportsOf(host); }

    // A pointer event as a back end hands it; held is what the device reports held before it (-1: not told).
    bool send(PlatInputKind kind, int x, int y, int held, unsigned button = 0)
    {
        PlatInputEvent e;
        e.kind = kind;
        e.where = PlatPoint{x, y};
        e.button = button;
        e.heldBefore = held;
        return window()->deliver(e);
    }

    // A spot of the display's top bar between its items (window pixels).
    CViewPoint emptyTopBarSpot()
    {
        CMultibandDisplay_TopBar* bar = editor()->getMultibandDisplay()->getTopBar();
        const CViewRect& r = bar->getViewSize();
        const double y = (r.top + r.bottom) / 2.0;
        double x = r.right - 1.0;
        while (x > r.left && bar->itemAt(CViewPoint(x, y)) >= 0)
            x -= 1.0;
        EXPECT_LT(bar->itemAt(CViewPoint(x, y)), 0) << "no room between the top bar's items";
        return inWindow(bar, CViewPoint(x, y));
    }
};

struct ControlCase {
    const char* name;
    bool onSystemPage;
    // Finds the control in the open editor: where its drag starts (window pixels) and its parameter's id.
    std::function<bool(CMBCEditor&, int& x, int& y, int& parameterId)> find;
    // Which way the drag goes.
    int dx;
    int dy;
};

} // namespace

TEST_F(LostReleaseTest, APressWhoseReleaseIsLostEndsWhereTheDragLeftIt)
{
    const auto knobOf = [](int id) {
        return [id](CMBCEditor& e, int& x, int& y, int& parameterId) {
            Vesto::CView* knob = findView(e.getFrame(), [id](Vesto::CView* v) {
                return v->isTypeOf("CKnob") && static_cast<Vesto::CControl*>(v)->getTag() == id;
            });
            if (knob == nullptr)
                return false;
            const CViewPoint c = inWindow(knob, knob->getViewSize().getCenter());
            x = static_cast<int>(c.x);
            y = static_cast<int>(c.y);
            parameterId = id;
            return true;
        };
    };
    const int threshold = MBCParam::bandId(2, MBCParam::kThreshold);
    const std::vector<ControlCase> controls = {
        {"band 3's Attack knob", false, knobOf(MBCParam::bandId(2, MBCParam::kAttack)), 0, -40},
        {"band 3's threshold slider", false,
         [threshold](CMBCEditor& e, int& x, int& y, int& parameterId) {
             Vesto::CView* slider = findView(e.getFrame(), [threshold](Vesto::CView* v) {
                 if (!v->isTypeOf("Vesto_HorizontalSlider"))
                     return false;
                 const Norix::CProperty* p = static_cast<Vesto::CControl*>(v)->getParameter();
                 return p != nullptr && p->getId() == threshold;
             });
             if (slider == nullptr)
                 return false;
             const CViewPoint c = inWindow(slider, slider->getMouseableArea().getCenter());
             x = static_cast<int>(c.x);
             y = static_cast<int>(c.y);
             parameterId = threshold;
             return true;
         },
         -30, 0},
        {"the display's lowest crossover line", false,
         [](CMBCEditor& e, int& x, int& y, int& parameterId) {
             CMultibandDisplay_MainDisplay* main = e.getMultibandDisplay()->getMainDisplay();
             main->updateLayout();
             const CViewRect& line = main->getBand(0).crossoverHandle;
             const CViewPoint c = inWindow(main, CViewPoint((line.left + line.right) / 2.0,
                                                            line.bottom - (line.bottom - line.top) / 5.0));
             x = static_cast<int>(c.x);
             y = static_cast<int>(c.y);
             parameterId = MBCParam::kLowSplit;
             return true;
         },
         40, 0},
        {"the system page's output gain dial", true,
         [](CMBCEditor& e, int& x, int& y, int& parameterId) {
             CSysPageDisplay* page = e.getSystemPage();
             if (page == nullptr || !page->isVisible())
                 return false;
             auto* row = static_cast<CSysPageDialItem*>(page->getRow(CSysPageDisplay::kOutputGainRow));
             const CViewRect& box = row->getDial()->getKnobBox();
             x = static_cast<int>((box.left + box.right) / 2.0);
             y = static_cast<int>((box.top + box.bottom) / 2.0);
             parameterId = MBCParam::kAbsoluteGain;
             return true;
         },
         0, -40},
    };

    for (const ControlCase& control : controls) {
        for (const LossCase& loss : kLosses) {
            SCOPED_TRACE(std::string(control.name) + ", " + loss.name);
            openEditor();
            CSysPageDisplay* page = editor()->getSystemPage();
            if (page != nullptr && page->isVisible() != control.onSystemPage)
                pressSystemButton();
            pump(2);
            int x = -1, y = -1, id = -1;
            ASSERT_TRUE(control.find(*editor(), x, y, id)) << "the editor shows no such control";
            Norix::CProperty* p = effect->getParameter(id);
            const int index = p->getHostIndex();
            ASSERT_GE(index, 0);
            // Each from the same place: the parameter at its default.
            p->resetToDefault();
            pump(1);
            const float start = p->getNormalizedValue();
            const CViewPoint spot = emptyTopBarSpot();
            host.clear();

            // The drag: a press and ten moves, the device holding the button.
            send(kPlatInputMove, x, y, 0);
            send(kPlatInputButtonDown, x, y, 0, kPlatButtonLeft);
            for (int i = 1; i <= 10; ++i)
                send(kPlatInputMove, x + control.dx * i / 10, y + control.dy * i / 10, kPlatButtonLeft);
            const float left = p->getNormalizedValue();
            ASSERT_NE(left, start) << "the drag moved nothing";
            const size_t lost = reports().size();

            // The release goes elsewhere.
            const int onX = x + 2 * control.dx, onY = y + 2 * control.dy;
            if (loss.loss == Loss::WindowLost) {
                PlatInputEvent e;
                e.kind = kPlatInputCaptureLost;
                window()->deliver(e);
            } else if (loss.loss == Loss::MoveNoButton) {
                send(kPlatInputMove, onX, onY, 0);
            } else {
                send(kPlatInputButtonDown, static_cast<int>(spot.x), static_cast<int>(spot.y), 0, kPlatButtonLeft);
                send(kPlatInputButtonUp, static_cast<int>(spot.x), static_cast<int>(spot.y), kPlatButtonLeft,
                     kPlatButtonLeft);
            }
            // Back over the editor: on along the drag, then a click on the top bar between its items.
            send(kPlatInputMove, onX, onY, 0);
            send(kPlatInputMove, static_cast<int>(spot.x), static_cast<int>(spot.y), 0);
            send(kPlatInputButtonDown, static_cast<int>(spot.x), static_cast<int>(spot.y), 0, kPlatButtonLeft);
            send(kPlatInputButtonUp, static_cast<int>(spot.x), static_cast<int>(spot.y), kPlatButtonLeft,
                 kPlatButtonLeft);
            pump(2);

            const std::vector<EditPairing::Report> heard = reports();
            const std::vector<std::string> faults = EditPairing::faultsOf(heard);
            EXPECT_TRUE(faults.empty()) << EditPairing::describe(faults, heard);
            const std::map<int, int> begun = EditPairing::countsOf(heard, EditPairing::Report::Begin);
            const std::map<int, int> ended = EditPairing::countsOf(heard, EditPairing::Report::End);
            EXPECT_EQ(begun.count(index) != 0 ? begun.at(index) : 0, 1) << "one edit of the parameter";
            EXPECT_EQ(ended.count(index) != 0 ? ended.at(index) : 0, 1) << "the edit ended";
            int after = 0;
            for (size_t i = lost; i < heard.size(); ++i)
                after += heard[i].kind == EditPairing::Report::Value && heard[i].index == index ? 1 : 0;
            EXPECT_EQ(after, 0) << "values of the parameter after its release was lost";
            int during = 0;
            for (size_t i = 0; i < lost; ++i)
                during += heard[i].kind == EditPairing::Report::Value && heard[i].index == index ? 1 : 0;
            EXPECT_GT(during, 0) << "the drag reported no value";
            EXPECT_EQ(p->getNormalizedValue(), left) << "where the drag left it";
            EXPECT_EQ(window()->getButtons(), 0u);
            EXPECT_FALSE(window()->hasCapture());
        }
    }
}
