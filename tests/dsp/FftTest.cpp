/*
 * Compares the fast transforms with a slow double-precision DFT that serves as the reference.
 * Seeded random input goes through both, the reference is rearranged and scaled to the layout a
 * transform uses, and the two are compared within a tolerance that grows with the length. Since
 * the transforms work in place, the tests hand them copies and keep the original. Later tests
 * cover refused arguments, the platform FFT with its allocated set-up and work memory, and the
 * windowed power spectrum, including a call made while another thread holds the input lock.
 */
#include "dsp/CPowerSpectrum.h"
#include "dsp/FFT.h"
#include "platform/plat_fft.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <thread>
#include <atomic>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
using cd = std::complex<double>;

// A fixed seed repeats the same values on each run, so a failure can be reproduced. Callers add
// the length to the seed where they loop, which gives the lengths different signals.
std::vector<float> randomSignal(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (float& x : v)
        x = dist(gen);
    return v;
}

// Direct DFT in double precision (exponent -j, or +j for the inverse), of complex input.
std::vector<cd> dft(const std::vector<cd>& x, bool inverse = false)
{
    // Takes n * n steps and applies no scaling in either direction, so callers divide by n where
    // the transform under test does.
    const int n = static_cast<int>(x.size());
    std::vector<cd> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (int k = 0; k < n; ++k)
        for (int t = 0; t < n; ++t)
            out[k] += x[t] * std::polar(1.0, sign * 2.0 * kPi * double(k) * t / n);
    return out;
}

// Returns all n bins. For real input, bin n - k is the conjugate of bin k, which is why the packed
// layouts below can drop the upper half.
std::vector<cd> realDft(const std::vector<float>& x)
{
    return dft(std::vector<cd>(x.begin(), x.end()));
}

// The packed order the spectrum view reads, from a reference spectrum, divided by n.
std::vector<float> packed(const std::vector<cd>& X)
{
    // Bins 0 and n/2 of a real signal have no imaginary part, so their two real parts share the
    // first pair. For n = 8 the order is re0, re4, re1, im1, re2, im2, re3, im3. For n = 2 the
    // loop does not run and the first pair is the whole result.
    const int n = static_cast<int>(X.size());
    std::vector<float> p(n);
    p[0] = float(X[0].real() / n);
    p[1] = float(X[n / 2].real() / n);
    for (int k = 1; k < n / 2; ++k) {
        p[2 * k] = float(X[k].real() / n);
        p[2 * k + 1] = float(X[k].imag() / n);
    }
    return p;
}

// Puts the real parts in rising order and then the imaginary parts in falling order. For n = 8
// that is re0, re1, re2, re3, re4, im3, im2, im1: k = 1 writes its imaginary part to p[7] and k =
// 3 to p[5].
std::vector<float> halfComplex(const std::vector<cd>& X)
{
    const int n = static_cast<int>(X.size());
    std::vector<float> p(n);
    for (int k = 0; k <= n / 2; ++k)
        p[k] = float(X[k].real() / n);
    for (int k = 1; k < n / 2; ++k)
        p[n - k] = float(X[k].imag() / n);
    return p;
}

// A failed ASSERT here returns from this helper but not from the calling test, so the caller goes
// on with its next transform. The labels in the message tell which one failed.
void expectNear(const std::vector<float>& got, const std::vector<float>& want, float tol, const char* what, int n)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol) << what << " n=" << n << " index " << i;
}

// Powers of two from the smallest accepted length. At 2 there are no bins between the first and
// the middle one, which exercises the layouts without their inner loops.
const int kLengths[] = {2, 4, 8, 16, 32, 64, 256, 1024};

