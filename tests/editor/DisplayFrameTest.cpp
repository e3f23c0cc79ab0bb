// The editor's display frame: blocks and meter readings come out in the order they went in, with their samples; a
// full frame refuses what finds no room and keeps what it holds; a block that would run past the end of the ring
// lies in one piece at its beginning; discard drops what waits; and a second thread writing while the first takes
// loses nothing it was told was kept. Writing allocates nothing.
#include "editor/window/CDisplayFrame.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The signals of one block, every sample of band b's signals and of the input and output a known value.
struct TestBlock {
    explicit TestBlock(int frames, float base = 0.0f) : frames(frames)
    {
        for (int b = 0; b < CDisplayFrame::kBandCount; ++b)
            for (int s = 0; s < 3; ++s)
                band[b][s].assign(static_cast<size_t>(frames), base + static_cast<float>(10 * b + s));
        input.allocate(frames);
        output.allocate(frames);
        for (int i = 0; i < frames; ++i) {
            input.left()[i] = base + 100.0f + static_cast<float>(i);
            input.right()[i] = base + 200.0f;
            output.left()[i] = base + 300.0f;
            output.right()[i] = base + 400.0f + static_cast<float>(i);
        }
    }

    CDisplayFrame::BlockSource source(int length, bool offBand1 = false) const
    {
        CDisplayFrame::BlockSource s;
        s.frames = frames;
        for (int b = 0; b < CDisplayFrame::kBandCount; ++b) {
            s.bands[b].a = band[b][0].data();
            s.bands[b].b = band[b][1].data();
            s.bands[b].gain = band[b][2].data();
            s.bands[b].length = length;
            s.bands[b].off = offBand1 && b == 1;
        }
        s.input = &input;
        s.output = &output;
        return s;
    }

    int frames;
    std::vector<float> band[CDisplayFrame::kBandCount][3];
    Norix::CStereoBuffer input;
    Norix::CStereoBuffer output;
};

// Every block taken must show exactly its source's samples (source base).
void expectSamples(const CDisplayFrame::Block& block, int frames, int length, float base, bool offBand1)
{
    ASSERT_EQ(block.frames, frames);
    for (int b = 0; b < CDisplayFrame::kBandCount; ++b) {
        const bool off = offBand1 && b == 1;
        EXPECT_EQ(block.off[b], off);
        EXPECT_EQ(block.length[b], length);
        if (off)
            continue;
        for (int i = 0; i < length; ++i) {
            ASSERT_EQ(block.a[b][i], base + static_cast<float>(10 * b)) << b << " " << i;
            ASSERT_EQ(block.b[b][i], base + static_cast<float>(10 * b + 1)) << b << " " << i;
            ASSERT_EQ(block.gain[b][i], base + static_cast<float>(10 * b + 2)) << b << " " << i;
        }
    }
    ASSERT_EQ(block.input.frames(), frames);
    ASSERT_EQ(block.output.frames(), frames);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(block.input.left()[i], base + 100.0f + static_cast<float>(i));
        ASSERT_EQ(block.input.right()[i], base + 200.0f);
        ASSERT_EQ(block.output.left()[i], base + 300.0f);
        ASSERT_EQ(block.output.right()[i], base + 400.0f + static_cast<float>(i));
    }
}

CDisplayFrame::Meters reading(float peak)
{
    CDisplayFrame::Meters m;
    m.snapshot.outputPeak = peak;
    m.dpcPlaying[2] = true;
    return m;
}

} // namespace

TEST(DisplayFrameTest, BlocksAndReadingsComeOutInOrderWithTheirSamples)
{
    auto frame = std::make_unique<CDisplayFrame>();
    const TestBlock first(64, 0.0f);
    const TestBlock second(32, 1000.0f);
    {
        AllocationCounter counter;
        EXPECT_TRUE(frame->push(first.source(64, true)));
        EXPECT_TRUE(frame->pushMeters(reading(0.5f)));
        EXPECT_TRUE(frame->push(second.source(20)));
        EXPECT_EQ(counter.count(), 0u);
    }
    std::vector<int> order;
    const int handed = frame->take(
        [&](const CDisplayFrame::Block& block) {
            if (order.empty())
                expectSamples(block, 64, 64, 0.0f, true);
            else
                expectSamples(block, 32, 20, 1000.0f, false);
            order.push_back(0);
        },
        [&](const CDisplayFrame::Meters& m) {
            EXPECT_EQ(m.snapshot.outputPeak, 0.5f);
            EXPECT_TRUE(m.dpcPlaying[2]);
            EXPECT_FALSE(m.dpcPlaying[1]);
            order.push_back(1);
        });
    EXPECT_EQ(handed, 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 0}));
    // Taken once only.
    EXPECT_EQ(frame->take([](const CDisplayFrame::Block&) {}, [](const CDisplayFrame::Meters&) {}), 0);
    EXPECT_EQ(frame->getRefused(), 0u);
}

