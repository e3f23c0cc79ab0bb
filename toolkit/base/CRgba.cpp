#include "toolkit/base/CRgba.h"

#include <algorithm>
#include <cmath>

namespace {

// 0..1 scaled to a byte, rounded; out-of-range values are clamped.
uint8_t toByte(double c)
{
    return static_cast<uint8_t>(std::clamp(std::floor(c * 255.0 + 0.5), 0.0, 255.0));
}

double orZero(double x)
{
    return std::isnan(x) ? 0.0 : x;
}

} // namespace

void CRgba::fromHSV(double hue, double saturation, double value)
{
    hue = orZero(hue);
    saturation = orZero(saturation);
    value = orZero(value);
    if (value <= 0.0) {
        red = green = blue = 0;
        return;
    }
    const double v = std::min(value, 1.0);
    if (saturation <= 0.0) {
        red = green = blue = static_cast<uint8_t>(255.0 * v); // truncated, not rounded
        return;
    }
    // Any hue lands in 0..360 in one step (a huge hue never loops); 360 itself stays 360. An infinite hue has no
    // angle and counts as 0.
    if (!std::isfinite(hue))
        hue = 0.0;
    else if (hue > 360.0 || hue < 0.0) {
        hue = std::fmod(hue, 360.0);
        if (hue < 0.0)
            hue += 360.0;
    }
    const double h = hue / 60.0;
    const double i = std::floor(h);
    const double f = h - i;
    const double s = std::min(saturation, 1.0);
    const double p = (1.0 - s) * v;
    const double q = (1.0 - s * f) * v;
    const double t = (1.0 - s * (1.0 - f)) * v;
    double r = v, g = t, b = p;
    switch (static_cast<int>(i)) {
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default: // 0 and 6
        break;
    }
    red = toByte(r);
    green = toByte(g);
    blue = toByte(b);
}