TEST(FftRealTest, PackedAndHalfComplexTransformsMatchDirectDft)
{
    for (int n : kLengths) {
        const auto x = randomSignal(n, 7u + n);
        const auto X = realDft(x);
        // Rounding error builds up with the number of butterfly stages, log2(n). For n = 1024 this
        // allows 2e-6 * 10 + 1e-6 = 2.1e-5.
        const float tol = 2e-6f * std::log2(float(n)) + 1e-6f;
        auto a = x;
        DSP::realFFT(a.data(), n);
        expectNear(a, packed(X), tol, "realFFT", n);
        auto b = x;
        DSP::realFFTViaComplex(b.data(), n);
        expectNear(b, packed(X), tol, "realFFTViaComplex", n);
        auto c = x;
        DSP::realFFTHalfComplex(c.data(), n);
        expectNear(c, halfComplex(X), tol, "realFFTHalfComplex", n);
        auto d = x;
        DSP::splitRadixFFTHalfComplex(d.data(), n);
        expectNear(d, halfComplex(X), tol, "splitRadixFFTHalfComplex", n);
        auto e = x;
        DSP::splitRadixFFT(e.data(), n);
        expectNear(e, packed(X), tol, "splitRadixFFT", n);
        // The two transforms below leave a length of 2 untouched, so there would be no spectrum to
        // compare.
        if (n >= 4) {
            auto g = x;
            DSP::polyFFT(g.data(), n);
            expectNear(g, packed(X), tol, "polyFFT", n);
            // Pair order: pair i holds the bin polyFFTBinIndex(i, n/2).
            auto h = x;
            DSP::polyFFTPairOrder(h.data(), n);
            const auto want = packed(X);
            // The first pair is the same in both orders: bin 0 and bin n/2, both real.
            EXPECT_NEAR(h[0], want[0], tol);
            EXPECT_NEAR(h[1], want[1], tol);
            for (int i = 1; i < n / 2; ++i) {
                // The index function takes the number of pairs, not the number of samples. For n =
                // 8 it is called with 4, and pairs 1, 2, 3 hold bins 2, 1, 3.
                const int bin = DSP::polyFFTBinIndex(i, n / 2);
                ASSERT_NEAR(h[2 * i], want[2 * bin], tol) << "pair order n=" << n << " pair " << i;
                ASSERT_NEAR(h[2 * i + 1], want[2 * bin + 1], tol) << "pair order n=" << n << " pair " << i;
            }
        }
    }
}

TEST(FftRealTest, SmallCasesAndPureTones)
{
    // With the 1/n scaling, bin 0 is (3 + 1) / 2 = 2 and bin 1 is (3 - 1) / 2 = 1.
    float two[2] = {3.0f, 1.0f};
    DSP::realFFT(two, 2);
    EXPECT_FLOAT_EQ(two[0], 2.0f);
    EXPECT_FLOAT_EQ(two[1], 1.0f);

    // An impulse at time 0 has the value 1 in all bins, so the real slots hold 1/4. Slot 3 is the
    // imaginary part of bin 1 and stays 0.
    float impulse[4] = {1, 0, 0, 0};
    DSP::realFFT(impulse, 4);
    EXPECT_FLOAT_EQ(impulse[0], 0.25f);
    EXPECT_FLOAT_EQ(impulse[1], 0.25f);
    EXPECT_FLOAT_EQ(impulse[2], 0.25f);
    EXPECT_FLOAT_EQ(impulse[3], 0.0f);

    const int n = 64;
    // Leaves out bins 0 and n/2, which share the first pair and do not have a real and an
    // imaginary slot of their own.
    for (int k = 1; k < n / 2; ++k) {
        std::vector<float> c(n), s(n);
        for (int t = 0; t < n; ++t) {
            c[t] = float(std::cos(2 * kPi * k * t / n));
            s[t] = float(std::sin(2 * kPi * k * t / n));
        }
        DSP::realFFT(c.data(), n);
        DSP::realFFT(s.data(), n);
        for (int i = 0; i < n; ++i) {
            // A cosine of amplitude 1 puts n/2 into bin k, and 1/n makes that 0.5 in the real slot
            // 2k. A sine gives -j/2 there, hence -0.5 in the imaginary slot 2k + 1 and the check
            // on the sign of the exponent.
            EXPECT_NEAR(c[i], i == 2 * k ? 0.5f : 0.0f, 1e-5f) << "cos k=" << k << " i=" << i;
            EXPECT_NEAR(s[i], i == 2 * k + 1 ? -0.5f : 0.0f, 1e-5f) << "sin k=" << k << " i=" << i;
        }
    }
}

