// Pieces of the control tests: one log shared by a recording effect, a recording control listener and a recording
// parameter listener (so a test sees the order of everything an edit gesture causes), a frame that records hint
// texts, a small concrete control, an editor fixture over all of it, and pixel helpers for drawn controls.
#pragma once

#include "framework/CProperty.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/controls/CControl.h"

#include <memory>
#include <string>
#include <vector>

namespace ToolkitTest {

using Log = std::vector<std::string>;

// Edits reaching the effect: "begin:<id>", "perform:<id>=<normalized value>", "end:<id>".
class LoggingEffect : public Norix::NorixOS {
public:
    explicit LoggingEffect(Log& log) : Norix::NorixOS(nullptr), log_(log) {}
    void beginParameterEdit(Norix::CProperty* property) override;
    void endParameterEdit(Norix::CProperty* property) override;
    void automateParameter(Norix::CProperty* property) override;

private:
    Log& log_;
};

// "listenerBegin", "valueChanged", "listenerEnd", "modifier:<buttons>".
class LoggingControlListener : public CControlListener {
public:
    explicit LoggingControlListener(Log& log) : log_(log) {}
    void valueChanged(Vesto::CControl* control) override;
    int controlModifierClicked(Vesto::CControl* control, int buttons) override;
    void controlBeginEdit(Vesto::CControl* control) override;
    void controlEndEdit(Vesto::CControl* control) override;
    int modifierAnswer = 0;

private:
    Log& log_;
};

// "set:<id>=<value>" whenever the property notifies.
class LoggingParameterListener : public Norix::ParameterChangeListener {
public:
    explicit LoggingParameterListener(Log& log) : log_(log) {}
    void parameterChanged(Norix::CProperty* property) noexcept override;

private:
    Log& log_;
};

// A frame that keeps every hint text it is sent.
class HintFrame : public CFrame {
public:
    using CFrame::CFrame;
    void setHintText(const char* text) override { hints.emplace_back(text != nullptr ? text : "(null)"); }
    std::vector<std::string> hints;
};

// The smallest concrete control: fills its size with a colour.
class TestControl : public Vesto::CControl {
public:
    using CControl::CControl;
    void draw(CPaintContext* context) override;
    CView* newCopy() const override { return new TestControl(*this); }
    int draws = 0;
};

// p's value text as a bound display shows it: no name, with decimals, the unit after the value when unit is set.
std::string valueText(Norix::CProperty* p, bool unit = true);

// A property with an id, a name, a display type and a range, host-visible at hostIndex.
std::unique_ptr<Norix::CProperty> makeProperty(int id, const char* name, int type, float min, float max,
                                               float value, int hostIndex = -1);

// An editor whose frame records hints, open in a headless window on a stepped clock, with a logging effect.
class ControlFixture : public ::testing::Test {
protected:
    void open(int width = 200, int height = 150);
    void TearDown() override;
    HintFrame* frame() const;
    // Adds view to the frame (taking the caller's reference) and returns it.
    template <class T>
    T* add(T* view)
    {
        frame()->addView(view);
        return view;
    }

    // Keeps a property alive until the editor and its views are gone.
    Norix::CProperty* keep(std::unique_ptr<Norix::CProperty> p)
    {
        properties.push_back(std::move(p));
        return properties.back().get();
    }

    std::vector<std::unique_ptr<Norix::CProperty>> properties; // destroyed after TearDown closed the editor
    SteppedClock clock;
    Log log;
    LoggingEffect effect{log};
    std::unique_ptr<TestEditor> editor;
};

// ---- Pixels ----

// The rows and columns of r (frame pixels) where the offscreen differs from background.
struct InkBox {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    bool empty() const { return right < left; }
};
InkBox inkIn(CFrame* frame, const CViewRect& r, CRgba background);

} // namespace ToolkitTest
