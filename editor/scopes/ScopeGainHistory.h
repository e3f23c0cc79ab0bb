// The gain-reduction history of a band scope (its display mode 1): per screen column the lowest gain factor of the
// band (1.0 = no reduction), drawn as columns cut from a bitmap over a dB scale (-6, -12, -18, -24 and -48 dB on
// the display's shaping curve). One point per pixel of the view's width, oldest first; a point completes every n
// samples and scrolls the history left by one.
//
// Threads: push runs where the editor's idle pass hands the blocks to the views (the UI thread; a test may feed from
// one other thread), everything else on the UI thread. They share the points, the accumulator
// and the counters under the history's lock, which push only tries (a push that finds it held is
// skipped). Only the UI thread sizes the arrays, and the accumulator has room for the widest window at the
// current width and rate, so a push never allocates or frees.
#pragma once

#include "editor/scopes/ScopeHistoryBase.h"
#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/VestoGeometry.h"

#include <vector>

class CPaintContext;
class CPngBitmap;

class ScopeGainHistory : public ScopeHistoryBase {
public:
    static constexpr float kDefaultWindowMs = 5000.0f;
    static constexpr int kDefaultPoints = 200;
    // The bitmap's column that the history's columns are cut from, and their opacity.
    static constexpr int kColumnSourceX = 179;
    static constexpr unsigned char kColumnAlpha = 128;
    // The scale's lines, in dB.
    static constexpr int kScaleDb[5] = {-6, -12, -18, -24, -48};

    // [UI thread] 200 points at 44.1 kHz and a window of 5 s, ready to collect.
    ScopeGainHistory();
    ~ScopeGainHistory();

    // [UI thread] Every point back to 0 (drawn as no reduction).
    void reset();
    // [UI thread] The column source; remembered (the old one forgotten). Null draws no columns.
    void setBitmap(CPngBitmap* bitmap);
    CPngBitmap* getBitmap() const { return bitmap_.get(); }

    // [any thread, one feeder at a time] Collects count gain factors; nothing while the UI thread holds the lock or for
    // a null block. True when the picture may change: a point completed and the history moved (it was not all one point
    // equal to the new one).
    bool push(const float* gain, int count) noexcept;

    // [UI thread] Draws the columns, the scale and the time marks into rect; a width other than the history's first
    // sizes the history again (emptied).
    void draw(CPaintContext* context, const CViewRect& rect);

    // ---- What tests read [UI thread] ----
    float getGainPoint(int index) const; // 0 outside 0..points-1
    // The y of a scale value in rect: on the shaping curve, pixel-centred (the -48 dB mark on the bottom edge).
    static double scaleY(int db, const CViewRect& rect);
    // Where its line is drawn: the same, at most on the last row of rect.
    static double scaleLineY(int db, const CViewRect& rect);

private:
    // [UI thread, lock held]
    void sizeFor(int points);
    // [any thread, lock held] True when the history moved.
    bool completePoint() noexcept;

    // Shared with push, under the lock (with the base's fields).
    ScopeCommon::SampleBuffer gains_; // points entries, oldest first
    int flatRun_ = 0; // how many of the newest points equal the newest (at most the points)

    // The UI thread's own.
    std::vector<float> drawn_; // the points as the last draw read them
    Vesto::CRef<CPngBitmap> bitmap_;
};
