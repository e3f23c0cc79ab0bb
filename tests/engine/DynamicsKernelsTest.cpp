// The dynamics kernels: every instruction set this processor runs gives the one-lane-after-the-other result bit
// for bit; the power function they share stays within one unit of the library's powf.
#include "engine/dynamics/DynamicsKernels.h"
#include "engine/dynamics/DynamicsMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using DSP::DynamicsKernels::Kind;
using DSP::DynamicsKernels::kLanes;

constexpr int kCount = 700;
// The pieces a run is cut into (the running values carry over): shorter than, as long as and just over the
// kernels' chunks, and long ones.
constexpr int kPieces[] = {1, 3, 4, 5, 15, 16, 17, 31, 33, 48, 139, 388};
static_assert([] {
    int n = 0;
    for (int p : kPieces)
        n += p;
    return n;
}() == kCount);

// Per lane a signal of its own that crosses the thresholds below, with silence and full-scale peaks in it.
struct Signals {
    std::vector<float> level[kLanes], left[kLanes], right[kLanes], gainShown[kLanes], levelShown[kLanes];

    Signals()
    {
        for (int k = 0; k < kLanes; ++k) {
            for (std::vector<float>* v : {&level[k], &left[k], &right[k], &gainShown[k], &levelShown[k]})
                v->assign(kCount, 0.0f);
            for (int i = 0; i < kCount; ++i) {
                const double swell = 0.5 + 0.5 * std::sin(0.013 * (k + 1) * i);
                left[k][i] = static_cast<float>(1.8 * swell * std::sin(0.21 * i + k));
                right[k][i] = static_cast<float>(1.5 * swell * std::cos(0.17 * i - k));
                level[k][i] = i % 97 < 12 ? 0.0f : std::max(std::fabs(left[k][i]), std::fabs(right[k][i]));
            }
        }
    }
};

// Runs where the power's exponent must be held within its bounds (beyond about +-700 its exponential would leave
// the range of double precision): an infinite level on a lane at an infinite ratio (lane 2, exponent -1, two
// thirds into the run), and a strongly expanding lane (lane 3, exponent 9) whose level reaches 1e38 in places.
enum class Extreme { None, InfiniteLevel, Expanding };

std::vector<float> runCompressors(Kind kind, Extreme extreme = Extreme::None)
{
    Signals s;
    if (extreme == Extreme::InfiniteLevel)
        s.level[2][kCount * 2 / 3] = std::numeric_limits<float>::infinity();
    if (extreme == Extreme::Expanding)
        for (int i = 50; i < kCount; i += 101)
            s.level[3][i] = 1e38f;
    DSP::DynamicsKernels::CompressorLanes c{};
    for (int k = 0; k < kLanes; ++k) {
        c.level[k] = s.level[k].data();
        c.left[k] = s.left[k].data();
        c.right[k] = s.right[k].data();
        c.gainShown[k] = s.gainShown[k].data();
        c.levelShown[k] = s.levelShown[k].data();
        c.threshold[k] = 0.05f + 0.3f * k;
        c.power[k] = extreme == Extreme::InfiniteLevel && k == 2 ? -1.0f
                     : extreme == Extreme::Expanding && k == 3 ? 9.0f
                                                                : -(1.0f - 1.0f / (1.5f + 3.0f * k));
        c.knee[k] = std::pow(c.threshold[k], -c.power[k]);
        c.factor[k] = 1.0f + 0.5f * k;
        c.attack[k] = 0.01 + 0.2 * k;
        c.release[k] = 0.999 - 0.01 * k;
        c.envelope[k] = 0.1f * k;
        c.gain[k] = 1.0f;
    }
    std::vector<float> out;
    for (int count : kPieces) {
        DSP::DynamicsKernels::compress(kind, c, count);
        for (int k = 0; k < kLanes; ++k) {
            c.level[k] += count;
            c.left[k] += count;
            c.right[k] += count;
            c.gainShown[k] += count;
            c.levelShown[k] += count;
        }
        out.insert(out.end(), c.envelope, c.envelope + kLanes);
        out.insert(out.end(), c.gain, c.gain + kLanes);
    }
    for (int k = 0; k < kLanes; ++k)
        for (const std::vector<float>* v : {&s.left[k], &s.right[k], &s.gainShown[k], &s.levelShown[k]})
            out.insert(out.end(), v->begin(), v->end());
    return out;
}

