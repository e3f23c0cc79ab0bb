/*
 * Keeps the settings that decide how many samples make one point, and the buffers they are
 * collected in. A changed window is only flagged, for the derived history to apply through
 * applyWindow at a point's end, while a changed rate takes effect at once. sizeAccumulators has to
 * run before applyWindow, which reads the points and capacity it sets.
 */
#include "editor/scopes/ScopeHistoryBase.h"

#include <algorithm>
#include <cmath>

ScopeHistoryBase::ScopeHistoryBase(float windowMs, int accumulators)
    : window_(windowMs), accumulatorCount_(std::clamp(accumulators, 1, 2))
{
}

void ScopeHistoryBase::setWindow(float ms)
{
    // std::clamp would let a NaN through.
    if (std::isnan(ms))
        return;
    std::lock_guard<std::mutex> guard(lock_);
    window_ = std::clamp(ms, 0.0f, ScopeCommon::kMaxWindowMs);
    windowChanged_ = true;
}

float ScopeHistoryBase::getWindow() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return window_;
}

void ScopeHistoryBase::setSampleRate(float rate)
{
    if (!(rate > 0.0f) || std::isinf(rate))
        return;
    std::lock_guard<std::mutex> guard(lock_);
    // The scope passes its rate at each draw; without this return every draw would throw away the
    // point being collected.
    if (rate == sampleRate_)
        return;
    sampleRate_ = rate;
    if (points_ == 0)
        return;
    if (ScopeCommon::accumulatorCapacity(sampleRate_, points_) != capacity_ && !sizeAccumulators(points_))
        return;
    applyWindow();
}

float ScopeHistoryBase::getSampleRate() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return sampleRate_;
}

bool ScopeHistoryBase::sizeAccumulators(int points)
{
    const int capacity = ScopeCommon::accumulatorCapacity(sampleRate_, points);
    for (int i = 0; i < accumulatorCount_; ++i) {
        if (!accumulators_[i].resize(capacity)) {
            capacity_ = 0;
            points_ = 0;
            collected_ = 0;
            return false;
        }
    }
    capacity_ = capacity;
    points_ = points;
    return true;
}

void ScopeHistoryBase::applyWindow() noexcept
{
    windowChanged_ = false;
    // 2000 ms at 48000 Hz over 480 points make 200 samples. The cap keeps push inside the
    // accumulators, and max keeps that cap at 1 or more.
    samplesPerPoint_ = std::min(ScopeCommon::samplesPerPoint(window_, sampleRate_, points_), std::max(capacity_, 1));
    collected_ = 0;
    for (int i = 0; i < accumulatorCount_; ++i)
        accumulators_[i].clear();
}

int ScopeHistoryBase::getPoints() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return points_;
}

int ScopeHistoryBase::getSamplesPerPoint() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return samplesPerPoint_;
}

int ScopeHistoryBase::getCollected() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return collected_;
}

int ScopeHistoryBase::getCapacity() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return capacity_;
}
