/*
 * Splits stereo audio into up to four bands through a filter bank whose crossover frequencies
 * glide. The setters for rate, slope, band count and frequency leave the bank alone and store
 * values for processStereo to pick up. Each block applies what changed, moves the frequencies,
 * then copies the input to the first pair and splits it in place.
 */
#include "engine/CSmoothBandSplitter.h"

#include <cmath>
#include <cstring>

namespace DSP {

namespace {

void copyChannel(float* out, const float* in, int32_t count) noexcept
{
    // memmove allows overlapping buffers, and a caller working in place needs no copy.
    if (count > 0 && out != in)
        std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
}

} // namespace

CSmoothBandSplitter::CSmoothBandSplitter()
{
    // Nothing processes yet: set the bank up directly.
    bank.reset();
    bank.setSampleRate(44100.0);
    bank.setCrossoverEnabled(true, 1, 0);
    bank.setCrossoverEnabled(true, 1, 1);
    bank.setSlope(60, 0, 0);
    bank.setSlope(60, 1, 0);
    bank.setSlope(60, 1, 1);
    bank.reset();
    // The reset above covers the requests counted so far, so the first block does not clear again
    // for them.
    appliedBankClears_ = clearRequests_.load(std::memory_order_relaxed);
}

CSmoothBandSplitter::~CSmoothBandSplitter() = default;

void CSmoothBandSplitter::setSampleRate(float rate)
{
    CBandSplitter::setSampleRate(rate);
}

void CSmoothBandSplitter::setFrequency(int32_t index, float hz)
{
    // The negated comparison also turns away NaN.
    if (index < 0 || index >= kMaxBands || !(hz > 0.0f))
        return;
    frequencies[index].store(hz, std::memory_order_relaxed);
}

void CSmoothBandSplitter::setBandCount(int32_t count)
{
    // Unlike the base, this parks no split properties and derives no limits.
    bandCount.store(count, std::memory_order_relaxed);
    clearState();
}

double CSmoothBandSplitter::getBandLatency(int32_t) const
{
    return 0.0;
}

void CSmoothBandSplitter::setSlope(int32_t dBPerOct)
{
    slope_.store(dBPerOct, std::memory_order_relaxed);
    clearState();
}

void CSmoothBandSplitter::applyPresetRowAndReset(const CrossoverPreset* row)
{
    clearState();
    applyPresetRow(row);
}

void CSmoothBandSplitter::updateFrequencyLimitsFrom0()
{
    updateLimitsOf(linkedProperties[0], linkedProperties[1], linkedProperties[2]);
}

float CSmoothBandSplitter::getGlidedFrequency(int32_t index) const
{
    return (index >= 0 && index < kMaxBands) ? glidedFrequencies[index] : 0.0f;
}

void CSmoothBandSplitter::applyPendingBankChanges() noexcept
{
    // The clear request first: a setting stored before its request is then seen with it.
    const uint32_t clears = clearRequests_.load(std::memory_order_acquire);
    const float rate = sampleRate.load(std::memory_order_relaxed);
    if (rate != appliedRate_) {
        appliedRate_ = rate;
        bank.setSampleRate(rate);
    }
    const int32_t slope = slope_.load(std::memory_order_relaxed);
    if (slope != appliedSlope_) {
        appliedSlope_ = slope;
        bank.setSlope(slope, 0, 0);
        bank.setSlope(slope, 1, 0);
        bank.setSlope(slope, 1, 1);
    }
    const int32_t count = bandCount.load(std::memory_order_relaxed);
    if (count >= 2 && count <= 4) {
        bank.setCrossoverEnabled(count >= 3, 1, 0);
        bank.setCrossoverEnabled(count == 4, 1, 1);
    }
    // Last, so that the filters start clear under the new settings; several requests since the
    // previous block make one reset.
    if (clears != appliedBankClears_) {
        appliedBankClears_ = clears;
        bank.reset();
    }
}

void CSmoothBandSplitter::glide(int32_t count) noexcept
{
    for (int32_t i = 0; i < count && i < kMaxBands; ++i) {
        const float target = frequencies[i].load(std::memory_order_relaxed);
        float g = glidedFrequencies[i];
        if (g == target)
            continue;
        const float d = static_cast<float>(static_cast<double>(target - g) + 1e-19);
        // Each block covers half the remaining distance: 1000 to 2000 Hz goes 1500, 1750, 1875.
        // Within 1e-5 the target itself is taken.
        if (std::fabs(d) > 1e-5f)
            g = static_cast<float>(static_cast<double>(g) + 0.5 * static_cast<double>(d));
        else
            g = target;
        glidedFrequencies[i] = g;
        // With two bands split 0 drives crossover (0, 0). With more, split 1 drives (0, 0), split
        // 0 drives (1, 0) and split 2 drives (1, 1).
        if (i == 0)
            bank.setFrequency(g, count == 2 ? 0 : 1, 0);
        else if (i == 1 && count != 2)
            bank.setFrequency(g, 0, 0);
        else if (i == 2)
            bank.setFrequency(g, 1, 1);
    }
}

void CSmoothBandSplitter::processStereo(const float* const* in, float** bandPairs, int32_t count) noexcept
{
    applyPendingBankChanges();
    const int32_t bands = bandCount.load(std::memory_order_relaxed);
    const bool split = bands >= 2 && bands <= kMaxBands;
    if (split)
        glide(bands);
    // With one band the input stays whole in the first pair and the other pairs are not written.
    copyChannel(bandPairs[0], in[0], count);
    copyChannel(bandPairs[1], in[1], count);
    if (split)
        bank.process(bandPairs, count);
}

} // namespace DSP