std::vector<float> runLimiters(Kind kind)
{
    Signals s;
    DSP::DynamicsKernels::LimiterLanes l{};
    l.threshold = 1.0f;
    l.power = 0.0001f - 1.0f;
    l.knee = 1.0f;
    for (int k = 0; k < kLanes; ++k) {
        l.level[k] = s.level[k].data();
        l.left[k] = s.left[k].data();
        l.right[k] = s.right[k].data();
        l.outputGain[k] = 0.5f + 0.4f * k;
        l.attack[k] = 0.05 + 0.3 * k;
        l.release[k] = 0.99 + 0.002 * k;
        l.envelope[k] = 1.0f;
        l.followerLeft[k] = 0.5f * k;
        l.followerRight[k] = 1.2f;
        l.gain[k] = 1.0f;
    }
    std::vector<float> out;
    for (int count : kPieces) {
        DSP::DynamicsKernels::limit(kind, l, count);
        for (int k = 0; k < kLanes; ++k) {
            l.level[k] += count;
            l.left[k] += count;
            l.right[k] += count;
        }
        for (const float* v : {l.envelope, l.followerLeft, l.followerRight, l.gain})
            out.insert(out.end(), v, v + kLanes);
    }
    for (int k = 0; k < kLanes; ++k) {
        out.insert(out.end(), s.left[k].begin(), s.left[k].end());
        out.insert(out.end(), s.right[k].begin(), s.right[k].end());
    }
    return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

} // namespace

TEST(DynamicsKernelsTest, EveryInstructionSetMatchesTheLanesOneByOne)
{
    const Extreme extremes[] = {Extreme::None, Extreme::InfiniteLevel, Extreme::Expanding};
    std::vector<float> compressed[std::size(extremes)];
    for (size_t e = 0; e < std::size(extremes); ++e)
        compressed[e] = runCompressors(Kind::Scalar, extremes[e]);
    const std::vector<float> limited = runLimiters(Kind::Scalar);
    for (Kind kind : {Kind::Sse2, Kind::Avx2, Kind::Avx512}) {
        if (!DSP::DynamicsKernels::isSupported(kind))
            continue;
        SCOPED_TRACE(static_cast<int>(kind));
        for (size_t e = 0; e < std::size(extremes); ++e)
            EXPECT_TRUE(sameBits(runCompressors(kind, extremes[e]), compressed[e])) << "extreme " << e;
        EXPECT_TRUE(sameBits(runLimiters(kind), limited));
    }
    // The signals reach both sides of the knee (lane 0's gain display), and the limiters' safety stage holds every
    // sample within the lane's output gain.
    constexpr int kRunning = static_cast<int>(std::size(kPieces)) * 2 * kLanes; // envelopes and gains per piece
    const auto shown = compressed[0].begin() + kRunning + 2 * kCount;
    EXPECT_EQ(*std::max_element(shown, shown + kCount), 1.0f);
    EXPECT_LT(*std::min_element(shown, shown + kCount), 0.5f);
    for (int k = 0; k < kLanes; ++k) {
        const auto lane = limited.begin() + 2 * kRunning + 2 * k * kCount;
        for (auto v = lane; v != lane + 2 * kCount; ++v)
            ASSERT_LE(std::fabs(*v), 0.5f + 0.4f * k) << k;
    }
}

TEST(DynamicsMathTest, PowerAgreesWithTheLibraryWithinOneUnit)
{
    // Envelopes from 1e-5 to 100 against the compressors' exponents and the limiters' (in its own form).
    struct Case {
        float y;
        bool nearInverse;
    };
    const Case cases[] = {{0.0001f - 1.0f, true}, {0.0001f - 1.0f, false}, {-0.75f, false}, {-0.5f, false},
                          {-0.1f, false},         {0.3f, false},           {2.0f, false}};
    int differing = 0, total = 0;
    for (float x = 1e-5f; x < 100.0f; x *= 1.0007f) {
        for (const Case& c : cases) {
            const float ours = c.nearInverse ? DSP::DynamicsMath::powfNearInverse(x, c.y)
                                             : DSP::DynamicsMath::powf(x, c.y);
            const float library = std::pow(x, c.y);
            ++total;
            if (ours != library) {
                ++differing;
                ASSERT_EQ(std::nextafter(ours, library), library) << x << "^" << c.y;
            }
        }
    }
    EXPECT_LT(differing, total / 500); // under 0.2 %
    // Out of single precision's range: infinity and zero as the library gives them.
    EXPECT_EQ(DSP::DynamicsMath::powf(1e30f, 100.0f), std::numeric_limits<float>::infinity());
    EXPECT_EQ(DSP::DynamicsMath::powf(1e-30f, 100.0f), 0.0f);
    EXPECT_EQ(DSP::DynamicsMath::powf(1.0f, -0.5f), 1.0f);
    EXPECT_EQ(DSP::DynamicsMath::powf(4.0f, 0.5f), 2.0f);
    EXPECT_EQ(DSP::DynamicsMath::powfNearInverse(std::numeric_limits<float>::infinity(), -0.9999f), 0.0f);
}
