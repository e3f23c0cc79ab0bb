// The effect's timing and sound through the in-process test host: latency truth at every rate and lookahead,
// bypassed or not, a sine at unchanged amplitude, silence without denormals, no allocation on the audio thread.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/testhost/TestHost.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using EffectTest::setParam;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The reply of the effect to one impulse of 0.5 after enough silence to clear every delay; the reply covers
// twice the latency.
std::vector<float> impulseReply(TestHost::Driver& host, int latency)
{
    const int block = host.maxFrames();
    host.fillInputs(0.0f);
    for (int done = 0; done < 4 * latency + 4096; done += block)
        host.processBlock(block);
    std::vector<float> reply;
    host.input(0)[0] = 0.5f;
    host.input(1)[0] = 0.5f;
    while (static_cast<int>(reply.size()) < 2 * latency) {
        host.processBlock(block);
        host.input(0)[0] = 0.0f;
        host.input(1)[0] = 0.0f;
        reply.insert(reply.end(), host.output(0), host.output(0) + block);
    }
    return reply;
}

void expectCleanImpulseAt(const std::vector<float>& reply, int latency, const std::string& what)
{
    const int at = EffectTest::peakIndex(reply.data(), static_cast<int>(reply.size()));
    EXPECT_EQ(at, latency) << what;
    EXPECT_NEAR(reply[static_cast<size_t>(latency)], 0.5f, 0.01f) << what;
    for (int i = 0; i < latency; ++i) {
        if (std::fabs(reply[static_cast<size_t>(i)]) > 1e-4f) {
            ADD_FAILURE() << what << ": output before the latency at sample " << i;
            break;
        }
    }
}

} // namespace

// An impulse leaves the effect exactly the reported latency later, at every rate and every lookahead, with the
// signal path active (both splitter kinds) and bypassed.
TEST(EffectLatency, ImpulseLeavesExactlyTheReportedLatencyLater)
{
    const float rates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f};
    const int expectedLatency[] = {551, 600, 1102, 1200};
    std::vector<float> lookaheads;
    for (float ms = 0.5f; ms <= 7.5f; ms += 0.5f)
        lookaheads.push_back(ms);
    for (float ms : {0.51f, 1.23f, 2.77f, 3.333f, 4.99f, 6.05f, 7.49f})
        lookaheads.push_back(ms);

    for (int r = 0; r < 4; ++r) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        TestHost::Driver host(*effect, rates[r], 256);
        ASSERT_EQ(effect->getInitialDelay(), expectedLatency[r]);
        const int latency = expectedLatency[r];
        for (float ms : lookaheads) {
            setParam(*effect, MBCParam::kLookahead, ms);
            for (int type : {5, 3}) {
                // Type 5: four bands through the mono splitters; type 3 with one band through the stereo one.
                setParam(*effect, MBCParam::kSplitterType, static_cast<float>(type));
                setParam(*effect, MBCParam::kBandCount, type == 5 ? 4.0f : 1.0f);
                for (bool masterLimiter : {false, true}) {
                    setParam(*effect, MBCParam::kMasterLimiter, masterLimiter ? 1.0f : 0.0f);
                    expectCleanImpulseAt(impulseReply(host, latency), latency,
                                         "rate " + std::to_string(rates[r]) + " lookahead " + std::to_string(ms) +
                                             " type " + std::to_string(type) + " master " +
                                             std::to_string(masterLimiter));
                }
            }
        }
        setParam(*effect, MBCParam::kBypass, 1.0f);
        expectCleanImpulseAt(impulseReply(host, latency), latency,
                             "bypassed at " + std::to_string(rates[r]));
        EXPECT_FLOAT_EQ(impulseReply(host, latency)[static_cast<size_t>(latency)], 0.5f);
    }
}

TEST(EffectLatency, SampleRateChangesReportTheLatencyAndKeepItTrue)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_EQ(effect->getInitialDelay(), 551);
    EXPECT_EQ(effect->getBlockSize(), 512);
    EXPECT_EQ(effect->getSampleRate(), 44100.0f);
    EXPECT_EQ(effect->getCompensationSamples(), 0); // lookahead 7.5 ms: nothing left to compensate
    setParam(*effect, MBCParam::kLookahead, 0.5f);
    EXPECT_FLOAT_EQ(effect->getCompensationMs(), 7.0f);
    // Back and forth between rates: the last one decides.
    effect->setSampleRate(96000.0f);
    effect->setSampleRate(48000.0f);
    TestHost::Driver host(*effect, 48000.0, 512);
    setParam(*effect, MBCParam::kSplitterType, 6.0f);
    EXPECT_EQ(effect->getInitialDelay(), 600);
    expectCleanImpulseAt(impulseReply(host, 600), 600, "48 kHz after 96 kHz");
    // Nonsense rates are refused.
    effect->setSampleRate(0.0f);
    effect->setSampleRate(-44100.0f);
    effect->setSampleRate(NAN);
    EXPECT_EQ(effect->getSampleRate(), 48000.0f);
    EXPECT_EQ(effect->getInitialDelay(), 600);
}

