// A render starts in its settings: values given before the effect's first block, on a new effect or on one
// suspended and resumed, are in effect from the first sample (every smoother, crossover and crossfade starts at
// its target), exactly as the same settings after they have had all the time to settle. A change while the effect
// runs still glides.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/support/SignalMeasures.h"
#include "tests/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using EffectTest::setParam;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
constexpr long kSettle = 44032;  // about a second of silence (whole blocks): every glide has landed
constexpr long kCompared = 22016; // samples compared from the first one the signal reaches the output

// What a case sets, through the effect's properties (or the editor's calls) as any host or control does: the
// settings every render of the case starts with (so that the change is heard: a compressor that compresses, a
// limiter that limits), and the change whose start is watched. The switches crossfade within 10 ms, less than the
// latency: set as the signal starts, their crossfade is over before the signal reaches the output.
struct Case {
    const char* what;
    std::function<void(CMBCPlugin&)> base;
    std::function<void(CMBCPlugin&)> set;
    bool switchCrossfade = false;
};

void compress(CMBCPlugin& e, int band)
{
    setParam(e, MBCParam::bandId(band, MBCParam::kThreshold), -30.0f);
    setParam(e, MBCParam::bandId(band, MBCParam::kRatio), 4.0f);
}

const std::vector<Case>& cases()
{
    using namespace MBCParam;
    const auto none = [](CMBCPlugin&) {};
    const auto allCompressing = [](CMBCPlugin& e) {
        for (int b = 0; b < 4; ++b)
            compress(e, b);
    };
    static const std::vector<Case> all = {
        {"input gain +6 dB", none, [](CMBCPlugin& e) { setParam(e, kInputGain, 1.9953f); }},
        {"input pan", none, [](CMBCPlugin& e) { setParam(e, kInputPan, 0.4f); }},
        {"output gain +6 dB", none, [](CMBCPlugin& e) { setParam(e, kOutputGain, 1.9953f); }},
        {"output pan", none, [](CMBCPlugin& e) { setParam(e, kOutputPan, -0.5f); }},
        {"band 1 volume +6 dB", none, [](CMBCPlugin& e) { setParam(e, kBand1Volume, 1.9953f); }},
        {"band 3 volume -6 dB", none, [](CMBCPlugin& e) { setParam(e, kBand1Volume + 2, 0.5012f); }},
        {"absolute gain -6 dB", none, [](CMBCPlugin& e) { setParam(e, kAbsoluteGain, -6.0f); }},
        {"master dry/wet", allCompressing, [](CMBCPlugin& e) { setParam(e, kMasterDryMix, 0.3f); }},
        {"band 2 gain", none, [](CMBCPlugin& e) { setParam(e, bandId(1, kGain), 0.5f); }},
        {"band 4 dry/wet", allCompressing, [](CMBCPlugin& e) { setParam(e, bandId(3, kDryWet), 0.25f); }},
        {"band 3 off", allCompressing, [](CMBCPlugin& e) { setParam(e, bandId(2, kBandOn), 0.0f); }},
        {"band 2 muted", none, [](CMBCPlugin& e) { e.setAudibleBands(true, false, true, true); }},
        {"band 1 compressing", none,
         [](CMBCPlugin& e) {
             compress(e, 0);
             setParam(e, bandId(0, kBoost), 1.5f);
         }},
        {"band 2 compressor off", allCompressing, [](CMBCPlugin& e) { setParam(e, bandId(1, kCompOn), 0.0f); },
         true},
        {"band 1 limiter off", [](CMBCPlugin& e) { setParam(e, bandId(0, kBoost), 4.0f); },
         [](CMBCPlugin& e) { setParam(e, bandId(0, kLimiterOn), 0.0f); }, true},
        {"master limiter on", [](CMBCPlugin& e) { setParam(e, kOutputGain, 3.0f); },
         [](CMBCPlugin& e) { setParam(e, kMasterLimiter, 1.0f); }, true},
        {"effect bypassed", none, [](CMBCPlugin& e) { setParam(e, kBypass, 1.0f); }, true},
        {"low and mid splits", allCompressing,
         [](CMBCPlugin& e) {
             setParam(e, kLowSplit, 300.0f);
             setParam(e, kMidSplit, 2500.0f);
         }},
        {"three bands", allCompressing, [](CMBCPlugin& e) { setParam(e, kBandCount, 3.0f); }},
        {"24 dB crossovers", allCompressing, [](CMBCPlugin& e) { setParam(e, kSplitterType, 1.0f); }},
        {"lookahead 2 ms", allCompressing, [](CMBCPlugin& e) { setParam(e, kLookahead, 2.0f); }},
    };
    return all;
}

