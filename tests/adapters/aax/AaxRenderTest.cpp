// The AAX render procedures: the render cases as one table over the framework's test plug-in (what the effect
// sees of channels, sub-blocks and transport), batches with an instance not ready yet, MIDI, the real effect
// against the in-process host, mono layouts against a stereo instance, and no allocation while rendering.
#include "adapters/PluginFactory.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/CProcessContext.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "tests/adapters/aax/AaxFakeHost.h"
#include "tests/testhost/RecordingCallback.h"
#include "tests/testhost/TestHost.h"
#include "tests/testhost/TestPlugin.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using AaxFake::Instance;

// The test plug-in, logging what each process call saw, with a settable sub-block limit.
class ProbePlugin : public TestHost::TestPlugin {
public:
    // Keeps the buffer addresses rather than the samples behind them, so a test can tell whether
    // the effect worked directly on the host's channels or on a private buffer. The transport is
    // held by value, because its position differs from one sub-block to the next.
    struct Call {
        int frames;
        int numIn, numOut;
        const float *in0L, *in0R, *in1L, *in1R, *out0L, *out0R;
        Norix::CTransportInfo transport;
    };

    // The room for 4096 calls is taken here, before any rendering, so that logging in process()
    // needs no memory of its own.
    explicit ProbePlugin(Norix::NorixCallback* host) : TestHost::TestPlugin(host, 4096) { calls.reserve(4096); }
    void process(Norix::CProcessContext* c) noexcept override
    {
        // push_back would reallocate once the reserved room is full, and process() is noexcept;
        // calls beyond the capacity are therefore rendered but not logged. The second input's
        // pointers are logged whatever numInputs says, and they mean something only when numIn is
        // 2.
        if (calls.size() < calls.capacity())
            calls.push_back({c->frames, c->numInputs, c->numOutputs, c->inputs[0].left(), c->inputs[0].right(),
                             c->inputs[1].left(), c->inputs[1].right(), c->outputs[0].left(), c->outputs[0].right(),
                             c->transport});
        // The base class still does the audio work. The checks that compare output with input
        // samples rely on it passing the signal through at its default settings.
        TestHost::TestPlugin::process(c);
    }
    int getMaxSubBlockSize() override { return maxSubBlock; }

    // Static because the effect is created by the factory hook inside Instance, where a test has
    // no object to configure yet. The value is shared by all probes, so a test that changes it has
    // to put it back to -1.
    static inline int maxSubBlock = -1;
    std::vector<Call> calls;
};

// The second argument is ignored: whatever id is asked for, the result is a probe. This is what
// makes the static_cast to ProbePlugin in the tests valid while the FactoryScope is alive.
Norix::NorixOS* makeProbe(Norix::NorixCallback* host, int32_t)
{
    return new ProbePlugin(host);
}

// Host channel buffers: inputs (3: left, right, side chain) and outputs (2), with a ramp on the inputs.
struct Channels {
    // Each channel gets one sample more than the block, so that a write just past the end lands in
    // valid memory and can be seen.
    explicit Channels(int frames)
    {
        for (int c = 0; c < 3; ++c) {
            in[c].resize(static_cast<size_t>(frames) + 1);
            // The factor c + 1 makes the channels differ, so a swapped channel shows up: at i = 10
            // the left input holds 0.011, the right 0.022 and the side chain 0.033.
            for (int i = 0; i <= frames; ++i)
                in[c][static_cast<size_t>(i)] = 0.001f * static_cast<float>(i + 1) * static_cast<float>(c + 1);
            inputs[c] = in[c].data();
        }
        for (int c = 0; c < 2; ++c) {
            // -9 lies far outside the ramp, so a sample still holding it was not written by the
            // render call.
            out[c].assign(static_cast<size_t>(frames) + 1, -9.0f);
            outputs[c] = out[c].data();
        }
    }
    std::vector<float> in[3], out[2];
    // These point into the vectors above. A copied Channels would still point at the original's
    // samples, so pass it by reference.
    float* inputs[3];
    float* outputs[2];
};

