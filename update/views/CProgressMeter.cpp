/*
 * Eases a shown fraction towards the target and paints it as a bar with a percentage, one step per
 * draw. Each draw ends by marking the view dirty, so the movement keeps going without a timer of
 * its own, and its speed follows the rate of draws and not the clock.
 */
#include "update/views/CProgressMeter.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/VestoEvents.h"

#include <cstdio>

namespace Orvel {

CProgressMeter::CProgressMeter(const CViewRect& size, CUpdateNotification* n) : Vesto::CView(size), notification(n)
{
}

void CProgressMeter::formatText(char* out, size_t capacity) const
{
    snprintf(out, capacity, "DOWNLOAD\n%.2f%%", static_cast<double>(shown) * 100.0);
}

void CProgressMeter::draw(CPaintContext* context)
{
    // With target 1 and shown 0, successive draws give 0.1, 0.19 and 0.271. The clamp below keeps
    // the bar inside its outline, and a NaN from one step cannot carry into the next.
    shown += (target - shown) * 0.1f;
    if (!(shown > 0.0f)) // NaN too
        shown = 0.0f;
    else if (shown > 1.0f)
        shown = 1.0f;

    const CViewRect bar(size.left + 5, size.top + 5, size.right - 5, size.bottom - 5);
    context->setFillColor(CRgba(255, 255, 255, 128));
    context->setLineColor(CRgba(255, 255, 255, 255));
    context->setLineWidth(2.0);
    context->drawRoundRect(bar, 2.0f, 0);
    CViewRect filled = bar;
    filled.right = bar.left + (bar.right - bar.left) * shown;
    context->drawRoundRect(filled, 2.0f, 1);

    char text[32];
    formatText(text, sizeof(text));
    context->setFont(Vesto::defaultFont, 14.0, 1);
    context->setFontColor(CRgba(0, 0, 0, 255));
    context->drawMultiLineString(text, size, true, 1);
    context->setFontColor(CRgba(255, 255, 255, 255));
    context->drawMultiLineString(text, size, true, 1);

    setDirty(true);
}

int CProgressMeter::onMouseMoved(const CViewPoint&, const int32_t&)
{
    setDirty(true);
    return Vesto::kMouseHandled;
}

} // namespace Orvel