TEST(FftRealTest, ParsevalHoldsForPackedSpectrum)
{
    const int n = 512;
    auto x = randomSignal(n, 3u);
    // The energy has to be summed before the transform, which overwrites x with the spectrum.
    double energy = 0;
    for (float v : x)
        energy += double(v) * v;
    DSP::realFFT(x.data(), n);
    // With the 1/n scaling: sum x^2 = n * (X0^2 + X(n/2)^2 + 2 * sum |Xk|^2).
    double spectral = double(x[0]) * x[0] + double(x[1]) * x[1];
    // The factor 2 stands for the mirrored bin n - k, which the packed order does not store. Bins
    // 0 and n/2 have no mirror and are counted once above.
    for (int k = 1; k < n / 2; ++k)
        spectral += 2.0 * (double(x[2 * k]) * x[2 * k] + double(x[2 * k + 1]) * x[2 * k + 1]);
    EXPECT_NEAR(spectral * n, energy, energy * 1e-5);
}

TEST(FftRealTest, InverseTransformsGiveTheInputBack)
{
    // No rescaling is needed after a round trip, because the forward transforms divide by n and
    // the inverse ones do not.
    for (int n : kLengths) {
        const auto x = randomSignal(n, 11u + n);
        auto a = x;
        DSP::realFFTViaComplex(a.data(), n);
        DSP::realIFFTViaComplex(a.data(), n);
        expectNear(a, x, 1e-5f, "real round trip", n);
        auto s = x;
        // The split-radix inverse is paired with the half-complex forward transform, not with the
        // packed one; the two layouts cannot be exchanged.
        DSP::splitRadixFFTHalfComplex(s.data(), n);
        DSP::splitRadixIFFT(s.data(), n);
        expectNear(s, x, 1e-5f, "split-radix round trip", n);

        // A complex length n takes 2 * n floats, as real and imaginary parts alternate.
        auto z = randomSignal(2 * n, 13u + n);
        auto zz = z;
        DSP::complexFFT(zz.data(), n);
        DSP::complexIFFT(zz.data(), n);
        expectNear(zz, z, 1e-5f, "complex round trip", n);
    }
}

TEST(FftComplexTest, ForwardAndInverseMatchDirectDft)
{
    for (int n : kLengths) {
        const auto z = randomSignal(2 * n, 17u + n);
        std::vector<cd> zc(n);
        for (int i = 0; i < n; ++i)
            zc[i] = cd(z[2 * i], z[2 * i + 1]);
        // Neither reference is scaled. The forward result is divided by n below and the inverse is
        // compared as it is, which fixes the convention that the whole 1/n factor sits in the
        // forward transform.
        const auto F = dft(zc);
        const auto B = dft(zc, true);
        std::vector<float> wantF(2 * n), wantB(2 * n);
        for (int i = 0; i < n; ++i) {
            wantF[2 * i] = float(F[i].real() / n);
            wantF[2 * i + 1] = float(F[i].imag() / n);
            wantB[2 * i] = float(B[i].real());
            wantB[2 * i + 1] = float(B[i].imag());
        }
        auto f = z;
        DSP::complexFFT(f.data(), n);
        expectNear(f, wantF, 3e-6f * std::log2(float(n)) + 1e-6f, "complexFFT", n);
        auto b = z;
        DSP::complexIFFT(b.data(), n);
        // The unscaled inverse can be n times larger than the forward result, so its tolerance
        // carries a factor n as well. For n = 1024 it is about 0.03.
        expectNear(b, wantB, 3e-6f * n * std::log2(float(n)), "complexIFFT", n);
    }
}

