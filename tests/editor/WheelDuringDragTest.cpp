// A wheel turned over another control of the same panel while a drag holds its button leaves the drag with the
// control it began on: a band's knob or threshold slider (the wheel over the band's Release knob, which it moves),
// the multiband display's crossover line (the wheel over the display's Mute/Solo strip) and a dial of the system
// page (the wheel over the limiter row's release dial). The whole editor is open in the headless window of an
// effect whose host records the edits; the events go through the window as a back end hands them. The drag ends
// where the same drag without the wheel ends, its edit ends at the release, and what the wheel moved is an edit of
// its own, begun and ended at the wheel.
#include "editor/window/CMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/editor/EditorControlSpots.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/support/EditPairing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace EditorTest;
using EditPairing::Report;

namespace {

struct DragCase {
    const char* name;
    bool onSystemPage;
    // Where the drag starts, and its parameter.
    std::function<ControlSpot(CMBCEditor&)> pressed;
    // Where the wheel turns, and the parameter it moves (-1: none); the drag's own start is handed in.
    std::function<ControlSpot(CMBCEditor&, const ControlSpot& start)> wheeled;
    bool wheelMoves; // the control under the wheel takes it (the system page's dials and the strip do not)
    int dx;          // the whole drag
    int dy;
};

// What one run of a drag left.
struct DragRun {
    float startValue = 0.0f;   // the drag's parameter before it
    float pressedValue = 0.0f; // where the drag left it
    float wheeledValue = 0.0f; // the wheel's parameter afterwards
    std::vector<Report> reports;
    size_t atWheel = 0;   // reports heard before the wheel
    size_t afterWheel = 0; // reports heard once the wheel was through
    size_t atRelease = 0; // reports heard before the release
};

class WheelDuringDragTest : public EditorWindowFixture {
protected:
    // The drag from the control's spot: half-way in five moves, over to the wheel's spot, a notch of the wheel there
    // (when wheel is set), and on to where the whole drag ends in five moves, then the release; the device holds the
    // button all along.
    DragRun drag(const DragCase& c, bool wheel)
    {
        DragRun run;
        // Each run from the same state: the effect's state when the test began.
        if (initialState.empty()) {
            void* data = nullptr;
            const int size = effect->getChunk(&data);
            initialState.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        } else {
            effect->setChunk(initialState.data(), static_cast<int>(initialState.size()));
        }
        openEditor();
        showSystemPage(c.onSystemPage);
        pump(2);
        const ControlSpot start = c.pressed(*editor());
        const ControlSpot over = c.wheeled(*editor(), start);
        EXPECT_TRUE(start.found && over.found) << "the editor shows no such control";
        if (!start.found || !over.found)
            return run;
        Norix::CProperty* pressed = effect->getParameter(start.parameterId);
        Norix::CProperty* wheeled = over.parameterId >= 0 ? effect->getParameter(over.parameterId) : nullptr;
        run.startValue = pressed->getNormalizedValue();
        host.clear();

        const unsigned left = kPlatButtonLeft;
        send(kPlatInputMove, start.x, start.y, 0);
        send(kPlatInputButtonDown, start.x, start.y, 0, left);
        for (int i = 1; i <= 5; ++i)
            send(kPlatInputMove, start.x + c.dx * i / 10, start.y + c.dy * i / 10, left);
        send(kPlatInputMove, over.x, over.y, left);
        run.atWheel = EditPairing::reportsOf(host).size();
        if (wheel)
            send(kPlatInputWheel, over.x, over.y, left, 0, 120);
        run.afterWheel = EditPairing::reportsOf(host).size();
        const int endX = start.x + c.dx, endY = start.y + c.dy;
        for (int i = 1; i <= 5; ++i)
            send(kPlatInputMove, over.x + (endX - over.x) * i / 5, over.y + (endY - over.y) * i / 5, left);
        run.atRelease = EditPairing::reportsOf(host).size();
        send(kPlatInputButtonUp, endX, endY, left, left);
        pump(2);

        run.pressedValue = pressed->getNormalizedValue();
        run.wheeledValue = wheeled != nullptr ? wheeled->getNormalizedValue() : 0.0f;
        run.reports = EditPairing::reportsOf(host);
        EXPECT_EQ(window()->getButtons(), 0u);
        EXPECT_FALSE(window()->hasCapture());
        return run;
    }

