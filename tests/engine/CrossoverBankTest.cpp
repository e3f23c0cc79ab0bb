#include "engine/crossover/CCrossoverBank.h"
#include "engine/crossover/IIRResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A bank set up as the smooth splitter runs it: split frequencies low, mid, high; band count 2 to 4.
void configure(CCrossoverBank& bank, double fs, int slope, int bands, const double* f)
{
    bank.setSampleRate(fs);
    bank.setCrossoverEnabled(bands >= 3, 1, 0);
    bank.setCrossoverEnabled(bands == 4, 1, 1);
    for (int level = 0; level < 3; ++level)
        bank.setSlope(slope, level == 0 ? 0 : 1, level == 2 ? 1 : 0);
    if (bands == 2) {
        bank.setFrequency(f[0], 0, 0);
    } else {
        bank.setFrequency(f[0], 1, 0);
        bank.setFrequency(f[1], 0, 0);
        bank.setFrequency(f[2], 1, 1);
    }
    bank.reset();
}

// Complex responses of one cascade, of a lowpass pair and of an upper band, from the response routines.
CComplex cascadeAt(const CBiquadCascade& c, double w)
{
    CComplex h;
    c.complexResponse(&w, &h, 1, 0);
    return h;
}
CComplex lowpassAt(const CFilterSection& s, double w)
{
    return complexMul(cascadeAt(s.lowpassA, w), cascadeAt(s.lowpassB, w));
}
CComplex upperAt(const CFilterSection& s, double w)
{
    return complexSub(cascadeAt(s.allpass, w), lowpassAt(s, w));
}

// The network's four band responses (left sections), built from the cascades' own responses.
void bandResponses(const CCrossoverBank& bank, double w, CComplex band[4])
{
    const CFilterSection& r = bank.root.sections[0];
    const CFilterSection& lo = bank.lowBranch.sections[0];
    const CFilterSection& hi = bank.highBranch.sections[0];
    const CComplex low = lowpassAt(r, w), high = upperAt(r, w);
    const CComplex p = cascadeAt(bank.lowPartAllpass, w), q = cascadeAt(bank.highPartAllpass, w);
    const bool lowOn = bank.lowBranch.enabled, highOn = bank.highBranch.enabled;
    band[0] = band[1] = band[2] = band[3] = CComplex(0.0);
    if (lowOn && highOn) {
        band[0] = complexMul(complexMul(low, p), lowpassAt(lo, w));
        band[1] = complexMul(complexMul(low, p), upperAt(lo, w));
        band[2] = complexMul(complexMul(high, q), lowpassAt(hi, w));
        band[3] = complexMul(complexMul(high, q), upperAt(hi, w));
    } else if (lowOn) {
        band[0] = complexMul(low, lowpassAt(lo, w));
        band[1] = complexMul(low, upperAt(lo, w));
        band[2] = complexMul(high, q);
    } else if (highOn) {
        band[0] = complexMul(low, p);
        band[1] = complexMul(high, lowpassAt(hi, w));
        band[2] = complexMul(high, upperAt(hi, w));
    } else {
        band[0] = low;
        band[1] = high;
    }
}

double db(double m)
{
    return 20.0 * std::log10(m);
}

struct FlatCase {
    int slope;
    int bands;
    double fs;
    double f[3];
};

void PrintTo(const FlatCase& c, std::ostream* os)
{
    *os << c.slope << " dB/oct, " << c.bands << " bands, " << c.fs << " Hz: " << c.f[0] << ", " << c.f[1] << ", "
        << c.f[2];
}

std::vector<FlatCase> flatCases()
{
    const double sets[][3] = {
        {250.0, 1000.0, 4000.0},  // ordered
        {4000.0, 250.0, 1000.0},  // any order
        {12000.0, 90.0, 90.5},    // reversed and nearly equal
        {20.0, 20000.0, 19000.0}, // near the limits
        {10.0, 30.0, 20000.0},
    };
    std::vector<FlatCase> cases;
    for (int slope : {12, 24, 36, 48, 96})
        for (int bands : {2, 3, 4})
            for (const auto& f : sets)
                cases.push_back({slope, bands, 44100.0, {f[0], f[1], f[2]}});
    cases.push_back({48, 4, 192000.0, {30.0, 700.0, 20000.0}});
    cases.push_back({96, 4, 22050.0, {100.0, 5000.0, 10000.0}});
    return cases;
}

