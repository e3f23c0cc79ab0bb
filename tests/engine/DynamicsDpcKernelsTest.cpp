// The DPC pattern's block loop pieces: the phase sums taken as a progression against the sums one by one, and the
// runs of gains of every kind (one by one, SSE2, AVX2, and AVX-512's dispatch) against each other and against the
// single-sample gains.
#include "engine/dynamics/DpcKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

namespace K = DSP::DpcKernels;
using K::Kind;

// The binade [2^e, 2^(e+1)) of a positive x: its upper end.
double binadeTop(double x)
{
    int e;
    std::frexp(x, &e); // x = f * 2^e, f in [0.5, 1)
    return std::ldexp(1.0, e);
}

// Checks progression(phase, increment, inverse, limit) against the sums phase += increment one by one: every sum it
// covers equals phase + j * d bit for bit, and it stops at the limit or at most one sum before the next would
// leave the binade. inverse (for the count's estimate) is 1 / increment times misestimate; an estimate too high
// still gives sums that hold.
void expectSumsFollow(double phase, double increment, int limit, double misestimate = 1.0)
{
    SCOPED_TRACE(testing::Message() << std::hexfloat << "phase " << phase << ", increment " << increment
                                    << std::defaultfloat << ", inverse x " << misestimate);
    const K::Progression run = K::progression(phase, increment, misestimate / increment, limit);
    ASSERT_GE(run.count, 0);
    ASSERT_LE(run.count, limit);
    double sum = phase;
    for (int j = 1; j <= run.count; ++j) {
        sum += increment;
        const double taken = phase + j * run.step;
        ASSERT_EQ(std::memcmp(&sum, &taken, sizeof sum), 0) << "sum " << j << ": " << sum << " against " << taken;
    }
    if (run.count > 0 && run.count < limit && misestimate >= 1.0) {
        EXPECT_GE(phase + (run.count + 2) * run.step, binadeTop(phase)) << "stopped early at " << run.count;
    }
}

TEST(DynamicsDpcKernelsTest, ProgressionIsTheSumsOneByOne)
{
    const double u = std::ldexp(1.0, -53); // the unit of [0.5, 1)
    struct Case {
        double phase;
        double increment;
        int least; // the count at least expected
    };
    const Case cases[] = {
        {0.5, 1.0 / 5512.5, 2756},                  // the binade's whole length
        {0.25 + 3 * u, 1.0 / 5512.5, 1378},         // [0.25, 0.5)
        {0.999, 1.0 / 5512.5, 5},                   // a few sums before 1
        {1.0 - u, 1.0 / 5512.5, 0},                 // the last double below 1
        {0.5 - u / 2, 1.0 / 3000.0, 0},             // crosses into [0.5, 1) at the first sum
        {0.75, std::ldexp(1.0, -30), 10000},        // a billion samples a step: below the step-end tolerance
        {0.75, 1.0 / (std::ldexp(1.0, 30) - 1.0), 10000},
        {0.6, 1.0, 0},                              // one sample a step
        {0.6, 1.0 / 1.5, 0},
        {0.3, 1.0 / 1.9, 0},
        {0.001, 1.0 / 600.0, 0},                    // the increment above the phase
        {0.0, 1.0 / 5512.5, 0},                     // no binade
        {1e-300, 1.0 / 5512.5, 0},                  // too small to bother
        {std::ldexp(1.0, -959), std::ldexp(1.0, -1000), 100000}, // the smallest phase taken
        // Increments half way between two doubles of [0.5, 1): from an even phase the sums are a progression
        // (rounding to even again and again), from an odd one the first differs.
        {0.5, (std::ldexp(1.0, 40) + 0.5) * u, 4000},
        {0.5 + 2 * u, (std::ldexp(1.0, 40) + 1.5) * u, 4000},
        {0.5 + u, (std::ldexp(1.0, 40) + 0.5) * u, 0},
        {0.5 + 3 * u, (std::ldexp(1.0, 40) + 1.5) * u, 0},
        {0.5 + u, (std::ldexp(1.0, 40) + 0.25) * u, 4000}, // near a tie, not on it
        {0.5 + u, (std::ldexp(1.0, 40) + 0.75) * u, 4000},
        {0.5, 0.5 * u, 0},                                   // a sum that does not move the phase
    };
    for (const Case& c : cases) {
        for (double misestimate : {1.0, 1.5, 0.5})
            expectSumsFollow(c.phase, c.increment, 100000, misestimate);
        EXPECT_GE(K::progression(c.phase, c.increment, 1.0 / c.increment, 100000).count, c.least)
            << std::hexfloat << c.phase;
    }
    // The limit holds.
    EXPECT_EQ(K::progression(0.5, 1.0 / 5512.5, 5512.5, 7).count, 7);

    // Phases and step lengths of every size the pattern meets.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> exponent(0.0, 30.0), phaseExponent(-40.0, 0.0), unit(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        const double increment = 1.0 / std::exp2(exponent(random));
        double phase = std::exp2(phaseExponent(random));
        if (i % 3 == 0) // just below a binade's end
            phase = binadeTop(phase) * (1.0 - std::ldexp(unit(random), -20));
        if (phase >= 1.0)
            continue;
        expectSumsFollow(phase, increment, 1 + static_cast<int>(unit(random) * 3000.0));
    }
}