    std::vector<char> initialState;

    // The reports of kind for the host index in [from, to).
    static int count(const DragRun& run, Report::Kind kind, int index, size_t from, size_t to)
    {
        int n = 0;
        for (size_t i = from; i < to && i < run.reports.size(); ++i)
            n += run.reports[i].kind == kind && run.reports[i].index == index ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(WheelDuringDragTest, TheDragKeepsItsControlAndItsEditEndsAtTheRelease)
{
    const int attack = MBCParam::bandId(2, MBCParam::kAttack);
    const int release = MBCParam::bandId(2, MBCParam::kRelease);
    const int threshold = MBCParam::bandId(2, MBCParam::kThreshold);
    const auto releaseKnob = [release](CMBCEditor& e, const ControlSpot&) { return knobSpot(e, release); };
    const std::vector<DragCase> cases = {
        {"band 3's Attack knob, the wheel over its Release knob", false,
         [attack](CMBCEditor& e) { return knobSpot(e, attack); }, releaseKnob, true, 0, -40},
        {"band 3's threshold slider, the wheel over its Release knob", false,
         [threshold](CMBCEditor& e) { return sliderSpot(e, threshold); }, releaseKnob, true, -30, 0},
        {"the display's lowest crossover line, the wheel over the Mute/Solo strip", false, crossoverSpot,
         [](CMBCEditor& e, const ControlSpot& start) {
             ControlSpot strip = muteSoloStripSpot(e);
             strip.x = start.x + 20; // beside the line, where the drag has taken it
             return strip;
         },
         false, 40, 0},
        {"the system page's output gain dial, the wheel over the limiter's release dial", true, outputGainDialSpot,
         [](CMBCEditor& e, const ControlSpot&) { return limiterReleaseDialSpot(e); }, false, 0, -40},
    };

    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DragRun plain = drag(c, false);
        const DragRun turned = drag(c, true);
        const int pressedIndex = effect->getParameter(c.pressed(*editor()).parameterId)->getHostIndex();
        const ControlSpot over = c.wheeled(*editor(), c.pressed(*editor()));
        const int wheeledIndex = over.parameterId >= 0 ? effect->getParameter(over.parameterId)->getHostIndex() : -1;
        ASSERT_GE(pressedIndex, 0);

        const std::vector<std::string> faults = EditPairing::faultsOf(turned.reports);
        EXPECT_TRUE(faults.empty()) << EditPairing::describe(faults, turned.reports);
        EXPECT_NE(plain.pressedValue, plain.startValue) << "the drag moved nothing";
        EXPECT_EQ(turned.pressedValue, plain.pressedValue) << "the drag did not follow the pointer after the wheel";
        EXPECT_GT(count(turned, Report::Value, pressedIndex, turned.afterWheel, turned.atRelease), 0)
            << "no value of the drag after the wheel";
        EXPECT_EQ(count(turned, Report::Begin, pressedIndex, 0, turned.reports.size()), 1);
        EXPECT_EQ(count(turned, Report::End, pressedIndex, 0, turned.atRelease), 0) << "the edit ended before the release";
        EXPECT_EQ(count(turned, Report::End, pressedIndex, turned.atRelease, turned.reports.size()), 1)
            << "the edit did not end at the release";
        if (wheeledIndex >= 0 && !c.wheelMoves) {
            EXPECT_EQ(count(turned, Report::Begin, wheeledIndex, 0, turned.reports.size()), 0);
            EXPECT_EQ(count(turned, Report::Value, wheeledIndex, 0, turned.reports.size()), 0);
        } else if (wheeledIndex >= 0) {
            // What the wheel moved: its own edit, begun and ended at the wheel, and nothing of the drag.
            EXPECT_NE(turned.wheeledValue, plain.wheeledValue) << "the wheel moved nothing";
            EXPECT_EQ(count(turned, Report::Begin, wheeledIndex, turned.atWheel, turned.afterWheel), 1);
            EXPECT_EQ(count(turned, Report::End, wheeledIndex, turned.atWheel, turned.afterWheel), 1);
            EXPECT_EQ(count(turned, Report::Value, wheeledIndex, turned.afterWheel, turned.reports.size()), 0)
                << "the drag moved the wheel's control";
            EXPECT_EQ(count(turned, Report::Begin, wheeledIndex, 0, turned.reports.size()), 1);
        }
    }
}