class CrossoverFlatSumTest : public ::testing::TestWithParam<FlatCase> {};

// The bands add up to an allpass: |sum| = 1 at every frequency, in double precision.
TEST_P(CrossoverFlatSumTest, SumOfBandsHasFlatMagnitude)
{
    const FlatCase c = GetParam();
    CCrossoverBank bank;
    configure(bank, c.fs, c.slope, c.bands, c.f);
    double worst = 0.0;
    for (int k = 0; k <= 400; ++k) {
        const double f = 5.0 * std::pow(c.fs / 2.0 / 5.0, k / 400.0) * (k == 400 ? 0.9999 : 1.0);
        CComplex band[4];
        bandResponses(bank, 2.0 * kPi * f / c.fs, band);
        const CComplex sum = complexAdd(complexAdd(band[0], band[1]), complexAdd(band[2], band[3]));
        worst = std::max(worst, std::fabs(complexAbs(sum) - 1.0));
    }
    EXPECT_LT(worst, 1e-6);
}

// The same through the running network: the summed impulse response has a flat spectrum within float rounding.
class CrossoverProcessedSumTest : public ::testing::TestWithParam<FlatCase> {};

TEST_P(CrossoverProcessedSumTest, ProcessedBandsSumToAnAllpass)
{
    const FlatCase c = GetParam();
    CCrossoverBank bank;
    configure(bank, c.fs, c.slope, c.bands, c.f);
    const int n = 1 << 15;
    std::vector<float> buf[8];
    float* ptr[8];
    for (int i = 0; i < 8; ++i) {
        buf[i].assign(n, 0.0f);
        ptr[i] = buf[i].data();
    }
    buf[0][0] = 1.0f;
    buf[1][0] = 1.0f;
    bank.process(ptr, n);
    std::vector<double> sum(n);
    for (int j = 0; j < n; ++j)
        sum[j] = double(buf[0][j]) + buf[2][j] + buf[4][j] + buf[6][j];
    for (int j = 0; j < n; ++j) // both channels identical
        ASSERT_EQ(buf[0][j] + buf[2][j], buf[1][j] + buf[3][j]) << j;
    for (double f : {30.0, 100.0, 249.0, 1000.0, 3000.0, 9000.0, 19000.0}) {
        const double w = 2.0 * kPi * f / c.fs;
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j) {
            re += sum[j] * std::cos(w * j);
            im -= sum[j] * std::sin(w * j);
        }
        EXPECT_NEAR(std::hypot(re, im), 1.0, 1e-4) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(AllSlopesAndBands, CrossoverFlatSumTest, ::testing::ValuesIn(flatCases()));

// The impulse responses must die out within the block: crossovers of 20 Hz and up at 44.1 kHz.
std::vector<FlatCase> processedCases()
{
    std::vector<FlatCase> cases;
    for (const FlatCase& c : flatCases())
        if (c.fs == 44100.0 && c.f[0] >= 20.0)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllSlopesAndBands, CrossoverProcessedSumTest, ::testing::ValuesIn(processedCases()));

class CrossoverSlopeTest : public ::testing::TestWithParam<int> {};

// Each band is -6.02 dB at its crossover, and far from it falls (or rises) at the slope.
TEST_P(CrossoverSlopeTest, CrossoverPointAndFarSlope)
{
    const int slope = GetParam();
    const double fs = 48000.0;
    const double fc = 4000.0;
    CFilterSection section(8);
    section.setSampleRate(fs);
    section.setSlope(slope);
    section.setFrequency(fc);
    EXPECT_EQ(section.order, slope / 12);
    const double wc = 2.0 * kPi * fc / fs;
    EXPECT_NEAR(db(complexAbs(lowpassAt(section, wc))), -6.0206, 1e-4);
    EXPECT_NEAR(db(complexAbs(upperAt(section, wc))), -6.0206, 1e-4);
    // The evaluators of the section agree with the cascades' responses.
    double lp = 0.0, up = 0.0;
    section.lowpassMagnitude(&fc, &lp, 1, true, false);
    section.complementMagnitude(&fc, &up, 1, true, false);
    EXPECT_NEAR(lp, -6.0206, 1e-4);
    EXPECT_NEAR(up, -6.0206, 1e-4);

    // Octave steps in the pre-warped (analog) frequency x = W / Wc, far from the crossover. The Butterworth pair
    // falls by 20 log10((1 + (2x)^2N) / (1 + x^2N)) per octave, 12.04 dB per order far out; the upper band rises
    // the same. The upper band is measured where it stays well above the double-precision floor of
    // allpass - lowpass.
    const int n = slope / 12;
    auto angleFor = [&](double ratio) { return 2.0 * std::atan(ratio * std::tan(wc / 2.0)); };
    auto pairDb = [&](double x) { return -20.0 * std::log10(1.0 + std::pow(x, 2 * n)); };
    const double fall = db(complexAbs(lowpassAt(section, angleFor(8.0)))) -
                        db(complexAbs(lowpassAt(section, angleFor(16.0))));
    EXPECT_NEAR(fall, pairDb(8.0) - pairDb(16.0), 1e-3);
    EXPECT_NEAR(fall, slope, 0.4);
    const double x = n >= 8 ? 0.5 : (n >= 4 ? 0.25 : 0.125);
    const double rise = db(complexAbs(upperAt(section, angleFor(x)))) -
                        db(complexAbs(upperAt(section, angleFor(x / 2.0))));
    EXPECT_NEAR(rise, pairDb(1.0 / x) - pairDb(2.0 / x), 1e-3);
    EXPECT_NEAR(rise, slope, 0.4);
}

INSTANTIATE_TEST_SUITE_P(Slopes, CrossoverSlopeTest, ::testing::Values(12, 24, 36, 48, 96));

TEST(CrossoverBankTest, BandResponseOfTheNetwork)
{
    CCrossoverBank bank;
    const double f[3] = {200.0, 1000.0, 5000.0};
    configure(bank, 44100.0, 48, 4, f);
    const double freqs[4] = {200.0, 1000.0, 5000.0, 30000.0};
    double out[4][4];
    for (int b = 0; b < 4; ++b)
        bank.computeBandResponse(freqs, out[b], 4, b, true);
    EXPECT_NEAR(out[0][0], -6.02, 0.05); // band 1 at the low split
    EXPECT_NEAR(out[1][0], -6.02, 0.05);
    EXPECT_NEAR(out[2][2], -6.02, 0.05);
    EXPECT_NEAR(out[3][2], -6.02, 0.05);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(out[b][3], -100.0); // above half the sample rate
    EXPECT_EQ(out[0][1] >= -150.0, true);

    bank.setCrossoverEnabled(false, 1, 1); // three bands: band 4 does not exist
    bank.computeBandResponse(freqs, out[3], 4, 3, true);
    EXPECT_EQ(out[3][0], -100.0);
}

TEST(CrossoverBankTest, SectionSettingsAndRefusals)
{
    CFilterSection s(8);
    EXPECT_EQ(s.order, 2);
    EXPECT_EQ(s.lowpassA.capacity, 4);
    EXPECT_EQ(s.lowpassA.sectionCount, 1);

    s.setSlope(12); // order 1: one first-order section, a first-order allpass
    EXPECT_EQ(s.order, 1);
    EXPECT_EQ(s.allpass.sectionCount, 1);
    EXPECT_EQ(s.lowpassA.a2[0], 0.0);
    EXPECT_NEAR(s.allpass.b0[0], s.lowpassA.a1[0], 1e-15);
    EXPECT_NEAR(s.allpass.b1[0], 1.0, 1e-15);
    EXPECT_EQ(s.allpass.b2[0], 0.0);

    s.setSlope(100);
    EXPECT_EQ(s.order, 8);
    EXPECT_EQ(s.lowpassB.sectionCount, 4);
    s.setSlope(108);
    s.setSlope(11);
    s.setSlope(-24);
    EXPECT_EQ(s.order, 8);

    s.setFrequency(25000.0);
    s.setFrequency(0.0);
    s.setFrequency(-100.0);
    s.setFrequency(std::nan(""));
    EXPECT_EQ(s.frequency, 1000.0);
    s.setFrequency(20000.0);
    EXPECT_EQ(s.frequency, 20000.0);

    s.setSampleRate(0.0);
    s.setSampleRate(std::nan(""));
    EXPECT_EQ(s.sampleRate, 44100.0);

    // A section never holds more than order 8, whatever it is built for; an odd limit rounds the capacity up.
    CFilterSection big(64);
    EXPECT_EQ(big.maxOrder, 8);
    big.setSlope(16 * 12);
    EXPECT_EQ(big.order, 2);
    CFilterSection odd(7);
    EXPECT_EQ(odd.lowpassA.capacity, 4);
    odd.setSlope(84);
    EXPECT_EQ(odd.order, 7);
    EXPECT_EQ(odd.lowpassA.sectionCount, 4);
}

TEST(CrossoverBankTest, ResetKeepsTheDesignAndClearsTheState)
{
    CCrossoverBank bank;
    const double f[3] = {200.0, 1000.0, 5000.0};
    configure(bank, 44100.0, 36, 4, f);
    const int n = 256;
    std::vector<float> first[8], second[8];
    float* p1[8];
    float* p2[8];
    for (int i = 0; i < 8; ++i) {
        first[i].assign(n, 0.0f);
        second[i].assign(n, 0.0f);
        p1[i] = first[i].data();
        p2[i] = second[i].data();
    }
    first[0][0] = first[1][0] = second[0][0] = second[1][0] = 1.0f;
    bank.process(p1, n);
    bank.reset();
    bank.process(p2, n);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(first[i], second[i]) << i;
}

TEST(CrossoverBankTest, FreshCompensatorPassesAndLinkedChannelsCopyLeft)
{
    CStereoBiquadCascade fresh(4);
    EXPECT_EQ(fresh.processSample(0, 0.25), 0.25);
    EXPECT_EQ(fresh.processSample(1, -0.5), -0.5);

    CCrossoverBank bank;
    bank.setLinkedChannels(true);
    EXPECT_TRUE(bank.root.linkedChannels && bank.highBranch.linkedChannels && bank.linkedInput);
    std::vector<float> buf[8];
    float* ptr[8];
    for (int i = 0; i < 8; ++i) {
        buf[i].assign(64, 0.0f);
        ptr[i] = buf[i].data();
    }
    buf[0][0] = 1.0f;
    buf[1][0] = 0.3f; // not read
    bank.process(ptr, 64);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(buf[2 * b], buf[2 * b + 1]) << b;
}

// Runs blocks of the given lengths of a fixed two-channel signal through the bank and appends every band buffer of
// every block to out; before block k, between(bank, k) may change the bank.
template <class Between>
void runBlocks(CCrossoverBank& bank, const std::vector<int>& blocks, std::vector<float>& out, Between between)
{
    uint32_t seed = 12345;
    for (size_t k = 0; k < blocks.size(); ++k) {
        const int n = blocks[k];
        between(bank, k);
        std::vector<std::vector<float>> bands(8, std::vector<float>(n, 0.0f));
        float* pairs[8];
        for (int b = 0; b < 8; ++b)
            pairs[b] = bands[b].data();
        for (int j = 0; j < n; ++j) {
            seed = seed * 1664525u + 1013904223u;
            bands[0][j] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            bands[1][j] = 0.3f * bands[0][j] + 0.1f * std::sin(0.05f * j);
        }
        bank.process(pairs, n);
        for (int b = 0; b < 8; ++b)
            out.insert(out.end(), bands[b].begin(), bands[b].end());
    }
}

// Every section state value of every cascade of the bank (both channels).
std::vector<double> stateOf(const CCrossoverBank& bank)
{
    std::vector<double> state;
    const auto add = [&state](const double* v, int n) { state.insert(state.end(), v, v + n); };
    const auto cascade = [&add](const CBiquadCascade& c) {
        for (const double* v : {c.x1, c.x2, c.y1, c.y2})
            add(v, c.capacity);
    };
    for (const CCrossover* c : {&bank.root, &bank.lowBranch, &bank.highBranch})
        for (const CFilterSection& s : c->sections)
            for (const CBiquadCascade* k : {&s.lowpassA, &s.lowpassB, &s.allpass})
                cascade(*k);
    for (const CStereoBiquadCascade* c : {&bank.lowPartAllpass, &bank.highPartAllpass}) {
        cascade(*c);
        for (const double* v : {c->rx1, c->rx2, c->ry1, c->ry2})
            add(v, c->capacity);
    }
    return state;
}

// Bit for bit: memcmp, so that a difference in the sign of a zero counts too.
template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0;
}

} // namespace

