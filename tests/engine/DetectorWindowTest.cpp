// The lookahead detector window against a plain model of its rule: a ring of the last n peaks, scanned whole on
// every expiry for its maximum, fed sample by sample whatever the block. Blocks of 0, 1 and odd lengths, silence runs,
// peaks just below and at the silence bound, restarts, resizes both ways, cleared rings and maxima: the output
// and the held maximum must match the model bit for bit, sample for sample.
#include "engine/dynamics/CDetectorWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
                maximum_ = *std::max_element(ring_.begin(), ring_.begin() + slots_);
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

// Music-like peaks with silence runs and values around the silence bound.
float nextSample(std::mt19937& rng, int& silenceLeft)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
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

TEST(DetectorWindowTest, MatchesThePlainRuleSampleForSample)
{
    struct Case {
        int capacity;
        int start;
        uint32_t seed;
    };
    for (const Case c : {Case{0, 0, 1}, Case{1, 0, 2}, Case{1, 1, 3}, Case{2, 2, 4}, Case{7, 5, 5},
                         Case{331, 331, 6}, Case{512, 129, 7}, Case{64, 0, 8}}) {
        DSP::CDetectorWindow window;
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
            const int lengths[] = {0, 1, 2, 3, 31, 32, 33, 64, 127, 333, 700};
            const int count = lengths[rng() % 11];
            for (int i = 0; i < count; ++i) {
                left[i] = nextSample(rng, silenceLeft);
                right[i] = rng() % 3 == 0 ? nextSample(rng, silenceLeft) : left[i] * 0.5f;
            }
            window.process(left.data(), right.data(), out.data(), count);
            model.process(left.data(), right.data(), expected.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[i], expected[i]) << "capacity " << c.capacity << " block " << block << " sample " << i;
            ASSERT_EQ(window.getMaximum(), model.maximum()) << "capacity " << c.capacity << " block " << block;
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
        DSP::CDetectorWindow window;
        ASSERT_TRUE(window.reserve(331));
        window.restart(331);
        std::vector<float> out(signal.size());
        for (int done = 0; done < static_cast<int>(signal.size()); done += block) {
            const int n = std::min(block, static_cast<int>(signal.size()) - done);
            window.process(signal.data() + done, signal.data() + done, out.data() + done, n);
        }
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ(out, reference) << "blocks of " << block;
    }
    EXPECT_GT(reference[500], 0.4f) << "the maximum is held into the silence";
}

} // namespace
