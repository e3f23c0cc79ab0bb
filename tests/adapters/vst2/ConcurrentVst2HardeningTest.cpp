// The built library under a hostile host: random automation from a second thread while audio runs, chunks saved
// and restored mid-stream, sample-rate and block-size changes between suspend and resume, bypass toggles, silence
// and non-finite input. The output stays finite and the effect recovers. Runs under the sanitizers.
#include "host/effects/Vst2Loader.h"

#include "tests/adapters/HardeningInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using HardeningInput::Input;

// The audio thread's block count, which other threads wait on.
class BlockCount {
public:
    void add()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    // Waits until the count is beyond seen (then stores it there) or the count is finished; false once finished.
    bool waitBeyond(long seen, long& now)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return count_ > seen || finished_; });
        now = count_;
        return !finished_;
    }
    long now()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long count_ = 0;
    bool finished_ = false;
};

struct AudioRun {
    std::vector<float> in[2], out[2];
    long frames = 0;
    bool allFinite = true;

    // Processes one block of n frames (n at most the buffers' size) of the given input; the peak of the output.
    float block(Host::Vst2Plugin& plugin, int n, Input input)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                in[ch][i] = HardeningInput::sample(input, frames, i);
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        plugin.timeInfo().samplePos = static_cast<double>(frames);
        plugin.timeInfo().ppqPos = static_cast<double>(frames) * 2.0 / 48000.0;
        plugin.process(ins, outs, n);
        frames += n;
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i) {
                if (!std::isfinite(out[ch][i]))
                    allFinite = false;
                else
                    peak = std::max(peak, std::fabs(out[ch][i]));
            }
        return peak;
    }
};

TEST(ConcurrentVst2Hardening, SurvivesAHostileHost)
{
    std::string error;
    auto plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(plugin) << error;
    plugin->timeInfo().flags |= kVstTransportPlaying;
    plugin->setSampleRate(48000.0f);
    plugin->setBlockSize(512);
    plugin->resume();
    const int params = plugin->effect()->numParams;

    const std::vector<uint8_t> initial = plugin->getChunk(true);
    ASSERT_FALSE(initial.empty());

    AudioRun run;
    for (int ch = 0; ch < 2; ++ch) {
        run.in[ch].resize(8192);
        run.out[ch].resize(8192);
    }

    // Audio on a thread of its own; this thread plays the host's main thread. The other threads wait for audio
    // blocks on a condition, so the audio thread has the processor to itself whenever they have nothing to do.
    std::atomic<int> phase{0}; // 0 tones, 1 silence, 2 non-finite
    std::atomic<bool> audioStop{false};
    BlockCount blocks;

    // Random automation from a second thread for as long as audio runs: a few changes for every audio block, so
    // the work is bounded by the blocks, however the threads are scheduled.
    constexpr int kChangesPerBlock = 8;
    std::atomic<long> automated{0};
    std::thread automation([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> index(0, params - 1);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (long seen = 0; blocks.waitBeyond(seen, seen);) {
            for (int k = 0; k < kChangesPerBlock; ++k) {
                const int i = index(random);
                if (i == 83)
                    continue; // the effect's bypass is toggled on purpose below
                plugin->setParameter(i, value(random));
                automated.fetch_add(1, std::memory_order_relaxed);
            }
        }
    });

    std::thread audio([&] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> size(1, 2048); // also longer than the announced block size
        while (!audioStop.load(std::memory_order_relaxed)) {
            const Input input = static_cast<Input>(phase.load(std::memory_order_relaxed));
            run.block(*plugin, size(random), input);
            blocks.add();
        }
    });

    auto waitBlocks = [&](long count) {
        long now = blocks.now();
        const long target = now + count;
        while (now < target && blocks.waitBeyond(now, now)) {
        }
    };

    std::vector<uint8_t> saved;
    const float rates[] = {44100.0f, 96000.0f, 48000.0f, 22050.0f, 192000.0f};
    const int sizes[] = {64, 4096, 1, 333, 512};
    for (int round = 0; round < 5; ++round) {
        waitBlocks(20);
        saved = plugin->getChunk(true);
        ASSERT_FALSE(saved.empty());
        waitBlocks(10);
        EXPECT_EQ(plugin->setChunk(saved, true), static_cast<intptr_t>(saved.size()));
        EXPECT_EQ(plugin->setChunk(saved, false), static_cast<intptr_t>(saved.size()));
        plugin->dispatch(effSetBypass, 0, round & 1);
        waitBlocks(10);
        plugin->suspend();
        plugin->setSampleRate(rates[round]);
        plugin->setBlockSize(sizes[round]);
        plugin->resume();
        phase.store(round % 3);
        waitBlocks(10);
        phase.store(0);
    }
    plugin->dispatch(effSetBypass, 0, 0);
    waitBlocks(10);
    audioStop.store(true);
    audio.join();
    blocks.finish();
    automation.join();
    EXPECT_GT(automated.load(), 0);
    EXPECT_TRUE(run.allFinite);

    // After non-finite input the effect recovers: tones come out again, finite (with the settings it started
    // with, since random automation may have silenced it).
    plugin->suspend();
    plugin->setSampleRate(48000.0f);
    plugin->setBlockSize(512);
    plugin->resume();
    ASSERT_EQ(plugin->setChunk(initial, true), static_cast<intptr_t>(initial.size()));
    for (int i = 0; i < 20; ++i)
        run.block(*plugin, 512, Input::NonFinite);
    for (int i = 0; i < 5; ++i)
        run.block(*plugin, 512, Input::Silence);
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i)
        peak = std::max(peak, run.block(*plugin, 512, Input::Tones));
    EXPECT_TRUE(run.allFinite);
    EXPECT_GT(peak, 0.01f);
}

} // namespace
