/*
 * Splits a signal as a tree: the middle frequency divides the input, then the lower and the upper
 * one divide the halves. The setters only store values; updateCoefficients must follow to bring
 * them into the filters. Splitting and recombining use different filters of one array, whose
 * running states carry over from call to call, so a signal has to arrive in order.
 */
#include "dsp/CButterworthCrossover.h"

#include <cmath>

namespace DSP {

namespace {
constexpr float kChangeThreshold = 1e-4f;
constexpr float kOuterLowpass = 0.4988662f;     // 22000 Hz at 44100 Hz, whatever the rate
constexpr float kOuterHighpass = 0.0004988662f; // 22 Hz at 44100 Hz
} // namespace

CButterworthCrossover::CButterworthCrossover() noexcept
{
    updateCoefficients();
}

bool CButterworthCrossover::setFrequencies(float f1, float f2, float f3) noexcept
{
    if (!(f1 > 0.0f) || !(f2 > 0.0f) || !(f3 > 0.0f) || !std::isfinite(f1) || !std::isfinite(f2) ||
        !std::isfinite(f3))
        return false;
    f1_ = f1;
    f2_ = f2;
    f3_ = f3;
    return true;
}

bool CButterworthCrossover::setSampleRate(float fs) noexcept
{
    if (!(fs > 0.0f) || !std::isfinite(fs))
        return false;
    fs_ = fs;
    return true;
}

void CButterworthCrossover::redesign(int first, float d, CButterworthFilter::Type type) noexcept
{
    for (int i = first; i < first + 2; ++i)
        if (std::fabs(d - filters_[i].frequency()) > kChangeThreshold)
            filters_[i].design(d, type);
}

bool CButterworthCrossover::updateCoefficients() noexcept
{
    const float nyquist = 0.5f * fs_;
    float* const crossovers[3] = {&f1_, &f2_, &f3_};
    const int lowpasses[3] = {kLP1a, kLP2a, kLP3a};
    const int highpasses[3] = {kHP1a, kHP2a, kHP3a};
    for (int k = 0; k < 3; ++k) {
        // The stored frequency itself is lowered, so a higher rate set later does not bring the
        // old one back.
        if (*crossovers[k] > nyquist)
            *crossovers[k] = nyquist;
        const float d = *crossovers[k] / fs_;
        redesign(lowpasses[k], d, CButterworthFilter::kLowpass);
        redesign(highpasses[k], d, CButterworthFilter::kHighpass);
    }
    redesign(kLPHa, kOuterLowpass, CButterworthFilter::kLowpass);
    redesign(kHPLa, kOuterHighpass, CButterworthFilter::kHighpass);
    return true;
}

void CButterworthCrossover::split(float* bands[4], float* const* in, unsigned count) noexcept
{
    if (bands == nullptr || in == nullptr || in[0] == nullptr || bands[0] == nullptr || bands[1] == nullptr ||
        bands[2] == nullptr || bands[3] == nullptr)
        return;
    const float* x = in[0];
    auto pair = [this, count](int first, const float* src, float* dst) {
        filters_[first].process(src, dst, count);
        filters_[first + 1].processInPlace(dst, count);
    };
    // The second call still reads x after bands[1] is written, so bands[1] must not be the input
    // buffer. Bands 1 and 3 then hold the two halves until their highpass overwrites them in
    // place, so each lowpass has to read its half first.
    pair(kLP2a, x, bands[1]);
    pair(kHP2a, x, bands[3]);
    pair(kLP1a, bands[1], bands[0]);
    pair(kHP1a, bands[1], bands[1]);
    pair(kLP3a, bands[3], bands[2]);
    pair(kHP3a, bands[3], bands[3]);
}

void CButterworthCrossover::recombine(float* out, float* const bands[4], int count) noexcept
{
    if (out == nullptr || bands == nullptr || bands[0] == nullptr || bands[1] == nullptr || bands[2] == nullptr ||
        bands[3] == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const float lo = filters_[kLPHb].processSample(filters_[kLPHa].processSample(bands[0][i] + bands[1][i]));
        const float hi = filters_[kHPLb].processSample(filters_[kHPLa].processSample(bands[2][i] + bands[3][i]));
        out[i] = lo + hi;
    }
}

} // namespace DSP
