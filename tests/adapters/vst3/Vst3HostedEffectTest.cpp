// The command-line host's VST 3 route: the built bundle behind the host's effect interface renders exactly what
// the effect linked into the host renders, sample for sample, with the same parameter keys and plain values.
#include "host/effects/CInProcessMBCEffect.h"
#include "host/effects/Vst3HostedEffect.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives two effects through one interface, one loaded from the bundle and one built in process,
// and compares their output with no tolerance. Both get the same preparation, then the same
// settings, then the same blocks with a shared transport, so a difference can only come from the
// route. Settings are addressed by key, which the lookup turns into an index for the effect at
// hand, or -1 if no readable entry has it. A separate test covers a bundle path that cannot be
// loaded.
int findKey(Host::IHostedEffect& effect, const std::string& key)
{
    Host::ParameterInfo info;
    for (int i = 0; i < effect.parameterCount(); ++i)
        if (effect.parameterInfo(i, info) && info.key == key)
            return i;
    return -1;
}

TEST(Vst3HostedEffect, RendersLikeTheEffectInProcess)
{
    std::string error;
    std::unique_ptr<Host::IHostedEffect> vst3 = Host::loadVst3Effect(Vst3Test::bundlePath(), error);
    ASSERT_NE(vst3, nullptr) << error;
    Host::CInProcessMBCEffect inProcess;
    Host::IHostedEffect* effects[2] = {vst3.get(), &inProcess};

    EXPECT_EQ(vst3->parameterCount(), 104); // every row of the table; the 84 hosts see are settable
    const struct {
        const char* key;
        float value;
    } settings[] = {{"B1 Treshold", -20.0f}, {"B1 Ratio", 4.0f}, {"B3 Treshold", -24.0f}, {"OUTPUT GAIN", 2.0f}};
    for (Host::IHostedEffect* effect : effects) {
        ASSERT_TRUE(effect->prepare(48000.0, 256, error)) << error;
        EXPECT_EQ(effect->latencySamples(), 600);
        for (const auto& s : settings) {
            // Looked up for each effect on its own, so the two need not list their parameters in
            // the same order.
            const int index = findKey(*effect, s.key);
            ASSERT_GE(index, 0) << s.key;
            Host::ParameterInfo info;
            ASSERT_TRUE(effect->parameterInfo(index, info));
            EXPECT_LE(info.min, s.value);
            EXPECT_GE(info.max, s.value);
            ASSERT_TRUE(effect->setParameter(index, s.value));
            ASSERT_TRUE(effect->parameterInfo(index, info));
            // The tolerance scales with the value: 0.002 for a threshold of -20, 0.0002 for a gain
            // of 2. Without fabs it would be negative for the thresholds and could never be met.
            EXPECT_NEAR(info.value, s.value, 1e-4 * std::fabs(s.value)) << s.key;
        }
    }
    // Listed, but not published to hosts: it cannot be set through VST 3.
    const int masterLimiter = findKey(*vst3, "Master Limter");
    ASSERT_GE(masterLimiter, 0);
    Host::ParameterInfo info;
    ASSERT_TRUE(vst3->parameterInfo(masterLimiter, info));
    EXPECT_FALSE(info.settable);
    EXPECT_FALSE(vst3->setParameter(masterLimiter, 1.0f));

    std::vector<float> in[2], out[2][2];
    for (int ch = 0; ch < 2; ++ch) {
        in[ch].resize(256);
        out[0][ch].resize(256);
        out[1][ch].resize(256);
    }
    Host::HostTransport transport;
    transport.playing = true;
    long differing = 0;
    for (int block = 0; block < 100; ++block) {
        for (int i = 0; i < 256; ++i) {
            const double t = (block * 256 + i) / 48000.0;
            in[0][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 90 * t) + 0.2 * std::sin(2 * M_PI * 5000 * t));
            in[1][i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 700 * t));
        }
        for (int e = 0; e < 2; ++e) {
            // Fresh copies for each effect: the pointers are writable, so an effect working in
            // place would otherwise change the input of the second.
            std::vector<float> copy[2] = {in[0], in[1]};
            float* ins[2] = {copy[0].data(), copy[1].data()};
            float* outs[2] = {out[e][0].data(), out[e][1].data()};
            effects[e]->process(ins, outs, 256, transport);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (out[0][ch][i] != out[1][ch][i])
                    ++differing;
        transport.samplePos += 256;
        // Two quarter notes per second, that is 120 beats per minute; it must advance in step with
        // samplePos.
        transport.ppqPos += 256 * 2.0 / 48000.0;
    }
    EXPECT_EQ(differing, 0);
}

TEST(Vst3HostedEffect, LoadingFailsWithAMessage)
{
    std::string error;
    EXPECT_EQ(Host::loadVst3Effect("/nonexistent/Nothing.vst3", error), nullptr);
    EXPECT_NE(error.find("Nothing"), std::string::npos) << error;
    EXPECT_EQ(Host::Vst3Module::bundleLibraryPath("/a/b/Name.vst3/"), "/a/b/Name.vst3/Contents/x86_64-linux/Name.so");
}

} // namespace
