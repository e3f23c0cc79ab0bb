// A host that sets the split frequencies of the built plug-in from two threads at the same moment, in both of its
// interfaces (run under ThreadSanitizer too): VST 2.4 setParameter from a GUI thread and from the audio thread's
// automation; VST 3, whose host values all come in the blocks on the audio thread, a host that mirrors them into
// the controller on its GUI thread meanwhile.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "host/effects/Vst2Loader.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"
#include "tests/support/Concurrently.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 2000;
constexpr int kFrames = 64;

// The host's values of the low and high splits in each round: a different frequency every round, 60 to 500 Hz
// and 1100 to 12000 Hz, both apart from the mid split's 744 Hz as the spacing needs. Normalized as the plug-in
// maps them.
struct RoundValues {
    int low = 0, mid = 0, high = 0; // host indices (VST 3 ids alike)
    double midValue = 0.0;
    std::vector<float> lows, highs;

    RoundValues()
    {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        Norix::CProperty* splits[3];
        for (int i = 0; i < 3; ++i)
            splits[i] = effect->getParameterById(MBCParam::kLowSplit + i);
        low = splits[0]->getHostIndex();
        mid = splits[1]->getHostIndex();
        high = splits[2]->getHostIndex();
        midValue = splits[1]->getNormalizedValue();
        for (int r = 0; r < kRounds; ++r) {
            const double a = std::fmod(0.5 + 0.618034 * r, 1.0), b = std::fmod(0.5 + 0.414214 * r, 1.0);
            lows.push_back(static_cast<float>(splits[0]->toNormalized(60.0 * std::pow(500.0 / 60.0, a))));
            highs.push_back(static_cast<float>(splits[2]->toNormalized(1100.0 * std::pow(12000.0 / 1100.0, b))));
        }
    }
};

// The built VST 2.4 plug-in, set up and resumed as a host starts it.
std::unique_ptr<Host::Vst2Plugin> startedVst2()
{
    std::string error;
    std::unique_ptr<Host::Vst2Plugin> plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    if (plugin == nullptr) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    plugin->setSampleRate(48000.0f);
    plugin->setBlockSize(kFrames);
    plugin->resume();
    return plugin;
}

// Runs the rounds: in each, gui(r) and audio(r) on two threads at once; then read(index) of the three splits
// against what was sent. The number of rounds that lost a value (the first few described as failures).
template <typename Gui, typename Audio, typename Read>
int runRounds(const RoundValues& v, Gui gui, Audio audio, Read read)
{
    int lost = 0;
    TestSupport::runRoundsAtOnce(kRounds, gui, audio, [&](int r) {
        const double wanted[3] = {v.lows[static_cast<size_t>(r)], v.midValue, v.highs[static_cast<size_t>(r)]};
        const int index[3] = {v.low, v.mid, v.high};
        bool roundLost = false;
        for (int i = 0; i < 3; ++i) {
            const double got = read(index[i]);
            if (std::fabs(got - wanted[i]) > 1e-6) {
                roundLost = true;
                if (lost < 5)
                    ADD_FAILURE() << "round " << r << ": split " << i << " reads " << got << ", the host sent "
                                  << wanted[i];
            }
        }
        lost += roundLost ? 1 : 0;
    });
    return lost;
}

} // namespace

