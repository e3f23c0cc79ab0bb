// What both histories of the band scope keep alike: the window and the effect's sample rate, the history's
// length in points (one per pixel of the view's width), the accumulators of the point being collected (sized for
// the widest window at that rate and width), the samples per point and how many are collected, under the lock
// that the audio side only tries.
//
// Threads: the setters and getters belong to the UI thread (they take the lock); the derived histories' push is
// called by the editor's idle pass on the UI thread with what its display frame kept, and only tries the lock, so
// a push from another thread never waits. Only the UI thread sizes the accumulators.
#pragma once

#include "editor/scopes/ScopeCommon.h"

#include <mutex>

class ScopeHistoryBase {
public:
    ScopeHistoryBase(const ScopeHistoryBase&) = delete;
    ScopeHistoryBase& operator=(const ScopeHistoryBase&) = delete;

    // [UI thread] Milliseconds of audio across the full width (clamped to 0..50 s; NaN is ignored); the samples per
    // point follow when the next point completes.
    void setWindow(float ms);
    float getWindow() const;
    // [UI thread] The effect's sample rate (a rate that is not positive is ignored). Once sized, the accumulators are
    // sized again for it and the samples per point recomputed at once (the point being collected starts again).
    void setSampleRate(float rate);
    float getSampleRate() const;

    // ---- What tests read [UI thread] ----
    int getPoints() const;
    int getSamplesPerPoint() const;
    int getCollected() const;
    int getCapacity() const;

protected:
    static constexpr float kDefaultSampleRate = 44100.0f;

    // accumulators: 1 or 2 signals collected per sample.
    ScopeHistoryBase(float windowMs, int accumulators);
    ~ScopeHistoryBase() = default;

    // [UI thread, lock held] Accumulators for points at the current rate; the points are taken. False (and nothing
    // sized: no point, nothing collected) when memory runs short.
    bool sizeAccumulators(int points);
    // [lock held] Samples per point from window, rate and points (at most the accumulators' room); the
    // accumulators zeroed; nothing collected.
    void applyWindow() noexcept;

    mutable std::mutex lock_;
    float sampleRate_ = kDefaultSampleRate;
    float window_ = 0.0f;
    ScopeCommon::SampleBuffer accumulators_[2];
    int accumulatorCount_ = 1;
    int capacity_ = 0;
    int samplesPerPoint_ = 1;
    int collected_ = 0;
    int points_ = 0;
    bool windowChanged_ = true;
};
