// The LED bar meter of the band panels: one or two channels of LEDs revealed from a "full" bitmap (every LED lit) as
// the value rises, with a partly lit next LED and a peak LED that is held for a second and then falls by half the
// range per second. Three modes:
//   1  level, drawn from the left edge (the band level meter, two channels);
//   2  gain reduction, drawn from the top edge (the limiter meter);
//   3  gain reduction, drawn from the right edge (the compressor meter).
// Values come in linear (1.0 = 0 dB); a level shows 20 log10(value) + range, a gain reduction range minus that.
// Levels attack at once and release smoothly (gain reductions the other way round).
//
// The lit, partial and peak spans follow the meter's LED arithmetic and are then cut to the channel's rectangle,
// its image and the view, so a full-scale value draws no pixel outside the meter.
//
// What is shown changes only where the spans change: setValues works out the spans as draw will draw them and marks
// the meter only when they differ from the last ones, and then only the stretch between the old and new ends (both
// channels' stretches in one rectangle). The linked view (the threshold slider laid over the level meter, in the
// same parent) is marked when that stretch meets it.
//
// Threads: setValues runs where the editor's idle pass hands the meter readings to the views (the UI thread; a
// test may feed from one other thread); it keeps the smoothed values and the last spans to itself and publishes
// each channel's level and peak as atomics. On the UI thread it queues the changed stretch with the frame; on
// another thread it leaves marks on the meter and its linked view. Drawing belongs to the UI thread. Range,
// smoothing and the linked view are set by the builder before the meter is fed.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/views/CView.h"

#include <atomic>

class Vesto_SimpleLED_VU : public Vesto::CView {
public:
    enum Mode : int32_t { kLevelFromLeft = 1, kReductionFromTop = 2, kReductionFromRight = 3 };
    static constexpr int kMaxChannels = 2;
    static constexpr float kDefaultSmoothing = 0.3f;
    static constexpr float kDefaultRange = 90.0f;
    static constexpr int kUpdateSpacingMs = 40;
    static constexpr int kPeakHoldMs = 1000;
    static constexpr unsigned char kPeakAlpha = 128;

    struct Channel {
        float value = 0.0f;                // [the feeder's] the smoothed linear input
        std::atomic<float> peak{0.0f};     // held peak, meter units 0..range
        std::atomic<float> level{0.0f};    // level, meter units 0..range
        int32_t peakTick = 0;              // [the feeder's]
        CViewRect rect;                    // where the channel is drawn
        // Worked out by draw [UI thread]: pixels along the meter from its start edge.
        int litLength = 0;
        int partialStart = 0, partialEnd = 0, partialAlpha = 0;
        bool peakVisible = false;
        int peakStart = 0, peakEnd = 0;
    };

    // [UI thread] channelCount must be 1 or 2: any other count is refused (the meter then has no channel: it takes no
    // value and draws nothing). LEDs: (length - margins) / pitch (0 for a pitch below 1), the length being the
    // width in modes 1 and 3 and the height in mode 2. Each channel's rectangle is the bitmap's size at the
    // view's top left; the second is moved to the far edge across the meter.
    Vesto_SimpleLED_VU(const CViewRect& size, int channelCount, int mode, int ledPitch, int startMargin,
                       int endMargin, CPngBitmap* bitmap);
    // Every field, the bitmap with a reference of its own.
    Vesto_SimpleLED_VU(const Vesto_SimpleLED_VU& other);
    ~Vesto_SimpleLED_VU() override = default;

    // [any thread, one feeder at a time] values[i] (linear) for the first min(channel count, count) channels; marks
    // what changed.
    virtual void setValues(const float* values, int count) noexcept;

    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_SimpleLED_VU"; }

    // ---- Builder settings [UI thread, before feeding] ----
    void setRange(float r) { range = r; }
    void setSmoothing(float s) { smoothing = s; }
    void setLinkedView(Vesto::CView* view) { linkedView = view; }

    float getRange() const { return range; }
    float getSmoothing() const { return smoothing; }
    int getLedCount() const { return ledCount; }
    int getChannelCount() const { return channelCount; }
    int32_t getMode() const { return mode; }
    Vesto::CView* getLinkedView() const { return linkedView; }
    // [UI thread] What tests read; channel 0 or 1.
    const Channel& getChannel(int channel) const { return channels[channel != 0 ? 1 : 0]; }
    float getValue(int channel) const { return getChannel(channel).value; }
    float getLevel(int channel) const { return getChannel(channel).level.load(std::memory_order_relaxed); }
    float getPeak(int channel) const { return getChannel(channel).peak.load(std::memory_order_relaxed); }

    // [UI thread] Works out a channel's spans from its level and peak (draw does this first).
    void layoutChannel(Channel& channel) const;

    // One span as drawn: [from, to) along the channel's rectangle from its left or top edge, at alpha (0: none,
    // and then from = to = 0).
    struct DrawnSpan {
        int from = 0;
        int to = 0;
        int alpha = 0;
        bool operator==(const DrawnSpan& o) const { return from == o.from && to == o.to && alpha == o.alpha; }
    };
    // The lit, partial and peak spans of a channel as draw blends them.
    struct DrawnSpans {
        DrawnSpan span[3];
    };
    // [any thread] A channel's spans as drawn for its level and peak, cut to its rectangle.
    DrawnSpans drawnSpans(const Channel& channel) const;

private:
    struct Layout {
        int litLength = 0;
        int partialStart = 0, partialEnd = 0, partialAlpha = 0;
        bool peakVisible = false;
        int peakStart = 0, peakEnd = 0;
    };
    // The LED arithmetic: a channel's spans for a level and peak (meter units).
    Layout layoutOf(float level, float peak) const;
    DrawnSpans drawnSpans(const Channel& channel, const Layout& layout) const;
    // [any thread, one feeder at a time] Marks the stretch where the spans of the channels changed since the last call.
    void markChanges() noexcept;
    // [UI thread] Blends one drawn span.
    void drawSpan(CPaintContext* context, const Channel& channel, const DrawnSpan& span);

    Vesto::CRef<CPngBitmap> bitmap;
    Channel channels[kMaxChannels];
    float smoothing = kDefaultSmoothing;
    int ledCount = 0;
    int channelCount = 0;
    int32_t nextUpdateTick = 0; // [the feeder's]
    int32_t mode = kLevelFromLeft;
    int startMargin = 0;
    int endMargin = 0;
    float range = kDefaultRange;
    float ledPitch = 0.0f;
    Vesto::CView* linkedView = nullptr;
    DrawnSpans shown[kMaxChannels]; // [any thread, one feeder at a time] the spans as last marked
};
