// What parameter changes do to the effect, seen through its members and its sound.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using EffectTest::param;
using EffectTest::setParam;

TEST(EffectReactions, MasterDpcStrengthSetsEveryBandOutsideALoad)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::kMasterDpcStrength, 0.5f);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(param(*effect, MBCParam::bandId(b, MBCParam::kDpcStrength)), 0.5f);
        EXPECT_EQ(effect->getBand(b).getDpcStrength(), 0.5f);
    }
    effect->beginLoad();
    setParam(*effect, MBCParam::kMasterDpcStrength, 0.9f);
    effect->endLoad(); // every reaction runs once, the master strength's still inside the bracket
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(param(*effect, MBCParam::bandId(b, MBCParam::kDpcStrength)), 0.5f);
    EXPECT_FALSE(effect->isLoading());
}

TEST(EffectReactions, SwitchesAndTargets)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::kSplitterType, 3.0f);
    EXPECT_EQ(effect->getSmoothSplitter().getSlope(), 48);
    setParam(*effect, MBCParam::kSplitterType, 6.0f);
    EXPECT_EQ(effect->getSmoothSplitter().getSlope(), 48);
    EXPECT_EQ(effect->getSplitterType(), 6);

    // Band off: mix target 0, the dry/wet value remembered.
    setParam(*effect, MBCParam::bandId(2, MBCParam::kDryWet), 0.3f);
    setParam(*effect, MBCParam::bandId(2, MBCParam::kBandOn), 0.0f);
    EXPECT_EQ(effect->getBand(2).getMix().getTarget(), 0.0f);
    setParam(*effect, MBCParam::bandId(2, MBCParam::kBandOn), 1.0f);
    EXPECT_FLOAT_EQ(effect->getBand(2).getMix().getTarget(), 0.3f);

    // Gain while muted: stored, target 0 until unmuted.
    effect->setAudibleBands(false, true, true, true);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kGain), 2.0f);
    EXPECT_EQ(effect->getBand(0).getGain().getTarget(), 0.0f);
    EXPECT_EQ(effect->getBand(0).getAudibility().getTarget(), 0.0f);
    effect->setAudibleBands(true, true, true, true);
    EXPECT_EQ(effect->getBand(0).getGain().getTarget(), 2.0f);

    setParam(*effect, MBCParam::bandId(3, MBCParam::kDpcDouble), 1.0f);
    EXPECT_EQ(effect->getBand(3).getDpcMultiplier(), 2.0f);
    setParam(*effect, MBCParam::bandId(3, MBCParam::kDpcDouble), 0.0f);
    EXPECT_EQ(effect->getBand(3).getDpcMultiplier(), 1.0f);

    setParam(*effect, MBCParam::kMasterDryMix, 0.25f);
    EXPECT_FLOAT_EQ(effect->getMasterDryTarget(), 0.75f);

    effect->getBandDpcSpeedProperty(1)->setValue(1.0f);
    EXPECT_EQ(effect->getBand(1).getDpc().getNoteLength(), 1);
}

TEST(EffectReactions, LookaheadLayout)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_EQ(effect->getLookaheadMs(), 7.5f);
    EXPECT_EQ(effect->getCompensationSamples(), 0);
    effect->setLookahead(0.5f, false);
    EXPECT_FLOAT_EQ(effect->getCompensationMs(), 7.0f);
    // 0.5 ms is 22 samples of compressor lookahead at 44.1 kHz; the rest of the 330 goes to the compensation.
    EXPECT_EQ(effect->getCompensationSamples(), 330 - 22);
    EXPECT_EQ(effect->getBand(2).getCompressor().getLookaheadSamples(), 22);
    // The DPC curve is delayed by the compressor, plus the limiter unless it is applied before the limiter.
    const int limiter = effect->getBand(0).getLimiter().getLatencySamples();
    setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcPreLimiter), 0.0f);
    EXPECT_EQ(effect->getBand(0).getDpcDelay().getDelaySamples(), 22 + limiter);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcPreLimiter), 1.0f);
    EXPECT_EQ(effect->getBand(0).getDpcDelay().getDelaySamples(), 22);
    EXPECT_EQ(effect->getBand(0).getMeterDelay().getDelaySamples(), 22 + limiter);
    EXPECT_EQ(effect->getDisplayDelay().getDelaySamples(), 551 - (330 - 22));
}

// The band "Gain" acts only while the band's limiter is on (the editor labels it as post-limiter gain).
TEST(EffectReactions, BandGainActsOnlyWithTheLimiterOn)
{
    auto run = [](bool limiterOn, float gain) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        setParam(*effect, MBCParam::kSplitterType, 5.0f);
        setParam(*effect, MBCParam::kBandCount, 1.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kLimiterOn), limiterOn ? 1.0f : 0.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kGain), gain);
        TestHost::Driver host(*effect, 44100.0, 512);
        host.fillInputs(0.1f);
        for (int block = 0; block < 100; ++block)
            host.processBlock(512);
        return host.output(0)[511];
    };
    EXPECT_NEAR(run(false, 2.0f), run(false, 1.0f), 1e-4f);
    EXPECT_NEAR(run(true, 2.0f), 2.0f * run(true, 1.0f), 1e-3f);
}

