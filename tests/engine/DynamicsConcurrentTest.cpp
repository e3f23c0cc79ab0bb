// Dynamics settings changed from a parameter thread while an audio thread processes: no memory is replaced
// under a running process (AddressSanitizer / ThreadSanitizer), every block of the dry pair comes out delayed by
// one of the lookaheads that were set, the limiter's ceiling holds, and the DPC curve stays within its range.
#include "engine/dynamics/CBandCompressor.h"
#include "engine/dynamics/CDpcPattern.h"
#include "engine/dynamics/CPeakLimiter.h"

#include "tests/support/Concurrently.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// The ramp's values reach kBlock * kBlocks = 192000, far below 2^24, so each one is exact as a
// float and a delay can be read back without rounding. Keep that bound if either constant grows.
constexpr int kBlock = 64;
constexpr int kBlocks = 3000;

// Runs `parameters` on a second thread until the audio loop has processed kBlocks blocks.
template <typename Audio, typename Parameters>
void runConcurrently(Audio audio, Parameters parameters)
{
    TestSupport::runConcurrently(kBlocks, audio, parameters);
}

// A block of a delayed ramp (input sample t is t + 1): every sample is 0 (cleared history) or the ramp delayed by
// the same allowed delay.
void expectOneAllowedDelay(const float* out, int firstSample, const std::set<int>& allowed)
{
    // -1 means that no ramp sample has been seen yet. A block of nothing but zeros leaves it there
    // and passes, which is right while the delay line is still filling.
    int delay = -1;
    for (int i = 0; i < kBlock; ++i) {
        // The ramp starts at 1, so a zero can't be an input value and says nothing about the
        // delay.
        if (out[i] == 0.0f)
            continue;
        // The value names the input sample it came from: with firstSample 64 and i 0, an output of
        // 55 is input sample 54, so d = 64 + 0 + 1 - 55 = 10.
        const int d = firstSample + i + 1 - static_cast<int>(out[i]);
        if (delay < 0) {
            delay = d;
            ASSERT_TRUE(allowed.count(d)) << "unexpected delay " << d << " at sample " << firstSample + i;
        }
        ASSERT_EQ(d, delay) << "delay changed inside a block at sample " << firstSample + i;
    }
}

// v must already hold kBlock samples; passing block * kBlock as firstSample makes the ramp run on
// across blocks.
void fillRamp(std::vector<float>& v, int firstSample)
{
    for (int i = 0; i < kBlock; ++i)
        v[i] = static_cast<float>(firstSample + i + 1);
}

TEST(ConcurrentDynamicsTest, CompressorSettingsChangeWhileAudioRuns)
{
    DSP::CBandCompressor compressor;
    compressor.resizeBuffers(kBlock);
    const int lookaheads[] = {10, 20, 40};
    // Set before the threads start, so that even the first block has a delay from the allowed set.
    compressor.setLookaheadSamples(10);
    std::vector<float> wl(kBlock), wr(kBlock), dl(kBlock), dr(kBlock);
    // The buffers are touched only by the audio lambda and the lookahead table is only read, so
    // the compressor is the one object both threads use and change.
    runConcurrently(
        [&](int block) {
            const int first = block * kBlock;
            // The peak of 0.9 is above every threshold the other thread sets (0.05 to 0.54).
            for (int i = 0; i < kBlock; ++i)
                wl[i] = wr[i] = 0.9f * std::sin(0.02f * (first + i));
            fillRamp(dl, first);
            fillRamp(dr, first);
            compressor.process(wl.data(), wr.data(), dl.data(), dr.data(), kBlock);
            expectOneAllowedDelay(dl.data(), first, {10, 20, 40});
            // Both channels got the same ramp, so a difference means that they were delayed
            // differently within one call.
            ASSERT_EQ(dl, dr);
            ASSERT_TRUE(std::isfinite(wl[kBlock - 1]) && std::isfinite(wr[0]));
            ASSERT_TRUE(std::isfinite(compressor.getGainDisplay()[kBlock - 1]));
        },
        [&](unsigned i) {
            // The settings cycle with different periods, so that a lookahead meets changing
            // combinations of the others instead of one fixed set.
            compressor.setLookaheadSamples(lookaheads[i % 3]);
            compressor.setParameter(DSP::CBandCompressor::kThreshold, 0.05f + 0.01f * (i % 50));
            compressor.setParameter(DSP::CBandCompressor::kRatio, i % 4 == 0 ? 10.0f : 3.0f);
            compressor.setParameter(DSP::CBandCompressor::kAttack, static_cast<float>(i % 20));
            compressor.setParameter(DSP::CBandCompressor::kRelease, i % 3 == 0 ? 1.0f : 40.0f);
            compressor.setParameter(DSP::CBandCompressor::kBoost, 1.0f + (i % 2));
            compressor.setParameter(DSP::CBandCompressor::kBypass, i % 17 == 0 ? 1.0f : 0.0f);
            compressor.setSoftKnee(i % 2 == 0);
            compressor.setAutoGain(i % 5 == 0);
            compressor.updateMakeupGain();
            compressor.clearGainDisplay();
            if (i % 11 == 0)
                compressor.reset();
            if (i % 19 == 0)
                compressor.restart();
            (void)compressor.getCurrentGain();
            std::this_thread::yield();
        });
}

