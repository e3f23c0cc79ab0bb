// Switches thrown while audio runs: no dropout and no click. The signal is 80 Hz + 190 Hz at -12 dBFS each
// (nothing above 2 kHz); whatever the output shows above 2 kHz (8th-order highpass) around a switch is a click.
// Switches that can be made seamless leave no silence at all; changes of the signal path (band count, splitter
// type, lookahead) leave only their short fade.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using EffectTest::setParam;

namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr long kSwitchAt = 22050 / kBlock * kBlock; // about 0.5 s in, on a block start
constexpr long kLength = kSwitchAt + 15000;
constexpr double kClickLimitDb = -65.0;             // well under -60 dBFS
constexpr float kSilent = 1e-4f;                    // -80 dBFS
constexpr int kWaveformSilence = 4;                 // the two tones stay below kSilent this long near zero

struct SwitchCase {
    const char* name;
    std::function<void(CMBCPlugin&)> setUp; // before the render
    std::function<void(CMBCPlugin&)> flip;  // at kSwitchAt
    bool changesPath;                       // band count, splitter type or lookahead: a short fade is allowed
    int silentWindow;                       // samples the path change must leave silent (a repeat it skips)
    bool limits = false;                    // a limiter works before or after: its own distortion is no click
};

void set(CMBCPlugin& e, int id, float value)
{
    setParam(e, id, value);
}

void band1(CMBCPlugin& e, int row, float value)
{
    setParam(e, MBCParam::bandId(0, row), value);
}

void compressBand1(CMBCPlugin& e)
{
    band1(e, MBCParam::kThreshold, -30.0f);
    band1(e, MBCParam::kRatio, 4.0f);
}

enum class Render { Before, After, Switched };

// Renders the two tones through the effect in the state before the switch, in the state after it, or throwing
// the switch at kSwitchAt.
std::vector<float> render(const SwitchCase& c, Render what, int* fadeSamples = nullptr)
{
    const bool withSwitch = what == Render::Switched;
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    if (c.setUp)
        c.setUp(*effect);
    if (what == Render::After)
        c.flip(*effect);
    TestHost::Driver host(*effect, kRate, kBlock);
    std::vector<float> out;
    out.reserve(kLength);
    for (long n = 0; n < kLength; n += kBlock) {
        if (n == kSwitchAt && withSwitch)
            c.flip(*effect);
        for (int i = 0; i < kBlock; ++i)
            host.input(0)[i] = host.input(1)[i] = TestSupport::twoTone(n + i, kRate);
        host.processBlock(kBlock);
        out.insert(out.end(), host.output(0), host.output(0) + kBlock);
    }
    if (fadeSamples != nullptr)
        *fadeSamples = effect->getStructureFadeOutSamples() + effect->getStructureFadeInSamples();
    return out;
}

