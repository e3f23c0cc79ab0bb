/*
 * Smooths linear readings, converts them to meter units (dB above the bottom of the range) and
 * shows them as up to three spans of a lit image per channel. setValues updates the smoothed
 * value, level and held peak of each channel, then markChanges lays out the spans and compares
 * them with the ones last marked. draw lays them out again from the published level and peak,
 * through the same layoutOf and drawnSpans, so marking and painting agree. The smoothed values,
 * ticks and last spans are plain fields, so only one thread at a time may feed the meter.
 */
#include "editor/meters/Vesto_SimpleLED_VU.h"

#include "editor/common/ViewClip.h"
#include "editor/common/ViewMarks.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kAdditiveDrawMode = 4;
constexpr int kNormalDrawMode = 3;

// The atomics make Channel non-copyable, so the copy goes field by field; a field added to Channel
// has to be added here too.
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
    // The division truncates, so a leftover shorter than one pitch holds no LED: a length of 200
    // with margins 3 and 3 and pitch 4 gives 194 / 4 = 48. Margins wider than the view give 0
    // rather than a negative count.
    ledCount = pitch >= 1 ? std::max(static_cast<int>((length - (start + end)) / pitch), 0) : 0;
    const double imageWidth = image != nullptr ? image->getWidth() : 0.0;
    const double imageHeight = image != nullptr ? image->getHeight() : 0.0;
    // Both channels start at the view's top left corner; without an image their rectangles are
    // empty there, so drawnSpans cuts every span away.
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
    // The last marked spans are copied along with the levels, so the copy's first update marks
    // only what differs from the state it took over.
    for (int i = 0; i < kMaxChannels; ++i) {
        copyChannel(channels[i], other.channels[i]);
        shown[i] = other.shown[i];
    }
}

// ---- Audio ----

void Vesto_SimpleLED_VU::setValues(const float* values, int count) noexcept
{
    if (values == nullptr)
        return;
    const int32_t now = static_cast<int32_t>(getTickCountMs());
    // nextUpdateTick is the previous update's tick plus the spacing, so adding the spacing back
    // gives the milliseconds since that update. With a range of 90, 40 ms let the peak fall 0.04 *
    // 0.5 * 90 = 1.8 units, and a late update falls proportionally further.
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
        // A louder level or a deeper reduction (a smaller gain) is taken at once; the way back
        // covers the smoothing share of the remaining distance per update, so at 0.3 a drop from
        // 1.0 to 0 reads 0.7, then 0.49.
        if (reduction ? s > v : v > s)
            s = v;
        else
            s = s + 1e-19f + (v - s) * smoothing;
        // Ends the glide, which would otherwise only approach its target: the drop from 1.0 to 0
        // at 0.3 lands on exactly 0 at the 26th update.
        if (std::fabs(v - s) < 0.0001f)
            s = v;
        channel.value = s;

        // The test on s keeps log10 away from zero. With a range of 90, 0.5 gives -6.02 + 90 =
        // 83.98 as a level and 6.02 as a reduction; an input above 1.0 is clamped to the full
        // range, which is no reduction.
        float level = s > 0.0f ? std::clamp(20.0f * std::log10(s) + range, 0.0f, range) : 0.0f;
        if (reduction)
            level = range - level;
        channel.level.store(level, std::memory_order_relaxed);

        float peak = channel.peak.load(std::memory_order_relaxed);
        // An equal level renews the hold as well, so the hold time of a steady signal counts from
        // its last update at that height.
        if (level >= peak) {
            peak = level;
            channel.peakTick = now;
        } else if (static_cast<int32_t>(now - channel.peakTick) > kPeakHoldMs) {
            peak = std::max(peak - fall, 0.0f);
        }
        channel.peak.store(peak, std::memory_order_relaxed);
    }
    // Serves only to work out the elapsed time in the next call; an update that comes early is
    // still processed.
    nextUpdateTick = now + kUpdateSpacingMs;
    markChanges();
}

