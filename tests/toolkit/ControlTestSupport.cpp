/*
 * Records what an edit causes as short strings, and measures what a control has drawn. The
 * recorders append to a log they hold by reference, so when several share one, its order is the
 * order of the calls, and the log must outlive them. In the fixture, open comes before any use of
 * the frame, and TearDown closes the editor before releasing it. inkIn reads offscreen pixels, so
 * it finds only what was drawn before the call.
 */
#include "tests/toolkit/ControlTestSupport.h"

#include "toolkit/drawing/CPaintContext.h"

#include <algorithm>
#include <cstdio>

namespace ToolkitTest {

namespace {

std::string idText(const char* what, Norix::CProperty* p)
{
    return std::string(what) + ":" + std::to_string(p != nullptr ? p->getId() : -1);
}

// Fixed to three decimals so that entries compare as plain strings: id 7 at 0.25 logged as
// "perform" reads "perform:7=0.250".
std::string withValue(std::string s, float v)
{
    char number[32];
    snprintf(number, sizeof(number), "=%.3f", static_cast<double>(v));
    return s + number;
}

} // namespace

void LoggingEffect::beginParameterEdit(Norix::CProperty* property)
{
    log_.push_back(idText("begin", property));
}

void LoggingEffect::endParameterEdit(Norix::CProperty* property)
{
    log_.push_back(idText("end", property));
}

void LoggingEffect::automateParameter(Norix::CProperty* property)
{
    log_.push_back(withValue(idText("perform", property), property->getNormalizedValue()));
}

void LoggingControlListener::valueChanged(Vesto::CControl*)
{
    log_.push_back("valueChanged");
}

int LoggingControlListener::controlModifierClicked(Vesto::CControl*, int buttons)
{
    log_.push_back("modifier:" + std::to_string(buttons));
    return modifierAnswer;
}

void LoggingControlListener::controlBeginEdit(Vesto::CControl*)
{
    log_.push_back("listenerBegin");
}

void LoggingControlListener::controlEndEdit(Vesto::CControl*)
{
    log_.push_back("listenerEnd");
}

void LoggingParameterListener::parameterChanged(Norix::CProperty* property) noexcept
{
    // Logs the plain value, where automateParameter logs the normalized one.
    log_.push_back(withValue(idText("set", property), property->getValue()));
}

void TestControl::draw(CPaintContext* context)
{
    ++draws;
    context->setFillColor(CRgba(40, 120, 200, 255));
    context->drawRect(size, 1);
    setDirty(false);
}

std::string valueText(Norix::CProperty* p, bool unit)
{
    char text[256] = {};
    Norix::formatPropertyDisplay(p, text, sizeof(text), true, unit, true);
    return text;
}

std::unique_ptr<Norix::CProperty> makeProperty(int id, const char* name, int type, float min, float max,
                                               float value, int hostIndex)
{
    auto p = std::make_unique<Norix::CProperty>();
    p->setId(id);
    p->setName(name);
    p->setType(type);
    p->setMin(min);
    p->setMax(max);
    // The default is the range's minimum, not value: with a range of 0 to 1 and a value of 0.5,
    // the property starts away from its default.
    p->setDefault(min);
    p->setValue(value);
    p->setHostIndex(hostIndex);
    return p;
}

namespace {

class HintEditor : public TestEditor {
public:
    using TestEditor::TestEditor;
    CFrame* newFrame(const CViewRect& size, void* window, Vesto::CVestopiaEditor* owner) override
    {
        return new HintFrame(size, window, owner);
    }
};

} // namespace

void ControlFixture::open(int width, int height)
{
    editor = std::make_unique<HintEditor>(&effect, width, height);
    editor->open(hostWindow());
}

void ControlFixture::TearDown()
{
    if (editor)
        editor->close();
    editor.reset();
    pumpUi();
}

HintFrame* ControlFixture::frame() const
{
    // The cast holds because open always creates a HintEditor, whose newFrame makes a HintFrame.
    return editor ? static_cast<HintFrame*>(editor->getFrame()) : nullptr;
}

InkBox inkIn(CFrame* frame, const CViewRect& r, CRgba background)
{
    InkBox box;
    // Left and top start at the far edges so that the first differing pixel pulls them in; right
    // and bottom start at -1.
    box.left = static_cast<int>(r.right);
    box.top = static_cast<int>(r.bottom);
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            if (offscreenPixel(frame, x, y) == background)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    // Without ink, right is still -1 while left holds r.right, so the box goes back to its plain
    // empty form.
    if (box.right < 0)
        box = InkBox();
    return box;
}

} // namespace ToolkitTest
