// A host that saves its project while it plays, with the built VST 3 bundle: its audio thread plays a steady loud tone
// block after block, leaving a little time between blocks as hosts do, with a new value of Split Freq. Low in every
// block (an automation lane), while its main thread asks for the component's state again a millisecond after each save
// (a project save, a periodic backup). Every 50th block the save meets the block for certain: from inside the block
// (the plug-in reading the block's parameter changes) the host saves and waits for the save to return. Saving only
// reads: the save returns while the block runs, no block is silenced and every value the host sends is taken in its own
// block. Runs under the sanitizers (ThreadSanitizer included).
#include "tests/adapters/SaveInsideBlock.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 256;
constexpr int kBlocks = 2000;     // about ten seconds of audio
constexpr int kLatencyBlocks = 8; // the effect's latency (12.5 ms) is over by then
constexpr int kSaveInsideEvery = 50;

// The host's parameter changes of a block; when cued, the plug-in's first look at them (inside the block) saves from
// inside the block.
class ChangesThatSave : public Host::Vst3ParameterChanges {
public:
    explicit ChangesThatSave(SaveTest::SaveInsideBlock& saves) : saves_(saves) {}
    int32 getParameterCount() override
    {
        if (std::exchange(cued, false))
            saves_.saveNow();
        return Vst3ParameterChanges::getParameterCount();
    }
    bool cued = false; // [audio thread]

private:
    SaveTest::SaveInsideBlock& saves_;
};

TEST(ConcurrentVst3SaveWhilePlaying, NoBlockIsSilencedAndEveryValueIsTaken)
{
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(kRate, kFrames));
    const long lowId = p.findParameter("Split Freq. Low");
    ASSERT_GE(lowId, 0);
    const ParamID low = static_cast<ParamID>(lowId);
    IEditController* controller = p.plugin->controller();
    SaveTest::SaveInsideBlock saves;
    ChangesThatSave changes(saves);

    std::atomic<bool> played{false};
    std::vector<int> silentBlocks;
    std::vector<int> valuesNotTaken;
    std::thread audio([&] {
        long position = 0;
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kFrames; ++i) {
                const float x = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (position + i) / kRate));
                p.inL[static_cast<size_t>(i)] = p.inR[static_cast<size_t>(i)] = x;
            }
            position += kFrames;
            // Split Freq. Low glides between two values of its lane, far from the other splits.
            const double value = 0.25 + 0.05 * static_cast<double>(b % 100) / 100.0;
            changes.add(low, 0, value);
            changes.cued = b % kSaveInsideEvery == kSaveInsideEvery - 1;
            float* ins[2] = {p.inL.data(), p.inR.data()};
            float* outs[2] = {p.outL.data(), p.outR.data()};
            EXPECT_EQ(p.plugin->process(ins, 1, outs, 1, kFrames, &changes, nullptr, &p.context), kResultOk);
            p.context.projectTimeSamples += kFrames;
            changes.clear();
            bool silent = true;
            for (int i = 0; i < kFrames; ++i)
                silent = silent && p.outL[static_cast<size_t>(i)] == 0.0f && p.outR[static_cast<size_t>(i)] == 0.0f;
            if (silent && b >= kLatencyBlocks)
                silentBlocks.push_back(b);
            if (std::fabs(controller->getParamNormalized(low) - value) > 1e-6)
                valuesNotTaken.push_back(b);
            std::this_thread::sleep_for(std::chrono::microseconds(100)); // the host's time between blocks
        }
        played.store(true, std::memory_order_release);
    });

    std::vector<uint8_t> state;
    const int saved = saves.serve([&] { EXPECT_TRUE(p.plugin->getState(state)); },
                                  [&] { return played.load(std::memory_order_acquire); });
    audio.join();

    if (saves.heldBack())
        ADD_FAILURE() << "a save made inside a block did not return within "
                      << SaveTest::SaveInsideBlock::kPatience.count() << " s: it waited for the block to end";
    else
        EXPECT_EQ(saves.asked(), kBlocks / kSaveInsideEvery); // every cued block saved from inside
    EXPECT_TRUE(silentBlocks.empty()) << silentBlocks.size() << " of " << kBlocks << " blocks silent (the first, block "
                                      << silentBlocks.front() << ") while the host saved " << saved << " times";
    EXPECT_TRUE(valuesNotTaken.empty()) << valuesNotTaken.size() << " of " << kBlocks
                                        << " values of Split Freq. Low not taken in their block (the first, block "
                                        << valuesNotTaken.front() << ")";
}

} // namespace