TEST(FftRefusalTest, BadLengthsAndNullDataChangeNothing)
{
    using Fn = void (*)(float*, int) noexcept;
    // One table works because all of these share a signature. Since C++17 noexcept is part of the
    // function type, so a transform without it would not convert to this pointer type.
    const Fn transforms[] = {DSP::realFFT,        DSP::realFFTHalfComplex,       DSP::realFFTViaComplex,
                             DSP::realIFFTViaComplex, DSP::complexFFT,        DSP::complexIFFT,
                             DSP::splitRadixFFTHalfComplex, DSP::splitRadixFFT, DSP::splitRadixIFFT,
                             DSP::polyFFTPairOrder, DSP::polyFFT};
    for (Fn f : transforms) {
        for (int n : {-4, 0, 1, 3, 6, 12}) {
            // 32 floats are enough even for the complex transforms at length 12, which would cover
            // 24. A length wrongly accepted would therefore show up as changed data inside the
            // buffer.
            auto x = randomSignal(32, 5u);
            const auto before = x;
            f(x.data(), n);
            EXPECT_EQ(x, before) << "n=" << n;
        }
        // The length 8 is valid, so the null pointer is the sole reason for refusing the call.
        f(nullptr, 8); // must not crash
    }
    // The polynomial-reduction transforms need at least 4 values.
    float two[2] = {1.0f, 2.0f};
    DSP::polyFFT(two, 2);
    DSP::polyFFTPairOrder(two, 2);
    EXPECT_EQ(two[0], 1.0f);
    EXPECT_EQ(two[1], 2.0f);
}

TEST(FftIndexTest, BitReverseAndPairBins)
{
    // The second argument is the number of values, which sets how many bits are reversed. For 8
    // values, 1 = 001 becomes 100 = 4 and 3 = 011 becomes 110 = 6. One value has no bits to
    // reverse, so the result is 0.
    EXPECT_EQ(DSP::bitReverse(1, 8), 4);
    EXPECT_EQ(DSP::bitReverse(3, 8), 6);
    EXPECT_EQ(DSP::bitReverse(5, 1), 0);
    const int m4[] = {2, 1, 3};
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(DSP::polyFFTBinIndex(i, 4), m4[i - 1]) << i;
    // This is close to bit reversal but not equal to it: pairs 5 and 7 hold bins 7 and 5, where
    // bit reversal would give 5 and 7. For 4 pairs the two orders agree.
    const int m8[] = {4, 2, 6, 1, 7, 3, 5};
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(DSP::polyFFTBinIndex(i, 8), m8[i - 1]) << i;
}

TEST(FftTransformsTest, AllocateNothing)
{
    // Filled before the counter is declared, so the buffer's own allocation falls outside the
    // counted span. The same 2048 floats serve as 1024 complex values.
    auto x = randomSignal(2048, 1u);
    AllocationCounter counter;
    DSP::realFFT(x.data(), 2048);
    DSP::realFFTHalfComplex(x.data(), 2048);
    DSP::realIFFTViaComplex(x.data(), 2048);
    DSP::complexFFT(x.data(), 1024);
    DSP::splitRadixFFT(x.data(), 2048);
    DSP::splitRadixIFFT(x.data(), 2048);
    DSP::polyFFT(x.data(), 2048);
    EXPECT_EQ(counter.count(), 0u);
}

// --- the platform complex FFT and its set-up ---

TEST(FftSpecTest, CreateGivesSetUpAndZeroedWork)
{
    PlatFftSpecC32* spec = nullptr;
    uint8_t* work = nullptr;
    // The order is the base-2 logarithm of the length, so 11 means 2048 points.
    DSP::createFFTSpec(&spec, 11, kPlatFftDivFwdByN, kPlatFftHintFast, &work);
    ASSERT_NE(spec, nullptr);
    ASSERT_NE(work, nullptr);
    int specSize = 0, initSize = 0, workSize = 0;
    // Asked separately because the creating call does not report the sizes, and the loop below
    // needs the number of work bytes.
    ASSERT_EQ(platFftGetSizeC32(11, 1, 1, &specSize, &initSize, &workSize), kPlatFftOk);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(work) % 64, 0u);
    for (int i = 0; i < workSize; ++i)
        ASSERT_EQ(work[i], 0) << i;
    // Set-up and work memory are two separate blocks owned by the caller, and each has to be
    // released.
    platFftFree(spec);
    platFftFree(work);
}