void Vesto_SimpleLED_VU::markChanges() noexcept
{
    // The stretch [from, to) along the meter where some channel's spans changed.
    int from = 0, to = 0;
    auto add = [&](int a, int b) {
        // Empty stretches are dropped here, so a span that has just appeared or vanished
        // contributes only its non-empty side.
        if (b <= a)
            return;
        if (to <= from) {
            from = a;
            to = b;
        } else {
            from = std::min(from, a);
            to = std::max(to, b);
        }
    };
    CViewRect changed;
    for (int i = 0; i < channelCount; ++i) {
        const DrawnSpans now = drawnSpans(channels[i]);
        from = to = 0;
        for (int k = 0; k < 3; ++k) {
            const DrawnSpan& o = shown[i].span[k];
            const DrawnSpan& n = now.span[k];
            if (o == n)
                continue;
            // With the opacity and one end unchanged, only the strip between the two other ends
            // looks different: a lit span growing from 0..100 to 0..104 marks 100..104. Any other
            // change marks the old and the new span whole.
            if (o.alpha == n.alpha && o.from == n.from) {
                add(std::min(o.to, n.to), std::max(o.to, n.to));
            } else if (o.alpha == n.alpha && o.to == n.to) {
                add(std::min(o.from, n.from), std::max(o.from, n.from));
            } else {
                add(o.from, o.to);
                add(n.from, n.to);
            }
        }
        // Stored even when nothing needs marking, so the next call compares with the latest spans.
        shown[i] = now;
        if (to <= from)
            continue;
        const CViewRect& r = channels[i].rect;
        CViewRect part = mode == kReductionFromTop ? CViewRect(r.left, r.top + from, r.right, r.top + to)
                                                   : CViewRect(r.left + from, r.top, r.left + to, r.bottom);
        part.intersect(size);
        changed.unite(part);
    }
    if (changed.isEmpty())
        return;
    dirty.store(true, std::memory_order_release);
    ViewMarks::markShownArea(this, changed);
    if (linkedView != nullptr) {
        CViewRect over = linkedView->getViewSize();
        over.intersect(changed);
        if (over.getWidth() > 0.0 && over.getHeight() > 0.0)
            ViewMarks::markShown(linkedView);
    }
}

// ---- Spans ----

Vesto_SimpleLED_VU::Layout Vesto_SimpleLED_VU::layoutOf(float level, float peak) const
{
    const int leds = ledCount;
    const float pitch = ledPitch;
    const int start = startMargin;
    const int end = endMargin;
    Layout out;

    // A range of zero or less shows neither level nor peak instead of dividing by it.
    const float x = range > 0.0f ? level / range : 0.0f;
    if (x > 0.0f) {
        // With 40 LEDs, pitch 4, start margin 2 and level 50 of 90, f is 22.22: the lit part ends
        // at 2 + 23 * 4 = 94, and the partial LED covers 94..97 at alpha 56. The end is exclusive,
        // one pixel short of the pitch, which leaves a gap before the next LED.
        const float f = leds * x;
        const int n = static_cast<int>(f);
        out.partialAlpha = static_cast<int>((f - n) * 255.0f);
        out.litLength = static_cast<int>(start + (n + 1) * pitch) + (n == leds ? end : 0);
        if (out.partialAlpha > 0) {
            out.partialStart = static_cast<int>(start + (n + 1) * pitch) - (n == 0 ? start : 0);
            out.partialEnd = static_cast<int>(out.partialStart + pitch - 1.0f) + (n == leds - 1 ? end : 0);
        }
    }

    const float y = range > 0.0f ? peak / range : 0.0f;
    if (y > 0.0f) {
        const float g = leds * y;
        int k = static_cast<int>(g);
        // Rounds up to the partial LED's slot when there is a visible fraction. In the example
        // above a peak equal to the level gives k = 23 and also covers 94..97; at exactly 20 LEDs
        // it stays on the last lit one.
        if (static_cast<int>((g - k) * 255.0f) != 0)
            ++k;
        if (k >= 0) {
            out.peakVisible = true;
            out.peakStart = static_cast<int>(start + k * pitch) - (k == 0 ? start : 0);
            out.peakEnd = static_cast<int>(out.peakStart + pitch - 1.0f) + (k == leds ? end : 0);
        }
    }
    return out;
}

