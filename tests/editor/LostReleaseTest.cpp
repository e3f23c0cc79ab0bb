// A press whose release never reaches the editor ends where the drag left it, for every kind of control that holds
// a press: a band's knob, a band's threshold slider, the multiband display's crossover line and a dial of the system
// page. The whole editor is open in the headless window of an effect whose host records the edits; the drag goes
// through the window as a back end hands it, and then the release is lost in each way a back end reports it: the
// window loses the pointer (hidden or unmapped under the press), or a move or a press comes whose device holds no
// button. Afterwards the pointer comes back over the editor and clicks a spot of the display's top bar between its
// items, the device holding no button, as a window shown again hears it. The host hears one edit of the
// parameter, begun and ended, no value of it after the release was lost, and the value stays where the drag left it.
#include "editor/window/CMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/editor/EditorControlSpots.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/support/EditPairing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace EditorTest;

namespace {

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
};

struct ControlCase {
    const char* name;
    bool onSystemPage;
    // Where its drag starts in the open editor, and its parameter.
    std::function<ControlSpot(CMBCEditor&)> find;
    // Which way the drag goes.
    int dx;
    int dy;
};

} // namespace

TEST_F(LostReleaseTest, APressWhoseReleaseIsLostEndsWhereTheDragLeftIt)
{
    const int attack = MBCParam::bandId(2, MBCParam::kAttack);
    const int threshold = MBCParam::bandId(2, MBCParam::kThreshold);
    const std::vector<ControlCase> controls = {
        {"band 3's Attack knob", false, [attack](CMBCEditor& e) { return knobSpot(e, attack); }, 0, -40},
        {"band 3's threshold slider", false, [threshold](CMBCEditor& e) { return sliderSpot(e, threshold); }, -30,
         0},
        {"the display's lowest crossover line", false, crossoverSpot, 40, 0},
        {"the system page's output gain dial", true, outputGainDialSpot, 0, -40},
    };

    for (const ControlCase& control : controls) {
        for (const LossCase& loss : kLosses) {
            SCOPED_TRACE(std::string(control.name) + ", " + loss.name);
            openEditor();
            showSystemPage(control.onSystemPage);
            pump(2);
            const ControlSpot at = control.find(*editor());
            ASSERT_TRUE(at.found) << "the editor shows no such control";
            const int x = at.x, y = at.y;
            Norix::CProperty* p = effect->getParameter(at.parameterId);
            const int index = p->getHostIndex();
            ASSERT_GE(index, 0);
            // Each from the same place: the parameter at its default.
            p->resetToDefault();
            pump(1);
            const float start = p->getNormalizedValue();
            const CViewPoint spot = emptyTopBarSpot(*editor());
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
