/*
 * Filters a buffer in place through one second-order section and computes that section's
 * coefficients. The setters all end in design, which checks a request before it writes, so a
 * refused one leaves the running coefficients intact. setFilter stores the settings only once
 * design has accepted them, which lets a later rate change rebuild the same filter through
 * updateCoefficients.
 */
#include "engine/crossover/CBiquad.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

CBiquad::CBiquad() = default;

bool CBiquad::setFilter(int newType, float f, float s, float g, bool bwMode)
{
    if (!design(newType, f, s, g, bwMode, sampleRate))
        return false;
    type = newType;
    frequency = f;
    qOrBandwidth = s;
    gainDb = g;
    bandwidthMode = bwMode;
    return true;
}

void CBiquad::updateCoefficients()
{
    // While qOrBandwidth still has its initial 0, design refuses and the coefficients stay zero;
    // sampleRate is kept for the first setFilter.
    design(type, frequency, qOrBandwidth, gainDb, bandwidthMode, sampleRate);
}

void CBiquad::initLowpass(float fs)
{
    // The rate must be in place before setFilter, which designs with the member. An fs that is not
    // positive keeps the earlier rate.
    if (fs > 0.0f)
        sampleRate = fs;
    setFilter(0, 500.0f, 5.0f, 0.0f, true);
    clearState();
}

void CBiquad::setSampleRate(float fs)
{
    if (!(fs > 0.0f) || !std::isfinite(fs))
        return;
    sampleRate = fs;
    updateCoefficients();
}

void CBiquad::clearState() noexcept
{
    x1 = x2 = y1 = y2 = 0.0f;
}

void CBiquad::process(float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i) {
        const float x = samples[i];
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // At audio level the offset vanishes in the rounding to float (0.5 stays 0.5), while an
        // output of 0 becomes 1e-19.
        y = static_cast<float>(static_cast<double>(y) + 1e-19); // keeps the state out of the denormal range
        // The older value moves first; the other order would lose x1 before it reaches x2.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }
}

bool CBiquad::design(int t, float f, float s, float g, bool bwMode, float fs)
{
    // The negated comparisons also refuse NaN, which a plain s <= 0 would let through.
    if (t < 0 || t >= kTypeCount || std::isnan(f) || !(s > 0.0f) || std::isnan(g) || !(fs > 0.0f))
        return false;

    const double rate = fs;
    // Holds the centre between 5 Hz and 50 Hz below half the rate, so sn stays clear of zero: at
    // 44100 Hz, a request for 30000 becomes 22000.
    const double fc = std::min(rate / 2.0 - 50.0, std::max(5.0, static_cast<double>(f)));
    const double w = 2.0 * kPi * fc / rate;
    const double sn = std::sin(w);
    const double cs = std::cos(w);
    // In bandwidth mode s is in octaves, otherwise it is Q. For 500 Hz, 5 octaves and 44100 Hz, w
    // is 0.0712 and the sinh gives 2.744, so alpha is about 0.195.
    const double alpha = bwMode ? sn * std::sinh(std::log(2.0) / 2.0 * s * w / sn) : sn / (2.0 * s);
    // The square root of the linear gain: +6 dB gives 1.413, whose square is 1.995. The peaking
    // and shelf designs reach a * a at full boost.
    const double a = std::pow(10.0, g / 40.0);
    // Used by the two shelves alone; they read s the same way whatever bwMode is.
    const double beta = std::sqrt(a) * sn / s;

    double rb0 = 0, rb1 = 0, rb2 = 0, ra0 = 1, ra1 = 0, ra2 = 0;
    switch (t) {
    case 0:
        rb0 = (1 - cs) / 2, rb1 = 1 - cs, rb2 = (1 - cs) / 2, ra0 = 1 + alpha, ra1 = -2 * cs, ra2 = 1 - alpha;
        break;
    case 1:
        rb0 = (1 + cs) / 2, rb1 = -(1 + cs), rb2 = (1 + cs) / 2, ra0 = 1 + alpha, ra1 = -2 * cs, ra2 = 1 - alpha;
        break;
    case 2:
        rb0 = sn / 2, rb1 = 0, rb2 = -sn / 2, ra0 = 1 + alpha, ra1 = -2 * cs, ra2 = 1 - alpha;
        break;
    case 3:
        rb0 = alpha, rb1 = 0, rb2 = -alpha, ra0 = 1 + alpha, ra1 = -2 * cs, ra2 = 1 - alpha;
        break;
    case 4:
        rb0 = 1, rb1 = -2 * cs, rb2 = 1, ra0 = 1 + alpha, ra1 = -2 * cs, ra2 = 1 - alpha;
        break;
    case 5:
        // The numerator is the denominator in reverse order, which makes the magnitude 1 at every
        // frequency.
        rb0 = 1 - alpha, rb1 = -2 * cs, rb2 = 1 + alpha, ra0 = 1 + alpha, ra1 = -2 * cs, ra2 = 1 - alpha;
        break;
    case 6:
        rb0 = 1 + alpha * a, rb1 = -2 * cs, rb2 = 1 - alpha * a;
        ra0 = 1 + alpha / a, ra1 = -2 * cs, ra2 = 1 - alpha / a;
        break;
    case 7:
        rb0 = a * ((a + 1) - (a - 1) * cs + beta);
        rb1 = 2 * a * ((a - 1) - (a + 1) * cs);
        rb2 = a * ((a + 1) - (a - 1) * cs - beta);
        ra0 = (a + 1) + (a - 1) * cs + beta;
        ra1 = -2 * ((a - 1) + (a + 1) * cs);
        ra2 = (a + 1) + (a - 1) * cs - beta;
        break;
    default: // 8
        rb0 = a * ((a + 1) + (a - 1) * cs + beta);
        rb1 = -2 * a * ((a - 1) + (a + 1) * cs);
        rb2 = a * ((a + 1) + (a - 1) * cs - beta);
        ra0 = (a + 1) - (a - 1) * cs + beta;
        ra1 = 2 * ((a - 1) - (a + 1) * cs);
        ra2 = (a + 1) - (a - 1) * cs - beta;
        break;
    }
    if (t >= 6) {
        // These designs round each raw coefficient to single precision first.
        rb0 = static_cast<float>(rb0), rb1 = static_cast<float>(rb1), rb2 = static_cast<float>(rb2);
        ra0 = static_cast<float>(ra0), ra1 = static_cast<float>(ra1), ra2 = static_cast<float>(ra2);
    }
    b0 = static_cast<float>(rb0 / ra0);
    b1 = static_cast<float>(rb1 / ra0);
    b2 = static_cast<float>(rb2 / ra0);
    a1 = static_cast<float>(ra1 / ra0);
    a2 = static_cast<float>(ra2 / ra0);
    return true;
}

} // namespace DSP