TEST(FftSpecTest, RefusedArgumentsLeaveOutputsUnchanged)
{
    // Each case has one bad value: an order below or above the accepted range, a flag of 3 or 0
    // where 1, 2, 4 and 8 are valid, or an unknown hint.
    struct Case {
        int order, flag, hint;
    } cases[] = {{-1, 1, 1}, {29, 1, 1}, {4, 3, 1}, {4, 0, 1}, {4, 1, 7}};
    // Made-up addresses that are compared but not read through. As they are not null, a refused
    // call that cleared the outputs would be noticed as well as one that set them.
    auto* sentinelSpec = reinterpret_cast<PlatFftSpecC32*>(uintptr_t{0x40});
    auto* sentinelWork = reinterpret_cast<uint8_t*>(uintptr_t{0x80});
    for (const Case& c : cases) {
        PlatFftSpecC32* spec = sentinelSpec;
        uint8_t* work = sentinelWork;
        DSP::createFFTSpec(&spec, c.order, c.flag, c.hint, &work);
        EXPECT_EQ(spec, sentinelSpec) << c.order << " " << c.flag << " " << c.hint;
        EXPECT_EQ(work, sentinelWork);
    }
    // A transform with something that is not an FFT set-up is refused and leaves the data as it was.
    std::vector<uint8_t> garbage(256, 0xAB);
    std::vector<float> data(16, 1.0f), work(64);
    EXPECT_EQ(platFftFwdInplaceC32(data.data(), reinterpret_cast<PlatFftSpecC32*>(garbage.data()),
                                   reinterpret_cast<uint8_t*>(work.data())),
              kPlatFftContextError);
    EXPECT_EQ(data, std::vector<float>(16, 1.0f));
    std::vector<float> power(4, 7.0f);
    // The buffers are valid here and the length 0 alone causes the error.
    EXPECT_EQ(platPowerSpectrC32(data.data(), power.data(), 0), kPlatFftSizeError);
    EXPECT_EQ(power, std::vector<float>(4, 7.0f));
}

// The parameter is the scaling flag given to the set-up.
class PlatFftFlagTest : public ::testing::TestWithParam<int> {};

TEST_P(PlatFftFlagTest, MatchesDirectDftAndRoundTrips)
{
    const int flag = GetParam();
    // Order 0 is a single point, where the transform has nothing to combine.
    for (int order = 0; order <= 10; ++order) {
        const int n = 1 << order;
        PlatFftSpecC32* spec = nullptr;
        uint8_t* work = nullptr;
        DSP::createFFTSpec(&spec, order, flag, kPlatFftHintFast, &work);
        ASSERT_NE(spec, nullptr);
        // Takes ownership at once, so a failed ASSERT further down, which returns from the test,
        // still releases both blocks.
        std::unique_ptr<void, void (*)(void*)> specOwner(spec, platFftFree), workOwner(work, platFftFree);
        // Flag 1 divides by n in the forward direction, 2 in the inverse, 4 by sqrt(n) in both,
        // and 8 in neither.
        const double fwd = flag == 1 ? 1.0 / n : flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0;
        const double inv = flag == 2 ? 1.0 / n : flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0;
        const auto z = randomSignal(2 * n, 23u + order);
        std::vector<cd> zc(n);
        for (int i = 0; i < n; ++i)
            zc[i] = cd(z[2 * i], z[2 * i + 1]);
        const auto F = dft(zc);
        auto f = z;
        {
            // The inner scope limits the count to the forward transform.
            AllocationCounter counter;
            ASSERT_EQ(platFftFwdInplaceC32(f.data(), spec, work), kPlatFftOk);
            EXPECT_EQ(counter.count(), 0u);
        }
        // fwd * n is the size of the result relative to a transform with the full 1/n scaling. At
        // order 10 the tolerance is 2.2e-5 for flag 1 and about 0.0225 for flag 8.
        const double tol = 2e-6 * (order + 1) * (fwd * n);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(f[2 * i], F[i].real() * fwd, tol) << "order " << order << " bin " << i;
            ASSERT_NEAR(f[2 * i + 1], F[i].imag() * fwd, tol) << "order " << order << " bin " << i;
        }
        ASSERT_EQ(platFftInvInplaceC32(f.data(), spec, work), kPlatFftOk);
        // Gives 1 for flags 1, 2 and 4, and n for flag 8, where the input comes back multiplied by
        // the length.
        const double roundTrip = fwd * inv * n;
        for (int i = 0; i < 2 * n; ++i)
            ASSERT_NEAR(f[i], z[i] * roundTrip, 1e-5 * roundTrip * (order + 1)) << "order " << order;
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, PlatFftFlagTest, ::testing::Values(1, 2, 4, 8));