// Because old ends stay in place, partialAlpha and peakVisible must be checked before the ends are
// used. draw calls this to refresh the channel's fields, but blends from drawnSpans.
void Vesto_SimpleLED_VU::layoutChannel(Channel& channel) const
{
    const Layout l =
        layoutOf(channel.level.load(std::memory_order_relaxed), channel.peak.load(std::memory_order_relaxed));
    // An absent partial or peak leaves its old span in place.
    channel.litLength = l.litLength;
    channel.partialAlpha = l.partialAlpha;
    if (l.partialAlpha > 0) {
        channel.partialStart = l.partialStart;
        channel.partialEnd = l.partialEnd;
    }
    channel.peakVisible = l.peakVisible;
    if (l.peakVisible) {
        channel.peakStart = l.peakStart;
        channel.peakEnd = l.peakEnd;
    }
}

Vesto_SimpleLED_VU::DrawnSpans Vesto_SimpleLED_VU::drawnSpans(const Channel& channel) const
{
    return drawnSpans(channel, layoutOf(channel.level.load(std::memory_order_relaxed),
                                        channel.peak.load(std::memory_order_relaxed)));
}

Vesto_SimpleLED_VU::DrawnSpans Vesto_SimpleLED_VU::drawnSpans(const Channel& channel, const Layout& l) const
{
    const CViewRect& r = channel.rect;
    const int length = static_cast<int>(mode == kReductionFromTop ? r.getHeight() : r.getWidth());
    DrawnSpans out;
    // A span that is cut to nothing keeps its zero defaults, so two invisible spans compare equal
    // and mark nothing.
    auto set = [length](DrawnSpan& span, int from, int to, int alpha) {
        from = std::max(from, 0);
        to = std::min(to, length);
        if (to > from && alpha > 0)
            span = DrawnSpan{from, to, alpha};
    };
    // The extra 1 moves the gap pixel to the side facing the lit part: with a width of 160, a lit
    // length of 94 becomes 66..160 and a partial LED of 94..97 becomes 62..65, leaving pixel 65
    // blank.
    if (mode == kReductionFromRight) {
        // Spans measured from the right edge.
        const int w = length;
        set(out.span[0], w - l.litLength, w, 255);
        if (l.partialAlpha > 0)
            set(out.span[1], w - 1 - l.partialEnd, w - 1 - l.partialStart, l.partialAlpha);
        if (l.peakVisible)
            set(out.span[2], w - 1 - l.peakEnd, w - 1 - l.peakStart, kPeakAlpha);
    } else {
        set(out.span[0], 0, l.litLength, 255);
        if (l.partialAlpha > 0)
            set(out.span[1], l.partialStart, l.partialEnd, l.partialAlpha);
        if (l.peakVisible)
            set(out.span[2], l.peakStart, l.peakEnd, kPeakAlpha);
    }
    return out;
}

// ---- UI ----

void Vesto_SimpleLED_VU::drawSpan(CPaintContext* context, const Channel& channel, const DrawnSpan& span)
{
    if (span.alpha <= 0)
        return;
    const CViewRect& r = channel.rect;
    const auto alpha = static_cast<unsigned char>(span.alpha);
    // The image offset equals the span's offset in the channel, so each LED is revealed at its own
    // place in the image however the span moves.
    if (mode == kReductionFromTop)
        blendSliceInside(context, bitmap.get(), CViewRect(r.left, r.top + span.from, r.right, r.top + span.to),
                         CViewPoint(0.0, span.from), alpha, size);
    else
        blendSliceInside(context, bitmap.get(), CViewRect(r.left + span.from, r.top, r.left + span.to, r.bottom),
                         CViewPoint(span.from, 0.0), alpha, size);
}

void Vesto_SimpleLED_VU::draw(CPaintContext* context)
{
    const bool known = mode == kLevelFromLeft || mode == kReductionFromTop || mode == kReductionFromRight;
    if (known && bitmap && channelCount > 0) {
        // Overlapping spans add their light, so the order of the three does not matter in
        // principle; the normal mode is put back afterwards for whatever is drawn next with this
        // context.
        context->setDrawMode(kAdditiveDrawMode);
        for (int i = 0; i < channelCount; ++i) {
            Channel& channel = channels[i];
            layoutChannel(channel);
            const DrawnSpans spans = drawnSpans(channel);
            for (const DrawnSpan& span : spans.span)
                drawSpan(context, channel, span);
        }
        context->setDrawMode(kNormalDrawMode);
    }
    // Reached for an unknown mode or a null bitmap too, so a meter that draws nothing does not
    // stay dirty.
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