// The vector forms of the four-band network compute what the scalar form computes, bit for bit: at every slope and
// band count, with linked channels, over blocks of any length (the state carries on from block to block), and when
// the crossovers carry different slopes (the vector forms leave that network to the scalar one).
TEST(CrossoverBankTest, VectorFormsMatchTheScalarFormBitForBit)
{
    using CrossoverKernels::Kind;
    const double f[3] = {124.0, 744.0, 4027.0};
    struct Case {
        int slope;
        int bands;
        bool linked;
        int mixedSlope; // 0: every crossover at slope
    };
    std::vector<Case> cases;
    for (int slope : {12, 24, 36, 48, 60, 96})
        for (int bands = 2; bands <= 4; ++bands)
            cases.push_back({slope, bands, false, 0});
    cases.push_back({48, 4, true, 0});
    cases.push_back({48, 4, false, 96});
    const std::vector<int> blocks = {1, 3, 64, 500, 7, 256};

    for (const Case& c : cases) {
        std::vector<float> results[4];
        for (Kind kind : {Kind::Scalar, Kind::Sse2, Kind::Avx2, Kind::Avx512}) {
            CCrossoverBank bank;
            configure(bank, 44100.0, c.slope, c.bands, f);
            if (c.mixedSlope != 0) {
                bank.setSlope(c.mixedSlope, 1, 1);
                bank.reset();
            }
            bank.setLinkedChannels(c.linked);
            bank.setKernel(kind);
            runBlocks(bank, blocks, results[static_cast<int>(kind)], [](CCrossoverBank&, size_t) {});
        }
        EXPECT_TRUE(sameBits(results[0], results[1]))
            << "SSE2, slope " << c.slope << ", " << c.bands << " bands, linked " << c.linked;
        EXPECT_TRUE(sameBits(results[0], results[2]))
            << "AVX2, slope " << c.slope << ", " << c.bands << " bands, linked " << c.linked;
        EXPECT_TRUE(sameBits(results[0], results[3]))
            << "AVX-512, slope " << c.slope << ", " << c.bands << " bands, linked " << c.linked;
    }
    // A kind the processor lacks falls back to one it has; the best kind is the widest it has.
    for (Kind kind : {Kind::Avx2, Kind::Avx512}) {
        CCrossoverBank bank;
        bank.setKernel(kind);
        EXPECT_TRUE(CrossoverKernels::isSupported(bank.getKernel()));
    }
    const Kind best = CrossoverKernels::bestKind();
    EXPECT_TRUE(CrossoverKernels::isSupported(best));
    EXPECT_EQ(best == Kind::Avx512, CrossoverKernels::isSupported(Kind::Avx512));
    if (best != Kind::Avx512) {
        EXPECT_EQ(best == Kind::Avx2, CrossoverKernels::isSupported(Kind::Avx2));
    }
}

