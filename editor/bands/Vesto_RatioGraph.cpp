/*
 * Draws a compressor's transfer curve from three properties and changes none of them.
 * Notifications reach applyParameterChange, which turns each value into the form the drawing needs
 * and marks the view dirty; getGeometry then derives the corner points from those fields and the
 * view's rectangle, and draw strokes them. The geometry is worked out afresh at each call, so a
 * new size or value needs no other update.
 */
#include "editor/bands/Vesto_RatioGraph.h"

#include "canvas/VectorCanvas.h"
#include "editor/common/GuiColours.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Ratios from this one on draw as 100:1.
constexpr float kFlatRatio = 10.0f;
// Leaves a slope of 0.01, which rises 1 pixel where a 1:1 line would rise 100.
constexpr float kFlatSlopeRatio = 100.0f;
// Pixels before the knee where a soft knee leaves the straight line.
constexpr double kKneeWidth = 20.0;

} // namespace

Vesto::CView* Vesto_RatioGraph::CInfo::create()
{
    result = new (std::nothrow) Vesto_RatioGraph(*this);
    return result;
}

Vesto_RatioGraph::Vesto_RatioGraph(const CInfo& info)
    : CControl(info.rect, nullptr, 0, info.background),
      ratioProperty(info.ratioProperty),
      thresholdProperty(info.thresholdProperty),
      softKneeProperty(info.softKneeProperty)
{
    // Notify-now registration fills the drawing fields before the first draw. A property that is
    // null leaves its field at the default.
    for (Norix::CProperty* p : {ratioProperty, thresholdProperty, softKneeProperty})
        if (p != nullptr)
            p->addListener(this, true);
    // The shared pale blue, fully opaque.
    curveColor = CRgba(kGuiPaleBlue200.red, kGuiPaleBlue200.green, kGuiPaleBlue200.blue, 255);
}

Vesto_RatioGraph::Vesto_RatioGraph(const Vesto_RatioGraph& other)
    : CControl(other),
      ratioProperty(other.ratioProperty),
      thresholdProperty(other.thresholdProperty),
      softKneeProperty(other.softKneeProperty),
      inverseRatio(other.inverseRatio),
      thresholdDepth(other.thresholdDepth),
      range(other.range),
      curveColor(other.curveColor),
      softKnee(other.softKnee)
{
}

Vesto_RatioGraph::~Vesto_RatioGraph()
{
    for (Norix::CProperty* p : {ratioProperty, thresholdProperty, softKneeProperty})
        if (p != nullptr)
            p->removeListener(this);
}

bool Vesto_RatioGraph::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_RatioGraph") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* Vesto_RatioGraph::newCopy() const
{
    return new Vesto_RatioGraph(*this);
}

void Vesto_RatioGraph::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr)
        return;
    bool bound = false;
    // Separate tests rather than an else chain, so a property bound to more than one role updates
    // each of them. A threshold of -20 with a minimum of -48 gives a depth of 20 and a range of
    // 58.
    if (changed == thresholdProperty) {
        thresholdDepth = -changed->getValue();
        range = std::fabs(changed->getMin()) + 10.0f;
        bound = true;
    }
    if (changed == ratioProperty) {
        const float r = std::max(changed->getValue(), 1.0f); // a ratio below 1:1 draws as 1:1
        // The lower limit of 1 rules out a division by zero and a slope steeper than 1:1. A ratio
        // of 4 gives 0.25, while 10 gives 0.01.
        inverseRatio = 1.0f / (r < kFlatRatio ? r : kFlatSlopeRatio);
        bound = true;
    }
    if (changed == softKneeProperty) {
        softKnee = changed->getBoolValue();
        bound = true;
    }
    if (!bound)
        CControl::applyParameterChange(changed);
    setDirty(true);
}

Vesto_RatioGraph::Geometry Vesto_RatioGraph::getGeometry() const
{
    const double l = size.left, t = size.top, r = size.right, b = size.bottom;
    // The range is at least 10, so this never divides by zero. For a 118 x 118 view at the origin
    // with depth 20, range 58 and ratio 4, k is 0.345, the knee lands at (76, 40) and the end at
    // (116, 30).
    const float k = thresholdDepth / range;
    const float h = static_cast<float>((b - (t + 2)) * k);
    const float kneeY = static_cast<float>(t + h);
    const float endY = kneeY - inverseRatio * h;
    const double endX = r - 2;
    const float kneeX = static_cast<float>((endX - l) * (1.0f - k) + l);
    Geometry g;
    g.start = CViewPoint(l, b);
    g.knee = CViewPoint(kneeX, kneeY);
    g.end = CViewPoint(endX, endY);
    // The limits keep the leaving point inside the view when the knee is within 20 pixels of the
    // left or bottom edge.
    g.kneeLeave = softKnee ? CViewPoint(std::max(l, kneeX - kKneeWidth), std::min(b, kneeY + kKneeWidth)) : g.knee;
    return g;
}

void Vesto_RatioGraph::draw(CPaintContext* context)
{
    VectorCanvas* canvas = context != nullptr ? context->getCanvas() : nullptr;
    if (canvas != nullptr) {
        context->setDrawMode(3);
        context->setLineColor(curveColor);
        context->setFillColor(curveColor);
        context->setLineWidth(3.0);
        // The points go straight to the canvas, so the context's offset has to be added by hand.
        const double ox = context->getOffset().x;
        const double oy = context->getOffset().y;
        const Geometry g = getGeometry();
        canvas->resetPath();
        canvas->moveTo(g.start.x + ox, g.start.y + oy);
        if (softKnee) {
            canvas->lineTo(g.kneeLeave.x + ox, g.kneeLeave.y + oy);
            // The knee is a control point here, so the curve bends toward it on the way to the end
            // instead of turning a corner there.
            canvas->smoothCubicCurveTo(g.knee.x + ox, g.knee.y + oy, g.end.x + ox, g.end.y + oy);
        } else {
            canvas->lineTo(g.knee.x + ox, g.knee.y + oy);
            canvas->lineTo(g.end.x + ox, g.end.y + oy);
        }
        canvas->drawPath(1);
        // Empties the path and puts the line width back to 1, so later drawing does not pick up
        // this curve or its thickness.
        canvas->resetPath();
        context->setLineWidth(1.0);
    }
    setDirty(false);
}
