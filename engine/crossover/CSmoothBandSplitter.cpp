#include "engine/crossover/CSmoothBandSplitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

void copyChannel(float* out, const float* in, int32_t count) noexcept
{
    if (count > 0 && out != in)
        std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
}

// Share of the remaining distance one glide step covers at rate: half of it is left after the half-life.
double glideShareFor(double rate) noexcept
{
    return 1.0 - std::exp2(-CSmoothBandSplitter::kGlideStepSamples / (CSmoothBandSplitter::kGlideHalfLifeSeconds * rate));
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
    bankClears_.skip(clearRequest_);
    appliedBandCount_ = bandCount.load(std::memory_order_relaxed);
    glideShare_ = glideShareFor(44100.0);
}

CSmoothBandSplitter::~CSmoothBandSplitter() = default;

void CSmoothBandSplitter::setSampleRate(float rate)
{
    CBandSplitter::setSampleRate(rate);
}

void CSmoothBandSplitter::setFrequency(int32_t index, float hz)
{
    if (index < 0 || index >= kMaxBands || !(hz > 0.0f))
        return;
    frequencies[index].store(hz, std::memory_order_relaxed);
}

void CSmoothBandSplitter::setBandCount(int32_t count)
{
    bandCount.store(count, std::memory_order_relaxed);
    clearState();
}

void CSmoothBandSplitter::restart()
{
    gridRestart_.post();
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
    const bool cleared = bankClears_.take(clearRequest_);
    if (gridRestart_.take())
        glideCountdown_ = 0;
    const float rate = sampleRate.load(std::memory_order_relaxed);
    if (rate != appliedRate_) {
        appliedRate_ = rate;
        bank.setSampleRate(rate);
        glideShare_ = glideShareFor(rate);
        ++structureVersion_;
    }
    const int32_t slope = slope_.load(std::memory_order_relaxed);
    if (slope != appliedSlope_) {
        appliedSlope_ = slope;
        bank.setSlope(slope, 0, 0);
        bank.setSlope(slope, 1, 0);
        bank.setSlope(slope, 1, 1);
        ++structureVersion_;
    }
    const int32_t count = bandCount.load(std::memory_order_relaxed);
    if (count >= 2 && count <= 4) {
        bank.setCrossoverEnabled(count >= 3, 1, 0);
        bank.setCrossoverEnabled(count == 4, 1, 1);
    }
    bool restart = false;
    if (count != appliedBandCount_) {
        appliedBandCount_ = count;
        restart = true;
    }
    if (cleared) {
        bank.reset();
        restart = true;
    }
    if (restart) {
        // A new network starts from cleared filters anyway: rather than glide across the change, every crossover
        // takes its split's target at once (the splits may drive other crossovers now).
        ++structureVersion_;
        if (started_)
            startAtTargets(count);
    }
}

void CSmoothBandSplitter::startAtTargets(int32_t count) noexcept
{
    for (int32_t i = 0; i < kMaxBands; ++i)
        glidedFrequencies[i] = frequencies[i].load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count && i < kMaxBands; ++i)
        setCrossoverFrequency(i, count);
}

void CSmoothBandSplitter::setCrossoverFrequency(int32_t i, int32_t count) noexcept
{
    const float g = glidedFrequencies[i];
    if (i == 0)
        bank.setFrequency(g, count == 2 ? 0 : 1, 0);
    else if (i == 1 && count != 2)
        bank.setFrequency(g, 0, 0);
    else if (i == 2)
        bank.setFrequency(g, 1, 1);
}

bool CSmoothBandSplitter::isGliding(int32_t count) const noexcept
{
    for (int32_t i = 0; i < count && i < kMaxBands; ++i) {
        if (glidedFrequencies[i] != frequencies[i].load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

void CSmoothBandSplitter::glide(int32_t count) noexcept
{
    for (int32_t i = 0; i < count && i < kMaxBands; ++i) {
        const float target = frequencies[i].load(std::memory_order_relaxed);
        float g = glidedFrequencies[i];
        if (g == target)
            continue;
        const float d = static_cast<float>(static_cast<double>(target - g) + 1e-19);
        const float next = static_cast<float>(static_cast<double>(g) + glideShare_ * static_cast<double>(d));
        // It lands on the target once the distance is tiny or a step no longer moves it (the last few units of
        // single precision).
        g = std::fabs(d) > 1e-5f && next != g ? next : target;
        glidedFrequencies[i] = g;
        setCrossoverFrequency(i, count);
    }
}

void CSmoothBandSplitter::processStereo(const float* const* in, float** bandPairs, int32_t count) noexcept
{
    if (count <= 0)
        return;
    applyPendingBankChanges();
    const int32_t bands = appliedBandCount_;
    copyChannel(bandPairs[0], in[0], count);
    copyChannel(bandPairs[1], in[1], count);
    if (bands < 2 || bands > kMaxBands) {
        // Nothing to split; the glide grid runs on with the stream.
        glideCountdown_ = ((glideCountdown_ - count) % kGlideStepSamples + kGlideStepSamples) % kGlideStepSamples;
        return;
    }
    if (!started_) {
        // A new splitter starts where its splits are, without a glide.
        started_ = true;
        startAtTargets(bands);
    }
    if (!isGliding(bands)) {
        bank.process(bandPairs, count);
        glideCountdown_ = ((glideCountdown_ - count) % kGlideStepSamples + kGlideStepSamples) % kGlideStepSamples;
        return;
    }
    // Gliding: the block runs in pieces between the glide steps of the grid.
    for (int32_t done = 0; done < count;) {
        if (glideCountdown_ <= 0) {
            glide(bands);
            glideCountdown_ = kGlideStepSamples;
        }
        const int32_t n = std::min(count - done, glideCountdown_);
        float* piece[2 * kMaxBands];
        for (int32_t k = 0; k < 2 * kMaxBands; ++k)
            piece[k] = bandPairs[k] + done;
        bank.process(piece, n);
        done += n;
        glideCountdown_ -= n;
    }
}

} // namespace DSP
