#include "editor/meters/Vesto_SimpleLED_VU.h"

#include "editor/window/ViewClip.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kAdditiveDrawMode = 4;
constexpr int kNormalDrawMode = 3;

void copyChannel(Vesto_SimpleLED_VU::Channel& to, const Vesto_SimpleLED_VU::Channel& from)
{
    to.value = from.value;
    to.peak.store(from.peak.load(std::memory_order_relaxed), std::memory_order_relaxed);
    to.level.store(from.level.load(std::memory_order_relaxed), std::memory_order_relaxed);
    to.peakTick = from.peakTick;
    to.rect = from.rect;
    to.litLength = from.litLength;
    to.partialStart = from.partialStart;
    to.partialEnd = from.partialEnd;
    to.partialAlpha = from.partialAlpha;
    to.peakVisible = from.peakVisible;
    to.peakStart = from.peakStart;
    to.peakEnd = from.peakEnd;
}

} // namespace

Vesto_SimpleLED_VU::Vesto_SimpleLED_VU(const CViewRect& size, int count, int meterMode, int pitch, int start,
                                       int end, CPngBitmap* image)
    : CView(size),
      bitmap(image),
      channelCount(count == 1 || count == 2 ? count : 0),
      mode(meterMode),
      startMargin(start),
      endMargin(end),
      ledPitch(static_cast<float>(pitch))
{
    const double length = mode == kReductionFromTop ? size.getHeight() : size.getWidth();
    ledCount = pitch >= 1 ? std::max(static_cast<int>((length - (start + end)) / pitch), 0) : 0;
    const double imageWidth = image != nullptr ? image->getWidth() : 0.0;
    const double imageHeight = image != nullptr ? image->getHeight() : 0.0;
    for (Channel& channel : channels)
        channel.rect = CViewRect(size.left, size.top, size.left + imageWidth, size.top + imageHeight);
    if (mode == kReductionFromTop)
        channels[1].rect.offset(size.getWidth() - imageWidth, 0.0);
    else
        channels[1].rect.offset(0.0, size.getHeight() - imageHeight);
}

Vesto_SimpleLED_VU::Vesto_SimpleLED_VU(const Vesto_SimpleLED_VU& other)
    : CView(other),
      bitmap(other.bitmap),
      smoothing(other.smoothing),
      ledCount(other.ledCount),
      channelCount(other.channelCount),
      nextUpdateTick(other.nextUpdateTick),
      mode(other.mode),
      startMargin(other.startMargin),
      endMargin(other.endMargin),
      range(other.range),
      ledPitch(other.ledPitch),
      linkedView(other.linkedView)
{
    for (int i = 0; i < kMaxChannels; ++i)
        copyChannel(channels[i], other.channels[i]);
}

// ---- Audio ----

void Vesto_SimpleLED_VU::setValues(const float* values, int count) noexcept
{
    if (values == nullptr)
        return;
    const int32_t now = static_cast<int32_t>(getTickCountMs());
    const float fall = nextUpdateTick != 0 || now < 1
                           ? static_cast<float>(static_cast<int32_t>(now - nextUpdateTick) + kUpdateSpacingMs) *
                                 0.001f * 0.5f * range
                           : 1.0f;
    const bool reduction = mode == kReductionFromTop || mode == kReductionFromRight;
    const int n = std::min(channelCount, count);
    for (int i = 0; i < n; ++i) {
        Channel& channel = channels[i];
        const float v = values[i] >= 0.0f ? values[i] : 0.0f; // NaN and negative values read as silence
        float s = channel.value;
        if (reduction ? s > v : v > s)
            s = v;
        else
            s = s + 1e-19f + (v - s) * smoothing;
        if (std::fabs(v - s) < 0.0001f)
            s = v;
        channel.value = s;

        float level = s > 0.0f ? std::clamp(20.0f * std::log10(s) + range, 0.0f, range) : 0.0f;
        if (reduction)
            level = range - level;
        channel.level.store(level, std::memory_order_relaxed);

        float peak = channel.peak.load(std::memory_order_relaxed);
        if (level >= peak) {
            peak = level;
            channel.peakTick = now;
        } else if (static_cast<int32_t>(now - channel.peakTick) > kPeakHoldMs) {
            peak = std::max(peak - fall, 0.0f);
        }
        channel.peak.store(peak, std::memory_order_relaxed);
    }
    nextUpdateTick = now + kUpdateSpacingMs;
    setDirty(true);
    if (linkedView != nullptr)
        linkedView->setDirty(true);
}