// Each row renders one block through a new instance and compares the sub-block lengths, the
// transport of the first call and, where given, the buffers. At 44100 Hz and 120 bpm a beat is
// 22050 samples, so location 22050 gives ppqPos 1.0 with a whole beat left. Without transport
// answers the tempo seen is 10 bpm, hence 6 seconds, or 6 * 44100 samples, to the next beat.
TEST(AaxRender, RenderCases)
{
    // Has to exist before the first Instance, whose constructor makes the effect through the
    // factory.
    AaxFake::FactoryScope factory(&makeProbe);
    struct Case {
        const char* what;
        NorixAAXLayout layout;
        int frames;
        int maxSubBlock;
        double tempo;
        int64_t location;
        bool transportAnswers;
        bool sideChain;
        std::vector<int> subBlocks;
        // First call: samplePos, ppqPos, samplesToNextBeat, tempo, playing, meter.
        double samplePos, ppqPos;
        int samplesToNextBeat;
        float tempoSeen;
        bool playing;
        int numerator;
        std::function<void(const Channels&, const std::vector<ProbePlugin::Call>&)> check;
    };
    // Equal addresses prove that stereo rendering works in the host's own buffers, with no copy in
    // between.
    const auto hostStereo = [](const Channels& ch, const std::vector<ProbePlugin::Call>& calls) {
        EXPECT_EQ(calls[0].numIn, 1);
        EXPECT_EQ(calls[0].numOut, 1);
        EXPECT_EQ(calls[0].in0L, ch.inputs[0]);
        EXPECT_EQ(calls[0].in0R, ch.inputs[1]);
        EXPECT_EQ(calls[0].out0L, ch.outputs[0]);
        EXPECT_EQ(calls[0].out0R, ch.outputs[1]);
    };
    const std::vector<Case> cases = {
        {"stereo 512 at 120 bpm from 22050", NorixAAXLayout::StereoStereo, 512, -1, 120.0, 22050, true, false,
         {512}, 22050.0, 1.0, 22050, 120.0f, true, 4, hostStereo},
        {"negative location", NorixAAXLayout::StereoStereo, 512, -1, 120.0, -4000, true, false, {512}, 0.0, 0.0,
         22050, 120.0f, true, 4, hostStereo},
        {"no transport answers", NorixAAXLayout::StereoStereo, 256, -1, 120.0, 1000, false, false, {256}, 0.0, 0.0,
         6 * 44100, 10.0f, false, 0, hostStereo},
        {"mono/stereo", NorixAAXLayout::MonoStereo, 64, -1, 120.0, 0, true, false, {64}, 0.0, 0.0, 22050, 120.0f,
         true, 4,
         [](const Channels& ch, const std::vector<ProbePlugin::Call>& calls) {
             // Both sides of the effect's input are the same host buffer, so an effect that wrote
             // to its input would change both sides and the host's data.
             EXPECT_EQ(calls[0].in0L, ch.inputs[0]);
             EXPECT_EQ(calls[0].in0R, ch.inputs[0]);
             EXPECT_EQ(calls[0].out0L, ch.outputs[0]);
             EXPECT_EQ(calls[0].out0R, ch.outputs[1]);
             EXPECT_EQ(ch.out[1][10], ch.in[0][10]); // the mono input on both sides
         }},
        {"mono/mono renders into a private pair", NorixAAXLayout::MonoMono, 64, -1, 120.0, 0, true, false, {64}, 0.0,
         0.0, 22050, 120.0f, true, 4,
         [](const Channels& ch, const std::vector<ProbePlugin::Call>& calls) {
             EXPECT_EQ(calls[0].in0L, ch.inputs[0]);
             EXPECT_EQ(calls[0].in0R, ch.inputs[0]);
             // The two private sides must be distinct from each other and from the single host
             // output; otherwise the right side would overwrite the left before the result is
             // copied out.
             EXPECT_NE(calls[0].out0L, calls[0].out0R);
             EXPECT_NE(calls[0].out0L, ch.outputs[0]);
             EXPECT_NE(calls[0].out0R, ch.outputs[0]);
             for (int i = 0; i < 64; ++i)
                 EXPECT_EQ(ch.out[0][static_cast<size_t>(i)], ch.in[0][static_cast<size_t>(i)]) << i;
             // Index 64 is the extra sample behind a block of 64 frames.
             EXPECT_EQ(ch.out[0][64], -9.0f);
             EXPECT_EQ(ch.out[1][0], -9.0f); // one host output only
         }},
        {"mono/mono longer than the private pair", NorixAAXLayout::MonoMono, 2500, -1, 120.0, 0, true, false,
         {1024, 1024, 452}, 0.0, 0.0, 22050, 120.0f, true, 4,
         [](const Channels& ch, const std::vector<ProbePlugin::Call>& calls) {
             // 2500 frames are cut by the 1024-frame private pair into 1024 + 1024 + 452. The
             // input pointer moves on with each piece, while the output pair is used again from
             // its start.
             EXPECT_EQ(calls[1].in0L, ch.inputs[0] + 1024);
             EXPECT_EQ(calls[1].out0L, calls[0].out0L); // the same pair each piece
             // The samples on both sides of each seam, plus the first and last, reveal a piece
             // copied to the wrong offset or dropped.
             for (int i : {0, 1023, 1024, 2047, 2048, 2499})
                 EXPECT_EQ(ch.out[0][static_cast<size_t>(i)], ch.in[0][static_cast<size_t>(i)]) << i;
         }},
        {"sub-blocks of 128", NorixAAXLayout::StereoStereo, 300, 128, 120.0, 11025, true, false, {128, 128, 44},
         11025.0, 0.5, 11025, 120.0f, true, 4,
         [](const Channels& ch, const std::vector<ProbePlugin::Call>& calls) {
             // The transport has to advance with the sub-blocks. For k = 2 the offset is 256, so
             // samplePos is 11281, and 10769 samples are left of the 11025 that remained at the
             // start of the block.
             for (size_t k = 1; k < 3; ++k) {
                 const int offset = 128 * static_cast<int>(k);
                 EXPECT_EQ(calls[k].in0L, ch.inputs[0] + offset);
                 EXPECT_EQ(calls[k].out0R, ch.outputs[1] + offset);
                 EXPECT_EQ(calls[k].transport.samplePos, 11025.0 + offset);
                 EXPECT_NEAR(calls[k].transport.ppqPos, (11025.0 + offset) / 22050.0, 1e-12);
                 EXPECT_EQ(calls[k].transport.samplesToNextBeat, 11025 - offset);
             }
         }},
        {"a side chain becomes a second input", NorixAAXLayout::StereoStereo, 32, -1, 120.0, 0, true, true, {32},
         0.0, 0.0, 22050, 120.0f, true, 4,
         [](const Channels& ch, const std::vector<ProbePlugin::Call>& calls) {
             // The side chain is one channel, so the second input has the same buffer on its left
             // and right. The index 2 set in sideChainIndex selects the third entry of the input
             // array.
             EXPECT_EQ(calls[0].numIn, 2);
             EXPECT_EQ(calls[0].in1L, ch.inputs[2]);
             EXPECT_EQ(calls[0].in1R, ch.inputs[2]);
         }},
        {"zero frames", NorixAAXLayout::StereoStereo, 0, -1, 120.0, 0, true, false, {}, 0, 0, 0, 0, false, 0,
         nullptr},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the instance is built, so the limit holds no matter when the adapter asks for
        // it.
        ProbePlugin::maxSubBlock = c.maxSubBlock;
        Instance instance(AaxFake::testDescriptor(Norix::kPluginEffect, c.sideChain));
        ASSERT_EQ(instance.initResult(), AAX_SUCCESS);
        auto& probe = static_cast<ProbePlugin&>(*instance.plugin());
        instance.controller.transport.tempo = c.tempo;
        instance.controller.transport.location = c.location;
        instance.controller.transport.answers = c.transportAnswers;
        instance.sideChainIndex = c.sideChain ? 2 : 0;
        Channels ch(std::max(c.frames, 1));
        instance.render(c.layout, ch.inputs, ch.outputs, c.frames);

        std::vector<int> subBlocks;
        for (const auto& call : probe.calls)
            subBlocks.push_back(call.frames);
        EXPECT_EQ(subBlocks, c.subBlocks);
        // The row with zero frames ends here, as there is no first call to look at. A row that
        // unexpectedly rendered nothing has already failed on the sub-block list.
        if (probe.calls.empty())
            continue;
        const Norix::CTransportInfo& t = probe.calls[0].transport;
        EXPECT_EQ(t.samplePos, c.samplePos);
        EXPECT_NEAR(t.ppqPos, c.ppqPos, 1e-12);
        EXPECT_EQ(t.samplesToNextBeat, c.samplesToNextBeat);
        EXPECT_EQ(t.tempo, c.tempoSeen);
        EXPECT_EQ(t.playing, c.playing);
        EXPECT_EQ(t.timeSigNumerator, c.numerator);
        // Compared with the numerator because the rows only use 4/4 and, without transport
        // answers, 0/0. A row with another meter would need a field for the denominator.
        EXPECT_EQ(t.timeSigDenominator, c.numerator);
        EXPECT_EQ(t.barStartPos, 0.0);
        if (c.check)
            c.check(ch, probe.calls);
    }
    ProbePlugin::maxSubBlock = -1;
}

