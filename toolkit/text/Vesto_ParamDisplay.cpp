/*
 * Formats a parameter's value into a fixed text buffer when the parameter notifies, and paints
 * that buffer on request. applyParameterChange is where the formatting happens; draw reads text
 * and does no formatting of the value. The unit travels in one of two ways: inside text on a
 * single line, or fetched by draw for a second line. A change of the bound parameter marks the
 * view dirty, and draw clears the mark.
 */
#include "toolkit/text/Vesto_ParamDisplay.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <cmath>
#include <cstring>

namespace Vesto {

Vesto_ParamDisplay::Vesto_ParamDisplay(const CViewRect& size, CPngBitmap* background, int32_t styleBits)
    : CParamDisplay(size, background, styleBits)
{
}

// The three flags are set in the initialiser list because binding the parameter in the body
// already formats the text with them.
Vesto_ParamDisplay::Vesto_ParamDisplay(const Vesto_TextObjectConstructorInfo& info)
    : CParamDisplay(info.rect, info.background, info.style),
      withDecimals(info.withDecimals),
      twoLines(info.twoLines),
      showUnit(info.showUnit)
{
    setFont(info.font, info.fontSize);
    setFontColor(info.fontColor);
    setTransparency(info.transparent);
    setHoriAlign(info.horiAlign);
    Vesto_ParamDisplay::setParameter(info.parameter);
    if (!info.mouseEnabled) {
        setMouseEnabled(false);
        setMouseableArea(CViewRect());
    }
    setBackColor(info.backColor);
    setVisibilityParameter(info.visibilityParameter);
    // A display that draws nothing starts clean, whatever the steps above marked.
    if ((style & kNoDrawStyle) != 0)
        setDirty(false);
}

Vesto_ParamDisplay::Vesto_ParamDisplay(const Vesto_ParamDisplay& other)
    : CParamDisplay(other), withDecimals(other.withDecimals), twoLines(other.twoLines), showUnit(other.showUnit)
{
    // The formatted text is carried over because the copy has no parameter to produce it from.
    memcpy(text, other.text, sizeof(text));
}

Vesto_ParamDisplay::~Vesto_ParamDisplay()
{
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool Vesto_ParamDisplay::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_ParamDisplay") == 0 || CParamDisplay::isTypeOf(name));
}

CView* Vesto_ParamDisplay::newCopy() const
{
    return new Vesto_ParamDisplay(*this);
}

void Vesto_ParamDisplay::setParameter(Norix::CProperty* p)
{
    followParameter(p);
}

void Vesto_ParamDisplay::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != parameter) {
        CParamDisplay::applyParameterChange(changed);
        return;
    }
    // In two-line mode the unit is left out here whatever showUnit says, because draw puts it on
    // the second line and it would otherwise appear twice.
    writeParameterText(changed, text, sizeof(text), true, showUnit && !twoLines, withDecimals);
    setDirty(true);
}

void Vesto_ParamDisplay::draw(CPaintContext* context)
{
    // Cleared before the null check, so a call without a context also leaves the view clean.
    setDirty(false);
    if (context == nullptr)
        return;
    if (!transparencyEnabled) {
        context->setFillColor(backColor);
        // Each edge moves to the middle of its unit step: 10.25 and 10.75 both become 10.5.
        context->drawRect(CViewRect(std::floor(size.left) + 0.5, std::floor(size.top) + 0.5,
                                    std::floor(size.right) + 0.5, std::floor(size.bottom) + 0.5),
                          1);
    }
    context->setFont(fontID, fontSize, txtFace);
    context->setFontColor(fontColor);
    if (!twoLines) {
        context->drawString(text, size, true, horiAlign);
        return;
    }
    // Half the font size, cut to a whole number: size 11 gives 5, so the value moves up 5 and the
    // unit down 5, 10 apart.
    const int h = fontSize / 2;
    // Zeroed so that a display without a parameter draws an empty second line.
    char unit[Norix::CProperty::kUnitCapacity] = {};
    if (parameter != nullptr)
        parameter->copyUnit(unit, sizeof(unit));
    CViewRect r = size;
    r.offset(0.0, -h);
    context->drawString(text, r, true, horiAlign);
    r = size;
    r.offset(0.0, h);
    context->drawString(unit, r, true, horiAlign);
}

} // namespace Vesto
