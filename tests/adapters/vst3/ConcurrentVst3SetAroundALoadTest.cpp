// A host that sets a value from one of its controls and at once loads a state that holds another, with the built
// VST 3 bundle (Carla, with Absolut Output Gain set as a state loaded, ended louder than the state under a control
// that showed the loaded value). Its audio thread plays a block about every 250 us; its main thread sets the gain
// to +6 dB or +9.6 dB (the control shows the value, which goes out with the next block), waits a lead of 0 to
// 400 us, loads a state saved at 0 dB (setState, then the controller's setComponentState) and reads every value back
// into its controls. Its controls also follow the plug-in's output parameter changes after every block. Whichever
// block the value goes out with (one before the load, one that gives way to it, the first after it), the controls
// end at the effect's values. Runs under the sanitizers (ThreadSanitizer included).
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 64;
constexpr int kTries = 300;
constexpr auto kBlockPause = std::chrono::microseconds(250); // the audio thread's rest between blocks
constexpr int kLeadSpan = 400;                                 // us: leads from 0 to this
constexpr long kBlocksToSettle = 3;                            // blocks played after each load before the check

// The host's side: a control for each parameter and the values the controls have set that wait for the next
// block. One lock guards both; the audio thread holds it from taking the waiting values until it has taken the
// block's output parameter changes into the controls. So a value goes out with the next block that starts after
// it was set, as with a host that takes its waiting values as it calls process: never with a block that took what
// was waiting before the set and reaches the plug-in only after the load.
struct HostControls {
    std::mutex lock;
    std::map<ParamID, double> shown;
    std::vector<std::pair<ParamID, double>> waiting;
};

struct Mismatch {
    int attempt;
    int leadMicros;
    ParamID id;
    double shown;
    double effect;
};

TEST(ConcurrentVst3SetAroundALoad, TheHostsControlsEndAtTheEffectsValues)
{
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(kRate, kFrames));
    Host::Vst3Plugin& plugin = *p.plugin;
    IEditController* controller = plugin.controller();
    const long gainId = p.findParameter("Absolut Output Gain");
    ASSERT_GE(gainId, 0);
    const ParamID gain = static_cast<ParamID>(gainId);
    // -12 dB .. +12 dB, linear.
    ASSERT_EQ(plugin.valueText(gain, 0.5), "0.0dB");
    ASSERT_EQ(plugin.valueText(gain, 0.75), "6.0dB");
    ASSERT_EQ(plugin.valueText(gain, 0.9), "9.6dB");
    ASSERT_EQ(controller->getParamNormalized(gain), 0.5);
    std::vector<uint8_t> state; // Absolut Output Gain at 0 dB
    ASSERT_TRUE(plugin.getState(state));

    std::vector<ParamID> ids;
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_TRUE(plugin.parameterInfo(i, info));
        ids.push_back(info.id);
    }
    HostControls controls;
    for (ParamID id : ids)
        controls.shown[id] = controller->getParamNormalized(id);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        Host::Vst3ParameterChanges reported;
        while (!stop.load(std::memory_order_acquire)) {
            {
                std::lock_guard<std::mutex> guard(controls.lock);
                for (const auto& [id, value] : controls.waiting)
                    p.changes.add(id, 0, value);
                controls.waiting.clear();
                reported.clear();
                float* ins[2] = {p.inL.data(), p.inR.data()};
                float* outs[2] = {p.outL.data(), p.outR.data()};
                EXPECT_EQ(plugin.process(ins, 1, outs, 1, kFrames, &p.changes, nullptr, &p.context, &reported),
                          kResultOk);
                p.changes.clear();
                for (const auto& [id, value] : Vst3Test::lastPoints(reported))
                    controls.shown[id] = value;
            }
            blocks.fetch_add(1, std::memory_order_release);
            std::this_thread::sleep_for(kBlockPause);
        }
    });
    auto waitBlocks = [&](long count) {
        const long target = blocks.load(std::memory_order_acquire) + count;
        while (blocks.load(std::memory_order_acquire) < target)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    };
    waitBlocks(kBlocksToSettle);

    std::vector<Mismatch> mismatches;
    int attemptsApart = 0;
    int endedAtTheSetValue = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const double set = attempt % 2 == 0 ? 0.75 : 0.9; // +6 dB, +9.6 dB: new each time
        // The leads in a scattered order over 0 .. kLeadSpan us.
        const int leadMicros = (attempt * 137) % (kLeadSpan + 1);
        {
            std::lock_guard<std::mutex> guard(controls.lock);
            controls.shown[gain] = set;
            controls.waiting.push_back({gain, set});
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(leadMicros);
        while (std::chrono::steady_clock::now() < until) {
            // busy: a sleep this short oversleeps
        }
        const tresult loaded = plugin.setComponentOnlyState(state);
        EXPECT_EQ(loaded, kResultOk);
        EXPECT_EQ(plugin.setControllerComponentState(state), kResultOk);
        if (loaded != kResultOk)
            break;
        {
            std::lock_guard<std::mutex> guard(controls.lock);
            for (ParamID id : ids)
                controls.shown[id] = controller->getParamNormalized(id);
        }
        waitBlocks(kBlocksToSettle);
        std::lock_guard<std::mutex> guard(controls.lock); // no block runs meanwhile
        bool apart = false;
        for (ParamID id : ids) {
            const double effect = controller->getParamNormalized(id); // the controller follows the effect
            if (std::fabs(controls.shown[id] - effect) > 1e-6) {
                apart = true;
                if (mismatches.size() < 5)
                    mismatches.push_back({attempt, leadMicros, id, controls.shown[id], effect});
            }
        }
        attemptsApart += apart ? 1 : 0;
        endedAtTheSetValue += std::fabs(controller->getParamNormalized(gain) - set) < 1e-6 ? 1 : 0;
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    std::string examples;
    for (const Mismatch& m : mismatches)
        examples += "\n  try " + std::to_string(m.attempt) + " (lead " + std::to_string(m.leadMicros) + " us): " +
                 plugin.parameterTitle(static_cast<int>(std::find(ids.begin(), ids.end(), m.id) - ids.begin())) +
                 " shows " + plugin.valueText(m.id, m.shown) + ", the effect holds " + plugin.valueText(m.id, m.effect);
    EXPECT_EQ(attemptsApart, 0) << "in " << attemptsApart << " of " << kTries
                                << " tries the host's controls ended apart from the effect (" << endedAtTheSetValue
                                << " tries ended at the value set, the others at the state's):" << examples;
}

} // namespace
