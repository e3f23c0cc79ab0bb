#include "engine/crossover/CBandSplitter.h"

#include "framework/CProperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kMinRange = 10.0f;
constexpr float kMaxRange = 22050.0f;
// Passes of the limits update at most. Values settle in two passes (a move pushes the next split, which pulls
// the first back by a rounding step at most) and a third finds nothing to move; the rest is a safety margin.
constexpr int kLimitPasses = 8;

bool validIndex(int32_t index)
{
    return index >= 0 && index < CBandSplitter::kMaxBands;
}

double clampSplit(double v)
{
    return std::clamp(v, 50.0, 14000.0);
}

// Sets a split's range whole. A minimum derived from the split below that lies above the maximum derived from the
// split above (splits crowded together, where 4/3 and 3/4 of each other do not meet exactly) is taken as that
// maximum: the range never runs backwards, so no range pushes a value back and forth between its neighbours.
void limitSplit(Norix::CProperty* split, double min, double max)
{
    split->setRange(static_cast<float>(std::min(min, max)), static_cast<float>(max));
}

// One pass of the limits update: the split ranges derived from the split values as they stand when the pass
// begins. Each split stays at least 4/3 times the split below it and at most 3/4 times the split above it (the
// neighbours taken as limited to 50..14000 Hz), the lowest never below 50 Hz, a split with a neighbour above
// never above 10500 Hz and the highest never above 14000 Hz.
void limitSplits(int32_t count, Norix::CProperty* low, Norix::CProperty* mid, Norix::CProperty* high)
{
    if (count == 2) {
        limitSplit(low, 50.0, 14000.0);
    } else if (count == 3) {
        const double l = clampSplit(low->getValue());
        const double m = clampSplit(mid->getValue());
        limitSplit(low, 50.0, std::min(10500.0, std::max(50.0, m - 0.25 * m)));
        limitSplit(mid, l + 0.3333333 * l, 14000.0);
    } else if (count == 4) {
        const double l = clampSplit(low->getValue());
        const double m = clampSplit(mid->getValue());
        const double h = clampSplit(high->getValue());
        limitSplit(low, 50.0, std::min(10500.0, std::max(50.0, m - 0.25 * m)));
        limitSplit(mid, l + 0.333333 * l, std::min(10500.0, h - 0.25 * h));
        limitSplit(high, m + 0.333333 * m, 14000.0);
    }
}

void zero(float* out, int32_t count) noexcept
{
    if (count > 0)
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(count));
}

void copy(float* out, const float* in, int32_t count) noexcept
{
    if (count > 0)
        std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
}

} // namespace

CBandSplitter::CBandSplitter()
{
    const float initial[kMaxBands] = {350.0f, 350.0f, 350.0f, 22050.0f};
    for (int32_t i = 0; i < kMaxBands; ++i) {
        frequencies[i].store(initial[i]);
        bandGains[i].store(1.0f);
        bandEnables[i].store(1.0f);
    }
    // Nothing processes yet: design and clear here.
    designFilters();
}

CBandSplitter::~CBandSplitter() = default;

void CBandSplitter::setSampleRate(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    sampleRate.store(rate, std::memory_order_relaxed);
    requestDesign();
    clearState();
}

void CBandSplitter::process(const float* in, float** bands, int32_t frames) noexcept
{
    applyPendingChanges();
    const int32_t count = bandCount.load(std::memory_order_relaxed);
    if (count != processedBandCount_) {
        processedBandCount_ = count;
        ++structureVersion_;
    }
    switch (count) {
    case 1:
        processOneBand(in, bands, frames);
        break;
    case 2:
        processTwoBands(in, bands, frames);
        break;
    case 3:
        processThreeBands(in, bands, frames);
        break;
    case 4:
        processFourBands(in, bands, frames);
        break;
    default:
        break;
    }
}

