/*
 * Reduces each run of gain factors to its minimum, keeps the minima in a scrolling array and
 * paints them as bitmap columns with a dB scale over them. push fills the accumulator and calls
 * completePoint when enough samples are there; that shifts the array left and puts the minimum at
 * its end. draw fits the array to the view, copies it under the lock and paints from the copy, so
 * painting does not hold the lock that push tries.
 */
#include "editor/scopes/ScopeGainHistory.h"

#include "editor/common/GuiColours.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

ScopeGainHistory::ScopeGainHistory() : ScopeHistoryBase(kDefaultWindowMs, 1)
{
    std::lock_guard<std::mutex> guard(lock_);
    sizeFor(kDefaultPoints);
}

ScopeGainHistory::~ScopeGainHistory() = default;

// ---- Settings (UI) ----

void ScopeGainHistory::reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    gains_.clear();
    // An array of zeros counts as one flat run, so a first point of 1.0 differs and reports
    // movement. collected_ stays: the point under way keeps its samples.
    flatRun_ = points_;
}

void ScopeGainHistory::setBitmap(CPngBitmap* bitmap)
{
    bitmap_ = Vesto::CRef<CPngBitmap>(bitmap);
}

void ScopeGainHistory::sizeFor(int points)
{
    // Zeroed first so that a failed allocation leaves no points: push then returns early and the
    // next draw tries again. applyWindow comes last because it reads the points and capacity set
    // by sizeAccumulators.
    points_ = 0;
    capacity_ = 0;
    collected_ = 0;
    if (points <= 0 || !gains_.resize(points) || !sizeAccumulators(points))
        return;
    applyWindow();
    flatRun_ = points; // all zero
    drawn_.assign(static_cast<size_t>(points), 0.0f);
}

// ---- Feeding (audio) ----

bool ScopeGainHistory::push(const float* gain, int count) noexcept
{
    if (gain == nullptr || count <= 0)
        return false;
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || points_ == 0 || capacity_ == 0)
        return false;
    float* acc = accumulators_[0].data();
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        acc[collected_] = gain[i];
        if (collected_ + 1 >= samplesPerPoint_)
            changed = completePoint() || changed;
        else
            ++collected_;
    }
    return changed;
}

bool ScopeGainHistory::completePoint() noexcept
{
    const int n = collected_ + 1;
    collected_ = 0;
    const float* acc = accumulators_[0].data();
    // Starting at 1.0 caps the result, and a NaN sample loses the comparison in std::min and is
    // passed over. Samples 0.9, 0.5 and 1.2 give 0.5.
    float g = 1.0f;
    for (int i = 0; i < n; ++i)
        g = std::min(g, acc[i]);
    float* gains = gains_.data();
    const bool sameAsNewest = g == gains[points_ - 1];
    // With 200 points and flatRun_ at 199 only the oldest differs; an equal point pushes it out,
    // which still counts as movement. At 200, an equal point changes nothing.
    const bool moved = !(sameAsNewest && flatRun_ >= points_);
    flatRun_ = sameAsNewest ? std::min(flatRun_ + 1, points_) : 1;
    memmove(gains, gains + 1, sizeof(float) * static_cast<size_t>(points_ - 1));
    gains[points_ - 1] = g;
    // A new window waits until here, so no point mixes two lengths; push rereads samplesPerPoint_
    // for the next sample of the same block.
    if (windowChanged_)
        applyWindow();
    return moved;
}

// ---- Drawing (UI) ----

double ScopeGainHistory::scaleY(int db, const CViewRect& rect)
{
    return std::floor(ScopeCommon::shape(db / -ScopeCommon::kGainRangeDb) * (rect.bottom - rect.top) + rect.top) +
           0.5;
}

// With top 0 and bottom 100, a value on the bottom edge has scaleY 100.5, and the cap brings its
// line to 99.5.
double ScopeGainHistory::scaleLineY(int db, const CViewRect& rect)
{
    // The -48 dB line falls on the bottom edge: it is drawn on the last row inside the view.
    return std::min(scaleY(db, rect), std::floor(rect.bottom) - 0.5);
}

void ScopeGainHistory::draw(CPaintContext* context, const CViewRect& rect)
{
    const double height = rect.bottom - rect.top;
    const int width = static_cast<int>(rect.right - rect.left);
    int points;
    float window;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (points_ == 0 || points_ != width)
            sizeFor(width);
        points = points_;
        window = window_;
        if (points > 0)
            memcpy(drawn_.data(), gains_.data(), sizeof(float) * static_cast<size_t>(points));
    }

    // The columns: every point but the newest, each as deep as its reduction.
    if (CPngBitmap* bitmap = bitmap_.get()) {
        const CViewPoint source(kColumnSourceX, 0.0);
        for (int i = 0; i + 1 < points; ++i) {
            const double depth = ScopeCommon::gainDepth(drawn_[static_cast<size_t>(i)]) * height;
            // Written this way round to skip a NaN depth as well as zero.
            if (!(depth > 0.0))
                continue;
            const double x = std::floor(i + rect.left);
            bitmap->drawAlphaBlend(context, CViewRect(x, rect.top, x + 1.0, rect.top + depth), source,
                                   kColumnAlpha);
        }
    }

    // The scale.
    context->setLineColor(kGuiPaleBlue120);
    ScopeCommon::selectLabelFont(context);
    context->setLineWidth(0.4);
    char label[16];
    for (int db : kScaleDb) {
        // The label where the scale puts it (its text stays inside the view), the line on the last row at most.
        const double labelY = scaleY(db, rect);
        snprintf(label, sizeof(label), "%idb", db);
        context->drawString(label, CViewRect(rect.right - 25.0, labelY - 12.0, rect.right, labelY + 2.0), true, 1);
        const double y = scaleLineY(db, rect);
        context->drawLine(rect.right, y, rect.left, y);
    }

    ScopeCommon::drawTimeMarks(context, rect, window, 9.0);
}

// ---- Reading ----

float ScopeGainHistory::getGainPoint(int index) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < points_ ? gains_[index] : 0.0f;
}
