// The AAX interface under a busy host: random parameter updates from a second thread while two instances (stereo
// and mono/mono) render blocks of up to 4096 frames on a third, and the main thread saves and restores chunks,
// offers damaged ones and makes edits meanwhile. The output stays finite and the state round trip holds. And a host
// that saves its session while it plays, some saves made from inside a render call: no render call is silenced for
// it. Runs under the sanitizers (ThreadSanitizer included).
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "tests/adapters/SaveInsideBlock.h"
#include "tests/adapters/aax/AaxFakeHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using AaxFake::Instance;

TEST(ConcurrentAaxHardening, UpdatesAndChunksWhileRendering)
{
    constexpr int kMaxFrames = 4096;
    Instance stereo, mono;
    const std::vector<char> initial = stereo.saveChunk();
    ASSERT_FALSE(initial.empty());

    std::vector<const char*> ids;
    for (int i = 0; i < stereo.wrapper()->getParameterCount(); ++i)
        if (std::string(stereo.wrapper()->getParameterId(i)) != "kBypass")
            ids.push_back(stereo.wrapper()->getParameterId(i));

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> updates{0};
    std::atomic<bool> finite{true};

    // The host's automation thread.
    std::thread automation([&] {
        std::mt19937 random(5);
        std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        while (!stop.load(std::memory_order_relaxed)) {
            const char* id = ids[pick(random)];
            Instance& target = (updates.load(std::memory_order_relaxed) & 1) != 0 ? mono : stereo;
            target.wrapper()->UpdateParameterNormalizedValue(id, value(random), AAX_eUpdateSource_Parameter);
            double seen = 0.0;
            target.wrapper()->GetParameterNormalizedValue(id, &seen);
            updates.fetch_add(1, std::memory_order_relaxed);
        }
    });

    // The host's audio thread.
    std::thread audio([&] {
        std::mt19937 random(9);
        std::uniform_int_distribution<int> size(0, kMaxFrames / 2);
        std::vector<float> inL(kMaxFrames), inR(kMaxFrames), outL(kMaxFrames), outR(kMaxFrames);
        long position = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const long b = blocks.load(std::memory_order_relaxed);
            const int n = b % 5 == 0 ? kMaxFrames : size(random); // 4096 frames now and then
            for (int i = 0; i < n; ++i) {
                const double t = static_cast<double>(position + i) / 44100.0;
                inL[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * M_PI * 97 * t));
                inR[static_cast<size_t>(i)] = static_cast<float>(0.4 * std::sin(2 * M_PI * 2500 * t));
            }
            float* ins[2] = {inL.data(), inR.data()};
            float* outs[2] = {outL.data(), outR.data()};
            stereo.controller.transport.location = position;
            mono.controller.transport.location = position;
            stereo.render(NorixAAXLayout::StereoStereo, ins, outs, n);
            bool ok = true;
            for (int i = 0; i < n; ++i)
                ok = ok && std::isfinite(outL[static_cast<size_t>(i)]) && std::isfinite(outR[static_cast<size_t>(i)]);
            mono.render(NorixAAXLayout::MonoMono, ins, outs, n);
            for (int i = 0; i < n; ++i)
                ok = ok && std::isfinite(outL[static_cast<size_t>(i)]);
            if (!ok)
                finite.store(false);
            position += n;
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    auto waitBlocks = [&](long count) {
        const long target = blocks.load(std::memory_order_acquire) + count;
        while (blocks.load(std::memory_order_acquire) < target)
            std::this_thread::yield();
    };

    // The host's main thread: saves and restores, refuses damage, counts changes, and the editor's edits.
    for (int round = 0; round < 3; ++round) {
        waitBlocks(5);
        for (Instance* instance : {&stereo, &mono}) {
            const std::vector<char> saved = instance->saveChunk();
            ASSERT_FALSE(saved.empty());
            EXPECT_EQ(instance->loadChunk(saved), AAX_SUCCESS);
            const std::vector<char> damaged(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 3));
            EXPECT_EQ(instance->loadChunk(damaged), AAX_ERROR_CHUNK_REFUSED);
            int32_t changes = 0;
            instance->wrapper()->GetNumberOfChanges(&changes);
            const int index = 3 + round;
            instance->wrapper()->beginEdit(index);
            instance->wrapper()->setParameterAutomated(index, 0.1f * static_cast<float>(round));
            instance->wrapper()->endEdit(index);
        }
        waitBlocks(3);
    }
    stop.store(true);
    audio.join();
    automation.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GT(updates.load(), 0);

    // Quiet again: a saved state restores byte for byte.
    EXPECT_EQ(stereo.loadChunk(initial), AAX_SUCCESS);
    EXPECT_EQ(stereo.saveChunk(), initial);
}