void CBandSplitter::setFrequency(int32_t index, float hz)
{
    if (!validIndex(index) || !(hz > 0.0f))
        return;
    frequencies[index].store(hz, std::memory_order_relaxed);
    requestDesign();
}

void CBandSplitter::setBandGain(int32_t index, float gain)
{
    if (validIndex(index))
        bandGains[index].store(gain, std::memory_order_relaxed);
}

void CBandSplitter::setQ(float newQ)
{
    if (!(newQ > 0.0f))
        return;
    q.store(newQ, std::memory_order_relaxed);
    requestDesign();
}

void CBandSplitter::soloBand(int32_t index)
{
    for (int32_t i = 0; i < kMaxBands; ++i)
        if (i != index)
            disableBand(i);
    if (validIndex(index))
        bandEnables[index].store(1.0f, std::memory_order_relaxed);
}

void CBandSplitter::setBandEnabled(int32_t index, bool on)
{
    if (validIndex(index))
        bandEnables[index].store(on ? 1.0f : 0.0f, std::memory_order_relaxed);
}

void CBandSplitter::disableBand(int32_t index)
{
    if (validIndex(index))
        bandEnables[index].store(0.0f, std::memory_order_relaxed);
}

void CBandSplitter::enableBand(int32_t index)
{
    if (validIndex(index))
        bandEnables[index].store(1.0f, std::memory_order_relaxed);
}

Norix::CProperty* CBandSplitter::getLinkedProperty(int32_t index)
{
    return (index >= 0 && index < kLinkedPropertyCount) ? linkedProperties[index] : nullptr;
}

void CBandSplitter::setLinkedProperty(int32_t index, Norix::CProperty* property)
{
    if (index >= 0 && index < kLinkedPropertyCount)
        linkedProperties[index] = property;
}

void CBandSplitter::setBandCount(int32_t count)
{
    changeBandCount(count, true);
}

void CBandSplitter::setBandCountKeepingSplits(int32_t count)
{
    changeBandCount(count, false);
}

void CBandSplitter::changeBandCount(int32_t count, bool parkSplits)
{
    clearState();
    bandCount.store(count, std::memory_order_relaxed);
    // Limits that someone else holds open (a state load, a preset, a handle drag) stay open until they close them.
    const bool wasOpen = limitsOpened.exchange(true);
    Norix::CProperty* low = linkedProperties[1];
    Norix::CProperty* mid = linkedProperties[2];
    Norix::CProperty* high = linkedProperties[3];
    if (low != nullptr && mid != nullptr && high != nullptr) {
        openLimitsOfSplits();
        if (count == 2)
            mid->setMax(18000.0f);
        if (parkSplits)
            parkUnusedSplits(count, false);
    }
    limitsOpened = wasOpen;
    updateFrequencyLimits();
}

void CBandSplitter::parkUnusedSplits(int32_t count, bool onlyMoved)
{
    // Splits the band count does not use are parked at the top of the range: the low one with one band, the high
    // one with two or three.
    Norix::CProperty* unused = count == 1 ? linkedProperties[1] : (count == 2 || count == 3) ? linkedProperties[3]
                                                                                           : nullptr;
    if (unused != nullptr && (!onlyMoved || unused->getValue() != kMaxRange))
        unused->setValue(kMaxRange);
}

void CBandSplitter::reset()
{
    clearState();
}

void CBandSplitter::processOneBand(const float* in, float** bands, int32_t count) noexcept
{
    zero(bands[1], count);
    zero(bands[2], count);
    zero(bands[3], count);
    copy(bands[0], in, count);
}

void CBandSplitter::processTwoBands(const float* in, float** bands, int32_t count) noexcept
{
    zero(bands[2], count);
    zero(bands[3], count);
    runLowpass(0, in, bands[0], count);
    copy(bands[1], in, count);
    for (int32_t j = 0; j < count; ++j)
        bands[1][j] = bands[1][j] - bands[0][j];
}

