/*
 * Tests a real FFT that packs the spectrum of n samples into n floats: the real parts of bins 0 to
 * n/2, then the negated imaginary parts of bins 1 to n/2 - 1. forward takes its destination first,
 * inverse takes it second. inverse leaves the signal n times too large, and normalize divides that
 * out in place. Lengths must be powers of two, 1 included; for others the object is invalid and
 * its calls leave the output untouched.
 */
#include "dsp/CRealFFT.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> randomSignal(int count, unsigned seed)
{
    // The explicit seed makes the signal repeatable from run to run.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (float& x : v)
        x = dist(gen);
    return v;
}

TEST(FftRealObjectTest, LengthFourImpulse)
{
    CRealFFT fft(4);
    ASSERT_TRUE(fft.isValid());
    const float x[4] = {1, 0, 0, 0};
    float f[4], back[4];
    fft.forward(f, x);
    EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1, 1, 1, 0}));
    fft.inverse(f, back);
    EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{4, 0, 0, 0}));
    fft.normalize(back);
    EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST(FftRealObjectTest, SineOfLengthEightStoresNegatedImaginaryPart)
{
    CRealFFT fft(8);
    float x[8], f[8];
    for (int t = 0; t < 8; ++t)
        x[t] = float(std::sin(2 * kPi * t / 8));
    fft.forward(f, x);
    EXPECT_NEAR(f[1], 0.0f, 1e-6f);
    // Bin 1 of this sine is -4i, so its slot, 8 / 2 + 1 = 5, holds +4.
    EXPECT_NEAR(f[5], 4.0f, 1e-6f);
}

TEST(FftRealObjectTest, ForwardMatchesDirectDftForEveryLength)
{
    for (int n = 1; n <= 1024; n *= 2) {
        CRealFFT fft(n);
        ASSERT_TRUE(fft.isValid()) << n;
        const auto x = randomSignal(n, 31u + n);
        std::vector<float> f(n);
        fft.forward(f.data(), x.data());
        for (int k = 0; k <= n / 2; ++k) {
            std::complex<double> X;
            for (int t = 0; t < n; ++t)
                X += double(x[t]) * std::polar(1.0, -2.0 * kPi * double(k) * t / n);
            const double tol = 1e-5 * std::sqrt(double(n)) * (1 + std::log2(double(n)));
            ASSERT_NEAR(f[k], X.real(), tol) << "n=" << n << " k=" << k;
            // Bins 0 and n/2 of a real signal have no imaginary part and so no slot; with n = 1
            // only bin 0 is visited.
            if (k > 0 && k < n / 2) {
                ASSERT_NEAR(f[n / 2 + k], -X.imag(), tol) << "n=" << n << " k=" << k;
            }
        }
    }
}

TEST(FftRealObjectTest, RoundTripForEveryLengthAllocatesNothing)
{
    for (int n = 1; n <= 8192; n *= 2) {
        CRealFFT fft(n);
        const auto x = randomSignal(n, 41u + n);
        std::vector<float> f(n), back(n);
        {
            // The transform object and the vectors are built before counting starts, so only the
            // three calls are measured.
            AllocationCounter counter;
            fft.forward(f.data(), x.data());
            fft.inverse(f.data(), back.data());
            fft.normalize(back.data());
            EXPECT_EQ(counter.count(), 0u);
        }
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 2e-6f * (1 + std::log2(float(n)))) << "n=" << n << " i=" << i;
    }
}

TEST(FftRealObjectTest, LengthsThatAreNotPowersOfTwoAreRefused)
{
    for (int n : {0, -8, 3, 6, 1000}) {
        CRealFFT fft(n);
        EXPECT_FALSE(fft.isValid()) << n;
        std::vector<float> x(16, 1.0f), f(16, 5.0f);
        // f is the destination of both transforms, so its 5s must survive all three calls.
        fft.forward(f.data(), x.data());
        fft.inverse(x.data(), f.data());
        fft.normalize(f.data());
        EXPECT_EQ(f, std::vector<float>(16, 5.0f)) << n;
    }
}

} // namespace
