/*
 * Draws a parameter as a check box or knob, draws a power symbol, strokes curves bent by a
 * curvature and mixes colours. The two public curve functions differ just in the shape function
 * they hand to strokeCurve, which samples it from 0 to 1 and builds the path. Parameter drawings
 * use the context's own calls, whereas curves go straight to its canvas, so strokeCurve adds the
 * context's offset itself.
 */
#include "toolkit/drawing/VestoDrawing.h"

#include "canvas/VectorCanvas.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

void drawParameterControl(const CViewRect& box, CPaintContext* context, Norix::CProperty* property,
                          const char* label, bool highlighted)
{
    if (property == nullptr || context == nullptr)
        return;
    context->setFontColor(highlighted ? kAccentColor200 : kAccentColor120);
    context->setLineColor(highlighted ? kAccentColor200 : kAccentColor60);
    const float v = property->getNormalizedValue();
    if (property->getType() == Norix::CProperty::kTypeOnOff) {
        // A check box.
        context->setFillColor(context->getLineColor());
        if (v >= 0.5f)
            context->drawRect(CViewRect(box.left + 1.0, box.top + 1.0, box.right - 1.0, box.bottom - 1.0), 1);
        context->setLineWidth(1.0);
        context->drawRect(box, 0);
    } else {
        // A knob: a circle and a pointer from its centre, counter-clockwise from 225 degrees (y up).
        const double savedWidth = context->getLineWidth();
        context->setLineWidth(0.8);
        context->drawEllipse(box, 0);
        context->setLineWidth(2.5);
        context->moveTo(box.getCenter());
        // The angle sweeps 1.5 pi, or 270 degrees, as v goes from 0 to 1, and is 0 (pointing
        // right) at v = 0.8333; v = 0 gives 3.927 radians.
        const float angle = (v - 0.8333333f) / -0.21220659f;
        // The radius comes from the width alone, so the tip meets the circle when box is square.
        const float r = static_cast<float>((box.right - box.left) / 2.0);
        const float x = static_cast<float>(box.left) + 0.5f + r + r * std::cos(angle);
        const float y = static_cast<float>(box.top) + 0.5f + r - r * std::sin(angle);
        context->lineTo(CViewPoint(x, y));
        context->setLineWidth(savedWidth);
    }
    if (label == nullptr || label[0] == '\0')
        return;
    CFontDesc* oldFont = context->getFont();
    const int oldSize = static_cast<int>(context->getFontSize());
    context->setFont(defaultFont, 10.0, 0);
    // Room of 12 units for each byte, so "Gain" gets 48; a multi-byte character only widens it.
    const double width = 12.0 * static_cast<double>(strlen(label));
    context->drawString(label, CViewRect(box.left + 15.0, box.top, box.left + 15.0 + width, box.bottom), true, 0);
    if (oldFont != nullptr)
        context->setFont(oldFont, oldSize, 0);
}

void drawParameterOnOffIcon(const CViewRect& box, CPaintContext* context, Norix::CProperty* property)
{
    if (property == nullptr || context == nullptr)
        return;
    context->setLineColor(property->getBoolValue() ? kAccentColor120 : kAccentColor60);
    context->setLineWidth(1.5);
    context->drawArc(CViewRect(box.left + 1.0, box.top + 1.0, box.right - 1.0, box.bottom - 1.0), 300.0f, 300.0f,
                     0);
    const CViewPoint centre = box.getCenter();
    context->moveTo(centre);
    context->lineTo(CViewPoint(centre.x, box.top));
}