// --- the windowed power spectrum ---

TEST(FftPowerSpectrumTest, SinePeaksAtItsBinWithWindowGain)
{
    DSP::CPowerSpectrum ps;
    EXPECT_FALSE(ps.setSize(1000));
    EXPECT_FALSE(ps.setSize(1));
    ASSERT_TRUE(ps.setSize(1024));
    // A refusal after a successful call must keep the earlier size, as the next check shows.
    EXPECT_FALSE(ps.setSize(3));
    EXPECT_EQ(ps.size, 1024);
    // A whole number of cycles fits the block, so the tone sits exactly on bin 100 and what
    // spreads around it comes from the window.
    const int n = 1024, k = 100;
    float* in = ps.input.channel(0);
    for (int i = 0; i < n; ++i)
        in[i] = float(std::sin(2 * kPi * k * i / n));
    {
        AllocationCounter counter;
        DSP::computePowerSpectrum(ps);
        EXPECT_EQ(counter.count(), 0u);
    }
    const float* p = ps.power.channel(0);
    // Blackman coherent gain 0.42, half the amplitude at each of bins k and n - k, 1/n scaling.
    const double want = 0.21 * 0.21;
    EXPECT_NEAR(p[k], want, want * 0.02);
    EXPECT_NEAR(p[n - k], want, want * 0.02);
    for (int i = 0; i < n; ++i) {
        // The window widens each peak by a few bins, so bins within 4 of either peak are left out.
        if (std::abs(i - k) > 4 && std::abs(i - (n - k)) > 4) {
            ASSERT_LT(p[i], 1e-6f) << i;
        }
    }
}

TEST(ConcurrentPowerSpectrumTest, BusyInputLockLeavesPowerUnchanged)
{
    DSP::CPowerSpectrum ps;
    ASSERT_TRUE(ps.setSize(64));
    // A power value cannot be negative, so -1 marks entries that were not written.
    for (int i = 0; i < 64; ++i) {
        ps.input.channel(0)[i] = 1.0f;
        ps.power.channel(0)[i] = -1.0f;
    }
    // Handshake between the threads: 0 is waiting, 1 means the lock is held, -1 that it could not
    // be taken, and 2 asks the holder to let go.
    std::atomic<int> stage{0};
    std::thread holder([&] {
        if (!ps.input.tryLock()) {
            stage = -1;
            return;
        }
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        ps.input.unlock();
    });
    while (stage.load() == 0)
        std::this_thread::yield();
    if (stage.load() != 1) {
        // FAIL returns from the test, and destroying a thread that has not been joined would end
        // the whole program.
        holder.join();
        FAIL() << "the other thread could not take the input lock";
    }
    // Must return without waiting for the lock: the holder releases it at stage 2, which is set
    // after this call.
    DSP::computePowerSpectrum(ps);
    // EXPECT is used because an ASSERT would return early and skip the join below.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(ps.power.channel(0)[i], -1.0f);
    stage = 2;
    holder.join();
    // The holder has finished, so the lock is free and the same call now writes its result. The
    // constant input shows up in bin 0.
    DSP::computePowerSpectrum(ps);
    EXPECT_GT(ps.power.channel(0)[0], 0.0f);
}

} // namespace