TEST(AaxRender, BatchesSkipInstancesNotReady)
{
    AaxFake::FactoryScope factory(&makeProbe);
    Instance a(AaxFake::testDescriptor()), b(AaxFake::testDescriptor());
    Channels cha(64), chb(64), chn(64);
    NorixAAXContext ca = a.context(cha.inputs, cha.outputs, 64);
    NorixAAXContext cb = b.context(chb.inputs, chb.outputs, 64);
    // Shares everything with instance a except the wrapper slot, which holds a null pointer, and
    // the outputs. With outputs of its own, a wrongly rendered context shows in chn instead of
    // being hidden by a's result.
    NorixAAXContext notReady = ca;
    Norix_AAX_Wrapper* none = nullptr;
    notReady.wrapper = &none;
    notReady.outputs = chn.outputs;
    // The skipped entries stand between the two ready ones, so the test fails if the loop stops at
    // the first entry it cannot render. The end pointer passed below is one past the last entry.
    void* batch[4] = {&ca, &notReady, nullptr, &cb};
    processAlgorithmStereoStereo(batch, batch + 4);
    EXPECT_EQ(static_cast<ProbePlugin&>(*a.plugin()).calls.size(), 1u);
    EXPECT_EQ(static_cast<ProbePlugin&>(*b.plugin()).calls.size(), 1u);
    EXPECT_EQ(cha.out[0][5], cha.in[0][5]);
    EXPECT_EQ(chb.out[1][5], chb.in[1][5]);
    EXPECT_EQ(chn.out[0][5], -9.0f); // nothing written for the instance that is not ready
}

