// The DPC pattern heard through the whole effect stays on the host's beat while the transport plays.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"
#include "tests/support/DpcTiming.h"

#include <gtest/gtest.h>

#include <memory>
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