namespace {

float shapedCurve(float c, float t)
{
    // Either branch gives 0 at t = 0 and 1 at t = 1, and c = 0 gives t itself. At t = 0.5, c = -1
    // yields 1 / 1.5 = 0.667 and c = 1 yields 1 - 1 / 1.5 = 0.333.
    if (c < 0.0f)
        return (1.0f - c) * t / (1.0f - c * t);
    return 1.0f - (1.0f - t) * (1.0f + c) / (1.0f + c * (1.0f - t));
}

float exponentCurve(float c, float t)
{
    // At t = 0.5, c = 1 gives 0.25 and c = -1 gives 0.75.
    float s = t;
    if (c > 0.0f)
        s = std::pow(t, c + 1.0f);
    else if (c < 0.0f)
        s = 1.0f - std::pow(1.0f - t, 1.0f - c);
    const int kind = std::fpclassify(s);
    return kind == FP_ZERO || kind == FP_SUBNORMAL ? 0.0f : s;
}

// Also keeps the span within int range before it is cast; the cast of a larger double would be
// undefined.
constexpr double kMaxCurveSegments = 65536.0;

// One stroked polyline through n + 1 points of shape(c, t), n = trunc(to.x - from.x).
void strokeCurve(CPaintContext* context, const CViewPoint& from, const CViewPoint& to, float c,
                 float (*shape)(float, float))
{
    if (context == nullptr || context->getCanvas() == nullptr)
        return;
    // The negated test also turns away a NaN span, and it ensures that n is at least 1 for the
    // division below.
    const double span = to.x - from.x;
    if (!(span >= 1.0))
        return;
    // A curve is as many points wide as it has pixels; one wider than any surface is cut to a bounded count.
    const int n = static_cast<int>(std::min(span, kMaxCurveSegments));
    VectorCanvas* canvas = context->getCanvas();
    const CViewPoint& offset = context->getOffset();
    const float x0 = static_cast<float>(from.x), y0 = static_cast<float>(from.y);
    const float dx = static_cast<float>(to.x) - x0, dy = static_cast<float>(to.y) - y0;
    canvas->resetPath();
    canvas->moveTo(from.x + offset.x, from.y + offset.y);
    for (int i = 0; i <= n; ++i) {
        // The product is formed in double and then rounded to float, so t is exactly 1 at i = n.
        const float t = static_cast<float>((1.0 / n) * static_cast<float>(i));
        const float s = shape(c, t);
        canvas->lineTo(static_cast<double>(x0 + t * dx) + offset.x, static_cast<double>(y0 + s * dy) + offset.y);
    }
    canvas->drawPath(1);
    canvas->resetPath();
}

} // namespace

void drawShapedCurve(CPaintContext* context, const CViewPoint& from, const CViewPoint& to, const float& curvature)
{
    strokeCurve(context, from, to, curvature, &shapedCurve);
}

void drawExponentCurve(CPaintContext* context, const CViewPoint& from, const CViewPoint& to,
                       const float& curvature)
{
    strokeCurve(context, from, to, curvature, &exponentCurve);
}

CRgba& interpolateColor(CRgba& out, const CRgba& a, const CRgba& b, float t)
{
    // Written as a negation so that NaN leaves here too. Past both tests t lies strictly between 0
    // and 1, which keeps mix within 0 to 255.
    if (!(t > 0.0f)) {
        out = a;
        return out;
    }
    if (t >= 1.0f) {
        out = b;
        return out;
    }
    auto mix = [t](uint8_t x, uint8_t y) {
        // y - x is an int and may be negative: 200 to 100 at t = 0.25 gives 175, and 0 to 255 at t
        // = 0.5 gives 127.
        return static_cast<uint8_t>(static_cast<int>(static_cast<float>(x) + static_cast<float>(y - x) * t));
    };
    out = CRgba(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha));
    return out;
}

CRgba& compositeOverBlack(CRgba& out, const CRgba& c)
{
    // With alpha 120, k is about 0.47 and a channel of 161 becomes 75.
    const float k = static_cast<float>(c.alpha) / 255.0f;
    auto scale = [k](uint8_t x) { return static_cast<uint8_t>(static_cast<int>(static_cast<float>(x) * k)); };
    out = CRgba(scale(c.red), scale(c.green), scale(c.blue), 255);
    return out;
}

CRgba& copyColor(CRgba& out, const CRgba& in)
{
    out = in;
    return out;
}
