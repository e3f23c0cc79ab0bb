// Levels, the demo signal, the render loop's transport and output alignment, on known signals.
#include "framework/CProcessContext.h"
#include "host/audio/DemoSignal.h"
#include "host/audio/Levels.h"
#include "host/render/CRenderer.h"
#include "tests/host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Passes audio through and logs the transport of every process call.
class TransportLog : public Norix::NorixOS {
public:
    // The log gets its whole capacity up front, and process() appends only while there is room. So
    // push_back never reallocates inside the noexcept audio call, and blocks after the first 1000
    // are dropped from the log.
    explicit TransportLog(Norix::NorixCallback* host) : Norix::NorixOS(host) { log.reserve(1000); }
    void process(Norix::CProcessContext* context) noexcept override
    {
        for (int i = 0; i < context->frames; ++i) {
            context->outputs[0].left()[i] = context->inputs[0].left()[i];
            context->outputs[0].right()[i] = context->inputs[0].right()[i];
        }
        if (log.size() < log.capacity())
            log.push_back({context->frames, context->transport});
    }
    struct Entry {
        int frames;
        Norix::CTransportInfo transport;
    };
    std::vector<Entry> log;
};

TEST(Levels, PeakAndRmsOfKnownSignals)
{
    Host::AudioBuffer sine;
    sine.resize(2, 48000, 48000.0);
    for (size_t i = 0; i < sine.frames(); ++i) {
        // 1000 Hz at 48000 Hz is 48 samples a period, so a sample falls on the crest (i = 12) and
        // the buffer holds 1000 whole periods. That is why peak and RMS can be checked against the
        // closed formulas.
        sine.channels[0][i] = 0.5f * std::sin(6.283185307f * 1000.0f * static_cast<float>(i) / 48000.0f);
        sine.channels[1][i] = 0.0f;
    }
    Host::Levels levels = Host::measureLevels(sine);
    EXPECT_NEAR(levels.peak, 0.5, 1e-6);
    EXPECT_NEAR(levels.rms, 0.5 / std::sqrt(2.0) / std::sqrt(2.0), 1e-4); // one silent channel halves the power
    EXPECT_NEAR(Host::toDb(levels.peak), -6.0206, 1e-3);

    Host::AudioBuffer mono;
    mono.resize(1, 1000, 44100.0);
    // The one nonzero sample is negative, so the peak has to be taken from the magnitude. The RMS
    // expectation also relies on resize() leaving the other 999 samples at zero.
    mono.channels[0][10] = -0.25f;
    levels = Host::measureLevels(mono);
    EXPECT_FLOAT_EQ(static_cast<float>(levels.peak), 0.25f);
    EXPECT_NEAR(levels.rms, 0.25 / std::sqrt(1000.0), 1e-9);

    // With the last nonzero sample cleared the peak is 0, which has no finite dB value.
    mono.channels[0][10] = 0.0f;
    EXPECT_TRUE(std::isinf(Host::toDb(Host::measureLevels(mono).peak)));
}

TEST(DemoSignal, IsStereoMusicLikeAndTheSameEveryTime)
{
    const Host::AudioBuffer a = Host::makeDemoSignal(44100.0);
    const Host::AudioBuffer b = Host::makeDemoSignal(44100.0);
    EXPECT_EQ(a.channels[0], b.channels[0]);
    EXPECT_EQ(a.channels[1], b.channels[1]);
    EXPECT_EQ(a.channelCount, 2);
    EXPECT_EQ(a.frames(), 8u * 44100u); // four bars at 120 BPM
    EXPECT_NE(a.channels[0], a.channels[1]);
    const Host::Levels levels = Host::measureLevels(a);
    EXPECT_NEAR(Host::toDb(levels.peak), -3.0, 1e-3);
    // Drums make it peaky, the bed makes it continuous.
    EXPECT_GT(levels.peak / levels.rms, 3.0);
    EXPECT_GT(levels.rms, 0.05);
    EXPECT_EQ(Host::makeDemoSignal(96000.0).frames(), 8u * 96000u);
}