void CBandSplitter::processThreeBands(const float* in, float** bands, int32_t count) noexcept
{
    zero(bands[3], count);
    runLowpass(0, in, bands[0], count);
    runLowpass(1, in, bands[1], count);
    copy(bands[2], in, count);
    for (int32_t j = 0; j < count; ++j) {
        bands[1][j] = bands[1][j] - bands[0][j];
        bands[2][j] = bands[2][j] - (bands[1][j] + bands[0][j]);
    }
}

void CBandSplitter::processFourBands(const float* in, float** bands, int32_t count) noexcept
{
    runLowpass(0, in, bands[0], count);
    runLowpass(1, in, bands[1], count);
    runLowpass(2, in, bands[2], count);
    copy(bands[3], in, count);
    for (int32_t j = 0; j < count; ++j) {
        bands[1][j] = bands[1][j] - bands[0][j];
        bands[2][j] = (bands[2][j] - bands[1][j]) - bands[0][j];
        bands[3][j] = bands[3][j] - ((bands[2][j] + bands[0][j]) + bands[1][j]);
    }
}

void CBandSplitter::runLowpass(int32_t i, const float* in, float* out, int32_t count) noexcept
{
    float sx1 = x1[i], sx2 = x2[i], sy1 = y1[i], sy2 = y2[i];
    const float c0 = b0[i], c1 = b1[i], c2 = b2[i], d1 = a1[i], d2 = a2[i];
    for (int32_t j = 0; j < count; ++j) {
        const float x = in[j];
        float y = c0 * x + c1 * sx1 + c2 * sx2 - d1 * sy1 - d2 * sy2;
        y = static_cast<float>(static_cast<double>(y) + 1e-19); // keeps the state out of the denormal range
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        out[j] = y;
    }
    x1[i] = sx1;
    x2[i] = sx2;
    y1[i] = sy1;
    y2[i] = sy2;
}

void CBandSplitter::designFilter(int32_t i) noexcept
{
    if (!validIndex(i))
        return;
    const double rate = sampleRate.load(std::memory_order_relaxed);
    const double f = std::min(std::max(static_cast<double>(frequencies[i].load(std::memory_order_relaxed)), 10.0),
                              0.5 * rate - 50.0);
    const double w = 2.0 * kPi * f / rate;
    const double s = std::sin(w);
    const double c = std::cos(w);
    const double alpha = s / (2.0 * static_cast<double>(q.load(std::memory_order_relaxed)));
    const double a0 = 1.0 + alpha;
    b0[i] = b2[i] = static_cast<float>(0.5 * (1.0 - c) / a0);
    b1[i] = static_cast<float>((1.0 - c) / a0);
    a1[i] = static_cast<float>(-2.0 * c / a0);
    a2[i] = static_cast<float>((1.0 - alpha) / a0);
}

void CBandSplitter::designFilters() noexcept
{
    for (int32_t i = 0; i < kMaxBands; ++i)
        designFilter(i);
}

void CBandSplitter::clearState()
{
    clearRequest_.post();
}

void CBandSplitter::applyPendingChanges() noexcept
{
    if (designRequest_.take()) {
        designFilters();
    }
    if (clearRequest_.take()) {
        for (int32_t i = 0; i < kMaxBands; ++i)
            x1[i] = x2[i] = y1[i] = y2[i] = 0.0f;
        ++structureVersion_;
    }
}

CBandSplitter::LowpassCoefficients CBandSplitter::getLowpassCoefficients(int32_t i) const noexcept
{
    if (!validIndex(i))
        return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return {b0[i], b1[i], b2[i], a1[i], a2[i]};
}

float CBandSplitter::getFrequency(int32_t index) const
{
    return validIndex(index) ? frequencies[index].load(std::memory_order_relaxed) : 0.0f;
}

float CBandSplitter::getBandGain(int32_t index) const
{
    return validIndex(index) ? bandGains[index].load(std::memory_order_relaxed) : 0.0f;
}