TEST(AaxRender, MidiPacketsReachTheEffect)
{
    AaxFake::FactoryScope factory(&makeProbe);
    struct Case {
        const char* what;
        int32_t type;
        int frames;
        size_t packets;
        size_t delivered;
    };
    const std::vector<Case> cases = {
        {"a MIDI effect", Norix::kPluginMidiEffect, 64, 2, 2},
        {"an instrument, in a call of no frames", Norix::kPluginInstrument, 0, 2, 2},
        {"more packets than the list holds", Norix::kPluginInstrument, 64, 1500, 1024},
        {"an effect reads no MIDI", Norix::kPluginEffect, 64, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instance instance(AaxFake::testDescriptor(c.type));
        // An effect gets no MIDI node in field 6, so its row shows that the packets set on midiIn
        // go nowhere.
        instance.withMidiNode = c.type != Norix::kPluginEffect;
        std::vector<AAX_CMidiPacket> packets(c.packets);
        for (size_t i = 0; i < packets.size(); ++i) {
            // Packet 1 has timestamp 1, which is what the offset check below expects. In the row
            // without frames this lies outside the block, yet the event must still arrive with
            // that offset.
            packets[i].mTimestamp = static_cast<uint32_t>(i % 64);
            packets[i].mLength = 3;
            // In a MIDI status byte the high half is the kind and the low half the channel: 0x91
            // is note on and 0x81 note off, both on channel 1 counted from 0.
            packets[i].mData[0] = i % 2 == 0 ? 0x91 : 0x81;
            packets[i].mData[1] = 60;
            packets[i].mData[2] = 127;
            // Lies beyond mLength, which is 3; the test expects this fourth byte to be passed on
            // as data3 all the same.
            packets[i].mData[3] = 9;
        }
        instance.midiIn.setPackets(packets);
        Channels ch(64);
        instance.render(NorixAAXLayout::StereoStereo, ch.inputs, ch.outputs, c.frames);
        const auto& events = static_cast<ProbePlugin&>(*instance.plugin()).events();
        // Fatal, because the checks below index the first two events.
        ASSERT_EQ(events.size(), c.delivered);
        if (c.delivered >= 2) {
            EXPECT_EQ(events[1].sampleOffset, 1);
            EXPECT_EQ(events[0].status, 0x91);
            EXPECT_EQ(events[0].type, Norix::kMidiNoteOn);
            EXPECT_EQ(events[0].channel, 1);
            // The full MIDI velocity 127 is scaled to 1.0.
            EXPECT_EQ(events[0].velocity, 1.0f);
            EXPECT_EQ(events[0].data3, 9);
            EXPECT_EQ(events[1].type, Norix::kMidiNoteOff);
        }
    }
}

// A test signal: two tones and a little noise, louder in the middle so that the compressors work.
std::vector<float> testSignal(int frames, unsigned seed)
{
    std::vector<float> x(static_cast<size_t>(frames));
    unsigned state = seed;
    for (int i = 0; i < frames; ++i) {
        // Unsigned arithmetic wraps around, so the sequence is well defined and the same seed
        // gives the same signal on each run. The upper 24 bits divided by 2^24 then give noise
        // within ±0.025.
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.05;
        // With 20480 frames the loud part runs from 6827 to 13652. The tones peak at up to 0.81
        // there and at up to 0.18 elsewhere.
        const double level = i > frames / 3 && i < 2 * frames / 3 ? 0.9 : 0.2;
        x[static_cast<size_t>(i)] = static_cast<float>(level * (0.6 * std::sin(0.013 * i) + 0.3 * std::sin(0.31 * i)) + noise);
    }
    return x;
}

// Touches indices 1, 5, ... 29 with values from 0.32 to 0.88, inside the normalized range. The
// effect needs at least 30 host parameters.
void setSomeParameters(Norix::NorixOS& effect)
{
    // A few host parameters away from their defaults (the same on every instance).
    for (int i = 1; i < 30; i += 4)
        effect.getHostParameter(i)->setNormalizedValue(0.3f + 0.02f * static_cast<float>(i));
}

TEST(AaxRender, TheEffectRendersAsInTheInProcessHost)
{
    constexpr int kBlock = 512;
    constexpr int kBlocks = 40;
    const std::vector<float> left = testSignal(kBlock * kBlocks, 1);
    const std::vector<float> right = testSignal(kBlock * kBlocks, 2);

    Instance instance;
    setSomeParameters(*instance.plugin());
    // Declared before the effect that is given its address, so it is destroyed after it.
    TestHost::RecordingCallback callback;
    std::unique_ptr<Norix::NorixOS> reference(createPluginInstance(&callback, 0x4F585242));
    setSomeParameters(*reference);
    TestHost::Driver driver(*reference, 44100.0, Norix_AAX_Wrapper::kBlockSize);

    std::vector<float> outL(kBlock), outR(kBlock);
    int differing = 0;
    double energy = 0.0;
    for (int b = 0; b < kBlocks; ++b) {
        const size_t at = static_cast<size_t>(b * kBlock);
        std::copy_n(left.begin() + static_cast<long>(at), kBlock, driver.input(0));
        std::copy_n(right.begin() + static_cast<long>(at), kBlock, driver.input(1));
        driver.processBlock(kBlock);
        instance.controller.transport.location = static_cast<int64_t>(at);
        // The context takes non-const channel pointers, hence the casts; rendering must not write
        // to its inputs.
        float* ins[2] = {const_cast<float*>(left.data()) + at, const_cast<float*>(right.data()) + at};
        float* outs[2] = {outL.data(), outR.data()};
        instance.render(NorixAAXLayout::StereoStereo, ins, outs, kBlock);
        for (int i = 0; i < kBlock; ++i) {
            // Exact comparison: both paths must give identical floats. Counting the differences
            // yields one failure instead of up to 40960 messages.
            differing += outL[static_cast<size_t>(i)] != driver.output(0)[i];
            differing += outR[static_cast<size_t>(i)] != driver.output(1)[i];
            energy += outL[static_cast<size_t>(i)] * outL[static_cast<size_t>(i)];
        }
    }
    EXPECT_EQ(differing, 0);
    // Two silent outputs would also be identical, so the signal has to carry some energy.
    EXPECT_GT(energy, 1.0);
}

// First output sample whose magnitude exceeds a small threshold; -1 when none.
int firstSound(const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > 1e-4f)
            return static_cast<int>(i);
    return -1;
}

