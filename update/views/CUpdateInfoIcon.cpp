#include "update/views/CUpdateInfoIcon.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/VestoEvents.h"
#include "update/views/CUpdateNotification.h"

#include <cmath>

namespace Orvel {

CUpdateInfoIcon::CUpdateInfoIcon(const CViewRect& size, CUpdateNotification* n) : Vesto::CView(size), notification(n)
{
    pulse.duration = kPulseMs;
}

void CUpdateInfoIcon::draw(CPaintContext* context)
{
    CViewRect inner(size.left + 2, size.top + 2, size.right - 2, size.bottom - 2);
    double shadowOffset = 5.0;
    if (hovered == 0) {
        const float p = pulse.getProgress();
        const float w = 0.5f + 0.5f * std::sin(2.0f * 3.14f * p);
        const double dx = size.getWidth() * 0.05 * w;
        const double dy = size.getHeight() * 0.05 * w;
        inner = CViewRect(inner.left + dx, inner.top + dy, inner.right - dx, inner.bottom - dy);
        shadowOffset = (1.0f - w) * 7.0f;
    }

    context->resetClipRect();
    context->setFillColor(CRgba(0, 0, 0, 180));
    CViewRect shadow = inner;
    shadow.offset(shadowOffset + 2.0, shadowOffset + 2.0);
    context->drawRoundRect(shadow, 5.0f, 1);

    context->setLineColor(CRgba(255, 0, 0, 255));
    context->setFillColor(hovered != 0 ? CRgba(40, 0, 0, 255) : CRgba(20, 0, 0, 255));
    context->setLineWidth(2.0);
    context->drawRoundRect(inner, 3.0f, 2);

    context->setDrawMode(4);
    context->setFont(Vesto::defaultFont, 10.0, 1);
    context->setFontColor(CRgba(255, 0, 0, 255));
    context->drawMultiLineString("Update\navailable", size, true, 1);
    context->setDrawMode(3);
    context->setGlobalAlpha(1.0f);

    if (pulse.isFinished())
        pulse.start();
    markDrawnArea();
}

void CUpdateInfoIcon::markDrawnArea()
{
    // The shadow reaches past the view's right and bottom edges (inner moved by up to 7 + 2, and a pixel of
    // anti-aliasing): the window takes that area as drawn now, and the next draw is of the whole area, so the frame
    // repaints what lies under the old shadow first. Without a frame, the plain mark.
    CFrame* frame = getFrame();
    if (frame == nullptr || !isUIThread()) {
        setDirty(true);
        return;
    }
    CViewRect area(size.left, size.top, size.right + kShadowReach, size.bottom + kShadowReach);
    Vesto::offsetRectToAncestor(frame, this, area);
    frame->invalidDrawnArea(area);
    frame->addDirtyRect(area);
}

int CUpdateInfoIcon::onMouseDown(const CViewPoint&, const int32_t&)
{
    if (notification != nullptr)
        notification->showQuestion();
    return Vesto::kMouseHandledNoFollow;
}

int CUpdateInfoIcon::onMouseMoved(const CViewPoint&, const int32_t&)
{
    hovered = 1;
    setDirty(true);
    return Vesto::kMouseHandled;
}

int CUpdateInfoIcon::onMouseExited(const CViewPoint&, const int32_t&)
{
    hovered = 0;
    setDirty(true);
    return Vesto::kMouseHandled;
}

} // namespace Orvel
