// The dynamics gain law: the hard knee meets unity at the threshold and brings the level above it down along the
// ratio, its vector form agrees with the one-lane form lane for lane and asks for the power only where a lane
// needs it, and the soft knee passes through unity at the threshold.
#include "engine/dynamics/GainLaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DSP::DynamicsMath::Float4;
namespace GainLaw = DSP::GainLaw;

struct Setting {
    float threshold;
    float ratioRecip;
};

constexpr Setting kSettings[] = {{0.01f, 1.0f / 1.5f}, {0.25f, 0.25f}, {0.5f, 0.1f}, {1.0f, 0.0001f}};

float hardKnee(float envelope, const Setting& s)
{
    const float knee = GainLaw::kneeConstant(s.threshold, s.ratioRecip);
    const float exponent = GainLaw::exponentOf(s.ratioRecip);
    return GainLaw::hardKnee(envelope, s.threshold, knee, [&] { return std::pow(envelope, exponent); });
}

TEST(GainLawTest, HardKneeMeetsUnityAtTheThresholdAndFollowsTheRatioAboveIt)
{
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(testing::Message() << "threshold " << s.threshold << " ratio " << 1.0f / s.ratioRecip);
        EXPECT_EQ(hardKnee(s.threshold, s), 1.0f);
        EXPECT_EQ(hardKnee(0.5f * s.threshold, s), 1.0f);
        EXPECT_NEAR(hardKnee(s.threshold * 1.0001f, s), 1.0f, 2e-4f);
        // Ten times the threshold in: the output level t * 10^(1 / ratio), that is 10^(ratioRecip - 1) as gain.
        EXPECT_NEAR(hardKnee(10.0f * s.threshold, s), std::pow(10.0f, s.ratioRecip - 1.0f),
                    1e-5f * std::pow(10.0f, s.ratioRecip - 1.0f));
    }
}

TEST(GainLawTest, VectorLanesAgreeWithOneLaneAndSkipThePowerWhereEveryLaneIsUnity)
{
    const Setting s = kSettings[1];
    const float knee = GainLaw::kneeConstant(s.threshold, s.ratioRecip);
    const float exponent = GainLaw::exponentOf(s.ratioRecip);
    const Float4 threshold = {s.threshold, s.threshold, s.threshold, s.threshold};
    const Float4 kneeLanes = {knee, knee, knee, knee};
    const auto lanes = [&](Float4 envelope, int& calls) {
        return GainLaw::hardKnee(envelope, threshold, kneeLanes, [&] {
            ++calls;
            return Float4{std::pow(envelope[0], exponent), std::pow(envelope[1], exponent),
                          std::pow(envelope[2], exponent), std::pow(envelope[3], exponent)};
        });
    };

    const Float4 mixed = {0.1f, s.threshold, 0.3f, 4.0f};
    int calls = 0;
    const Float4 gains = lanes(mixed, calls);
    EXPECT_EQ(calls, 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(gains[k], hardKnee(mixed[k], s)) << "lane " << k;

    calls = 0;
    const Float4 unity = lanes(Float4{0.0f, 0.1f, 0.2f, s.threshold}, calls);
    EXPECT_EQ(calls, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(unity[k], 1.0f) << "lane " << k;
}

TEST(GainLawTest, SoftKneePassesThroughUnityAtTheThresholdAndReducesAboveIt)
{
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(testing::Message() << "threshold " << s.threshold << " ratio " << 1.0f / s.ratioRecip);
        EXPECT_EQ(GainLaw::softKnee(s.threshold, s.threshold, s.ratioRecip), 1.0f);
        EXPECT_LT(GainLaw::softKnee(2.0f * s.threshold, s.threshold, s.ratioRecip), 1.0f);
        // Far above the threshold the exponent approaches 1.3 times the hard knee's: a deeper reduction.
        const float far = 1000.0f * s.threshold;
        EXPECT_LT(GainLaw::softKnee(far, s.threshold, s.ratioRecip), hardKnee(far, s));
    }
}

} // namespace
