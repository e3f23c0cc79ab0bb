// The lookahead detector window against a plain model of its rule: a ring of the last n peaks, scanned whole with
// the library's maximum on every expiry, fed sample by sample whatever the block. Blocks of 0, 1 and odd lengths,
// silence runs, peaks just below and at the silence bound, NaN peaks, restarts, resizes both ways, cleared rings
// and maxima, on every instruction set the window runs on: the output and the held maximum must match the model
// bit for bit, sample for sample.
#include "engine/dynamics/CDetectorWindow.h"

#include "dspvector/DspVector.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

class ModelWindow {
public:
    explicit ModelWindow(int capacity) : capacity_(capacity), ring_(std::max(capacity, 1), 0.0f) {}

    void restart(int n)
    {
        length_ = std::clamp(n, 0, capacity_);
        slots_ = std::max(length_, 1);
        pos_ = 0;
        std::fill(ring_.begin(), ring_.begin() + slots_, 0.0f);
    }

    void resize(int n)
    {
        n = std::clamp(n, 0, capacity_);
        if (n == length_)
            return;
        // Oldest first, then the newest min(old, new) peaks at the end of the new window.
        std::vector<float> ordered;
        for (int k = 0; k < slots_; ++k)
            ordered.push_back(ring_[(pos_ + k) % slots_]);
        const int slots = std::max(n, 1);
        const int kept = std::min(slots, slots_);
        std::fill(ring_.begin(), ring_.end(), 0.0f);
        std::copy(ordered.end() - kept, ordered.end(), ring_.begin() + (slots - kept));
        length_ = n;
        slots_ = slots;
        pos_ = 0;
        countdown_ = std::min(countdown_, length_);
    }

    void clearRing() { std::fill(ring_.begin(), ring_.begin() + slots_, 0.0f); }
    void clearMaximum() { maximum_ = 0.0f; }
    float maximum() const { return maximum_; }

    void process(const float* left, const float* right, float* out, int count)
    {
        for (int i = 0; i < count; ++i) {
            const float v = std::max(std::fabs(left[i]), std::fabs(right[i]));
            ring_[pos_] = v;
            pos_ = (pos_ + 1) % slots_;
            if (--countdown_ <= 0) {
                maximum_ = DSP::vectorMax(ring_.data(), slots_);
                countdown_ = length_;
            }
            out[i] = maximum_;
            if (v > maximum_) {
                maximum_ = v;
                countdown_ = length_;
            }
        }
    }

private:
    int capacity_;
    std::vector<float> ring_;
    int length_ = 0;
    int slots_ = 1;
    int pos_ = 0;
    float maximum_ = 0.0f;
    int countdown_ = -1;
};

// Music-like peaks with silence runs and values around the silence bound; NaN at about one sample in nanEvery
// (0: none), with and without sign and payload.
float nextSample(std::mt19937& rng, int& silenceLeft, unsigned nanEvery = 0)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    if (nanEvery != 0 && rng() % nanEvery == 0) {
        const uint32_t bits[] = {0x7fc00000u, 0xffc00000u, 0x7fc12345u, 0x7f800001u};
        float nan;
        std::memcpy(&nan, &bits[rng() % 4], sizeof nan);
        return nan;
    }
    if (silenceLeft > 0) {
        --silenceLeft;
        const float tiny[] = {0.0f, -0.0f, 1e-13f, -9.9e-13f, 0.0f};
        return tiny[rng() % 5];
    }
    if (rng() % 97 == 0)
        silenceLeft = static_cast<int>(rng() % 700);
    const float u = unit(rng);
    if (u < 0.02f)
        return rng() % 2 ? 1e-12f : -1e-12f;
    return (u - 0.5f) * (rng() % 13 == 0 ? 4.0f : 1.0f) * unit(rng);
}

bool sameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

using DSP::InstructionSet::Kind;

std::vector<Kind> supportedKinds()
{
    std::vector<Kind> kinds;
    for (auto kind : {Kind::Scalar, Kind::Sse2, Kind::Avx2, Kind::Avx512})
        if (DSP::InstructionSet::isSupported(kind))
            kinds.push_back(kind);
    return kinds;
}

struct Case {
    int capacity;
    int start;
    uint32_t seed;
    unsigned nanEvery;  // NaN peaks at about one in this many samples (0: none)
    bool anyBlock;      // blocks of any length 1..500, else the listed awkward ones
};

