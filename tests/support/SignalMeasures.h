// Measures of rendered audio that tests share: the two-tone test signal, an 8th-order Butterworth highpass (in
// double precision, as a meter would run it) to find clicks above the signal's own band, the longest run of silent
// samples, decibels, and the difference between two renders.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestSupport {

// Peak level in dBFS of a linear magnitude (-200 for silence).
inline double toDb(double magnitude)
{
    return magnitude > 1e-10 ? 20.0 * std::log10(magnitude) : -200.0;
}

// 80 Hz + 190 Hz sines at -12 dBFS each: nothing above 2 kHz. Sample n of the signal at rate.
inline float twoTone(long n, double rate)
{
    constexpr double kPi = 3.14159265358979323846;
    const double amplitude = std::pow(10.0, -12.0 / 20.0);
    const double t = static_cast<double>(n) / rate;
    return static_cast<float>(amplitude * (std::sin(2.0 * kPi * 80.0 * t) + std::sin(2.0 * kPi * 190.0 * t)));
}

// Program material of sorts for sample n at rate: the two tones, a tone in every band and a little noise (a hash
// of n, so no state), swelling.
inline float programSignal(long n, double rate)
{
    constexpr double kPi = 3.14159265358979323846;
    uint32_t h = static_cast<uint32_t>(n) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const double noise = (static_cast<double>(h >> 8) / 16777216.0 - 0.5) * 0.05;
    const double t = static_cast<double>(n) / rate;
    const double swell = 0.6 + 0.4 * std::sin(2.0 * kPi * 1.5 * t);
    return static_cast<float>(twoTone(n, rate) +
                              swell * (0.2 * std::sin(2.0 * kPi * 1300.0 * t) + 0.1 * std::sin(2.0 * kPi * 6100.0 * t)) +
                              noise);
}

// Butterworth highpass of order 8 as four biquads (bilinear transform, double precision).
class HighPass8 {
public:
    HighPass8(double cutoff, double rate)
    {
        constexpr double kPi = 3.14159265358979323846;
        const double w = 2.0 * kPi * cutoff / rate;
        const double cw = std::cos(w);
        const double sw = std::sin(w);
        for (int k = 0; k < 4; ++k) {
            const double q = 1.0 / (2.0 * std::cos((2.0 * k + 1.0) * kPi / 16.0));
            const double alpha = sw / (2.0 * q);
            const double a0 = 1.0 + alpha;
            Section& s = sections_[k];
            s.b0 = (1.0 + cw) / 2.0 / a0;
            s.b1 = -(1.0 + cw) / a0;
            s.b2 = s.b0;
            s.a1 = -2.0 * cw / a0;
            s.a2 = (1.0 - alpha) / a0;
        }
    }

    double process(double x)
    {
        for (Section& s : sections_) {
            const double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            x = y;
        }
        return x;
    }

    // The whole signal through a fresh filter.
    static std::vector<double> filter(const std::vector<float>& x, double cutoff, double rate)
    {
        HighPass8 hp(cutoff, rate);
        std::vector<double> y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = hp.process(x[i]);
        return y;
    }

private:
    struct Section {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    Section sections_[4];
};

// Largest magnitude of x in [from, to).
template <typename T>
double peakIn(const std::vector<T>& x, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        m = std::max(m, std::fabs(static_cast<double>(x[i])));
    return m;
}

// Largest magnitude of the difference of a and b, sample by sample over the length both have (0 when they agree).
template <typename T>
double largestDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    double m = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        m = std::max(m, std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
    return m;
}

// The longest run of samples whose magnitude is below threshold, in [from, to).
inline int longestSilentRun(const std::vector<float>& x, size_t from, size_t to, float threshold)
{
    int longest = 0;
    int run = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i) {
        run = std::fabs(x[i]) < threshold ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Level in dB of the difference between out and reference over samples [from, to) of each channel, relative to
// the reference's level there (-300 when they are the same, +300 when the reference is silent there and out is
// not). Both hold the left channel, then the right one, of equal length.
inline double differenceDb(const std::vector<float>& out, const std::vector<float>& reference, long from, long to)
{
    const long half = static_cast<long>(reference.size() / 2);
    double diff = 0.0, ref = 0.0;
    for (long c = 0; c < 2; ++c)
        for (long i = from; i < to; ++i) {
            const double d = static_cast<double>(out[c * half + i]) - reference[c * half + i];
            diff += d * d;
            ref += static_cast<double>(reference[c * half + i]) * reference[c * half + i];
        }
    if (diff == 0.0)
        return -300.0;
    return ref > 0.0 ? 10.0 * std::log10(diff / ref) : 300.0;
}

// Peak level in dBFS of the difference between out and reference over samples [from, to) of each channel (-200
// when they are the same there). Both hold the left channel, then the right one, of equal length.
inline double peakDifferenceDb(const std::vector<float>& out, const std::vector<float>& reference, long from, long to)
{
    const long half = static_cast<long>(reference.size() / 2);
    double peak = 0.0;
    for (long c = 0; c < 2; ++c)
        for (long i = std::max(from, 0L); i < std::min(to, half); ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(out[c * half + i]) - reference[c * half + i]));
    return toDb(peak);
}

} // namespace TestSupport