TEST(Renderer, RunsASteadyPlayingTransportAndFeedsMonoToBothChannels)
{
    // Borrowed pointer to the plugin the factory creates. Ownership goes to the effect, so the log
    // may be read only while the effect is alive.
    TransportLog* plugin = nullptr;
    auto effect = std::make_unique<Host::CInProcessEffect>(
        [&plugin](Norix::NorixCallback* callback) {
            auto p = std::make_unique<TransportLog>(callback);
            plugin = p.get();
            return p;
        },
        Host::InProcessTraits{});
    std::string error;
    ASSERT_TRUE(effect->prepare(48000.0, 300, error));
    Host::AudioBuffer input;
    // 1000 frames in blocks of 300 give 300, 300, 300 and a short last block of 100.
    input.resize(1, 1000, 48000.0);
    for (size_t i = 0; i < input.frames(); ++i)
        input.channels[0][i] = static_cast<float>(i) / 1000.0f;

    Host::CRenderer renderer;
    ASSERT_TRUE(renderer.prepare(*effect, input, {300, 90.0}, 0, error)) << error;
    renderer.run();
    // Once run() has finished, another call has nothing left to render, and the log size checked
    // below shows that it reached the plugin with no fifth block.
    EXPECT_FALSE(renderer.renderBlock());
    EXPECT_EQ(renderer.output().channels[0], input.channels[0]);
    EXPECT_EQ(renderer.output().channels[1], input.channels[0]);

    ASSERT_EQ(plugin->log.size(), 4u);
    for (size_t b = 0; b < plugin->log.size(); ++b) {
        const Norix::CTransportInfo& t = plugin->log[b].transport;
        EXPECT_EQ(plugin->log[b].frames, b < 3 ? 300 : 100);
        EXPECT_TRUE(t.playing);
        EXPECT_FLOAT_EQ(t.tempo, 90.0f);
        EXPECT_DOUBLE_EQ(t.samplePos, 300.0 * b);
        // Quarter notes elapsed at the block start: for b = 1, 300 * 90 / 2880000 = 0.009375.
        EXPECT_DOUBLE_EQ(t.ppqPos, 300.0 * b * 90.0 / (60.0 * 48000.0));
        // A beat at 90 BPM lasts 48000 * 60 / 90 = 32000 samples. All four blocks start inside the
        // first beat, so the distance only shrinks, down to 31100 for the last one.
        EXPECT_NEAR(t.samplesToNextBeat, 32000 - 300.0 * b, 1.0);
    }
}

TEST(Renderer, TakesTheReportedLatencyOffTheFrontAndRendersTheTail)
{
    // 37 is two blocks of 16 plus 5, so the alignment can't be had by dropping whole blocks.
    auto effect = HostTests::makeDelayingEffect(37, 37);
    std::string error;
    ASSERT_TRUE(effect->prepare(44100.0, 16, error));
    Host::AudioBuffer input;
    input.resize(2, 100, 44100.0);
    for (size_t i = 0; i < input.frames(); ++i) {
        // The ramp starts at 1 and no two samples are equal, so a shift by one frame or a zero
        // left in the output shows. The opposite sign on the right reveals swapped channels.
        input.channels[0][i] = static_cast<float>(i + 1);
        input.channels[1][i] = -static_cast<float>(i + 1);
    }
    Host::CRenderer renderer;
    ASSERT_TRUE(renderer.prepare(*effect, input, {16, 120.0}, 37, error)) << error;
    renderer.run();
    // Whole vectors are compared, so the length must match as well as the samples, including the
    // last ones, which leave the delay only after the input has ended.
    EXPECT_EQ(renderer.output().channels[0], input.channels[0]);
    EXPECT_EQ(renderer.output().channels[1], input.channels[1]);
}

} // namespace
