// The stereo LED level meter at each edge of the editor window (the effect's input and its output). It collects
// the peak of the raw sample blocks and, every 512 samples (150 in density style), turns each channel's peak into
// a level in dB shown on N segments of a lit-LED bitmap laid over the background in register: 6 dB at the top,
// 0 dB at 6/7 of the way up, -48 dB at the bottom.
//
// Bar style (0): a bar up to the level with a partly lit top segment and a peak-hold segment (held for 1 s, then
// falling 5.6 dB per 60 ms). Density style (1): glowing dots for the level, the peak hold and the low hold, each
// fading slowly. The style follows a property ("DENSVUIN", "DENSVUOUT") or, without one, a double click.
//
// Levels and holds stay between the meter's floor (-49 dB, what silence reads) and its top (6 dB), so a long pause
// between updates cannot carry them thousands of dB away; silence lights no segment.
//
// An update marks the meter only where a segment's drawn opacity changed: the rows from the first to the last such
// segment (of both channels, in one rectangle).
//
// Threads: pushSamples and setLevels run where the editor's idle pass hands the blocks to the views (the UI thread;
// a test may feed from one other thread): the running peaks, levels and holds are theirs, the segment brightnesses
// they publish are atomics that the UI thread's draw reads. On the UI thread an update queues the changed rows with
// the frame, on another thread it leaves a mark for the UI thread's next pass. Drawing, the style property (applied
// on the UI thread by the control base) and the mouse belong to the UI thread; the style reaches the feeding side
// through atomics.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/controls/CControl.h"

#include <atomic>
#include <memory>

namespace Norix {
class CStereoBuffer;
}

// One channel of the meter: its levels in dB, its area and bitmap, and the brightness of each segment (top first;
// drawn clamped to 0..1, so values above 1 stay fully lit for a while as they fade).
struct LEDChannel {
    LEDChannel() = default;
    LEDChannel(const LEDChannel& other);
    LEDChannel& operator=(const LEDChannel&) = delete;

    // [UI thread] count segments, all dark.
    void allocate(int count);

    float lowHold = 0.0f;  // dB
    float peakHold = 0.0f; // dB
    float level = 0.0f;    // dB: rises at once, falls at the fall rate
    int32_t peakTime = 0;  // tick count when the peak hold was last set
    int32_t lowTime = 0;   // tick count when the low hold was last set
    CViewRect area;
    Vesto::CRef<CPngBitmap> bitmap;
    std::unique_ptr<std::atomic<float>[]> segments;
    int segmentCount = 0;
};

class CDualLEDVU : public Vesto::CControl {
public:
    enum Style : int32_t { kBarStyle = 0, kDensityStyle = 1 };
    static constexpr int kBarSamplesPerUpdate = 512;
    static constexpr int kDensitySamplesPerUpdate = 150;
    static constexpr float kTopLevel = 6.0f;          // dB of the topmost segment
    static constexpr float kUpperShare = 0.8571429f;  // share of the segments below 0 dB
    static constexpr float kRange = 48.0f;            // dB below 0 of the bottom
    static constexpr float kHoldMs = 1000.0f;         // how long a hold stays before it moves
    static constexpr float kFallPerStep = 7.0f * 0.8f; // dB per 60 ms
    static constexpr float kPeakHoldBrightness = 0.8f;
    static constexpr int kMaxSegments = 1024;

    // [UI thread] A control on size (no listener, tag 0, no background); both channels dark, levels and holds at 0, bar
    // style. segments is clamped to 0..1024.
    CDualLEDVU(const CViewRect& size, const CViewRect& leftArea, const CViewRect& rightArea, CPngBitmap* leftBitmap,
               CPngBitmap* rightBitmap, int segments, int pitch, int firstOffset, int spare);
    // A meter with its own segment arrays and bitmap references; it registers with the style property too.
    CDualLEDVU(const CDualLEDVU& other);
    // Leaves the style property.
    ~CDualLEDVU() override;

    // [UI thread] Binds the style property (registers, notify-now); null unbinds.
    void setStyleProperty(Norix::CProperty* property);
    // [any thread, one feeder at a time] Collects count samples of both channels of block (at most its length).
    void pushSamples(const Norix::CStereoBuffer& block, int count) noexcept;
    // [any thread, one feeder at a time] One update from the two channels' linear peaks.
    virtual void setLevels(float leftPeak, float rightPeak) noexcept;

    void draw(CPaintContext* context) override;
    // A double click toggles the style when no style property is bound.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CDualLEDVU"; }

    int32_t getStyle() const { return style.load(std::memory_order_relaxed); }
    int getSamplesPerUpdate() const { return samplesPerUpdate.load(std::memory_order_relaxed); }
    int getSegmentCount() const { return segmentCount; }
    // [UI thread] What tests read: a channel (0 left, 1 right) and its segment i (0 at the top).
    const LEDChannel& getChannel(int channel) const { return channels[channel != 0 ? 1 : 0]; }
    float getSegment(int channel, int i) const;
    // The position of a level on the segments (0 at the bottom, segmentCount - 1 at the top), or false for
    // none: at or below -48 dB, or below the bottom segment.
    bool positionOf(float db, float& position) const;
    // The opacity a segment brightness is drawn at (0: not drawn).
    static unsigned char alphaOf(float brightness);
    // The rows segments first..last (indices from the top) of a channel are drawn in, cut to the view (parent
    // coordinates).
    CViewRect segmentRows(const LEDChannel& channel, int first, int last) const;

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void setStyle(int32_t value);
    // [any thread, one feeder at a time] One channel's levels and holds from its peak, then its segments; first and
    // last: the segments whose drawn opacity changed (first > last for none).
    void updateChannel(LEDChannel& channel, float peak, int32_t now, float fall, int& first, int& last) noexcept;
    void updateSegments(LEDChannel& channel, int& first, int& last) noexcept;
    // The segment (index from the top) for a level, or -1.
    int segmentOf(float db, float& fraction) const noexcept;
    void drawChannel(CPaintContext* context, const LEDChannel& channel);

    LEDChannel channels[2];
    Norix::CProperty* styleProperty = nullptr;
    int segmentCount = 0;
    int segmentPitch = 0;
    float topLevel = kTopLevel;
    float upperShare = kUpperShare;
    std::atomic<int> samplesPerUpdate{kBarSamplesPerUpdate};
    float range = kRange;
    // Audio thread.
    float squarePeaks[2] = {0.0f, 0.0f};
    int sampleCounter = 0;
    int lastTick = 0;
    std::atomic<int32_t> style{kBarStyle};
    int firstOffset = 0;
    int spare = 0;
};