// Feeds the window and the model the same stream in random blocks, with restarts, resizes and clears between
// them, and compares every output and the held maximum bit for bit.
void runAgainstModel(Kind kind, const Case& c)
{
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " capacity " << c.capacity << " seed "
                                    << c.seed);
    DSP::CDetectorWindow window;
    window.setKind(kind);
    ASSERT_EQ(window.getKind(), kind);
    ASSERT_TRUE(window.reserve(c.capacity));
    ModelWindow model(std::max(c.capacity, 1));
    window.restart(c.start);
    model.restart(c.start);
    std::mt19937 rng(c.seed);
    int silenceLeft = 0;
    std::vector<float> left(700), right(700), out(700), expected(700);
    for (int block = 0; block < 400; ++block) {
        switch (rng() % 16) {
        case 0: {
            const int n = static_cast<int>(rng() % (c.capacity + 2));
            window.resize(n);
            model.resize(n);
            break;
        }
        case 1: {
            const int n = static_cast<int>(rng() % (c.capacity + 2));
            window.restart(n);
            model.restart(n);
            break;
        }
        case 2:
            window.clearRing();
            model.clearRing();
            break;
        case 3:
            window.clearMaximum();
            model.clearMaximum();
            break;
        default:
            break;
        }
        const int lengths[] = {0, 1, 2, 3, 4, 5, 15, 16, 17, 31, 32, 33, 64, 127, 333, 700};
        const int count = c.anyBlock ? 1 + static_cast<int>(rng() % 500) : lengths[rng() % 16];
        for (int i = 0; i < count; ++i) {
            left[i] = nextSample(rng, silenceLeft, c.nanEvery);
            right[i] = rng() % 3 == 0 ? nextSample(rng, silenceLeft, c.nanEvery) : left[i] * 0.5f;
        }
        window.process(left.data(), right.data(), out.data(), count);
        model.process(left.data(), right.data(), expected.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(sameBits(out[i], expected[i]))
                << "block " << block << " sample " << i << ": " << out[i] << " against " << expected[i];
        ASSERT_TRUE(sameBits(window.getMaximum(), model.maximum())) << "block " << block;
    }
}

TEST(DetectorWindowTest, MatchesThePlainRuleSampleForSample)
{
    const Case cases[] = {
        {0, 0, 1, 0, false},    {1, 0, 2, 0, false},     {1, 1, 3, 0, false},    {2, 2, 4, 0, false},
        {7, 5, 5, 0, false},    {331, 331, 6, 0, false}, {512, 129, 7, 0, false}, {64, 0, 8, 0, false},
        // Windows around the stretches of four and sixteen samples, and blocks of any length.
        {3, 3, 9, 0, true},     {4, 4, 10, 0, true},     {5, 5, 11, 0, true},    {15, 15, 12, 0, true},
        {16, 16, 13, 0, true},  {17, 17, 14, 0, true},   {33, 20, 15, 0, true},  {331, 331, 16, 0, true},
        {4410, 331, 17, 0, true},
        // NaN peaks: skipped by the maximum unless the ring starts with one.
        {16, 16, 18, 50, true}, {40, 40, 19, 300, true}, {331, 331, 20, 997, false}, {5, 5, 21, 7, true},
    };
    for (const auto kind : supportedKinds())
        for (const Case& c : cases)
            runAgainstModel(kind, c);
}

// The output of a fresh 331-sample window on kind over a whole stream, fed in blocks of the given length.
std::vector<float> inBlocks(Kind kind, const std::vector<float>& left, const std::vector<float>& right, int block)
{
    DSP::CDetectorWindow window;
    window.setKind(kind);
    EXPECT_TRUE(window.reserve(331));
    window.restart(331);
    std::vector<float> out(left.size());
    for (int done = 0; done < static_cast<int>(left.size()); done += block) {
        const int n = std::min(block, static_cast<int>(left.size()) - done);
        window.process(left.data() + done, right.data() + done, out.data() + done, n);
    }
    return out;
}

