// The output does not depend on how the host cuts the stream into blocks: a fresh effect starts at its settings
// (its crossovers do not glide up from a few hertz), and crossover glides run in time, not in blocks.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using EffectTest::setParam;

namespace {

constexpr double kRate = 44100.0;
constexpr long kLength = 3 * 16384; // about 1.1 s

// Renders kLength samples with the given host block. With automate, the crossovers move at block starts that
// every block size shares (multiples of 16384).
std::vector<float> render(int block, bool automate)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kThreshold), -24.0f); // some compression in band 2
    setParam(*effect, MBCParam::bandId(1, MBCParam::kRatio), 3.0f);
    TestHost::Driver host(*effect, kRate, block);
    std::vector<float> out;
    out.reserve(2 * kLength);
    for (long n = 0; n < kLength; n += block) {
        if (automate && n == 16384) {
            setParam(*effect, MBCParam::kLowSplit, 200.0f);
            setParam(*effect, MBCParam::kMidSplit, 1500.0f);
        }
        if (automate && n == 2 * 16384)
            setParam(*effect, MBCParam::kLowSplit, 90.0f);
        for (int i = 0; i < block; ++i)
            host.input(0)[i] = host.input(1)[i] = TestSupport::programSignal(n + i, kRate);
        host.processBlock(block);
        out.insert(out.end(), host.output(0), host.output(0) + block);
    }
    return out;
}

} // namespace

TEST(EffectBlockSize, OutputDoesNotDependOnTheHostsBlockSize)
{
    for (bool automate : {false, true}) {
        SCOPED_TRACE(automate ? "crossovers automated" : "default settings");
        const std::vector<float> reference = render(64, automate);
        ASSERT_GT(TestSupport::peakIn(reference, 0, reference.size()), 0.3);
        // Float rounding is all that may differ (in practice the renders are identical).
        for (int block : {512, 4096, 16384})
            EXPECT_LT(TestSupport::largestDifference(render(block, automate), reference), automate ? 1e-5 : 1e-6) << block;
    }
}

// Settings that glide (the compressors' threshold and boost, the band volumes, input pan, output gain, absolute
// gain, the master dry/wet) land at the same sample at every block size, down to one-sample blocks: the output is
// the same bit for bit.
TEST(EffectBlockSize, GlidingSettingsLandAtTheSameSampleAtEveryBlockSize)
{
    auto renderWithChanges = [](int block) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        setParam(*effect, MBCParam::bandId(1, MBCParam::kThreshold), -24.0f);
        setParam(*effect, MBCParam::bandId(1, MBCParam::kRatio), 3.0f);
        TestHost::Driver host(*effect, kRate, block);
        std::vector<float> out;
        out.reserve(2 * 32768);
        for (long n = 0; n < 32768; n += block) {
            if (n == 16384) { // a block start at every size tested
                setParam(*effect, MBCParam::bandId(1, MBCParam::kThreshold), -30.0f);
                setParam(*effect, MBCParam::bandId(2, MBCParam::kBoost), 2.0f);
                setParam(*effect, MBCParam::kBand1Volume + 2, 1.5f);
                setParam(*effect, MBCParam::kInputPan, 0.3f);
                setParam(*effect, MBCParam::kOutputGain, 1.8f);
                setParam(*effect, MBCParam::kAbsoluteGain, -3.0f);
                setParam(*effect, MBCParam::kMasterDryMix, 0.6f);
            }
            for (int i = 0; i < block; ++i)
                host.input(0)[i] = host.input(1)[i] = TestSupport::programSignal(n + i, kRate);
            host.processBlock(block);
            out.insert(out.end(), host.output(0), host.output(0) + block);
            out.insert(out.end(), host.output(1), host.output(1) + block);
        }
        return out;
    };
    // Channels are interleaved per block: compare the left and right streams.
    auto channels = [](const std::vector<float>& v, int block) {
        std::vector<float> both[2];
        for (size_t at = 0; at < v.size(); at += 2 * static_cast<size_t>(block))
            for (int c = 0; c < 2; ++c)
                both[c].insert(both[c].end(), v.begin() + at + c * block, v.begin() + at + (c + 1) * block);
        both[0].insert(both[0].end(), both[1].begin(), both[1].end());
        return both[0];
    };
    const std::vector<float> reference = channels(renderWithChanges(64), 64);
    for (int block : {1, 512})
        EXPECT_EQ(channels(renderWithChanges(block), block), reference) << "blocks of " << block;
}