// Default settings (the init preset, four bands on the stereo crossover) pass a sine at unchanged amplitude,
// nothing before the latency.
TEST(EffectLatency, DefaultSettingsPassASineUnchangedAfterTheLatency)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    TestHost::Driver host(*effect, 44100.0, 441);
    const double frequency = 1000.0;
    std::vector<float> out;
    long n = 0;
    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < 441; ++i, ++n) {
            const float x = static_cast<float>(0.5 * std::sin(2.0 * kPi * frequency * n / 44100.0));
            host.input(0)[i] = x;
            host.input(1)[i] = x;
        }
        host.processBlock(441);
        out.insert(out.end(), host.output(0), host.output(0) + 441);
    }
    for (int i = 0; i < 551; ++i)
        ASSERT_LT(std::fabs(out[static_cast<size_t>(i)]), 1e-6f) << i;
    float early = 0.0f;
    for (int i = 551; i < 551 + 64; ++i)
        early = std::max(early, std::fabs(out[static_cast<size_t>(i)]));
    EXPECT_GT(early, 0.01f);
    // Steady state: the peak of the last 0.5 s equals the input's.
    float peak = 0.0f;
    for (size_t i = out.size() - 22050; i < out.size(); ++i)
        peak = std::max(peak, std::fabs(out[i]));
    EXPECT_NEAR(20.0 * std::log10(peak / 0.5), 0.0, 0.05);
}

TEST(EffectLatency, SilenceGivesSilenceWithoutDenormals)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    TestHost::Driver host(*effect, 44100.0, 512);
    // A loud burst first, so that every filter, envelope and smoother has something to decay from.
    for (int i = 0; i < 512; ++i) {
        host.input(0)[i] = static_cast<float>(0.9 * std::sin(0.05 * i));
        host.input(1)[i] = static_cast<float>(-0.9 * std::sin(0.031 * i));
    }
    host.processBlock(512);
    host.fillInputs(0.0f);
    int subnormals = 0;
    float last = 0.0f;
    for (int block = 0; block < 44100 * 20 / 512; ++block) { // 20 s of silence
        host.processBlock(512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i) {
                const float x = host.output(c)[i];
                subnormals += std::fpclassify(x) == FP_SUBNORMAL;
                last = std::max(last, block > 44100 * 19 / 512 ? std::fabs(x) : 0.0f);
            }
    }
    EXPECT_EQ(subnormals, 0);
    EXPECT_LT(last, 1e-9f);
}

// Steady state allocates nothing, also for host blocks longer than the block size (run as sub-blocks), with the
// transport stopped, and where the host stops and starts it.
TEST(EffectLatency, ProcessingAllocatesNothing)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    TestHost::Driver host(*effect, 44100.0, 4096);
    effect->setBlockSize(256);
    for (int i = 0; i < 4096; ++i) {
        host.input(0)[i] = static_cast<float>(0.7 * std::sin(0.01 * i));
        host.input(1)[i] = static_cast<float>(0.7 * std::cos(0.013 * i));
    }
    host.processBlock(256); // first block outside the count
    setParam(*effect, MBCParam::bandId(1, MBCParam::kThreshold), -30.0f);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kRatio), 4.0f);
    AllocationCounter counter;
    for (int frames : {256, 4096, 1000, 1, 513, 4096})
        host.processBlock(frames);
    for (bool playing : {false, true, false, true}) {
        host.setPlaying(playing);
        host.processBlock(4096);
        host.processBlock(700);
    }
    setParam(*effect, MBCParam::kBypass, 1.0f); // reactions on this thread allocate nothing either
    setParam(*effect, MBCParam::kLookahead, 2.0f);
    for (int block = 0; block < 20; ++block)
        host.processBlock(4096);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(effect->getBlockSize(), 256);
}

// At every block size the benchmarks run (four bands at 48 dB per octave through the vector crossover, every band
// compressing and limiting with the automatic releases, the master limiter on), blocks of that size and host
// blocks around it allocate nothing.
TEST(EffectLatency, ProcessingAllocatesNothingAtAnyBlockSize)
{
    for (int size : {32, 64, 128, 512, 2048}) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        TestHost::Driver host(*effect, 44100.0, 4096);
        effect->setBlockSize(size);
        for (int i = 0; i < 4096; ++i) {
            host.input(0)[i] = static_cast<float>(0.9 * std::sin(0.01 * i));
            host.input(1)[i] = static_cast<float>(0.9 * std::cos(0.013 * i));
        }
        setParam(*effect, MBCParam::kBandCount, 4.0f);
        setParam(*effect, MBCParam::kSplitterType, 3.0f);
        setParam(*effect, MBCParam::kMasterLimiter, 1.0f);
        setParam(*effect, MBCParam::kMasterLimiterRelease, 1.0f);
        for (int band = 0; band < CMBCPlugin::kBandCount; ++band) {
            setParam(*effect, MBCParam::bandId(band, MBCParam::kThreshold), -30.0f);
            setParam(*effect, MBCParam::bandId(band, MBCParam::kRatio), 6.0f);
            setParam(*effect, MBCParam::bandId(band, MBCParam::kRelease), 1.0f);
            setParam(*effect, MBCParam::bandId(band, MBCParam::kLimiterRelease), 1.0f);
            setParam(*effect, MBCParam::bandId(band, MBCParam::kBoost), 3.5f);
        }
        host.processBlock(size); // first block outside the count
        AllocationCounter counter;
        for (int frames : {size, size, 1, size - 1, 3 * size + 5, size})
            host.processBlock(std::min(frames, 4096));
        EXPECT_EQ(counter.count(), 0u) << "block size " << size;
    }
}
