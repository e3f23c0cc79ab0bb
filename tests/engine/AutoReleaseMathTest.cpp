// The automatic release's power, logarithm and exponential against the library's powf, logf and expf: the power
// and the exponential equal to the bit over their ranges, the logarithm equal or, where not, the correctly rounded
// value; arguments outside the ranges take the library's calls. The exponential of a double against the library's
// exp rounded to single precision. The sweeps take every stride-th float; the
// disabled tests (run with --gtest_also_run_disabled_tests) take every one.
#include "engine/dynamics/AutoReleaseMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace DSP::AutoReleaseMath;

constexpr float kLimiterExponent = 0.0001f - 1.0f; // the limiter's 10000:1

// Every stride-th positive float in [from, to).
template <class F>
void forFloats(float from, float to, uint32_t stride, F f)
{
    for (uint32_t bits = std::bit_cast<uint32_t>(from); std::bit_cast<float>(bits) < to; bits += stride)
        f(std::bit_cast<float>(bits));
}

bool same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

void sweepGain(float knee, uint32_t stride)
{
    const double lnKnee = std::log(static_cast<double>(knee));
    long values = 0;
    long otherLogs = 0;
    forFloats(std::nextafter(1.0f, 2.0f), 65536.0f, stride, [&](float x) {
        const GainAndLog fast = nearInverseGain(x, kLimiterExponent, knee, lnKnee, 1.0 / knee);
        const float gain = knee * std::pow(x, kLimiterExponent);
        ++values;
        ASSERT_TRUE(same(fast.gain, gain)) << "x " << x << ": " << fast.gain << " against " << gain;
        if (!same(fast.log, std::log(gain))) {
            ++otherLogs;
            const float correct = static_cast<float>(std::log(static_cast<long double>(gain)));
            ASSERT_TRUE(same(fast.log, correct)) << "x " << x << ": " << fast.log << " against " << correct;
        }
    });
    EXPECT_LT(otherLogs, values / 1000) << "logarithms other than the library's, of " << values;
}

void sweepExp(uint32_t stride)
{
    // -2^-5 <= y <= 0, by magnitude.
    forFloats(0.0f, std::nextafter(0.03125f, 1.0f), stride, [](float magnitude) {
        const float y = -magnitude;
        ASSERT_TRUE(same(expSmall(y), std::exp(y))) << "y " << y;
    });
}

TEST(AutoReleaseMathTest, GainIsTheLibrarysPowerAndItsLogarithmIsTheLibrarysOrCorrectlyRounded)
{
    sweepGain(1.0f, 17);
    sweepGain(0.8f, 9973);
}

TEST(AutoReleaseMathTest, ExponentialIsTheLibrarysBitForBit)
{
    sweepExp(127);
}

TEST(AutoReleaseMathTest, ArgumentsOutsideTheRangesTakeTheLibrarysCalls)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, y;
    } gains[] = {{1.0f, kLimiterExponent}, {0.5f, kLimiterExponent}, {65536.0f, kLimiterExponent},
                 {1e30f, kLimiterExponent}, {inf, kLimiterExponent}, {3.0f, -0.5f}, {3.0f, -1.001f}};
    for (const auto& c : gains) {
        const GainAndLog fast = nearInverseGain(c.x, c.y, 1.0f, 0.0, 1.0);
        const float gain = std::pow(c.x, c.y);
        EXPECT_TRUE(same(fast.gain, gain)) << c.x << " ^ " << c.y;
        EXPECT_TRUE(same(fast.log, std::log(gain))) << c.x << " ^ " << c.y;
    }
    EXPECT_TRUE(std::isnan(nearInverseGain(nan, kLimiterExponent, 1.0f, 0.0, 1.0).gain));

    for (const float y : {-0.03125001f, -1.0f, -80.0f, 1e-20f, 0.5f, -inf})
        EXPECT_TRUE(same(expSmall(y), std::exp(y))) << y;
    EXPECT_TRUE(same(expSmall(0.0f), 1.0f));
    EXPECT_TRUE(std::isnan(expSmall(nan)));
}

// The double exponential rounded once: the library's exp rounded to single precision, but for a rare argument
// within a hair of a tie, where the two may round apart by one unit.
TEST(AutoReleaseMathTest, ExponentialOfADoubleIsTheRoundedLibrarysWithinOneUnit)
{
    long values = 0;
    long apart = 0;
    for (double t = -0.0625; t <= 0.0; t += 0x1p-24 * 0.7310585786) {
        const float fast = expNearZero(t);
        const float library = static_cast<float>(std::exp(t));
        ++values;
        if (!same(fast, library)) {
            ++apart;
            ASSERT_TRUE(same(fast, std::nextafter(library, 0.0f)) || same(fast, std::nextafter(library, 2.0f)))
                << "t " << t << ": " << fast << " against " << library;
        }
    }
    EXPECT_LT(apart, values / 1000) << "of " << values;
    for (const double t : {-0.0625000001, -1.0, -80.0, 1e-20, 0.5})
        EXPECT_TRUE(same(expNearZero(t), static_cast<float>(std::exp(t)))) << t;
    EXPECT_TRUE(same(expNearZero(0.0), 1.0f));
    EXPECT_TRUE(std::isnan(expNearZero(std::numeric_limits<double>::quiet_NaN())));
}

TEST(AutoReleaseMathTest, DISABLED_EveryArgument)
{
    sweepGain(1.0f, 1);
    sweepExp(1);
}

} // namespace