const std::vector<SwitchCase>& cases()
{
    static const std::vector<SwitchCase> table = {
        {"comp of band 1 off", compressBand1, [](CMBCPlugin& e) { band1(e, MBCParam::kCompOn, 0.0f); }, false, 0},
        {"comp of band 1 on",
         [](CMBCPlugin& e) {
             compressBand1(e);
             band1(e, MBCParam::kCompOn, 0.0f);
         },
         [](CMBCPlugin& e) { band1(e, MBCParam::kCompOn, 1.0f); }, false, 0},
        {"master limiter on", nullptr, [](CMBCPlugin& e) { set(e, MBCParam::kMasterLimiter, 1.0f); }, false, 0},
        {"master limiter off", [](CMBCPlugin& e) { set(e, MBCParam::kMasterLimiter, 1.0f); },
         [](CMBCPlugin& e) { set(e, MBCParam::kMasterLimiter, 0.0f); }, false, 0},
        {"master limiter on while it limits", [](CMBCPlugin& e) { set(e, MBCParam::kOutputGain, 4.0f); },
         [](CMBCPlugin& e) { set(e, MBCParam::kMasterLimiter, 1.0f); }, false, 0, true},
        {"band 1 limiter off while it limits", [](CMBCPlugin& e) { band1(e, MBCParam::kBoost, 6.0f); },
         [](CMBCPlugin& e) { band1(e, MBCParam::kLimiterOn, 0.0f); }, false, 0, true},
        {"band count 4 to 2", nullptr, [](CMBCPlugin& e) { set(e, MBCParam::kBandCount, 2.0f); }, true, 0},
        {"band count 2 to 4", [](CMBCPlugin& e) { set(e, MBCParam::kBandCount, 2.0f); },
         [](CMBCPlugin& e) { set(e, MBCParam::kBandCount, 4.0f); }, true, 0},
        {"band count 4 to 1", nullptr, [](CMBCPlugin& e) { set(e, MBCParam::kBandCount, 1.0f); }, true, 0},
        {"splitter 48 to 24 dB", nullptr, [](CMBCPlugin& e) { set(e, MBCParam::kSplitterType, 1.0f); }, true, 0},
        {"splitter stereo to mono", nullptr, [](CMBCPlugin& e) { set(e, MBCParam::kSplitterType, 5.0f); }, true, 0},
        {"splitter mono to stereo", [](CMBCPlugin& e) { set(e, MBCParam::kSplitterType, 5.0f); },
         [](CMBCPlugin& e) { set(e, MBCParam::kSplitterType, 3.0f); }, true, 0},
        // 7.5 ms to 2 ms: the compressors skip 330 - 88 samples that the compensation then repeats.
        {"lookahead 7.5 to 2 ms", nullptr, [](CMBCPlugin& e) { set(e, MBCParam::kLookahead, 2.0f); }, true, 330 - 88},
        {"lookahead 2 to 7.5 ms", [](CMBCPlugin& e) { set(e, MBCParam::kLookahead, 2.0f); },
         [](CMBCPlugin& e) { set(e, MBCParam::kLookahead, 7.5f); }, true, 0},
        {"unmute band 1, limiter off",
         [](CMBCPlugin& e) {
             band1(e, MBCParam::kLimiterOn, 0.0f);
             e.setAudibleBands(false, true, true, true);
         },
         [](CMBCPlugin& e) { e.setAudibleBands(true, true, true, true); }, false, 0},
        {"unmute band 1, limiter on", [](CMBCPlugin& e) { e.setAudibleBands(false, true, true, true); },
         [](CMBCPlugin& e) { e.setAudibleBands(true, true, true, true); }, false, 0},
    };
    return table;
}

} // namespace

TEST(EffectSwitch, NoDropoutAndNoClickOnAnySwitch)
{
    for (const SwitchCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const size_t from = kSwitchAt - 4410;
        auto hfPeakDb = [from](const std::vector<float>& x) {
            const std::vector<double> hf = TestSupport::HighPass8::filter(x, 2000.0, kRate);
            return TestSupport::toDb(TestSupport::peakIn(hf, from, hf.size()));
        };
        int fades = 0;
        const std::vector<float> switched = render(c, Render::Switched, &fades);
        std::vector<std::vector<float>> states = {render(c, Render::Before)};
        if (c.limits)
            states.push_back(render(c, Render::After));

        // Above 2 kHz the switch adds nothing to what the states themselves hold (only a working limiter puts
        // anything there).
        double limitDb = kClickLimitDb;
        for (const std::vector<float>& state : states) {
            const double own = hfPeakDb(state);
            if (!c.limits) {
                ASSERT_LT(own, -100.0);
            }
            limitDb = std::max(limitDb, own + 1.0);
        }
        EXPECT_LT(hfPeakDb(switched), limitDb);

        // Beyond the few samples the waveform itself spends near zero, a switch leaves silence only where a path
        // change fades (an eighth of its fade-out and fade-in, plus what it must skip).
        int allowed = kWaveformSilence;
        if (c.changesPath)
            allowed += c.silentWindow + fades / 8;
        EXPECT_LE(TestSupport::longestSilentRun(switched, from, switched.size(), kSilent), allowed);
    }
}
