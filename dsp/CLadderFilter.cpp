#include "dsp/CLadderFilter.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
float clampUnit(float v) noexcept
{
    return std::clamp(v, -1.0f, 1.0f);
}

// States that have decayed this far are set to zero before they turn denormal.
float flushTiny(float v) noexcept
{
    return std::fabs(v) < 1e-20f ? 0.0f : v;
}

// A coefficient outside (0, 1] or an input that is not finite would leave the states unusable for good.
bool usable(float x, float g) noexcept
{
    return std::isfinite(x) && g > 0.0f && g <= 1.0f;
}
} // namespace

// The two sub-steps: the first from the stored states with the old fourth stage as feedback, the second from the
// first's values with a feedback that mixes in the first sub-step's fourth stage.
float CLadderFilter::run(float u, float d, float g) noexcept
{
    const float r = 1.0f - g;
    const float a = clampUnit(r * s_[0] + g * u);
    const float b = g * a + r * s_[1];
    const float c = g * b + r * s_[2];
    const float e = g * c + r * s_[3];
    const double m = 0.64 * std::min(1.0f, d);
    const auto p = static_cast<float>(0.418 * d + 0.582 * e);
    const auto fb = static_cast<float>(0.36 * p + m);
    s_[0] = clampUnit(r * a + g * (u - fb));
    s_[1] = g * s_[0] + r * b;
    s_[2] = g * s_[1] + r * c;
    s_[3] = g * s_[2] + r * e;
    for (float& v : s_)
        v = flushTiny(v);
    return s_[3];
}

float CLadderFilter::processLowpass(float x, float g) noexcept
{
    if (!usable(x, g))
        return s_[3];
    const auto d = static_cast<float>(0.582 * s_[3]);
    const float u = x - static_cast<float>(0.36 * d);
    return run(u, d, g);
}

float CLadderFilter::processHighpass(float x, float g) noexcept
{
    if (!usable(x, g))
        return std::isfinite(x) ? x - s_[3] : -s_[3];
    const auto d = static_cast<float>(0.582 * s_[3] + 0.37619999003410337);
    const float u = x - static_cast<float>(0.36 * d + 0.575999984741211);
    return x - run(u, d, g);
}

} // namespace DSP
