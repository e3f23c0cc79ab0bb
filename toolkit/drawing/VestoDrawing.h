// Free drawing helpers next to the draw context: the default vector look of a view bound to a parameter (a check
// box or a knob with a label, a power symbol), a stroked curve shaped by a curvature, and colour arithmetic. They
// keep no state; they draw through the context they are given and leave its colours and line width as each says.
//
// [UI thread] Drawing belongs to the UI thread.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/base/VestoGeometry.h"

class CPaintContext;

namespace Norix {
class CProperty;
}

namespace Vesto {

// The parameter drawings' colour (161, 163, 193) at its three opacities.
inline constexpr CRgba kAccentColor60(161, 163, 193, 60);
inline constexpr CRgba kAccentColor120(161, 163, 193, 120);
inline constexpr CRgba kAccentColor200(161, 163, 193, 200);

} // namespace Vesto

// The default look of property in box: an On/Off property (type 8) as a square check box, filled inside when its
// value is 0.5 or more; any other as a circle with a pointer at its normalized value (225 degrees at 0, straight up
// at 0.5, -45 degrees at 1). Highlighted: text and lines in accent 200; else text in accent 120 and lines in
// accent 60. A non-empty label is drawn to the right in the default font at 10 px, and the context's font is set
// back afterwards. A check box leaves the fill colour at its line colour and the line width at 1; the knob leaves
// the line width as it was. Nothing without a property.
void drawParameterControl(const CViewRect& box, CPaintContext* context, Norix::CProperty* property,
                          const char* label, bool highlighted);
// A power symbol in box: an arc with its gap at the top and a stroke from the centre up to the top edge, in
// accent 120 while the property is on, accent 60 while off; line width 1.5. Nothing without a property.
void drawParameterOnOffIcon(const CViewRect& box, CPaintContext* context, Norix::CProperty* property);
// An open polyline of n + 1 points from from to to, n = trunc(to.x - from.x) (nothing when n <= 0): point i at
// t = i / n has x = from.x + t (to.x - from.x) and y = from.y + s (to.y - from.y), with s = (1 - c) t / (1 - c t)
// for c < 0 and 1 - (1 - t)(1 + c) / (1 + c (1 - t)) otherwise. Stroked with the canvas's line colour and width.
void drawShapedCurve(CPaintContext* context, const CViewPoint& from, const CViewPoint& to, const float& curvature);
// The same with a power law: s = t for c = 0, t^(c + 1) for c > 0, 1 - (1 - t)^(1 - c) for c < 0 (s = 0 when it
// comes out zero or subnormal).
void drawExponentCurve(CPaintContext* context, const CViewPoint& from, const CViewPoint& to,
                       const float& curvature);

// a at t = 0, b at t = 1 (t clamped to 0..1; NaN as 0), else each channel int(a + (b - a) t), truncated.
CRgba& interpolateColor(CRgba& out, const CRgba& a, const CRgba& b, float t);
// c composited over opaque black: each colour channel int(channel * alpha / 255) (single precision), alpha 255.
CRgba& compositeOverBlack(CRgba& out, const CRgba& c);
CRgba& copyColor(CRgba& out, const CRgba& in);