// A stream cut into blocks in different ways, on every instruction set: the same output everywhere.
TEST(DetectorWindowTest, InstructionSetsAndBlockCutsAgree)
{
    std::mt19937 rng(77);
    int silenceLeft = 0;
    std::vector<float> left(20000), right(20000);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = nextSample(rng, silenceLeft) * (1.0f + std::sin(0.001f * static_cast<float>(i)));
        right[i] = nextSample(rng, silenceLeft);
    }
    std::vector<float> reference;
    for (const auto kind : supportedKinds()) {
        for (int block : {20000, 1, 7, 16, 32, 512}) {
            const std::vector<float> out = inBlocks(kind, left, right, block);
            if (reference.empty())
                reference = out;
            else
                ASSERT_EQ(out, reference) << "kind " << static_cast<int>(kind) << " blocks of " << block;
        }
    }
}

TEST(DetectorWindowTest, OutputMayOverwriteAnInput)
{
    DSP::CDetectorWindow window, copy;
    ASSERT_TRUE(window.reserve(16));
    ASSERT_TRUE(copy.reserve(16));
    window.restart(5);
    copy.restart(5);
    std::vector<float> left(40), right(40), out(40);
    for (int i = 0; i < 40; ++i) {
        left[i] = std::sin(0.7f * static_cast<float>(i)) * (i % 9 == 0 ? 2.0f : 1.0f);
        right[i] = 0.3f * std::cos(0.4f * static_cast<float>(i));
    }
    copy.process(left.data(), right.data(), out.data(), 40);
    window.process(left.data(), right.data(), left.data(), 40);
    EXPECT_EQ(left, out);
}

// A block of silence after sound gives what the same samples give inside a longer block: the held maximum runs
// out its countdown either way, however the stream is cut.
TEST(DetectorWindowTest, SilentBlocksDoNotDependOnTheCut)
{
    std::vector<float> signal(3000, 0.0f);
    for (int i = 0; i < 400; ++i)
        signal[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    signal[1500] = 0.25f;
    std::vector<float> reference;
    for (int block : {3000, 1, 3, 64, 700}) {
        const std::vector<float> out = inBlocks(DSP::InstructionSet::bestKind(), signal, signal, block);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference) << "blocks of " << block;
    }
    EXPECT_GT(reference[500], 0.4f) << "the maximum is held into the silence";
}

// A cleared window gives what a new window of the same length gives, on every instruction set, however its stream
// was cut: nothing of the peaks before, nor the maximum they left held, reaches the output. Zeroing the ring
// alone keeps the maximum, as it always did.
TEST(DetectorWindowTest, AClearedWindowRunsAsANewOne)
{
    std::vector<float> loud(777), quietLeft(2000), quietRight(2000);
    for (int i = 0; i < 777; ++i)
        loud[i] = (i % 37 == 0 ? 3.0f : 1.0f) * std::sin(0.3f * static_cast<float>(i));
    for (int i = 0; i < 2000; ++i) {
        quietLeft[i] = 0.2f * std::sin(0.05f * static_cast<float>(i)) + (i == 500 ? 0.6f : 0.0f);
        quietRight[i] = 0.1f * std::cos(0.02f * static_cast<float>(i));
    }
    auto run = [&](DSP::CDetectorWindow& window) {
        std::vector<float> out(quietLeft.size());
        for (int done = 0; done < 2000; done += 64) {
            const int n = std::min(64, 2000 - done);
            window.process(quietLeft.data() + done, quietRight.data() + done, out.data() + done, n);
        }
        out.push_back(window.getMaximum());
        return out;
    };
    for (Kind kind : supportedKinds()) {
        SCOPED_TRACE(static_cast<int>(kind));
        DSP::CDetectorWindow fresh;
        fresh.setKind(kind);
        ASSERT_TRUE(fresh.reserve(400));
        fresh.restart(150);
        const std::vector<float> reference = run(fresh);
        for (bool whole : {true, false}) {
            DSP::CDetectorWindow used;
            used.setKind(kind);
            ASSERT_TRUE(used.reserve(400));
            used.restart(150);
            std::vector<float> before(loud.size());
            for (int done = 0; done < 777; done += 100)
                used.process(loud.data() + done, loud.data() + done, before.data() + done, std::min(100, 777 - done));
            if (whole)
                used.clear();
            else
                used.clearRing();
            EXPECT_EQ(used.getLength(), 150);
            const std::vector<float> out = run(used);
            if (whole) {
                EXPECT_EQ(TestSupport::largestDifference(out, reference), 0.0);
            } else {
                EXPECT_NE(out, reference) << "a zeroed ring still holds the maximum";
            }
        }
    }
}

} // namespace