// The vector forms keep the network between blocks in a packed copy of the cascades; changes made between blocks
// reach it, and the running state carries over to and from the scalar form and the other kind, bit for bit. After
// the run the cascades hold the same state as the scalar form's.
TEST(CrossoverBankTest, VectorFormsFollowChangesBetweenBlocks)
{
    using CrossoverKernels::Kind;
    const double f[3] = {124.0, 744.0, 4027.0};
    using Change = void (*)(CCrossoverBank&, Kind);
    struct Case {
        const char* name;
        Change change; // before the third block
        Change undo;   // before the fifth block
    };
    const Case cases[] = {
        {"new frequency", [](CCrossoverBank& b, Kind) { b.setFrequency(900.0, 0, 0); },
         [](CCrossoverBank& b, Kind) { b.setFrequency(4500.0, 1, 1); }},
        {"new slope, state kept", [](CCrossoverBank& b, Kind) {
             b.setSlope(96, 0, 0);
             b.setSlope(96, 1, 0);
             b.setSlope(96, 1, 1);
         },
         [](CCrossoverBank& b, Kind) {
             b.setSlope(24, 0, 0);
             b.setSlope(24, 1, 0);
             b.setSlope(24, 1, 1);
         }},
        {"new rate", [](CCrossoverBank& b, Kind) { b.setSampleRate(48000.0); },
         [](CCrossoverBank& b, Kind) { b.setSampleRate(44100.0); }},
        {"reset", [](CCrossoverBank& b, Kind) { b.reset(); }, [](CCrossoverBank&, Kind) {}},
        {"linked channels", [](CCrossoverBank& b, Kind) { b.setLinkedChannels(true); },
         [](CCrossoverBank& b, Kind) { b.setLinkedChannels(false); }},
        {"three bands", [](CCrossoverBank& b, Kind) { b.setCrossoverEnabled(false, 1, 1); },
         [](CCrossoverBank& b, Kind) { b.setCrossoverEnabled(true, 1, 1); }},
        {"other kind", // SSE2 to AVX2 to AVX-512 to SSE2 (the scalar form stays)
         [](CCrossoverBank& b, Kind k) {
             b.setKernel(k == Kind::Sse2 ? Kind::Avx2 : k == Kind::Avx2 ? Kind::Avx512 : k == Kind::Avx512 ? Kind::Sse2 : k);
         },
         [](CCrossoverBank& b, Kind k) { b.setKernel(k); }},
        {"cascade written directly", [](CCrossoverBank& b, Kind) {
             b.syncCascades();
             b.root.sections[1].allpass.y1[0] += 0.25;
             b.lowPartAllpass.ry2[1] -= 0.125;
         },
         [](CCrossoverBank&, Kind) {}},
    };
    const std::vector<int> blocks = {5, 64, 3, 200, 1, 77};

    for (const Case& c : cases) {
        std::vector<float> results[4];
        std::vector<double> states[4];
        for (Kind kind : {Kind::Scalar, Kind::Sse2, Kind::Avx2, Kind::Avx512}) {
            CCrossoverBank bank;
            configure(bank, 44100.0, 48, 4, f);
            bank.setKernel(kind);
            runBlocks(bank, blocks, results[static_cast<int>(kind)], [&](CCrossoverBank& b, size_t k) {
                if (k == 2)
                    c.change(b, kind);
                else if (k == 4)
                    c.undo(b, kind);
            });
            bank.syncCascades();
            states[static_cast<int>(kind)] = stateOf(bank);
        }
        for (int k = 1; k < 4; ++k) {
            EXPECT_TRUE(sameBits(results[0], results[k])) << c.name << ", kind " << k;
            EXPECT_TRUE(sameBits(states[0], states[k])) << c.name << ", kind " << k;
        }
    }
}
