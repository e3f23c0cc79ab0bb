// Parameters changed from a second thread while audio runs (run under ThreadSanitizer too).
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

// Every parameter (host-visible or not: lookahead, band count, splitter type, master limiter included) is set to
// random values from a second thread for three seconds of audio; the output stays finite and bounded.
TEST(ConcurrentEffectAutomation, EveryParameterChangesWhileAudioRuns)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    TestHost::Driver host(*effect, 44100.0, 256);
    std::atomic<bool> done{false};
    std::atomic<long> changes{0};
    std::thread automation([&] {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const int count = effect->getParameterCount();
        while (!done.load()) {
            Norix::CProperty* p = effect->getParameter(static_cast<int>(random() % static_cast<unsigned>(count)));
            p->setNormalizedValue(unit(random));
            if (random() % 8 == 0)
                effect->getHostParameter(static_cast<int>(random() % 84))->setNormalizedValue(unit(random));
            if (random() % 64 == 0)
                effect->setAudibleBands(random() & 1, random() & 1, true, random() & 1);
            changes.fetch_add(1);
        }
    });
    long n = 0;
    bool finite = true;
    // Three seconds of audio, and on until the automation has made its changes meanwhile (however the threads
    // are scheduled).
    for (int block = 0; block < 3 * 44100 / 256 || changes.load() <= 100; ++block) {
        for (int i = 0; i < 256; ++i, ++n) {
            host.input(0)[i] = static_cast<float>(0.8 * std::sin(0.031 * n));
            host.input(1)[i] = static_cast<float>(0.8 * std::sin(0.017 * n));
        }
        host.processBlock(block % 7 == 0 ? 200 : 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite(host.output(c)[i]) && std::fabs(host.output(c)[i]) < 100.0f;
    }
    done = true;
    automation.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(changes.load(), 100);
}

// The host's state save and load, and the editor's band presets, while audio runs.
TEST(ConcurrentEffectAutomation, StateCallsWhileAudioRuns)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    TestHost::Driver host(*effect, 48000.0, 512);
    std::atomic<bool> done{false};
    std::thread state([&] {
        std::vector<uint8_t> saved = EffectTest::hostState(*effect);
        int round = 0;
        while (!done.load()) {
            effect->setChunk(saved.data(), static_cast<int>(saved.size()));
            const std::vector<uint8_t> band = EffectTest::presetChunk(*effect, CMBCPlugin::kChunkBandComp, 1);
            effect->setChunkFor(1 + round % 4, band.data(), static_cast<int>(band.size()));
            saved = EffectTest::hostState(*effect);
            ++round;
        }
    });
    host.fillInputs(0.25f);
    for (int block = 0; block < 200; ++block)
        host.processBlock(512);
    done = true;
    state.join();
    EXPECT_TRUE(std::isfinite(host.output(0)[0]));
}
