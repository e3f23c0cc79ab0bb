/*
 * Draws a knob by copying one frame out of a vertical strip. The frame height and the strip's
 * height give the frame count, frameTopFor turns the value into a row of the strip, and draw
 * paints from that row. Each draw also records the handle point, which isDirty later compares with
 * the current one to skip needless redraws.
 */
#include "toolkit/controls/CAnimKnob.h"

#include "toolkit/drawing/CPngBitmap.h"

#include <cstring>

namespace Vesto {

CAnimKnob::CAnimKnob(const CViewRect& rect, CControlListener* l, int32_t t, CPngBitmap* bitmap,
                     const CViewPoint& sourceOffset)
    : CAnimKnob(rect, l, t, 0, rect.getHeight(), bitmap, sourceOffset)
{
}

CAnimKnob::CAnimKnob(const CViewRect& rect, CControlListener* l, int32_t t, int32_t frames, double frameHeight,
                     CPngBitmap* bitmap, const CViewPoint& sourceOffset)
    : CKnob(rect, l, t, bitmap, nullptr, sourceOffset)
{
    subPixmaps = frames;
    heightOfOneImage = frameHeight;
    // A count taken from the strip replaces the one passed in; without a bitmap, or with height 0,
    // the caller's count stands.
    if (background != nullptr && heightOfOneImage != 0.0)
        subPixmaps = countFrames(background->getHeight(), heightOfOneImage);
    inset = 0;
}

CAnimKnob::CAnimKnob(const CAnimKnob& other)
    : CKnob(other), IMultiBitmapControl(other), lastDrawnPoint(other.lastDrawnPoint)
{
}

bool CAnimKnob::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CAnimKnob") == 0 || CKnob::isTypeOf(name));
}

CView* CAnimKnob::newCopy() const
{
    return new CAnimKnob(*this);
}

void CAnimKnob::setHeightOfOneImage(const double& height)
{
    IMultiBitmapControl::setHeightOfOneImage(height);
    if (background != nullptr && heightOfOneImage != 0.0)
        subPixmaps = countFrames(background->getHeight(), heightOfOneImage);
}

double CAnimKnob::frameTopFor(float v) const
{
    // Written as a negation so that NaN also ends up at the first frame.
    if (!(v >= 0.0f) || subPixmaps < 1 || !(heightOfOneImage > 0.0))
        return 0.0;
    // With 5 frames of 20 rows the total is 80. A value of 0.5 gives t = 40, which is where frame
    // 2 starts, so the result is 40; 0.3 gives about 24, which lies in frame 1, so the result is
    // 20.
    const float total = static_cast<float>((subPixmaps - 1) * heightOfOneImage);
    const float t = v * total;
    // The frame whose rows hold t; at or past the last frame's start, the last frame (never rows below the strip).
    int32_t k = 0;
    while (k + 1 < subPixmaps && t >= static_cast<float>((k + 1) * heightOfOneImage))
        ++k;
    return k * heightOfOneImage;
}

void CAnimKnob::draw(CPaintContext* context)
{
    if (background != nullptr) {
        const CViewPoint source(0.0, frameTopFor(static_cast<float>(value)));
        if (transparencyEnabled)
            background->drawTransparent(context, size, source);
        else
            background->draw(context, size, source);
    }
    // Recorded even when there is no bitmap, so isDirty always compares with the point of the
    // latest draw.
    valueToPoint(lastDrawnPoint);
    setDirty(false);
}

bool CAnimKnob::isDirty()
{
    // Asks the view's flag alone. CControl::isDirty would also report a changed value, even one
    // that leaves the handle point where it was.
    if (!CView::isDirty()) {
        CViewPoint p;
        valueToPoint(p);
        if (p == lastDrawnPoint)
            return false;
    }
    return CControl::isDirty();
}

} // namespace Vesto