TEST(DisplayFrameTest, AFullFrameRefusesAndKeepsWhatItHolds)
{
    // Blocks of 4096 frames take 16 x 4096 samples: four fill the ring; 256 readings fill the records.
    const struct {
        const char* what;
        int blocks;   // blocks of 4096 frames pushed first
        int readings; // then readings
    } cases[] = {{"samples full", 4, 0}, {"records full", 0, CDisplayFrame::kRecords}};
    const TestBlock big(4096, 7.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = std::make_unique<CDisplayFrame>();
        for (int i = 0; i < c.blocks; ++i)
            ASSERT_TRUE(frame->push(big.source(4096)));
        for (int i = 0; i < c.readings; ++i)
            ASSERT_TRUE(frame->pushMeters(reading(static_cast<float>(i))));
        EXPECT_FALSE(frame->push(big.source(4096)));
        EXPECT_EQ(frame->getRefused(), 1u);
        int blocks = 0;
        int readings = 0;
        frame->take(
            [&](const CDisplayFrame::Block& block) {
                expectSamples(block, 4096, 4096, 7.0f, false);
                ++blocks;
            },
            [&](const CDisplayFrame::Meters& m) { EXPECT_EQ(m.snapshot.outputPeak, static_cast<float>(readings++)); });
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(readings, c.readings);
        // Room again.
        EXPECT_TRUE(frame->push(big.source(4096)));
    }
    // A block larger than the whole ring is refused at once.
    auto frame = std::make_unique<CDisplayFrame>();
    const TestBlock huge(CDisplayFrame::kSamples / 16 + 1);
    EXPECT_FALSE(frame->push(huge.source(huge.frames)));
    EXPECT_EQ(frame->getRefused(), 1u);
}

TEST(DisplayFrameTest, BlocksLieInOnePieceAcrossTheEndOfTheRing)
{
    // Block sizes that do not divide the ring: every round's blocks come out whole wherever they lie.
    auto frame = std::make_unique<CDisplayFrame>();
    const int sizes[] = {1000, 3000, 4096, 77, 2500};
    for (int round = 0; round < 40; ++round) {
        const int frames = sizes[round % 5];
        const TestBlock block(frames, static_cast<float>(round * 1000));
        ASSERT_TRUE(frame->push(block.source(frames, round % 2 == 1)));
        ASSERT_TRUE(frame->push(block.source(frames / 2)));
        int seen = 0;
        frame->take(
            [&](const CDisplayFrame::Block& b) {
                if (seen++ == 0)
                    expectSamples(b, frames, frames, static_cast<float>(round * 1000), round % 2 == 1);
                else
                    expectSamples(b, frames, frames / 2, static_cast<float>(round * 1000), false);
            },
            [](const CDisplayFrame::Meters&) {});
        ASSERT_EQ(seen, 2);
    }
    EXPECT_EQ(frame->getRefused(), 0u);
}

TEST(DisplayFrameTest, DiscardDropsWhatWaits)
{
    auto frame = std::make_unique<CDisplayFrame>();
    const TestBlock big(4096, 3.0f);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(frame->push(big.source(4096)));
    ASSERT_TRUE(frame->pushMeters(reading(1.0f)));
    frame->discard();
    EXPECT_EQ(frame->take([](const CDisplayFrame::Block&) {}, [](const CDisplayFrame::Meters&) {}), 0);
    // All the room is free again.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(frame->push(big.source(4096)));
}

// One thread writes numbered blocks as the audio thread does, this one takes them as the idle pass does: every
// block the writer was told was kept arrives once, whole and in order, however the two are scheduled.
TEST(DisplayFrameTest, ASecondThreadWritesWhileTheUiTakes)
{
    auto frame = std::make_unique<CDisplayFrame>();
    constexpr int kBlocks = 3000;
    std::atomic<bool> done{false};
    std::vector<int> kept;
    std::thread audio([&] {
        for (int n = 0; n < kBlocks; ++n) {
            const int frames = 256 + (n % 7) * 300;
            const TestBlock block(frames, static_cast<float>(n));
            if (frame->push(block.source(frames)))
                kept.push_back(n);
            CDisplayFrame::Meters m;
            m.snapshot.outputPeak = static_cast<float>(n);
            if (frame->pushMeters(m))
                kept.push_back(-n - 1);
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<int> arrived;
    const auto takeAll = [&] {
        frame->take(
            [&](const CDisplayFrame::Block& block) {
                const int n = static_cast<int>(block.a[0][0]);
                expectSamples(block, 256 + (n % 7) * 300, 256 + (n % 7) * 300, static_cast<float>(n), false);
                arrived.push_back(n);
            },
            [&](const CDisplayFrame::Meters& m) { arrived.push_back(-static_cast<int>(m.snapshot.outputPeak) - 1); });
    };
    while (!done.load(std::memory_order_acquire))
        takeAll();
    audio.join();
    takeAll();
    EXPECT_EQ(arrived, kept);
    EXPECT_EQ(static_cast<uint64_t>(kept.size()) + frame->getRefused(), 2u * kBlocks);
}