TEST(AaxRender, MonoLayoutsMatchAStereoInstanceFedTheSameSignal)
{
    // Three host blocks of 2048 leave ample room for the impulse, which enters at sample 100 and
    // is expected at 100 + 551 = 651.
    constexpr int kFrames = 3 * 2048;
    for (const bool impulse : {true, false}) {
        SCOPED_TRACE(impulse ? "an impulse" : "a test signal");
        std::vector<float> mono(kFrames, 0.0f);
        if (impulse)
            mono[100] = 0.5f;
        else
            mono = testSignal(kFrames, 3);
        // The two mono instances read the same buffer, so this copy shows whether either of them
        // wrote to it.
        const std::vector<float> original = mono;

        Instance stereo, monoStereo, monoMono;
        if (!impulse) // the impulse goes through the default settings, whose latency is known
            for (Instance* i : {&stereo, &monoStereo, &monoMono})
                setSomeParameters(*i->plugin());
        std::vector<float> sL(kFrames), sR(kFrames), msL(kFrames), msR(kFrames), mm(kFrames, -9.0f);
        std::vector<float> copyL = mono, copyR = mono;
        // Host blocks of 2048: twice the private pair of the mono output.
        for (int at = 0; at < kFrames; at += 2048) {
            // All three get the same position, so that a difference in the output can only come
            // from the layout.
            for (Instance* i : {&stereo, &monoStereo, &monoMono})
                i->controller.transport.location = at;
            float* sIn[2] = {copyL.data() + at, copyR.data() + at};
            float* sOut[2] = {sL.data() + at, sR.data() + at};
            stereo.render(NorixAAXLayout::StereoStereo, sIn, sOut, 2048);
            float* mIn[1] = {mono.data() + at};
            float* msOut[2] = {msL.data() + at, msR.data() + at};
            monoStereo.render(NorixAAXLayout::MonoStereo, mIn, msOut, 2048);
            float* mmOut[1] = {mm.data() + at};
            monoMono.render(NorixAAXLayout::MonoMono, mIn, mmOut, 2048);
        }
        EXPECT_EQ(mono, original); // the host's input is untouched
        EXPECT_EQ(msL, sL);
        EXPECT_EQ(msR, sR);
        EXPECT_EQ(mm, sL);
        const int latency = stereo.controller.latencies().back();
        EXPECT_EQ(latency, 551);
        // Going through the private pair must add no delay to what the host is told.
        EXPECT_EQ(monoMono.controller.latencies().back(), latency);
        if (impulse) {
            EXPECT_EQ(firstSound(sL), 100 + latency);
            EXPECT_EQ(firstSound(mm), 100 + latency);
        }
    }
}