float CBandSplitter::getBandEnable(int32_t index) const
{
    return validIndex(index) ? bandEnables[index].load(std::memory_order_relaxed) : 0.0f;
}

void CBandSplitter::applyPreset(int32_t index)
{
    const CrossoverPreset* row = getCrossoverPreset(index);
    if (row == nullptr)
        return;
    presetIndex.store(index, std::memory_order_relaxed);
    applyRow(row);
}

void CBandSplitter::applyPresetRow(const CrossoverPreset* row)
{
    if (row != nullptr)
        applyRow(row);
}

void CBandSplitter::applyRow(const CrossoverPreset* row)
{
    const bool wasOpen = limitsOpened.exchange(true);
    openLimitsOfSplits();
    if (linkedProperties[0] != nullptr) {
        linkedProperties[0]->setValue(static_cast<float>(row->bandCount));
        // The band count's reaction has parked the splits the row does not use; during a state load it runs only
        // when the load ends, and then keeps the split values as they are, so the row parks them itself.
        if (linkedProperties[1] != nullptr && linkedProperties[2] != nullptr && linkedProperties[3] != nullptr)
            parkUnusedSplits(linkedProperties[0]->getIntValue(), true);
    }
    for (int32_t i = 0; i <= row->bandCount - 2 && i < 3; ++i) {
        if (linkedProperties[i + 1] != nullptr)
            linkedProperties[i + 1]->setValue(row->frequencies[i]);
        setFrequency(i, row->frequencies[i]);
    }
    limitsOpened = wasOpen;
    updateFrequencyLimits();
}

void CBandSplitter::setPresetIndex(uint32_t index)
{
    if (index < static_cast<uint32_t>(kCrossoverPresetCount))
        presetIndex.store(static_cast<int32_t>(index), std::memory_order_relaxed);
}

void CBandSplitter::openLimitsOfSplits()
{
    Norix::CProperty* splits[3] = {linkedProperties[1], linkedProperties[2], linkedProperties[3]};
    if (splits[0] == nullptr || splits[1] == nullptr || splits[2] == nullptr)
        return;
    for (Norix::CProperty* p : splits)
        p->setRange(kMinRange, kMaxRange);
}

void CBandSplitter::openFrequencyLimits()
{
    limitsOpened = true;
    openLimitsOfSplits();
}

void CBandSplitter::closeFrequencyLimits()
{
    limitsOpened = false;
    updateFrequencyLimits();
}

void CBandSplitter::releaseFrequencyLimits()
{
    limitsOpened = false;
}

void CBandSplitter::updateFrequencyLimits()
{
    updateLimitsOf(linkedProperties[1], linkedProperties[2], linkedProperties[3]);
}

void CBandSplitter::updateLimitsOf(Norix::CProperty* low, Norix::CProperty* mid, Norix::CProperty* high)
{
    if (low == nullptr || mid == nullptr || high == nullptr || limitsBusy || limitsOpened)
        return;
    const int32_t count = bandCount.load(std::memory_order_relaxed);
    if (count < 2 || count > 4)
        return;
    limitsBusy = true;
    // A range that moves a value changes what the neighbours' ranges derive from, so the ranges are derived
    // again until a pass moves nothing. They are then the ranges of the values as they stand, whatever way the
    // values came there (a state saved and loaded again derives the same ranges), and every value lies in its
    // range. Moved values notify the effect at once; its reaction's own limits update is turned away meanwhile.
    for (int pass = 0; pass < kLimitPasses; ++pass) {
        const float before[3] = {low->getValue(), mid->getValue(), high->getValue()};
        limitSplits(count, low, mid, high);
        if (low->getValue() == before[0] && mid->getValue() == before[1] && high->getValue() == before[2])
            break;
    }
    limitsBusy = false;
}

void sumBands(float* out, float** bands, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j)
        out[j] = bands[0][j] + bands[1][j] + bands[2][j] + bands[3][j];
}

} // namespace DSP