// The host's transport; when cued, the plug-in's question for the tempo (asked inside a render call that runs)
// saves from inside the call.
class TransportThatSaves : public AaxFake::Transport {
public:
    explicit TransportThatSaves(SaveTest::SaveInsideBlock& saves) : saves_(saves) {}
    AAX_Result GetCurrentTempo(double* bpm) const override
    {
        if (std::exchange(cued, false))
            saves_.saveNow();
        return Transport::GetCurrentTempo(bpm);
    }
    mutable bool cued = false; // [audio thread]

private:
    SaveTest::SaveInsideBlock& saves_;
};

// The host saves the session (the chunk's size and the chunk) again a millisecond after each save while its audio
// thread renders a steady loud tone, leaving a little time between render calls as hosts do; every 50th call the save
// meets the call for certain: from inside it the host saves and waits for the save to return. Saving only reads: the
// save returns while the call runs, and no render call comes out silent for it.
TEST(ConcurrentAaxHardening, SavingWhileRenderingSilencesNothing)
{
    constexpr int kFrames = 256;
    constexpr int kCalls = 1500;
    constexpr int kLatencyCalls = 8; // the effect's latency (12.5 ms) is over by then
    constexpr int kSaveInsideEvery = 50;
    Instance instance;
    SaveTest::SaveInsideBlock saves;
    TransportThatSaves transport(saves);
    instance.transportNode.transport = &transport;
    std::atomic<bool> rendered{false};
    std::vector<int> silent;
    std::thread audio([&] {
        std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
        long position = 0;
        for (int call = 0; call < kCalls; ++call) {
            for (int i = 0; i < kFrames; ++i)
                inL[static_cast<size_t>(i)] = inR[static_cast<size_t>(i)] =
                    static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(position + i) / 44100.0));
            float* ins[2] = {inL.data(), inR.data()};
            float* outs[2] = {outL.data(), outR.data()};
            transport.location = position;
            transport.cued = call % kSaveInsideEvery == kSaveInsideEvery - 1;
            instance.render(NorixAAXLayout::StereoStereo, ins, outs, kFrames);
            position += kFrames;
            bool quiet = true;
            for (int i = 0; i < kFrames; ++i)
                quiet = quiet && outL[static_cast<size_t>(i)] == 0.0f && outR[static_cast<size_t>(i)] == 0.0f;
            if (quiet && call >= kLatencyCalls)
                silent.push_back(call);
            std::this_thread::sleep_for(std::chrono::microseconds(100)); // the host's time between calls
        }
        rendered.store(true, std::memory_order_release);
    });
    const int saved = saves.serve([&] { EXPECT_FALSE(instance.saveChunk().empty()); },
                                  [&] { return rendered.load(std::memory_order_acquire); });
    audio.join();
    if (saves.heldBack())
        ADD_FAILURE() << "a save made inside a render call did not return within "
                      << SaveTest::SaveInsideBlock::kPatience.count() << " s: it waited for the call to end";
    else
        EXPECT_EQ(saves.asked(), kCalls / kSaveInsideEvery); // every cued call saved from inside
    EXPECT_TRUE(silent.empty()) << silent.size() << " of " << kCalls << " render calls silent (the first, call "
                                << silent.front() << ") while the host saved " << saved << " times";
}

} // namespace