TEST(AaxRender, RenderingAllocatesNothing)
{
    constexpr int kMax = 4096;
    Instance instances[3];
    const NorixAAXLayout layouts[3] = {NorixAAXLayout::StereoStereo, NorixAAXLayout::MonoStereo,
                                       NorixAAXLayout::MonoMono};
    const std::vector<float> signal = testSignal(kMax, 4);
    std::vector<float> inL = signal, inR = signal, outL(kMax), outR(kMax);
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    // Covers sizes above, at and below the 1024-frame private pair, including a single frame and
    // odd lengths.
    const int sizes[] = {4096, 1, 333, 1024, 64, 4096, 2048, 17};
    for (int k = 0; k < 3; ++k) // warm-up: every size once
        for (int n : sizes)
            instances[k].render(layouts[k], ins, outs, n);

    // Starts after the warm-up, so that only memory taken in steady rendering counts, not what the
    // instances took when they were made or first used.
    AllocationCounter counter;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 3; ++k)
            for (int n : sizes) {
                instances[k].controller.transport.location += n;
                instances[k].render(layouts[k], ins, outs, n);
            }
    // Read before the synth is built below, since making another instance may allocate.
    EXPECT_EQ(counter.count(), 0u);

    // MIDI packets go into the list made at initialisation.
    AaxFake::FactoryScope factory(AaxFake::FactoryScope::Make::TestPlugin);
    Instance synth(AaxFake::testDescriptor(Norix::kPluginInstrument));
    synth.withMidiNode = true;
    // 300 packets stay below the 1024 the event list can hold, so none of them is dropped here.
    std::vector<AAX_CMidiPacket> packets(300);
    for (auto& p : packets)
        p.mData[0] = 0x90;
    synth.midiIn.setPackets(packets);
    synth.render(NorixAAXLayout::StereoStereo, ins, outs, 4096);
    AllocationCounter midiCounter;
    for (int i = 0; i < 5; ++i)
        synth.render(NorixAAXLayout::StereoStereo, ins, outs, 4096);
    EXPECT_EQ(midiCounter.count(), 0u);
}

} // namespace
