// The library's powf, logf and expf as the limiter's automatic release calls them, with a shorter time from
// argument to result: they sit on a recurrence carried from sample to sample, so their latency is what the
// release costs. Each value is worked out in double precision, with an error far below a unit in the last place
// of single precision, and rounded once. A double that lies near the middle between two single-precision numbers
// (within 2^-8 of a unit in the last place), where the library's rounding could go either way, takes the library's
// call instead, as does an argument outside the ranges named below.
//
// The power and the exponential are then the library's bit for bit (held against it for every argument in their
// ranges). The logarithm cannot be: the library's logf rounds the wrong way on about 0.1 % of the limiter's gains,
// some as far as 0.29 of a unit from the middle, beyond any such test. On 0.04 % of the envelopes this one gives the
// correctly rounded value where the library does not; on all others the two agree.
//
// Beside them, for the parts of the release that are formed in double precision: the natural logarithm of a float
// in double (lnPrecise of reduce) and the exponential of a small double rounded to single precision.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace DSP::AutoReleaseMath {

// The 128 intervals of a mantissa m in [1, 2) that the logarithm reduces to: m * inverse lies within 0.008 of 1.
// inverse has 10 significant bits, so that the product of a float mantissa with it is exact in double; ln is
// ln(1 / inverse). The first interval has inverse 1 and ln 0, so that the logarithm near 1 keeps its relative
// precision.
struct LogInterval {
    double inverse;
    double ln;
};
extern const std::array<LogInterval, 128> kLogIntervals;

#define AUTO_RELEASE_INLINE static inline __attribute__((always_inline))

constexpr double kLn2High = 0x1.62e42fee00000p-1; // ln 2 to 32 bits: its products with small integers are exact
constexpr double kLn2Low = 0.69314718055994530942 - kLn2High;

// Whether a double rounds to single precision near a tie: its 29 bits below single precision's last place within
// 2^21 (2^-8 of a unit in that place) of the half. For values in single precision's normal range.
AUTO_RELEASE_INLINE bool nearTie(double v) noexcept
{
    const uint64_t below = std::bit_cast<uint64_t>(v) & ((uint64_t{1} << 29) - 1);
    return below - (uint64_t{1} << 28) + (uint64_t{1} << 21) < (uint64_t{1} << 22);
}

// x = 2^e * m for a positive normal float: the mantissa's interval, r = m * inverse - 1 (exact) and e.
struct Reduced {
    double r;
    double e;
    const LogInterval* interval;
};
AUTO_RELEASE_INLINE Reduced reduce(float x) noexcept
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const LogInterval* interval = &kLogIntervals[(bits >> 16) & 127];
    const double m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f800000u);
    return {m * interval->inverse - 1.0, static_cast<double>(static_cast<int>(bits >> 23) - 127), interval};
}

// ln x for x >= 1 (a finite float): ln(1 + r) by its series to r^6 (|r| < 0.008), relative error below 2^-44.
AUTO_RELEASE_INLINE double lnPrecise(const Reduced& x) noexcept
{
    const double r = x.r;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double low = r + r2 * (r * (1.0 / 3.0) - 0.5);
    const double high = r4 * ((r * 0.2 - 0.25) + r2 * (-1.0 / 6.0));
    return (x.e * kLn2High + x.interval->ln) + ((low + high) + x.e * kLn2Low);
}

// The same to the second power of r (absolute error below 2^-22), for the power, whose exponent is near -1 and
// takes the logarithm only times (y + 1).
AUTO_RELEASE_INLINE double lnCoarse(const Reduced& x) noexcept
{
    const double r = x.r;
    return (x.e * kLn2High + x.interval->ln) + (r - 0.5 * (r * r));
}

// Envelopes from here on take the library's calls for the gain.
constexpr float kGainArgumentLimit = 65536.0f;

struct GainAndLog {
    float gain; // knee * powf(x, y)
    float log;  // logf(gain), where gain is not 1
};