// Every round ends as the host sent it, and the host is told nothing of the splits: nothing moved that it did not
// set, and a value placed by the other thread is not reported back.
TEST(ConcurrentHostSplitThreads, Vst2SetsFromTwoThreadsAtOnceLoseNoValue)
{
    const RoundValues v;
    std::unique_ptr<Host::Vst2Plugin> plugin = startedVst2();
    ASSERT_TRUE(plugin);
    std::vector<float> inL(kFrames, 0.0f), inR(kFrames, 0.0f), outL(kFrames), outR(kFrames);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    plugin->process(ins, outs, kFrames);
    plugin->clearAutomations();

    const int lost = runRounds(
        v, [&](int r) { plugin->setParameter(v.low, v.lows[static_cast<size_t>(r)]); },
        [&](int r) {
            // The audio thread: the automation's value, then the block.
            plugin->setParameter(v.high, v.highs[static_cast<size_t>(r)]);
            plugin->process(ins, outs, kFrames);
        },
        [&](int index) { return static_cast<double>(plugin->getParameter(index)); });
    EXPECT_EQ(lost, 0) << "rounds that lost a value, of " << kRounds;
    int splitReports = 0;
    for (const Host::Vst2Plugin::Automation& a : plugin->automations())
        splitReports += a.index == v.low || a.index == v.mid || a.index == v.high ? 1 : 0;
    EXPECT_EQ(splitReports, 0) << "reports of split values";
}

// A VST 3 host brings its values to the effect in its blocks, on the audio thread, and mirrors them into the
// controller on its GUI thread (setParamNormalized) at the same moment: every round ends as sent, in the values
// the controller shows the host too.
TEST(ConcurrentHostSplitThreads, Vst3BlocksAndTheControllersMirrorAtOnceLoseNoValue)
{
    const RoundValues v;
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(48000.0, kFrames));
    p.block(kFrames);
    const auto id = [](int index) { return static_cast<Steinberg::Vst::ParamID>(index); };
    const int lost = runRounds(
        v,
        [&](int r) {
            p.plugin->controller()->setParamNormalized(id(v.low), v.lows[static_cast<size_t>(r)]);
            p.plugin->controller()->setParamNormalized(id(v.high), v.highs[static_cast<size_t>(r)]);
        },
        [&](int r) {
            p.changes.add(id(v.low), 0, v.lows[static_cast<size_t>(r)]);
            p.changes.add(id(v.high), 0, v.highs[static_cast<size_t>(r)]);
            p.block(kFrames);
        },
        [&](int index) { return p.plugin->controller()->getParamNormalized(id(index)); });
    EXPECT_EQ(lost, 0) << "rounds that lost a value, of " << kRounds;
}

// A host that answers a report of the plug-in by setting another split from another thread at that moment (its GUI
// thread, while the set of its audio thread's automation is being reported): the value is taken, although the
// reporting thread is inside its report, where a value set from that thread itself would be a call back and refused.
TEST(ConcurrentHostSplitThreads, Vst2ASetFromAnotherThreadWhileOneIsReportedIsTaken)
{
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    Norix::CProperty* splits[3];
    for (int i = 0; i < 3; ++i)
        splits[i] = reference->getParameterById(MBCParam::kLowSplit + i);
    std::unique_ptr<Host::Vst2Plugin> plugin = startedVst2();
    ASSERT_TRUE(plugin);
    const int low = splits[0]->getHostIndex(), high = splits[2]->getHostIndex();
    const float low100 = static_cast<float>(splits[0]->toNormalized(100.0));
    const float high600 = static_cast<float>(splits[2]->toNormalized(600.0));
    const std::thread::id reporter = std::this_thread::get_id();
    std::atomic<bool> answered{false};
    plugin->setAutomationHook([&](int32_t, float) {
        if (std::this_thread::get_id() != reporter || answered.exchange(true))
            return;
        std::thread gui([&] { plugin->setParameter(low, low100); });
        gui.join();
    });
    plugin->setParameter(high, high600); // moves Mid aside to 450 Hz, which is reported on this thread
    ASSERT_TRUE(answered.load()) << "no report";
    plugin->setAutomationHook(nullptr);
    EXPECT_NEAR(plugin->getParameter(low), low100, 1e-6) << "the value set while a report ran is lost";
    EXPECT_NEAR(plugin->getParameter(high), high600, 1e-6);
    EXPECT_NEAR(splits[1]->toPlain(plugin->getParameter(splits[1]->getHostIndex())), 450.0, 1e-2);
}
