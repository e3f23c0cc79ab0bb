// The mini dial: toggling on/off parameters, the reset gestures, vertical drags (200 pixels, 2000 in fine mode,
// Shift mid-drag without a jump), snapping, steps, the return to 0 on release, the knob box as the only hit area,
// a dial without a parameter, and copies with a value text of their own.
#include "editor/system/Vesto_MiniDial.h"
#include "framework/CProperty.h"
#include "toolkit/text/Vesto_TextEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kLButton = Vesto::kLButton;
constexpr int32_t kMButton = Vesto::kMButton;
constexpr int32_t kRButton = Vesto::kRButton;
constexpr int32_t kShift = Vesto::kShift;
constexpr int32_t kControl = Vesto::kControl;

// Records every value a property reports to its listeners.
class ValueRecorder : public Norix::ParameterChangeListener {
public:
    void parameterChanged(Norix::CProperty* p) noexcept override { values.push_back(p->getNormalizedValue()); }
    std::vector<float> values;
};

struct Dial {
    ~Dial()
    {
        property.removeListener(&recorder);
        if (dial != nullptr)
            dial->forget();
    }
    Norix::CProperty property;
    ValueRecorder recorder;
    Vesto_MiniDial* dial = nullptr;
};

// A dial as the system page makes one, at (100, 50) in a row of 19 pixels, on a property of range -12..12 (or an
// on/off property), default 0.
std::unique_ptr<Dial> makeDial(bool onOff = false, int32_t flags = 74, bool snap = false, bool stepped = false)
{
    auto d = std::make_unique<Dial>();
    d->property.setName("Test Gain");
    if (onOff) {
        d->property.setType(Norix::CProperty::kTypeOnOff);
    } else {
        d->property.setType(Norix::CProperty::kTypeDb);
        d->property.setMin(-12.0f);
        d->property.setMax(12.0f);
        d->property.setDefault(0.0f);
        d->property.setValue(-12.0f);
    }
    Vesto_MiniDial::CInfo info;
    info.rect = CViewRect(100, 50, 400, 69);
    info.dialParameter = &d->property;
    info.displayFlags = flags;
    info.snap = snap;
    info.stepped = stepped;
    d->dial = new Vesto_MiniDial(info);
    d->property.addListener(&d->recorder, false);
    return d;
}

CViewPoint knobCentre(const Vesto_MiniDial& dial)
{
    const CViewRect& k = dial.getKnobBox();
    return CViewPoint((k.left + k.right) / 2, (k.top + k.bottom) / 2);
}

// A press at the knob, a move dy pixels up (with moveButtons), and the release.
void drag(Vesto_MiniDial& dial, double dy, int32_t pressButtons, int32_t moveButtons)
{
    const CViewPoint at = knobCentre(dial);
    dial.onMouseDown(at, pressButtons);
    dial.onMouseMoved(CViewPoint(at.x, at.y - dy), moveButtons);
    dial.onMouseUp(CViewPoint(at.x, at.y - dy), moveButtons);
}

} // namespace

TEST(MiniDial, ConstructionSnapsTheViewAndPlacesKnobAndValueText)
{
    auto d = makeDial();
    Vesto_MiniDial& dial = *d->dial;
    EXPECT_STREQ(dial.getClassName(), "Vesto_MiniDial");
    EXPECT_TRUE(dial.isTypeOf("Vesto_MiniDial"));
    EXPECT_TRUE(dial.isTypeOf("CControl"));
    EXPECT_TRUE(dial.isTypeOf("CView"));
    EXPECT_FALSE(dial.isTypeOf("CSysPageDisplay"));
    const CViewRect& v = dial.getViewSize();
    EXPECT_EQ(v.left, 100.5);
    EXPECT_EQ(v.top, 50.5);
    EXPECT_EQ(v.right, 399.5);
    EXPECT_EQ(v.bottom, 68.5);
    EXPECT_EQ(dial.getKnobBox().left, 100.5);
    EXPECT_EQ(dial.getKnobBox().top, 50.5);
    EXPECT_EQ(dial.getKnobBox().right, 112.5);
    EXPECT_EQ(dial.getKnobBox().bottom, 62.5);
    // The value text right of the knob, inside the view, on the same parameter, in the dial's colour.
    Vesto::Vesto_TextEdit* text = dial.getValueText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getViewSize().left, 114.5);
    EXPECT_EQ(text->getViewSize().right, 399.5);
    EXPECT_EQ(text->getParameter(), &d->property);
    EXPECT_EQ(text->getParentView(), &dial);
    EXPECT_EQ(dial.getParameter(), &d->property);
    EXPECT_EQ(dial.getCurrentRange(), 200.0f);
}