// The runs of every kind give the single-sample gains bit for bit, before and inside the cross-fade: curves of
// every form (bent either way, straight, flat), gains clamped at 0 and 3, values that are infinite or not a number,
// runs of every length against the lanes.
TEST(DynamicsDpcKernelsTest, EveryKindGivesTheSingleSampleGains)
{
    std::vector<Kind> kinds = {Kind::Scalar, Kind::Sse2};
    for (Kind kind : {Kind::Avx2, Kind::Avx512}) {
        if (K::isSupported(kind))
            kinds.push_back(kind);
        else
            std::printf("This processor lacks kind %d: its runs are not checked.\n", static_cast<int>(kind));
    }

    std::mt19937 random(23);
    std::uniform_real_distribution<float> value(-2.5f, 2.5f), curve(-1.0f, 1.0f), k(-2.0f, 2.0f);
    std::uniform_real_distribution<double> length(20.0, 20000.0), unit(0.0, 1.0);
    std::vector<float> expected, out, inPlace;
    for (int i = 0; i < 400; ++i) {
        K::Curve c{value(random), 0.0f, i % 7 == 0 ? 0.0f : curve(random), k(random)};
        c.span = i % 11 == 0 ? 0.0f : c.level - value(random); // some flat: level and end the same
        if (i % 22 == 0)
            c.level = i % 44 == 0 ? 0.0f : -0.0f;
        if (i % 13 == 0) { // values beyond any float: infinite (held to 0 or 3), or not a number (1)
            c.level = 3e38f;
            c.span = c.level + 3e38f;
        }
        if (i % 17 == 0)
            c.k = i % 34 == 0 ? INFINITY : -INFINITY;
        const double stepLength = length(random);
        const K::Fade f{stepLength, stepLength - 150.0, value(random)};
        const bool fading = i % 2 == 1;
        const int count = i % 5 == 0 ? static_cast<int>(unit(random) * 1000.0) : i % 37;
        const double increment = 1.0 / stepLength;
        const double phase = fading ? 1.0 - (count + 1.0) * increment * unit(random) : unit(random) * 0.5;
        const K::Progression run = K::progression(phase, increment, stepLength, count);
        SCOPED_TRACE(testing::Message() << "run " << i << ", " << run.count << " samples"
                                        << (fading ? " in the cross-fade" : ""));
        expected.resize(run.count);
        for (int j = 0; j < run.count; ++j) {
            const double p = phase + j * run.step;
            expected[j] = fading ? K::fadeSample(p, c, f) : K::curveSample(p, c);
        }
        for (Kind kind : kinds) {
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind));
            out.assign(run.count + 1, -7.0f);
            if (fading)
                K::fadeRun(kind, out.data(), run.count, phase, run.step, c, f);
            else
                K::curveRun(kind, out.data(), run.count, phase, run.step, c);
            ASSERT_EQ(std::memcmp(out.data(), expected.data(), sizeof(float) * run.count), 0);
            EXPECT_EQ(out[run.count], -7.0f); // nothing past the run
            if (!fading) {
                inPlace.resize(run.count);
                for (int j = 0; j < run.count; ++j)
                    inPlace[j] = static_cast<float>(phase + j * run.step);
                K::curveInPlace(kind, inPlace.data(), run.count, c);
                ASSERT_EQ(std::memcmp(inPlace.data(), expected.data(), sizeof(float) * run.count), 0);
            }
        }
    }
}

} // namespace
