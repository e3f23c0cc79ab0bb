// Switching bypass while audio runs: no gap of silence, no click beyond the short crossfade.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using EffectTest::setParam;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Runs a 440 Hz sine of 0.5 and switches bypass on after 1 s and off after 2 s; the output of 3 s.
std::vector<float> switchWhileRunning(CMBCPlugin& effect)
{
    TestHost::Driver host(effect, 44100.0, 100);
    std::vector<float> out;
    long n = 0;
    for (int block = 0; block < 3 * 441; ++block) {
        if (block == 441)
            setParam(effect, MBCParam::kBypass, 1.0f);
        if (block == 2 * 441)
            setParam(effect, MBCParam::kBypass, 0.0f);
        for (int i = 0; i < 100; ++i, ++n) {
            const float x = static_cast<float>(0.5 * std::sin(2.0 * kPi * 440.0 * n / 44100.0));
            host.input(0)[i] = x;
            host.input(1)[i] = x;
        }
        host.processBlock(100);
        out.insert(out.end(), host.output(0), host.output(0) + 100);
    }
    return out;
}

// The longest run of samples below 0.01 in [from, to).
int longestQuietRun(const std::vector<float>& x, size_t from, size_t to)
{
    int longest = 0, run = 0;
    for (size_t i = from; i < to; ++i) {
        run = std::fabs(x[i]) < 0.01f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

// With a transparent band chain the bypassed and processed outputs are the same signal at the same time, so the
// switch must not show at all: the step between samples stays that of the sine.
TEST(EffectBypass, SwitchIsSeamlessWhenBothPathsCarryTheSameSignal)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::kSplitterType, 5.0f);
    const std::vector<float> out = switchWhileRunning(*effect);
    const float sineStep = static_cast<float>(0.5 * 2.0 * kPi * 440.0 / 44100.0);
    float largestStep = 0.0f;
    for (size_t i = 44100 - 2000; i < out.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(largestStep, sineStep * 1.02f);
    EXPECT_LT(longestQuietRun(out, 44100 - 2000, out.size()), 4);
}

// With default settings (a phase-shifting crossover) the switch crossfades: never a gap of silence, and the
// output neither jumps nor exceeds the sum of both paths.
TEST(EffectBypass, SwitchLeavesNoGapWithDefaultSettings)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const std::vector<float> out = switchWhileRunning(*effect);
    EXPECT_LT(longestQuietRun(out, 44100 - 2000, out.size()), 8);
    float largestStep = 0.0f;
    for (size_t i = 44100 - 2000; i < out.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(largestStep, 0.06f); // twice the sine's own step: the fade adds no step of its own
    EXPECT_TRUE(effect->getBypass() == false);
}

TEST(EffectBypass, HostBypassSwitchIsTheSameAsTheParameter)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->setBypass(true);
    EXPECT_TRUE(effect->getBypass());
    setParam(*effect, MBCParam::kBypass, 0.0f);
    EXPECT_FALSE(effect->getBypass());
}
