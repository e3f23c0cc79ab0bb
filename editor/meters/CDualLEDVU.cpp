/*
 * Shows two channels of peak level as columns of LED segments. Samples are gathered into one peak
 * per channel over a fixed number of samples, setLevels turns these into decibels with falling
 * levels and holds, and updateSegments turns those into segment brightnesses. Drawing reads only
 * the brightnesses, which are atomic because samples may arrive on another thread than the one
 * that draws. Just the rows whose visible alpha changed are marked for redrawing. Segment 0 is the
 * top one, so a higher level means a lower index.
 */
#include "editor/meters/CDualLEDVU.h"

#include "editor/common/ViewClip.h"
#include "editor/common/ViewMarks.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/VestoClock.h"
#include "toolkit/views/VestoEvents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- LEDChannel ----

LEDChannel::LEDChannel(const LEDChannel& other)
    : lowHold(other.lowHold),
      peakHold(other.peakHold),
      level(other.level),
      peakTime(other.peakTime),
      lowTime(other.lowTime),
      area(other.area),
      bitmap(other.bitmap)
{
    // Atomics cannot be copied as an array, so the copy gets its own array and takes the values
    // one by one. allocate also sets segmentCount, which the loop relies on.
    allocate(other.segmentCount);
    for (int i = 0; i < segmentCount; ++i)
        segments[i].store(other.segments[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// Replaces the whole array, so it must not run while another thread reads or writes the segments.
// A negative count gives an empty channel.
void LEDChannel::allocate(int count)
{
    segmentCount = std::max(count, 0);
    segments = std::make_unique<std::atomic<float>[]>(static_cast<size_t>(segmentCount));
    for (int i = 0; i < segmentCount; ++i)
        segments[i].store(0.0f, std::memory_order_relaxed);
}

// ---- CDualLEDVU ----

CDualLEDVU::CDualLEDVU(const CViewRect& size, const CViewRect& leftArea, const CViewRect& rightArea,
                       CPngBitmap* leftBitmap, CPngBitmap* rightBitmap, int segments, int pitch, int first,
                       int spareValue)
    : CControl(size, nullptr, 0, nullptr),
      segmentCount(std::clamp(segments, 0, kMaxSegments)),
      segmentPitch(pitch),
      firstOffset(first),
      spare(spareValue)
{
    channels[0].area = leftArea;
    channels[1].area = rightArea;
    channels[0].bitmap = Vesto::CRef<CPngBitmap>(leftBitmap);
    channels[1].bitmap = Vesto::CRef<CPngBitmap>(rightBitmap);
    for (LEDChannel& channel : channels)
        channel.allocate(segmentCount);
}

CDualLEDVU::CDualLEDVU(const CDualLEDVU& other)
    : CControl(other),
      channels{other.channels[0], other.channels[1]},
      segmentCount(other.segmentCount),
      segmentPitch(other.segmentPitch),
      topLevel(other.topLevel),
      upperShare(other.upperShare),
      samplesPerUpdate(other.samplesPerUpdate.load(std::memory_order_relaxed)),
      range(other.range),
      squarePeaks{other.squarePeaks[0], other.squarePeaks[1]},
      sampleCounter(other.sampleCounter),
      lastTick(other.lastTick),
      style(other.style.load(std::memory_order_relaxed)),
      firstOffset(other.firstOffset),
      spare(other.spare)
{
    // styleProperty is not in the list above: going through the setter registers the copy as a
    // listener in its own right.
    setStyleProperty(other.styleProperty);
}

CDualLEDVU::~CDualLEDVU()
{
    if (styleProperty != nullptr)
        styleProperty->removeListener(this);
}

void CDualLEDVU::setStyleProperty(Norix::CProperty* property)
{
    if (styleProperty != nullptr && styleProperty != property)
        styleProperty->removeListener(this);
    // Set before registering, because applyParameterChange recognises the style notification by
    // comparing with this field.
    styleProperty = property;
    if (property != nullptr)
        property->addListener(this, true);
}

void CDualLEDVU::setStyle(int32_t value)
{
    style.store(value, std::memory_order_relaxed);
    // Every style but the bar uses the density interval. pushSamples reads the interval once per
    // block, so a change counts from the next block on.
    samplesPerUpdate.store(value != kBarStyle ? kDensitySamplesPerUpdate : kBarSamplesPerUpdate,
                           std::memory_order_relaxed);
}

void CDualLEDVU::applyParameterChange(Norix::CProperty* changed)
{
    if (changed != styleProperty) {
        CControl::applyParameterChange(changed);
        return;
    }
    setStyle(changed->getIntValue());
    setDirty(true);
}

int CDualLEDVU::onMouseDown(const CViewPoint&, const int32_t& buttons)
{
    // With a style property the parameter owns the style, so the double click is left unhandled;
    // otherwise it would drift from the parameter's value.
    if ((buttons & Vesto::kDoubleClick) == 0 || styleProperty != nullptr)
        return Vesto::kMouseNotHandled;
    setStyle(getStyle() == kBarStyle ? kDensityStyle : kBarStyle);
    setDirty(true);
    return Vesto::kMouseHandled;
}

// ---- Audio ----

void CDualLEDVU::pushSamples(const Norix::CStereoBuffer& block, int count) noexcept
{
    const float* left = block.left();
    const float* right = block.right();
    if (left == nullptr || right == nullptr)
        return;
    count = std::min(count, block.frames());
    const int perUpdate = samplesPerUpdate.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        // Squares are compared so that one root per update is enough. The running peak must stay
        // the first argument: a NaN sample then fails the comparison and leaves the peak as it
        // was.
        squarePeaks[0] = std::max(squarePeaks[0], left[i] * left[i]);
        squarePeaks[1] = std::max(squarePeaks[1], right[i] * right[i]);
        // Counter and peaks carry over between blocks: with an interval of 1000 and blocks of 256,
        // the update falls on sample 232 of the fourth block. The test is >= because the interval
        // can shrink below the count already reached.
        if (++sampleCounter >= perUpdate) {
            setLevels(std::sqrt(squarePeaks[0]), std::sqrt(squarePeaks[1]));
            sampleCounter = 0;
            squarePeaks[0] = 0.0f;
            squarePeaks[1] = 0.0f;
        }
    }
}

void CDualLEDVU::setLevels(float leftPeak, float rightPeak) noexcept
{
    const int32_t now = static_cast<int32_t>(getTickCountMs());
    // Taken once for both channels, so they fall by the same amount however irregularly the
    // updates come.
    const float fall = elapsedAnimationSteps(lastTick) * kFallPerStep;
    const float peaks[2] = {leftPeak, rightPeak};
    CViewRect changed;
    for (int c = 0; c < 2; ++c) {
        int first = 0, last = -1;
        updateChannel(channels[c], peaks[c], now, fall, first, last);
        if (first > last)
            continue;
        changed.unite(segmentRows(channels[c], first, last));
    }
    if (changed.isEmpty())
        return;
    // Set here because on the UI thread markShownArea only queues an area, or nothing for a hidden
    // view, and does not touch this flag.
    dirty.store(true, std::memory_order_release);
    ViewMarks::markShownArea(this, changed);
}

void CDualLEDVU::updateChannel(LEDChannel& channel, float peak, int32_t now, float fall, int& first,
                               int& last) noexcept
{
    const float floor = -range - 1.0f; // what silence reads
    // A peak of 0.5 reads about -6 dB. Zero has no logarithm and takes the floor, one dB below the
    // range, where positionOf finds no segment.
    float v = peak > 0.0f ? 20.0f * std::log10(peak) : floor;
    v = std::clamp(v, floor, topLevel);

    // The peak hold rises at once, stays for kHoldMs and then sinks by fall per update. Meeting
    // the same level again renews the hold time.
    if (channel.peakHold <= v) {
        channel.peakHold = v;
        channel.peakTime = now;
    } else if (static_cast<int32_t>(now - channel.peakTime) > kHoldMs) {
        channel.peakHold = std::max(channel.peakHold - fall, floor);
    }
    // The mirror image for the quietest level: it drops at once and, after the hold time, climbs
    // towards topLevel until the level is at or under it again.
    if (v <= channel.lowHold) {
        channel.lowHold = v;
        channel.lowTime = now;
    } else if (static_cast<int32_t>(now - channel.lowTime) > kHoldMs) {
        channel.lowHold = std::min(channel.lowHold + fall, topLevel);
    }
    // The level itself has no hold: from -10 dB, with silence coming in and a fall of 2, it goes
    // to -12.
    channel.level = v > channel.level ? v : std::max(channel.level - fall, floor);
    updateSegments(channel, first, last);
}

bool CDualLEDVU::positionOf(float db, float& position) const
{
    // Splits the scale at 0 dB. With 33 segments and upperShare 0.75 there are 32 steps, 8 above
    // and 24 below; with a range of 48, -24 dB lands on position 12 and 0 dB on 24.
    const int b = segmentCount - 1;
    const int upper = static_cast<int>(b * (1.0f - upperShare));
    const int lower = b - upper;
    float p;
    if (db >= 0.0f) {
        p = lower + std::clamp(db / topLevel, 0.0f, 1.0f) * upper;
    } else {
        const float q = (db + range) / range;
        if (q == 0.0f)
            return false;
        p = q * lower;
    }
    // Below the bottom segment (silence, -49 dB, sits at -0.5) there is nothing to light.
    if (!(p >= 0.0f))
        return false;
    position = p;
    return true;
}

int CDualLEDVU::segmentOf(float db, float& fraction) const noexcept
{
    float p;
    if (!positionOf(db, p))
        return -1;
    const int whole = static_cast<int>(p);
    fraction = p - static_cast<float>(whole);
    // Positions count from the bottom and indexes from the top: with 33 segments, position 12.25
    // gives index 20 and fraction 0.25. When positionOf fails, fraction keeps its old value.
    const int index = segmentCount - whole - 1;
    return index >= 0 && index < segmentCount ? index : -1;
}

void CDualLEDVU::updateSegments(LEDChannel& channel, int& first, int& last) noexcept
{
    first = 0;
    last = -1;
    // Widens first..last only when the drawn alpha differs, and depends on being called with
    // rising i. The value is stored even then, since the slow fade moves in steps too small to
    // change the alpha.
    auto store = [&](int i, float v) {
        std::atomic<float>& segment = channel.segments[i];
        if (alphaOf(segment.load(std::memory_order_relaxed)) != alphaOf(v)) {
            if (first > last)
                first = i;
            last = i;
        }
        segment.store(v, std::memory_order_relaxed);
    };
    const int n = channel.segmentCount;
    std::atomic<float>* segments = channel.segments.get();
    float fraction = 0.0f, unused = 0.0f;
    const int levelSegment = segmentOf(channel.level, fraction);
    const int peakSegment = segmentOf(channel.peakHold, unused);
    const int32_t current = style.load(std::memory_order_relaxed);
    if (current == kBarStyle) {
        for (int i = 0; i < n; ++i) {
            float v = 0.0f;
            if (levelSegment >= 0)
                v = i == levelSegment ? fraction : (i > levelSegment ? 1.0f : 0.0f);
            if (i == peakSegment)
                v = kPeakHoldBrightness;
            store(i, v);
        }
    } else if (current == kDensityStyle) {
        const int lowSegment = segmentOf(channel.lowHold, unused);
        for (int i = 0; i < n; ++i) {
            float target = 0.0f;
            // Targets above 1 keep a segment at full alpha for a while as it fades: one left at 5
            // drops under 1 after 53 updates, one left at 1.5 after 14.
            if (i == peakSegment || i == lowSegment)
                target = 5.0f;
            if (i == levelSegment)
                target = 1.5f;
            const float s = segments[i].load(std::memory_order_relaxed);
            // Brightening is immediate, while fading closes 3% of the gap per update. The tiny
            // addend makes the fade settle near 3e-18 instead of sinking into denormal floats,
            // which are slow to compute with.
            store(i, target > s ? target : s + 1e-19f + (target - s) * 0.03f);
        }
    }
}

// ---- UI ----

float CDualLEDVU::getSegment(int channel, int i) const
{
    const LEDChannel& c = getChannel(channel);
    return i >= 0 && i < c.segmentCount ? c.segments[i].load(std::memory_order_relaxed) : 0.0f;
}

unsigned char CDualLEDVU::alphaOf(float brightness)
{
    // Truncates, so 0.5 gives 127 and anything under 1/255 gives 0, which drawChannel skips.
    return static_cast<unsigned char>(std::clamp(brightness, 0.0f, 1.0f) * 255.0f);
}

namespace {

// Segment i's slice of a channel: where it is drawn and the bitmap row it starts at.
struct Slice {
    CViewRect rect;
    double sourceRow;
};

Slice sliceOf(const LEDChannel& channel, int i, int pitch, int firstOffset, double viewBottom)
{
    const double left = std::trunc(channel.area.left);
    const double right = left + (channel.area.right - channel.area.left);
    const double top = std::trunc(channel.area.top);
    // Segment 0 also covers the firstOffset rows above the regular pitch. With pitch 6 and
    // firstOffset 2, segment 0 spans rows 0 to 7 and segment 1 rows 8 to 13, ends excluded from
    // the slice, which leaves a one-row gap before the next.
    const double sourceRow = i == 0 ? 0.0 : pitch * i + firstOffset;
    const double sliceTop = top + (i == 0 ? 0.0 : sourceRow);
    double sliceBottom = top + pitch * i + firstOffset + pitch - 1;
    // The last segment runs to the view's bottom, taking in whatever rows the pitch leaves over.
    if (i == channel.segmentCount - 1)
        sliceBottom = viewBottom;
    return Slice{CViewRect(left, sliceTop, right, sliceBottom), sourceRow};
}

} // namespace

CViewRect CDualLEDVU::segmentRows(const LEDChannel& channel, int first, int last) const
{
    // The slices follow one another down the channel, so the box around the first and last also
    // covers those between.
    const CViewRect a = sliceOf(channel, first, segmentPitch, firstOffset, size.bottom).rect;
    const CViewRect b = sliceOf(channel, last, segmentPitch, firstOffset, size.bottom).rect;
    CViewRect rows(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom));
    rows.intersect(size);
    return rows;
}

void CDualLEDVU::drawChannel(CPaintContext* context, const LEDChannel& channel)
{
    CPngBitmap* bitmap = channel.bitmap.get();
    if (bitmap == nullptr)
        return;
    for (int i = 0; i < channel.segmentCount; ++i) {
        const unsigned char alpha = alphaOf(channel.segments[i].load(std::memory_order_relaxed));
        if (alpha == 0)
            continue;
        const Slice slice = sliceOf(channel, i, segmentPitch, firstOffset, size.bottom);
        // The source row equals the slice's distance from the channel's top, so the lit bitmap
        // stays in register with the background.
        blendSliceInside(context, bitmap, slice.rect, CViewPoint(0.0, slice.sourceRow), alpha, size);
    }
}

void CDualLEDVU::draw(CPaintContext* context)
{
    // No background is drawn here: the slices blend over what is already on the canvas, so that
    // has to be drawn afresh beforehand or the light would build up.
    drawChannel(context, channels[0]);
    drawChannel(context, channels[1]);
    setDirty(false);
}

bool CDualLEDVU::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CDualLEDVU") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CDualLEDVU::newCopy() const
{
    return new CDualLEDVU(*this);
}