// knee * powf(x, y) and the natural logarithm of that gain, for 1 < x < 2^16 and y within 2^-13 of -1 (the
// library's calls outside). lnKnee and inverseKnee are ln knee and 1 / knee in double.
//
// The power is e^((y + 1) ln x) / x, the exponential of an argument below 0.0014 by its series to the cube; the
// coarse ln x serves, since at most 2^-13 of it reaches the argument (relative error of the power below 2^-35).
// The gain's logarithm is taken from the precise ln x, off the power's path: ln knee + y ln x + ln(gain / (knee
// x^y)), the last term ln(1 + d) = d to 2^-49 for the rounding's |d| <= 2^-24. Logarithms below 2^-12 in magnitude
// (gains above 0.99976) take the library's logf: there the double's absolute error would be too large a part of
// the last place.
AUTO_RELEASE_INLINE GainAndLog nearInverseGain(float x, float y, float knee, double lnKnee,
                                               double inverseKnee) noexcept
{
    if (!(x > 1.0f && x < kGainArgumentLimit) || !(std::fabs(y + 1.0f) <= 0x1p-13f)) {
        const float gain = knee * std::pow(x, y);
        return {gain, std::log(gain)};
    }
    const double xd = x;
    const double inverse = 1.0 / xd;
    const double above = static_cast<double>(y) + 1.0; // exact
    const Reduced reduced = reduce(x);

    // The power, from the coarse logarithm.
    const double u = above * lnCoarse(reduced);
    const double inverseU = inverse * u;
    const double power = (inverse + inverseU) + (inverseU * u) * (0.5 + u * (1.0 / 6.0));
    const float rounded = __builtin_expect(nearTie(power), 0) ? std::pow(x, y) : static_cast<float>(power);
    const float gain = knee * rounded;

    // Its logarithm, from the precise one: 1 / (knee x^y) = x e^(-(y + 1) ln x) / knee (series to the fourth
    // power, relative error below 2^-50).
    const double lnX = lnPrecise(reduced);
    const double v = -above * lnX;
    const double v2 = v * v;
    const double shrink = ((1.0 + v) + v2 * (0.5 + v * (1.0 / 6.0))) + (v2 * v2) * (1.0 / 24.0);
    const double ln = ((lnKnee + static_cast<double>(y) * lnX) - 1.0) +
                      static_cast<double>(gain) * ((xd * inverseKnee) * shrink);
    if (__builtin_expect(std::fabs(ln) < 0x1p-12 || nearTie(ln), 0))
        return {gain, std::log(gain)};
    return {gain, static_cast<float>(ln)};
}

// expf(y) for -2^-5 <= y <= 0 (the library's call outside): the series to y^5 (truncation below 2^-39).
// e^t by its series to t^5, in two short dependent chains; for small |t| only.
AUTO_RELEASE_INLINE double expSeries(double t) noexcept
{
    const double t2 = t * t;
    return ((1.0 + t) + t2 * (0.5 + t * (1.0 / 6.0))) + (t2 * t2) * ((1.0 / 24.0) + t * (1.0 / 120.0));
}

AUTO_RELEASE_INLINE float expSmall(float y) noexcept
{
    if (!(y >= -0.03125f && y <= 0.0f))
        return std::exp(y);
    const double value = expSeries(y);
    return __builtin_expect(nearTie(value), 0) ? std::exp(y) : static_cast<float>(value);
}

// e^t rounded to single precision for -2^-4 <= t <= 0 (the library's exp outside): the series to t^5, truncation
// below 2^-33 of the value. Rounded once, it is the correctly rounded value except within about 2^-9 of a unit in
// the last place of a tie.
AUTO_RELEASE_INLINE float expNearZero(double t) noexcept
{
    if (!(t >= -0.0625 && t <= 0.0))
        return static_cast<float>(std::exp(t));
    return static_cast<float>(expSeries(t));
}

} // namespace DSP::AutoReleaseMath

#undef AUTO_RELEASE_INLINE