// How the case reaches the effect.
enum class Start {
    Fresh,   // set on a new effect before its first block
    Resumed, // set while the effect, after running on its old settings, is suspended; then resumed
    Running, // set between two blocks while the effect runs: glides
    Settled, // the reference: set on a new effect, then a second of silence before the signal
};

// The output (left, then right) of kLatency + kCompared samples from the block in which the signal starts.
std::vector<float> render(const Case& c, Start start)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    c.base(*effect);
    TestHost::Driver host(*effect, kRate, kBlock);
    host.setPlaying(false);
    const auto silence = [&](long frames) {
        host.fillInputs(0.0f);
        for (long n = 0; n < frames; n += kBlock)
            host.processBlock(kBlock);
    };
    switch (start) {
    case Start::Fresh:
        c.set(*effect);
        break;
    case Start::Resumed:
        silence(kSettle / 4);
        effect->suspend();
        c.set(*effect);
        effect->resume();
        break;
    case Start::Running:
        silence(kSettle / 4);
        c.set(*effect);
        break;
    case Start::Settled:
        c.set(*effect);
        silence(kSettle);
        break;
    }
    const long frames = CMBCPlugin::latencyForRate(static_cast<float>(kRate)) + kCompared;
    std::vector<float> left, right;
    for (long n = 0; n < frames; n += kBlock) {
        for (int i = 0; i < kBlock; ++i)
            host.input(0)[i] = host.input(1)[i] = TestSupport::programSignal(n + i, kRate);
        host.processBlock(kBlock);
        left.insert(left.end(), host.output(0), host.output(0) + kBlock);
        right.insert(right.end(), host.output(1), host.output(1) + kBlock);
    }
    left.resize(static_cast<size_t>(frames));
    right.resize(static_cast<size_t>(frames));
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

using TestSupport::differenceDb;

} // namespace

// Fresh and resumed: from the first sample on, the output is that of the same settings settled. Without the
// settled start a gain glides in over about 40 ms, the compressors' settings and the mixes over 60 ms, and what the
// compressors did meanwhile is heard for as long as their release. Where the outputs are not the same bit for bit,
// it is the peak detectors of a new effect, which start without the history of silence that the settled one has
// (at most -80 dB in the first samples, below -95 dB over the first 50 ms).
TEST(EffectRenderStart, ValuesGivenBeforeTheFirstBlockAreInEffectFromTheFirstSample)
{
    const long latency = CMBCPlugin::latencyForRate(static_cast<float>(kRate));
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<float> settled = render(c, Start::Settled);
        ASSERT_GT(TestSupport::peakIn(settled, static_cast<size_t>(latency), settled.size() / 2), 0.05);
        for (Start start : {Start::Fresh, Start::Resumed}) {
            const std::vector<float> out = render(c, start);
            const char* how = start == Start::Fresh ? "new effect" : "resumed effect";
            // Nothing before the latency, then the settled output from its first sample: the first 64 samples,
            // the first 50 ms, and the rest.
            EXPECT_LT(TestSupport::peakIn(out, 0, static_cast<size_t>(latency)), 1e-6) << how;
            EXPECT_LT(differenceDb(out, settled, latency, latency + 64), -70.0) << how;
            EXPECT_LT(differenceDb(out, settled, latency, latency + 2205), -90.0) << how;
            EXPECT_LT(differenceDb(out, settled, latency, latency + kCompared), -100.0) << how;
        }
    }
}

// A change while the effect runs still glides: right after it reaches the output it is not yet the settled
// output; it lands there within the half second compared.
TEST(EffectRenderStart, ChangesWhileRunningStillGlide)
{
    const long latency = CMBCPlugin::latencyForRate(static_cast<float>(kRate));
    for (const Case& c : cases()) {
        if (c.switchCrossfade)
            continue;
        SCOPED_TRACE(c.what);
        const std::vector<float> settled = render(c, Start::Settled);
        const std::vector<float> out = render(c, Start::Running);
        const double early = differenceDb(out, settled, latency, latency + 220);
        const double late = differenceDb(out, settled, latency + kCompared - 4410, latency + kCompared);
        EXPECT_GT(early, -60.0);
        EXPECT_LT(late, -100.0);

    }
}

