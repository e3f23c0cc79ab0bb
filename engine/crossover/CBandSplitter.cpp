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

bool validIndex(int32_t index)
{
    return index >= 0 && index < CBandSplitter::kMaxBands;
}

double clampSplit(double v)
{
    return std::clamp(v, 50.0, 14000.0);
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
    clearState();
    bandCount.store(count, std::memory_order_relaxed);
    // Limits that someone else holds open (a state load, a preset, a handle drag) stay open until they close them.
    const bool wasOpen = limitsOpened.exchange(true);
    Norix::CProperty* low = linkedProperties[1];
    Norix::CProperty* mid = linkedProperties[2];
    Norix::CProperty* high = linkedProperties[3];
    if (low != nullptr && mid != nullptr && high != nullptr) {
        openLimitsOfSplits();
        // Splits the band count does not use are parked at the top of the range.
        if (count == 1) {
            low->setValue(kMaxRange);
        } else if (count == 2) {
            mid->setMax(18000.0f);
            high->setValue(kMaxRange);
        } else if (count == 3) {
            high->setValue(kMaxRange);
        }
    }
    limitsOpened = wasOpen;
    updateFrequencyLimits();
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
    if (linkedProperties[0] != nullptr)
        linkedProperties[0]->setValue(static_cast<float>(row->bandCount));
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
    for (Norix::CProperty* p : splits) {
        p->setMin(kMinRange);
        p->setMax(kMaxRange);
    }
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
    if (count == 2) {
        low->setMin(50.0f);
        low->setMax(14000.0f);
    } else if (count == 3) {
        const double l = clampSplit(low->getValue());
        const double m = clampSplit(mid->getValue());
        low->setMin(50.0f);
        low->setMax(static_cast<float>(std::min(10500.0, std::max(50.0, m - 0.25 * m))));
        mid->setMin(static_cast<float>(l + 0.3333333 * l));
        mid->setMax(14000.0f);
    } else {
        const double l = clampSplit(low->getValue());
        const double m = clampSplit(mid->getValue());
        const double h = clampSplit(high->getValue());
        low->setMin(50.0f);
        low->setMax(static_cast<float>(std::min(10500.0, std::max(50.0, m - 0.25 * m))));
        mid->setMin(static_cast<float>(l + 0.333333 * l));
        mid->setMax(static_cast<float>(std::min(10500.0, h - 0.25 * h)));
        high->setMin(static_cast<float>(m + 0.333333 * m));
        high->setMax(14000.0f);
    }
    limitsBusy = false;
}

void sumBands(float* out, float** bands, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j)
        out[j] = bands[0][j] + bands[1][j] + bands[2][j] + bands[3][j];
}

} // namespace DSP