// ---- UI ----

void Vesto_SimpleLED_VU::layoutChannel(Channel& channel) const
{
    const int leds = ledCount;
    const float pitch = ledPitch;
    const int start = startMargin;
    const int end = endMargin;
    const float level = channel.level.load(std::memory_order_relaxed);
    const float peak = channel.peak.load(std::memory_order_relaxed);

    const float x = range > 0.0f ? level / range : 0.0f;
    channel.litLength = 0;
    channel.partialAlpha = 0;
    if (x > 0.0f) {
        const float f = leds * x;
        const int n = static_cast<int>(f);
        channel.partialAlpha = static_cast<int>((f - n) * 255.0f);
        channel.litLength = static_cast<int>(start + (n + 1) * pitch) + (n == leds ? end : 0);
        if (channel.partialAlpha > 0) {
            channel.partialStart = static_cast<int>(start + (n + 1) * pitch) - (n == 0 ? start : 0);
            channel.partialEnd =
                static_cast<int>(channel.partialStart + pitch - 1.0f) + (n == leds - 1 ? end : 0);
        }
    }

    const float y = range > 0.0f ? peak / range : 0.0f;
    channel.peakVisible = false;
    if (y > 0.0f) {
        const float g = leds * y;
        int k = static_cast<int>(g);
        if (static_cast<int>((g - k) * 255.0f) != 0)
            ++k;
        if (k >= 0) {
            channel.peakVisible = true;
            channel.peakStart = static_cast<int>(start + k * pitch) - (k == 0 ? start : 0);
            channel.peakEnd = static_cast<int>(channel.peakStart + pitch - 1.0f) + (k == leds ? end : 0);
        }
    }
}

void Vesto_SimpleLED_VU::drawSpan(CPaintContext* context, const Channel& channel, int from, int to,
                                  unsigned char alpha)
{
    const CViewRect& r = channel.rect;
    const bool vertical = mode == kReductionFromTop;
    const int length = static_cast<int>(vertical ? r.getHeight() : r.getWidth());
    from = std::max(from, 0);
    to = std::min(to, length);
    if (to <= from)
        return;
    if (vertical)
        blendSliceInside(context, bitmap.get(), CViewRect(r.left, r.top + from, r.right, r.top + to),
                         CViewPoint(0.0, from), alpha, size);
    else
        blendSliceInside(context, bitmap.get(), CViewRect(r.left + from, r.top, r.left + to, r.bottom),
                         CViewPoint(from, 0.0), alpha, size);
}

void Vesto_SimpleLED_VU::draw(CPaintContext* context)
{
    const bool known = mode == kLevelFromLeft || mode == kReductionFromTop || mode == kReductionFromRight;
    if (known && bitmap && channelCount > 0) {
        context->setDrawMode(kAdditiveDrawMode);
        for (int i = 0; i < channelCount; ++i) {
            Channel& channel = channels[i];
            layoutChannel(channel);
            if (mode == kReductionFromRight) {
                // Spans measured from the right edge.
                const int w = static_cast<int>(channel.rect.getWidth());
                drawSpan(context, channel, w - channel.litLength, w, 255);
                if (channel.partialAlpha > 0)
                    drawSpan(context, channel, w - 1 - channel.partialEnd, w - 1 - channel.partialStart,
                             static_cast<unsigned char>(channel.partialAlpha));
                if (channel.peakVisible)
                    drawSpan(context, channel, w - 1 - channel.peakEnd, w - 1 - channel.peakStart, kPeakAlpha);
            } else {
                drawSpan(context, channel, 0, channel.litLength, 255);
                if (channel.partialAlpha > 0)
                    drawSpan(context, channel, channel.partialStart, channel.partialEnd,
                             static_cast<unsigned char>(channel.partialAlpha));
                if (channel.peakVisible)
                    drawSpan(context, channel, channel.peakStart, channel.peakEnd, kPeakAlpha);
            }
        }
        context->setDrawMode(kNormalDrawMode);
    }
    setDirty(false);
}

bool Vesto_SimpleLED_VU::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_SimpleLED_VU") == 0 || CView::isTypeOf(name));
}

Vesto::CView* Vesto_SimpleLED_VU::newCopy() const
{
    return new Vesto_SimpleLED_VU(*this);
}
