#include "dsp/CButterworthFilter.h"

#include <cmath>

namespace DSP {

namespace {
constexpr double kPi = 3.14159265358979323846;
// At 0.5 the single-precision argument pi * f lands just above pi / 2, the tangent turns negative and the poles
// leave the unit circle.
constexpr float kHighestDesign = 0.499f;
// Added to every output sample so that decaying states never become denormal.
constexpr float kAntiDenormal = 1e-24f;
} // namespace

bool CButterworthFilter::design(float f, Type type) noexcept
{
    if (!(f > 0.0f))
        return false;
    const float fd = f < kHighestDesign ? f : kHighestDesign;
    const float t = std::tan(static_cast<float>(kPi * fd));
    const float g = type == kLowpass ? t : 4.0f / t;
    const float h = g * g;
    frequency_ = f;
    type_ = type;
    b0_ = h;
    b1_ = type == kLowpass ? 2.0f * h : -2.0f * h;
    a1_ = type == kLowpass ? (h - 8.0f) + h : -((h - 8.0f) + h);
    gain1_ = 1.0f / ((4.0f + h) + 3.695518f * g);
    a2s1_ = (4.0f + h) - 3.695518f * g;
    gain2_ = 1.0f / ((4.0f + h) + 1.5307337f * g);
    a2s2_ = (4.0f + h) - 1.5307337f * g;
    return true;
}

inline float CButterworthFilter::tick(Section& s, float x, float gain, float a2) const noexcept
{
    const float y = (b0_ * (x + s.x2) + b1_ * s.x1 - a1_ * s.y1 - a2 * s.y2) * gain + kAntiDenormal;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void CButterworthFilter::process(const float* in, float* out, unsigned count) noexcept
{
    if (in == nullptr || out == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
        out[i] = tick(s1_, in[i], gain1_, a2s1_);
    for (unsigned i = 0; i < count; ++i)
        out[i] = tick(s2_, out[i], gain2_, a2s2_);
}

void CButterworthFilter::processInPlace(float* values, unsigned count) noexcept
{
    process(values, values, count);
}

float CButterworthFilter::processSample(float x) noexcept
{
    return tick(s2_, tick(s1_, x, gain1_, a2s1_), gain2_, a2s2_);
}

} // namespace DSP