// Only the 12 x 12 knob box is hit (edges included); the value text only when it is clickable.
TEST(MiniDial, OnlyTheKnobBoxIsHit)
{
    auto d = makeDial();
    Vesto_MiniDial& dial = *d->dial;
    const CViewRect k = dial.getKnobBox();
    const struct {
        double x, y;
        bool hit;
    } cases[] = {
        {k.left, k.top, true},           {k.right, k.bottom, true},        {k.left + 6, k.top + 6, true},
        {k.left - 0.5, k.top, false},    {k.right + 0.5, k.top + 6, false}, {k.left + 6, k.bottom + 0.5, false},
        {k.right + 20, k.top + 6, false}, // on the value text
    };
    for (const auto& c : cases)
        EXPECT_EQ(dial.hitTest(CViewPoint(c.x, c.y), 0), c.hit) << c.x << ", " << c.y;
}

TEST(MiniDial, ALeftClickTogglesAnOnOffParameterOnce)
{
    auto d = makeDial(true);
    Vesto_MiniDial& dial = *d->dial;
    const CViewPoint at = knobCentre(dial);
    EXPECT_EQ(dial.onMouseDown(at, kLButton), Vesto::kMouseHandledNoFollow);
    EXPECT_EQ(d->property.getValue(), 1.0f);
    EXPECT_FALSE(dial.isDragging());
    // Moving afterwards changes nothing.
    dial.onMouseMoved(CViewPoint(at.x, at.y - 100), kLButton);
    EXPECT_EQ(d->property.getValue(), 1.0f);
    EXPECT_EQ(d->recorder.values.size(), 1u);
    EXPECT_EQ(dial.onMouseDown(at, kLButton), Vesto::kMouseHandledNoFollow);
    EXPECT_EQ(d->property.getValue(), 0.0f);
}

// The middle button, or Control with the left button, returns any dial's parameter to its default.
TEST(MiniDial, MiddleClickAndControlClickReset)
{
    for (bool onOff : {false, true})
        for (int32_t buttons : {kMButton, kLButton | kControl}) {
            SCOPED_TRACE(testing::Message() << onOff << " " << buttons);
            auto d = makeDial(onOff);
            d->property.setDefault(onOff ? 1.0f : 6.0f);
            d->property.setValue(onOff ? 0.0f : -12.0f);
            EXPECT_EQ(d->dial->onMouseDown(knobCentre(*d->dial), buttons), Vesto::kMouseHandled);
            EXPECT_EQ(d->property.getValue(), onOff ? 1.0f : 6.0f);
            EXPECT_FALSE(d->dial->isDragging());
            EXPECT_EQ(d->dial->getLastSentValue(), d->property.getDefaultNormalized());
        }
}

// Drags from the bottom of the range: 200 pixels reach the top, 2000 with the right button or Shift.
TEST(MiniDial, DragDistances)
{
    const struct {
        double dy;
        int32_t buttons;
        float normalized;
    } cases[] = {
        {200, kLButton, 1.0f},           {100, kLButton, 0.5f},           {50, kLButton, 0.25f},
        {400, kLButton, 1.0f},           {2000, kRButton, 1.0f},          {200, kRButton, 0.1f},
        {1000, kLButton | kShift, 0.5f}, {2000, kLButton | kShift, 1.0f}, {-50, kLButton, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dy << " " << c.buttons);
        auto d = makeDial();
        drag(*d->dial, c.dy, c.buttons, c.buttons);
        EXPECT_NEAR(d->property.getNormalizedValue(), c.normalized, 1e-5f);
    }
}

// Pressing or releasing Shift mid-drag changes the scale without a jump.
TEST(MiniDial, ShiftMidDragDoesNotJump)
{
    auto d = makeDial();
    Vesto_MiniDial& dial = *d->dial;
    const CViewPoint at = knobCentre(dial);
    dial.onMouseDown(at, kLButton);
    dial.onMouseMoved(CViewPoint(at.x, at.y - 100), kLButton);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.5f, 1e-5f);
    // Shift pressed one pixel further: that pixel still counts at the old scale, the following ones at a tenth.
    dial.onMouseMoved(CViewPoint(at.x, at.y - 101), kLButton | kShift);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.505f, 1e-5f);
    EXPECT_EQ(dial.getCurrentRange(), 2000.0f);
    dial.onMouseMoved(CViewPoint(at.x, at.y - 200), kLButton | kShift);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.5545f, 1e-5f);
    // Shift released: back to 200 pixels for the range, continuing from where it was.
    dial.onMouseMoved(CViewPoint(at.x, at.y - 201), kLButton);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.555f, 1e-5f);
    EXPECT_EQ(dial.getCurrentRange(), 200.0f);
    dial.onMouseMoved(CViewPoint(at.x, at.y - 211), kLButton);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.605f, 1e-5f);
    dial.onMouseUp(CViewPoint(at.x, at.y - 201), kLButton);
}

