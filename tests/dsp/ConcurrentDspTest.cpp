// Lengths and targets changed from a parameter thread while an audio thread processes: no reallocation under the
// running process (AddressSanitizer / ThreadSanitizer), and every block comes out as the input delayed by one
// of the lengths that were set, or scaled by a gain between the targets that were set.
#include "dsp/CBlockDelay.h"
#include "dsp/CGainBalanceSmoother.h"
#include "dsp/CGainSmoother.h"
#include "dsp/CMixSmoother.h"
#include "dsp/CPeakWindow.h"
#include "dsp/CSimpleStereoDelay.h"
#include "framework/CStereoBuffer.h"

#include "tests/support/Concurrently.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr int kBlocks = 3000;

// Runs `parameters` on a second thread until the audio loop has processed kBlocks blocks.
template <typename Audio, typename Parameters>
void runConcurrently(Audio audio, Parameters parameters)
{
    TestSupport::runConcurrently(kBlocks, audio, parameters);
}

// Checks that a block of a delayed ramp (input sample t is t + 1) used one delay from `allowed` throughout.
void expectOneAllowedDelay(const float* out, int firstSample, const std::set<int>& allowed, const char* what)
{
    int delay = -1;
    for (int i = 0; i < kBlock; ++i) {
        const int t = firstSample + i;
        if (out[i] == 0.0f && t < 400)
            continue; // before the line had history
        const int d = t + 1 - static_cast<int>(out[i]);
        if (delay < 0)
            delay = d;
        ASSERT_EQ(d, delay) << what << ": delay changed inside a block at sample " << t;
    }
    if (delay >= 0) {
        ASSERT_TRUE(allowed.count(delay)) << what << ": unexpected delay " << delay;
    }
}

} // namespace

TEST(ConcurrentDelayTest, StereoLengthChangesWhileAudioRuns)
{
    DSP::DELAY::CSimpleStereoDelay delay;
    delay.setMaxDelayMs(7.5f); // set-up, processing stopped
    delay.setDelaySamples(331);
    const std::set<int> lengths{10, 100, 331, 0, 332};
    const int cycle[] = {10, 100, 331, 0, 5000 /* clamped to 332 */};
    std::vector<float> l(kBlock), r(kBlock);
    runConcurrently(
        [&](int block) {
            const int first = block * kBlock;
            for (int i = 0; i < kBlock; ++i)
                l[i] = r[i] = static_cast<float>(first + i + 1);
            Norix::CStereoBuffer io;
            io.borrow(l.data(), r.data(), kBlock);
            delay.processInPlace(io, kBlock);
            expectOneAllowedDelay(l.data(), first, lengths, "left");
            expectOneAllowedDelay(r.data(), first, lengths, "right");
        },
        [&](unsigned i) {
            delay.setDelaySamples(cycle[i % 5]);
            std::this_thread::yield();
        });
}

TEST(ConcurrentDelayTest, BlockDelayLengthChangesWhileAudioRuns)
{
    DSP::CBlockDelay delay;
    delay.setMaxLength(331); // set-up, processing stopped
    delay.setMaxBlockSize(kBlock);
    const std::set<int> lengths{0, 7, 64, 200, 331};
    const int cycle[] = {7, 64, 200, 331, 0, 9999 /* clamped to 331 */};
    std::vector<float> l(kBlock), r(kBlock);
    runConcurrently(
        [&](int block) {
            const int first = block * kBlock;
            for (int i = 0; i < kBlock; ++i)
                l[i] = r[i] = static_cast<float>(first + i + 1);
            Norix::CStereoBuffer io;
            io.borrow(l.data(), r.data(), kBlock);
            delay.process(io, kBlock);
            expectOneAllowedDelay(l.data(), first, lengths, "left");
            ASSERT_EQ(l, r);
        },
        [&](unsigned i) {
            delay.setLength(cycle[i % 6]);
            std::this_thread::yield();
        });
}

TEST(ConcurrentPeakWindowTest, LengthChangesWhilePushing)
{
    DSP::CPeakWindow window;
    window.setMaxLength(256);
    std::vector<float> values(kBlock, 0.5f);
    runConcurrently(
        [&](int) {
            window.push(values.data(), kBlock);
            ASSERT_LE(window.getMaximum(), 1.0f);
        },
        [&](unsigned i) {
            window.setLength(static_cast<int>(i % 300));
            std::this_thread::yield();
        });
}

TEST(ConcurrentSmootherTest, TargetsChangeWhileAudioRuns)
{
    DSP::CGainSmoother gain;
    DSP::CGainBalanceSmoother balance;
    DSP::CMixSmoother mix;
    std::vector<float> l(kBlock), r(kBlock), dl(kBlock, 0.0f), dr(kBlock, 0.0f);
    Norix::CStereoBuffer dry;
    dry.borrow(dl.data(), dr.data(), kBlock);
    runConcurrently(
        [&](int) {
            // Every target lies in 0..1, so every gain applied to a unit input does too.
            for (auto run : {0, 1, 2}) {
                std::fill(l.begin(), l.end(), 1.0f);
                std::fill(r.begin(), r.end(), 1.0f);
                Norix::CStereoBuffer io;
                io.borrow(l.data(), r.data(), kBlock);
                if (run == 0)
                    gain.processStereoMetered(io, kBlock);
                else if (run == 1)
                    balance.process(io, kBlock);
                else
                    mix.mix(io, dry, kBlock);
                for (int i = 0; i < kBlock; ++i) {
                    ASSERT_TRUE(l[i] >= 0.0f && l[i] <= 1.0f) << run << " " << l[i];
                    ASSERT_TRUE(r[i] >= 0.0f && r[i] <= 1.0f) << run << " " << r[i];
                }
            }
        },
        [&](unsigned i) {
            const float x = static_cast<float>(i % 101) / 100.0f;
            gain.setTarget(x);
            gain.setTargetDb(-20.0f * x);
            balance.setTarget(1.0f - x);
            balance.setBalance(2.0f * x - 1.0f);
            mix.setTarget(x);
            std::this_thread::yield();
        });
}
