/*
 * Maps levels and time spans to what the scope displays show. gainDepth runs through shape and
 * accumulatorCapacity through samplesPerPoint, so buffer room and step length round alike. Only
 * SampleBuffer holds state; the drawing helpers leave their font and colour set on the context.
 */
#include "editor/scopes/ScopeCommon.h"

#include "dspvector/DspVector.h"
#include "editor/common/GuiColours.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ScopeCommon {

float shape(float v) noexcept
{
    float r;
    if (v >= 0.0f) {
        const float u = 1.0f - v;
        // Steepest near zero, so small values stay visible: 0.5 gives 1 - 0.125 = 0.875.
        r = 1.0f - u * u * u;
    } else {
        const float u = 1.0f + v;
        r = -(1.0f - u * u * u);
    }
    return std::fabs(r) < FLT_MIN ? 0.0f : r;
}

float gainDepth(float gain) noexcept
{
    // Negated so that NaN, which fails the comparison, leaves here too.
    if (!(gain > 0.0f))
        return 0.0f;
    const float x = 20.0f * std::log10(gain) / -kGainRangeDb;
    // A gain above 1 makes x negative and ends at 0; gain 0.5 gives x near 0.125, depth near 0.33.
    return std::clamp(shape(std::min(x, 1.0f)), 0.0f, 1.0f);
}

int samplesPerPoint(float windowMs, float sampleRate, int points) noexcept
{
    if (points <= 0)
        return 1;
    const double n = std::floor(static_cast<double>(windowMs) * sampleRate * 0.001 / points);
    if (!(n >= 1.0))
        return 1;
    // Capped before the cast, since converting a double beyond int's range is undefined.
    return n >= 1.0e9 ? 1000000000 : static_cast<int>(n);
}

int accumulatorCapacity(float sampleRate, int points) noexcept
{
    return samplesPerPoint(kMaxWindowMs, sampleRate, points);
}

// ---- SampleBuffer ----

SampleBuffer::~SampleBuffer()
{
    DSP::freeBuffer(data_);
}

bool SampleBuffer::resize(int count)
{
    DSP::reallocBuffer(&data_, count);
    // The size follows the pointer, so a failed allocation reports 0.
    size_ = data_ != nullptr ? count : 0;
    return data_ != nullptr;
}

void SampleBuffer::clear() noexcept
{
    if (data_ != nullptr)
        memset(data_, 0, sizeof(float) * static_cast<size_t>(size_));
}

// ---- Drawing ----

void selectLabelFont(CPaintContext* context)
{
    const double fontSize = 9.0;
    const int style = 0;
    context->setFont(Vesto::defaultFont, fontSize, style);
    context->setFontColor(kGuiAmber);
}

void drawTimeMarks(CPaintContext* context, const CViewRect& rect, float windowMs, double lineBottomInset)
{
    const double width = rect.right - rect.left;
    char label[32];
    for (int k = 1; k <= 3; ++k) {
        const double x = std::floor(k * width * 0.25) + 0.5 + rect.left;
        context->drawLine(x, rect.top, x, rect.bottom - lineBottomInset);
        // Time counts back from the right edge: with a 2000 ms window, k = 1 reads 1.500s.
        snprintf(label, sizeof(label), "%.3fs", (4 - k) * 0.25 * windowMs / 1000.0);
        context->drawString(label, CViewRect(x - 40.0, rect.bottom - 7.0, x + 40.0, rect.bottom - 1.0), true, 1);
    }
}

} // namespace ScopeCommon
