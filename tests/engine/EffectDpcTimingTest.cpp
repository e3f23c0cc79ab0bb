// The DPC pattern heard through the whole effect stays on the host's beat while the transport plays.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"
#include "tests/support/DpcTiming.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using EffectTest::setParam;

// A steady level through band 1 with a pattern that rises through its four sixteenth-note steps: the output's
// level shows where the pattern is, sample by sample, one latency later. After 10 s at 128 BPM (where whole-sample
// steps drifted 80 samples off) it still follows the host's grid within a sample.
TEST(EffectDpcTiming, PatternStaysOnTheHostsBeat)
{
    constexpr double kRate = 44100.0;
    constexpr float kBpm = 128.0f;
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    TestSupport::setRisingDpcPattern(*effect, 0);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcStrength), 1.0f);
    TestHost::Driver host(*effect, kRate, 512);
    host.setTempo(kBpm);
    host.setPlaying(true);
    host.setPosition(0.0);
    host.fillInputs(TestSupport::kDpcProbeLevel);
    std::vector<float> out;
    const long total = 10 * 44100;
    out.reserve(total);
    for (long done = 0; done < total; done += 512) {
        host.processBlock(512);
        out.insert(out.end(), host.output(0), host.output(0) + 512);
    }
    const double step = 60.0 / kBpm * kRate * 0.25;
    EXPECT_LT(TestSupport::dpcGridError(out, effect->getInitialDelay(), step, kRate / 2), 1.0);
}

// A start or a stop of the transport while audio runs meets the sample it falls on: the audio before it keeps the
// gains it was given (unity while stopped, the pattern's while playing), the audio from it on gets the others,
// also where the host cuts its block at the start or the stop. The output before that sample's turn is the output
// of a run that never changes (stopped throughout, or playing throughout on the same beat grid), and after it the
// output of the other run. (The steady level stays below every threshold, so nothing acts on the gains.)
TEST(EffectDpcTiming, AStartOrAStopMeetsTheSampleItFallsOn)
{
    constexpr double kRate = 44100.0;
    constexpr float kBpm = 128.0f;
    constexpr int kBlock = 512;
    constexpr long kTotal = 30 * kBlock;
    // The steady level through band 1 for total samples, the transport playing or stopped before and after the
    // sample `cut` (where the host cuts its block): the song start falls on it, so both runs keep one beat grid.
    const auto run = [&](bool playingBefore, bool playingAfter, long cut, int* latency) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        TestSupport::setRisingDpcPattern(*effect, 0);
        setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcStrength), 1.0f);
        TestHost::Driver host(*effect, kRate, kBlock);
        host.setTempo(kBpm);
        host.fillInputs(TestSupport::kDpcProbeLevel);
        host.setPlaying(playingBefore);
        host.setPosition(playingBefore ? -static_cast<double>(cut) : 0.0);
        std::vector<float> out[2];
        for (long n = 0; n < kTotal;) {
            if (n == cut) {
                host.setPlaying(playingAfter);
                host.setPosition(0.0);
            }
            long end = std::min(kTotal, (n / kBlock + 1) * kBlock);
            if (n < cut)
                end = std::min(end, cut);
            const int frames = host.processBlock(static_cast<int>(end - n));
            for (int c = 0; c < 2; ++c)
                out[c].insert(out[c].end(), host.output(c), host.output(c) + frames);
            n += frames;
        }
        *latency = effect->getInitialDelay();
        out[0].insert(out[0].end(), out[1].begin(), out[1].end());
        return out[0];
    };
    using TestSupport::differenceDb;

    for (long cut : {12L * kBlock, 12L * kBlock + 200}) {
        for (bool start : {true, false}) {
            SCOPED_TRACE(std::string(start ? "a start" : "a stop") + " at sample " + std::to_string(cut));
            int latency = 0;
            const std::vector<float> changed = run(!start, start, cut, &latency);
            const std::vector<float> before = run(!start, !start, cut, &latency);
            const std::vector<float> after = run(start, start, cut, &latency);
            ASSERT_EQ(changed.size(), static_cast<size_t>(2 * kTotal));
            const long turn = cut + latency; // where the output reaches the cut
            EXPECT_LT(differenceDb(changed, before, 0, turn), -100.0);
            EXPECT_LT(differenceDb(changed, after, turn, kTotal), -100.0);
            // The pattern plays: the two runs differ.
            EXPECT_GT(differenceDb(before, after, turn, kTotal), -20.0);
        }
    }
}