// With snapping at 0.5 +- 0.1, raw positions from 0.4 to 0.6 give exactly 0.5; both ends stay reachable, and a
// press away from the centre does not make the value jump.
TEST(MiniDial, SnapToTheCentre)
{
    // The press at 0 anchors the drag at 0 - 0.1: the raw position after dy pixels is -0.1 + dy / 200.
    const struct {
        double dy;
        float normalized;
    } cases[] = {
        {0, 0.0f},     {20, 0.1f},      {60, 0.3f},  {100, 0.5f}, {120, 0.5f},
        {140, 0.5f},   {141, 0.505f},   {200, 0.8f}, {240, 1.0f}, {300, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dy);
        auto d = makeDial(false, 74, true);
        Vesto_MiniDial& dial = *d->dial;
        const CViewPoint at = knobCentre(dial);
        dial.onMouseDown(at, kLButton);
        dial.onMouseMoved(CViewPoint(at.x + 1, at.y - c.dy), kLButton);
        EXPECT_NEAR(d->property.getNormalizedValue(), c.normalized, 1e-5f);
        dial.onMouseUp(at, kLButton);
    }
    // A press on a value off the centre: the first move of one pixel moves it by one pixel's worth.
    auto d = makeDial(false, 74, true);
    d->property.setNormalizedValue(0.8f);
    const CViewPoint at = knobCentre(*d->dial);
    d->dial->onMouseDown(at, kLButton);
    d->dial->onMouseMoved(CViewPoint(at.x, at.y - 1), kLButton);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.805f, 1e-5f);
}

// With stepping and 5 steps only 0, 0.2, 0.4, 0.6, 0.8 and 1 are written.
TEST(MiniDial, StepsRoundEveryWrite)
{
    auto d = makeDial(false, 74, false, true);
    Vesto_MiniDial& dial = *d->dial;
    const CViewPoint at = knobCentre(dial);
    dial.onMouseDown(at, kLButton);
    for (int dy = 1; dy <= 220; dy += 3)
        dial.onMouseMoved(CViewPoint(at.x, at.y - dy), kLButton);
    dial.onMouseUp(at, kLButton);
    ASSERT_FALSE(d->recorder.values.empty());
    for (float v : d->recorder.values) {
        const float k = v * 5.0f;
        EXPECT_NEAR(k, std::round(k), 1e-4f) << v;
    }
    EXPECT_NEAR(d->recorder.values.back(), 1.0f, 1e-6f);
}

// A press that does not move writes nothing; flag 0x80 returns the parameter to 0 on every release.
TEST(MiniDial, AStillPressWritesNothingAndFlag0x80ReturnsToZero)
{
    auto d = makeDial();
    d->property.setValue(3.0f);
    d->recorder.values.clear();
    const CViewPoint at = knobCentre(*d->dial);
    EXPECT_EQ(d->dial->onMouseDown(at, kLButton), Vesto::kMouseHandled);
    EXPECT_TRUE(d->dial->isDragging());
    d->dial->onMouseMoved(at, kLButton);
    EXPECT_EQ(d->dial->onMouseUp(at, kLButton), Vesto::kMouseHandled);
    EXPECT_FALSE(d->dial->isDragging());
    EXPECT_TRUE(d->recorder.values.empty());
    EXPECT_EQ(d->property.getValue(), 3.0f);

    auto z = makeDial(false, 74 | Vesto_MiniDial::kZeroOnRelease);
    for (double dy : {0.0, 50.0, 150.0}) {
        drag(*z->dial, dy, kLButton, kLButton);
        EXPECT_EQ(z->property.getValue(), 0.0f) << dy;
    }
}

// A dial without a parameter takes no press (2), draws nothing and is not dirtied by presses.
TEST(MiniDial, ADialWithoutAParameterTakesNoPress)
{
    Vesto_MiniDial::CInfo info;
    info.rect = CViewRect(0, 0, 200, 19);
    Vesto_MiniDial& dial = *new Vesto_MiniDial(info);
    const CViewPoint at = knobCentre(dial);
    for (int32_t buttons : {kLButton, kRButton, kMButton, kLButton | kControl, kLButton | kShift}) {
        EXPECT_EQ(dial.onMouseDown(at, buttons), Vesto::kMouseNotHandled) << buttons;
        EXPECT_FALSE(dial.isDragging());
        EXPECT_EQ(dial.onMouseMoved(CViewPoint(at.x, at.y - 50), buttons), Vesto::kMouseNotHandled);
        dial.onMouseUp(at, buttons);
    }
    EXPECT_EQ(dial.getParameter(), nullptr);
    dial.forget();
}

// A copy has a value text of its own on the same parameter and outlives the original.
TEST(MiniDial, ACopyHasItsOwnValueText)
{
    auto d = makeDial();
    Vesto_MiniDial* copy = static_cast<Vesto_MiniDial*>(d->dial->newCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getValueText(), d->dial->getValueText());
    ASSERT_NE(copy->getValueText(), nullptr);
    EXPECT_EQ(copy->getValueText()->getParameter(), &d->property);
    EXPECT_EQ(copy->getValueText()->getParentView(), copy);
    EXPECT_EQ(copy->getParameter(), &d->property);
    d->dial->forget();
    d->dial = nullptr;
    drag(*copy, 100, kLButton, kLButton);
    EXPECT_NEAR(d->property.getNormalizedValue(), 0.5f, 1e-5f);
    copy->forget();
    // Nothing is left registered with the property but the recorder.
    EXPECT_EQ(d->property.getListenerCount(), 1);
}