TEST(ConcurrentDynamicsTest, LimiterSettingsChangeWhileAudioRuns)
{
    DSP::CPeakLimiter limiter;
    limiter.resizeBuffers(kBlock);
    const float lookaheads[] = {0.5f, 1.0f, 2.5f}; // 23, 45 and 111 samples
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-4.0f, 4.0f);
    std::vector<float> l(kBlock), r(kBlock), dl(kBlock), dr(kBlock);
    runConcurrently(
        [&](int block) {
            const int first = block * kBlock;
            for (int i = 0; i < kBlock; ++i) {
                l[i] = noise(random);
                r[i] = noise(random);
            }
            fillRamp(dl, first);
            fillRamp(dr, first);
            limiter.process(l.data(), r.data(), dl.data(), dr.data(), kBlock);
            // 221 is allowed besides the table's three delays because no lookahead is set before
            // the run starts.
            expectOneAllowedDelay(dl.data(), first, {23, 45, 111, 221});
            for (int i = 0; i < kBlock; ++i)
                ASSERT_LE(std::fabs(l[i]), 1.0f) << first + i;
        },
        [&](unsigned i) {
            limiter.setLookahead(lookaheads[i % 3]);
            limiter.setParameter(DSP::CPeakLimiter::kRelease, i % 2 ? 1.0f : 25.0f);
            // Neither gain is above 1.0, which lets the audio side check one fixed bound whichever
            // gain is in force.
            limiter.setParameter(DSP::CPeakLimiter::kOutputGain, i % 3 ? 1.0f : 0.5f);
            if (i % 13 == 0)
                limiter.reset();
            if (i % 19 == 0)
                limiter.restart();
            (void)limiter.getCurrentGain();
            (void)limiter.getLatencySamples();
            std::this_thread::yield();
        });
}

TEST(ConcurrentDynamicsTest, DpcPatternLoadsAndSpeedChangesWhileAudioRuns)
{
    DSP::CDpcPattern source;
    source.setNoteLength(1);
    for (int s = 0; s < 4; ++s)
        source.setStep(s, s % 2 ? 1.0f : -1.0f, 0.5f * (s - 2), s % 2 ? -1.0f : 1.0f);
    void* data = nullptr;
    const int size = source.saveChunk(&data);
    // Stops here on an empty or failed save, since a negative size would give the vector below an
    // invalid range.
    ASSERT_GT(size, 0);
    // A copy owned by the test: the parameter thread loads from it repeatedly and nothing writes
    // to it.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    DSP::CDpcPattern pattern;
    pattern.setTempo(170.0f);
    pattern.setMultiplier(2.0f);
    std::vector<float> out(kBlock);
    runConcurrently(
        [&](int block) {
            // The last argument rises from -4.0 by 0.01 a block and passes zero at block 400, so
            // negative and positive values are both covered.
            pattern.process(out.data(), kBlock, block * static_cast<double>(kBlock), block * 0.01 - 4.0);
            for (float g : out)
                ASSERT_TRUE(g >= 0.0f && g <= 3.0f) << g;
            ASSERT_GE(pattern.getPosition(), 0.0f);
            ASSERT_LT(pattern.getPosition(), 1.0f);
        },
        [&](unsigned i) {
            pattern.setNoteLength(static_cast<int>(i % 3));
            pattern.setSampleRate(i % 2 ? 44100.0f : 96000.0f);
            if (i % 5 == 0)
                pattern.resetPosition();
            // Each load is followed by six single-step edits, so whole-pattern and one-step writes
            // alternate under the running process.
            if (i % 7 == 0)
                pattern.loadChunk(chunk.data(), static_cast<int>(chunk.size()), 2);
            else
                pattern.setStep(static_cast<int>(i % 4), 0.25f, -0.5f, -0.25f);
            (void)pattern.getPosition();
            std::this_thread::yield();
        });
}

} // namespace
