// A host that saves its project while it plays, with the built VST 3 bundle: its audio thread plays a steady loud
// tone block after block, with a new value of Split Freq. Low in every block (an automation lane), while its main
// thread asks for the component's state about every millisecond (a project save, a periodic backup). Saving only
// reads: no block is silenced and every value the host sends is taken in its own block. Runs under the sanitizers
// (ThreadSanitizer included).
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 256;
constexpr int kBlocks = 2000;     // about ten seconds of audio
constexpr int kLatencyBlocks = 8; // the effect's latency (12.5 ms) is over by then

TEST(ConcurrentVst3SaveWhilePlaying, NoBlockIsSilencedAndEveryValueIsTaken)
{
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(kRate, kFrames));
    const long lowId = p.findParameter("Split Freq. Low");
    ASSERT_GE(lowId, 0);
    const ParamID low = static_cast<ParamID>(lowId);
    IEditController* controller = p.plugin->controller();

    std::atomic<bool> saved{false}; // the first state is in: the blocks from then on meet the saves
    std::atomic<bool> played{false};
    std::vector<int> silentBlocks;
    std::vector<int> valuesNotTaken;
    std::thread audio([&] {
        while (!saved.load(std::memory_order_acquire))
            std::this_thread::yield();
        long position = 0;
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kFrames; ++i) {
                const float x = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (position + i) / kRate));
                p.inL[static_cast<size_t>(i)] = p.inR[static_cast<size_t>(i)] = x;
            }
            position += kFrames;
            // Split Freq. Low glides between two values of its lane, far from the other splits.
            const double value = 0.25 + 0.05 * static_cast<double>(b % 100) / 100.0;
            p.changes.add(low, 0, value);
            EXPECT_EQ(p.block(kFrames), kResultOk);
            bool silent = true;
            for (int i = 0; i < kFrames; ++i)
                silent = silent && p.outL[static_cast<size_t>(i)] == 0.0f && p.outR[static_cast<size_t>(i)] == 0.0f;
            if (silent && b >= kLatencyBlocks)
                silentBlocks.push_back(b);
            if (std::fabs(controller->getParamNormalized(low) - value) > 1e-6)
                valuesNotTaken.push_back(b);
        }
        played.store(true, std::memory_order_release);
    });

    int saves = 0;
    std::vector<uint8_t> state;
    do {
        EXPECT_TRUE(p.plugin->getState(state));
        ++saves;
        saved.store(true, std::memory_order_release);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (!played.load(std::memory_order_acquire));
    audio.join();

    EXPECT_TRUE(silentBlocks.empty()) << silentBlocks.size() << " of " << kBlocks << " blocks silent (the first, block "
                                      << silentBlocks.front() << ") while the host saved " << saves << " times";
    EXPECT_TRUE(valuesNotTaken.empty()) << valuesNotTaken.size() << " of " << kBlocks
                                        << " values of Split Freq. Low not taken in their block (the first, block "
                                        << valuesNotTaken.front() << ")";
}

} // namespace