// A muted band fades out (its dry part too), also with its limiter off; a switched-off band passes its dry signal.
TEST(EffectReactions, MutedAndSwitchedOffBands)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::kSplitterType, 5.0f);
    setParam(*effect, MBCParam::kBandCount, 1.0f);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kLimiterOn), 0.0f);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kDryWet), 0.5f);
    TestHost::Driver host(*effect, 44100.0, 512);
    host.fillInputs(0.1f);
    effect->setAudibleBands(false, true, true, true);
    for (int block = 0; block < 100; ++block)
        host.processBlock(512);
    EXPECT_LT(std::fabs(host.output(0)[511]), 1e-4f);

    effect->setAudibleBands(true, true, true, true);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kThreshold), -40.0f);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kRatio), 10.0f);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kBandOn), 0.0f);
    for (int block = 0; block < 100; ++block)
        host.processBlock(512);
    EXPECT_NEAR(host.output(0)[511], 0.1f, 1e-3f); // the aligned dry signal, no dynamics
}

TEST(EffectReactions, MeterGettersOfMutedBandsReadNeutral)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->setBandMeterPeaksForTest(1, 0.25f, 0.16f, 0.0f, 0.0f);
    float left = -1.0f, right = -1.0f;
    effect->setAudibleBands(true, false, true, true);
    effect->getBandMeterLevels(1, &left, &right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(effect->getBandCompressorGain(1), 1.0f);
    EXPECT_EQ(effect->getBandLimiterGain(1), 1.0f);
    EXPECT_EQ(effect->getBand(1).getInPeakLeft(), 0.25f);
    effect->setAudibleBands(true, true, true, true);
    effect->getBandMeterLevels(1, &left, &right);
    EXPECT_FLOAT_EQ(left, 0.5f);
    EXPECT_FLOAT_EQ(right, 0.4f);
    effect->getBandMeterLevels(1, &left, &right);
    EXPECT_EQ(left, 0.0f);
}

// The DPC pattern modulates a band only while the host transport plays; a stopped transport gives gain 1.
TEST(EffectReactions, DpcModulatesOnlyWhileThePlayheadRuns)
{
    auto run = [](bool playing) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        setParam(*effect, MBCParam::kSplitterType, 5.0f);
        setParam(*effect, MBCParam::kBandCount, 1.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcOn), 1.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcStrength), 1.0f);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcDouble), 1.0f);
        for (int s = 0; s < 4; ++s)
            // -1 x strength 1 x 2: gain 0 on every step
            effect->setDpcStep(0, s, -1.0f, 0.0f, -1.0f);
        TestHost::Driver host(*effect, 44100.0, 512);
        host.setPlaying(playing);
        host.fillInputs(0.2f);
        float peak = 0.0f;
        for (int block = 0; block < 40; ++block) {
            host.processBlock(512);
            if (block > 20)
                for (int i = 0; i < 512; ++i)
                    peak = std::max(peak, std::fabs(host.output(0)[i]));
        }
        return peak;
    };
    EXPECT_LT(run(true), 1e-3f);
    EXPECT_NEAR(run(false), 0.2f, 1e-3f);
}

// "DryMix Modifier" at 0: the output is the sum of the bands' dry signals (volume applied, no dynamics).
TEST(EffectReactions, MasterDryMixAtZeroPassesTheDryBands)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::kSplitterType, 5.0f);
    setParam(*effect, MBCParam::kAutoGain, 0.0f);
    for (int b = 0; b < 4; ++b) {
        setParam(*effect, MBCParam::bandId(b, MBCParam::kThreshold), -40.0f);
        setParam(*effect, MBCParam::bandId(b, MBCParam::kRatio), 10.0f);
    }
    setParam(*effect, MBCParam::kMasterDryMix, 0.0f);
    TestHost::Driver host(*effect, 44100.0, 512);
    host.fillInputs(0.3f);
    for (int block = 0; block < 200; ++block)
        host.processBlock(512);
    EXPECT_NEAR(host.output(0)[511], 0.3f, 2e-3f);
    setParam(*effect, MBCParam::kMasterDryMix, 1.0f);
    for (int block = 0; block < 200; ++block)
        host.processBlock(512);
    EXPECT_LT(host.output(0)[511], 0.1f); // compressed hard once the master mix is back at fully processed
}

// The display's mute and solo flags start false, and the effect neither acts on them nor stores them: an effect
// whose flags are all set sounds and saves the same as one whose flags are clear.
TEST(EffectReactions, MuteAndSoloFlagsBelongToTheDisplay)
{
    auto plain = std::make_unique<CMBCPlugin>(nullptr);
    auto flagged = std::make_unique<CMBCPlugin>(nullptr);
    for (int b = 0; b < CMBCPlugin::kBandCount; ++b) {
        EXPECT_FALSE(plain->getSoloFlags()[b]);
        EXPECT_FALSE(plain->getMuteFlags()[b]);
        EXPECT_FALSE(plain->getUserMuteFlags()[b]);
    }
    const bool set[CMBCPlugin::kBandCount] = {true, true, true, true};
    flagged->setMuteSoloFlags(set, set, set);
    auto render = [](CMBCPlugin& effect) {
        TestHost::Driver host(effect, 44100.0, 512);
        host.fillInputs(0.1f);
        for (int block = 0; block < 20; ++block)
            host.processBlock(512);
        return std::vector<float>(host.output(0), host.output(0) + 512);
    };
    auto state = [](CMBCPlugin& effect) {
        void* data = nullptr;
        const int size = effect.getChunk(&data);
        return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size);
    };
    EXPECT_EQ(render(*flagged), render(*plain));
    EXPECT_EQ(state(*flagged), state(*plain));
    for (int b = 0; b < CMBCPlugin::kBandCount; ++b)
        EXPECT_TRUE(flagged->getBand(b).isAudible());
}
