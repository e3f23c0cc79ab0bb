// The whole editor with a second thread. An audio thread processes block after block with the editor open (so
// the effect calls both feeds) while the UI thread idles and draws, switches pages, changes the band count and the
// display types, and closes and reopens the editor; the feeds allocate nothing. A host thread loads presets of
// different names while the UI thread shows the name. Bounded work: the UI thread does a fixed number of rounds and
// the other thread runs until it is done, so every round overlaps its work.
#include "engine/effect/MBCParamTable.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/testhost/TestHost.h"
#include "support/alloc/AllocationCounter.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/text/Vesto_TextEdit.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace EditorTest;

namespace {

class ConcurrentEditorWindow : public EditorWindowFixture {
protected:
    // Waits (yielding) until at least n blocks have been processed.
    static void waitFor(const std::atomic<int>& counter, int n)
    {
        while (counter.load() < n)
            std::this_thread::yield();
    }
};

} // namespace

TEST_F(ConcurrentEditorWindow, ProcessesWhileTheUiDrawsSwitchesAndReopens)
{
    constexpr int kBlock = 512;
    constexpr int kRounds = 6;
    setParam(*effect, MBCParam::kShowReadouts, 1.0f);
    setParam(*effect, MBCParam::bandId(0, MBCParam::kDpcOn), 1.0f);
    TestHost::Driver host(*effect, 48000.0, kBlock);
    host.setTempo(120.0);
    host.setPlaying(true);
    host.setPosition(0.0);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    size_t allocations = 0;
    std::thread audio([&] {
        long phase = 0;
        auto block = [&] {
            for (int i = 0; i < kBlock; ++i, ++phase) {
                const float x = 0.6f * std::sin(0.031f * static_cast<float>(phase)) *
                                (0.5f + 0.5f * std::sin(0.0003f * static_cast<float>(phase)));
                host.input(0)[i] = x;
                host.input(1)[i] = -x;
            }
            host.processBlock(kBlock);
            blocks.fetch_add(1);
        };
        for (int i = 0; i < 4; ++i) // the first blocks settle the effect
            block();
        AllocationCounter counter;
        while (!done.load())
            block();
        allocations = counter.count();
    });

    waitFor(blocks, 4);
    for (int round = 0; round < kRounds; ++round) {
        const int seen = blocks.load();
        setParam(*effect, MBCParam::kBandCount, static_cast<float>(1 + round % 4));
        for (int b = 0; b < 4; ++b)
            setParam(*effect, MBCParam::bandId(b, MBCParam::kDisplayType), static_cast<float>((round + b) % 3));
        pressSystemButton();
        // Every round draws while blocks arrive.
        waitFor(blocks, seen + 2);
        pump(2);
        if (round % 3 == 2)
            openEditor(); // closes first
    }
    done.store(true);
    audio.join();

    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(blocks.load(), kRounds * 2);
    ASSERT_TRUE(editor()->isOpen());
    EXPECT_FALSE(editor()->isSystemPageShown());
}

TEST_F(ConcurrentEditorWindow, APresetLoadedOnAHostThreadReachesTheNameField)
{
    // Two states that differ in their names.
    std::vector<std::vector<unsigned char>> states;
    for (const char* name : {"Warm Glue", "A Much Longer Preset Name"}) {
        effect->setPresetName(name);
        void* data = nullptr;
        const int size = effect->getChunk(&data);
        ASSERT_GT(size, 0);
        const auto* bytes = static_cast<const unsigned char*>(data);
        states.emplace_back(bytes, bytes + size);
    }

    constexpr int kLoads = 40;
    std::atomic<int> loads{0};
    std::thread loader([&] {
        for (int i = 0; i < kLoads; ++i) {
            const std::vector<unsigned char>& state = states[static_cast<size_t>(i % 2)];
            effect->setChunk(state.data(), static_cast<int>(state.size()));
            loads.fetch_add(1);
        }
    });
    // The UI thread reads the name (the field's idle pass, its draw) while the loads go on.
    while (loads.load() < kLoads)
        pump();
    loader.join();
    pump(2);

    char name[64];
    effect->getPresetNameProperty().copyText(name, sizeof(name));
    EXPECT_STREQ(name, "A Much Longer Preset Name");
    // The preset name field (the window's seventeenth view) shows it.
    Vesto::CView* field = frame()->getView(16);
    ASSERT_STREQ(field->getClassName(), "Vesto_TextEdit");
    EXPECT_STREQ(static_cast<Vesto::Vesto_TextEdit*>(field)->getText(), name);
}
