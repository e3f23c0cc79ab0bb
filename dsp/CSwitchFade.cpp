/*
 * Evaluates the fade weight and derives the step per sample from the length.
 */
#include "dsp/CSwitchFade.h"

namespace DSP {

float CSwitchFade::curve(float x) noexcept
{
    // Written negated so that NaN also gives 0.
    if (!(x > 0.0f))
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    return x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f);
}

void CSwitchFade::setLength(int samples) noexcept
{
    length_ = samples > 1 ? samples : 1;
    step_ = 1.0f / static_cast<float>(length_);
}

} // namespace DSP
