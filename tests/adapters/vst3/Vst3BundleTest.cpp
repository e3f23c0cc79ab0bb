// The built VST 3 bundle, loaded the way a Linux host loads it: module entry, factory, class list, component,
// processor and controller, processing with parameter changes and transport, and state.
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include "platform/vst3/vst3_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include <dlfcn.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Vst3Test::BundlePlugin;

namespace {

// Reads the identity through the plain factory info, the class info and the wide-character class
// info, then checks reference counting of the entry point. The strings and the class id are
// compared literally, so a change in the plug-in has to be made here too.
TEST(Vst3Bundle, FactoryOffersOneClassWithTheProductsIdentity)
{
    std::string error;
    auto module = Host::Vst3Module::load(Vst3Test::bundlePath(), error);
    ASSERT_NE(module, nullptr) << error;

    PFactoryInfo factory{};
    ASSERT_TRUE(module->factoryInfo(factory));
    EXPECT_STREQ(factory.vendor, "Dorvalyne Audio / Brackmoor");
    EXPECT_EQ(factory.flags, PFactoryInfo::kUnicode);

    ASSERT_EQ(module->classCount(), 1);
    PClassInfo2 info{};
    ASSERT_TRUE(module->classInfo(0, info));
    // The class id is 16 raw bytes with no terminating zero, so it is compared by length and not
    // as a string.
    EXPECT_EQ(std::memcmp(info.cid, "duAdNVCGWRPROXRB", 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "OXR Multiband Compressor");
    EXPECT_EQ(info.classFlags, 0u);
    EXPECT_STREQ(info.subCategories, "Fx|Brackmoor");
    EXPECT_STREQ(info.vendor, "Brackmoor");
    EXPECT_STREQ(info.version, "1.2.6");
    EXPECT_STREQ(info.sdkVersion, "VST 3.1.0");

    void* obj = nullptr;
    // A successful queryInterface hands over a reference, which the release() below gives back.
    ASSERT_EQ(module->factory()->queryInterface(IPluginFactory3::iid.data, &obj), kResultOk);
    auto* factory3 = static_cast<IPluginFactory3*>(obj);
    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(Host::vst3String(wide.name, 64), "OXR Multiband Compressor");
    EXPECT_EQ(Host::vst3String(wide.version, 64), "1.2.6");
    // With one class, index 0 is the last valid one and index 1 is already out of range.
    EXPECT_EQ(factory3->getClassInfoUnicode(1, &wide), kInvalidArgument);
    factory3->release();

    // A second call of the entry point gives the same factory with one more reference.
    void* library = ::dlopen(Host::Vst3Module::bundleLibraryPath(Vst3Test::bundlePath()).c_str(), RTLD_NOW);
    // Opening a library that is already loaded gives the same image, so its entry point can be
    // expected to return the module's own factory.
    ASSERT_NE(library, nullptr);
    auto getFactory = reinterpret_cast<GetFactoryProc>(::dlsym(library, "GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    IPluginFactory* again = getFactory();
    EXPECT_EQ(again, module->factory());
    // The extra reference goes back before dlclose, while the code behind release() is sure to be
    // loaded.
    again->release();
    ::dlclose(library);

    // Unknown class ids and interfaces are refused.
    void* none = reinterpret_cast<void*>(1);
    // The pointer starts as a non-null value, so finding it null afterwards proves that the
    // refused call cleared it.
    EXPECT_NE(module->factory()->createInstance("0123456789abcdef", IComponent::iid.data, &none), kResultOk);
    EXPECT_EQ(none, nullptr);
}

// Fixes the id layout that other tests here lean on: ids 0 to 83 equal their index, so those tests
// pass an id where an index is wanted. Index 84 is the program parameter, whose id lies outside
// that run.
TEST(Vst3Bundle, ParametersAndBusses)
{
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    ASSERT_EQ(p.plugin->parameterCount(), 85);
    // A set drops duplicates, so a size of 85 after the loop proves that the ids are all
    // different.
    std::set<ParamID> ids;
    int bypasses = 0;
    for (int i = 0; i < 85; ++i) {
        ParameterInfo info{};
        ASSERT_TRUE(p.plugin->parameterInfo(i, info));
        ids.insert(info.id);
        if (i < 84) {
            EXPECT_EQ(info.id, static_cast<ParamID>(i));
            EXPECT_NE(Host::vst3String(info.title), "") << i;
        }
        if (info.flags & ParameterInfo::kIsBypass) {
            ++bypasses;
            // Compared for equality, not masked, so an additional flag fails as well.
            EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
            // A step count is the number of states less one: 1 means an on/off switch.
            EXPECT_EQ(info.stepCount, 1);
            EXPECT_LT(info.id, 84u);
        }
        if (i == 84) {
            EXPECT_EQ(info.id, 0x506C7374u);
            EXPECT_EQ(info.flags, ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
            EXPECT_EQ(info.stepCount, 0); // one program
        }
    }
    EXPECT_EQ(ids.size(), 85u);
    EXPECT_EQ(bypasses, 1);

    IComponent* component = p.plugin->component();
    ASSERT_EQ(component->getBusCount(kAudio, kInput), 1);
    ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(Host::vst3String(bus.name), "Stereo In");
    EXPECT_EQ(bus.channelCount, 2);
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(Host::vst3String(bus.name), "OXR Multiband Compressor Stereo Out 1");
    EXPECT_EQ(bus.busType, kMain);
    // 44100 samples at the 44100 Hz given to open() is a tail of one second.
    EXPECT_EQ(p.plugin->processor()->getTailSamples(), 44100u);

    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    EXPECT_EQ(p.plugin->processor()->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p.plugin->processor()->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
}

// The delay of an impulse through the effect at its default settings: the first output frame that leaves
// silence.
int impulseDelay(BundlePlugin& p, int blockFrames, int totalFrames)
{
    // Runs whole blocks, so blockFrames must not exceed the maxFrames given to open(). With blocks
    // of 512, a delay of 551 is found in the second block: start 512 plus i 39. The result is -1
    // if the output stays silent throughout.
    for (int start = 0; start < totalFrames; start += blockFrames) {
        // Cleared for every block, or the impulse of the first one would be sent again with each
        // that follows.
        std::fill(p.inL.begin(), p.inL.end(), 0.0f);
        std::fill(p.inR.begin(), p.inR.end(), 0.0f);
        if (start == 0) {
            p.inL[0] = 0.5f;
            p.inR[0] = 0.5f;
        }
        // ASSERT_EQ can't stand here, because it returns without a value and this function returns
        // an int.
        EXPECT_EQ(p.block(blockFrames), kResultOk);
        for (int i = 0; i < blockFrames; ++i)
            if (std::fabs(p.outL[static_cast<size_t>(i)]) > 1e-5f || std::fabs(p.outR[static_cast<size_t>(i)]) > 1e-5f)
                return start + i;
    }
    return -1;
}

TEST(Vst3Bundle, LatencyEqualsTheImpulseDelay)
{
    struct Case {
        double rate;
        uint32 latency;
    };
    // Both are about 12.5 ms: 0.0125 * 48000 is 600, and 0.0125 * 44100 is 551.25, a whole 551
    // samples.
    const Case cases[] = {{44100.0, 551}, {48000.0, 600}};
    for (const Case& c : cases) {
        BundlePlugin p;
        ASSERT_TRUE(p.open(c.rate, 512));
        EXPECT_EQ(p.plugin->processor()->getLatencySamples(), c.latency);
        EXPECT_EQ(impulseDelay(p, 512, 4096), static_cast<int>(c.latency)) << c.rate;
    }

    // A new sample rate set up between deactivation and activation: the host reads the new latency as it
    // activates the plug-in, which asks nothing of the host inside those calls.
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    EXPECT_EQ(p.plugin->processor()->getLatencySamples(), 551u);
    // Drops what was recorded during open(), so that the check of restarts() below covers just the
    // change of rate.
    p.plugin->handler().clear();
    // The order matters: processing stops before deactivation, the set-up is changed while the
    // plug-in is inactive, and both are then switched on in reverse order.
    p.plugin->setProcessing(false);
    p.plugin->setActive(false);
    std::string error;
    ASSERT_TRUE(p.plugin->setupProcessing(48000.0, 512, error)) << error;
    p.plugin->setActive(true);
    p.plugin->setProcessing(true);
    EXPECT_TRUE(p.plugin->handler().restarts().empty());
    EXPECT_EQ(p.plugin->processor()->getLatencySamples(), 600u);
    // setupProcessing() was called on the plug-in directly, so the fixture's context still holds
    // the rate from open().
    p.context.sampleRate = 48000.0;
    EXPECT_EQ(impulseDelay(p, 512, 4096), 600);
}

TEST(Vst3Bundle, StateRoundTripIsByteIdentical)
{
    BundlePlugin a;
    ASSERT_TRUE(a.open(44100.0, 512));
    // A fixed seed, so that a failure can be repeated with the same values.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    // Parameters of the state (the bypass switch is the host's, not part of the effect's state).
    std::vector<ParamID> ids;
    for (ParamID id : {0u, 2u, 5u, 30u, 70u, 83u}) {
        ParameterInfo info{};
        a.plugin->parameterInfo(static_cast<int>(id), info);
        if ((info.flags & ParameterInfo::kIsBypass) == 0)
            ids.push_back(id);
    }
    for (ParamID id : ids)
        a.changes.add(id, 0, value(random));
    ASSERT_EQ(a.block(0), kResultOk); // a flush block: the changes are applied at once
    std::vector<uint8_t> saved;
    ASSERT_TRUE(a.plugin->getState(saved));
    // Also makes sure that the four bytes overwritten further down exist.
    ASSERT_GT(saved.size(), 8u);

    BundlePlugin b;
    ASSERT_TRUE(b.open(44100.0, 512));
    std::vector<uint8_t> fresh;
    ASSERT_TRUE(b.plugin->getState(fresh));
    // Without this difference, the comparison after setState() would pass even if loading did
    // nothing.
    EXPECT_NE(fresh, saved);
    ASSERT_EQ(b.plugin->setState(saved), kResultOk);
    std::vector<uint8_t> restored;
    ASSERT_TRUE(b.plugin->getState(restored));
    EXPECT_EQ(restored, saved);
    // The bytes came from getState(); this checks that the controller shows the loaded values too.
    for (ParamID id : ids)
        EXPECT_NEAR(b.plugin->controller()->getParamNormalized(id), a.plugin->controller()->getParamNormalized(id),
                    1e-6)
            << b.plugin->parameterTitle(static_cast<int>(id));

    // A damaged copy is refused and the restored state stays.
    std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<long>(saved.size() / 2));
    EXPECT_EQ(b.plugin->setState(cut), kResultFalse);
    std::vector<uint8_t> huge = saved;
    const int32_t claim = 0x7FFFFFF0;
    // Only the first four bytes change, to 2147483632, just below the int32 maximum; the length of
    // the data stays as it was.
    std::memcpy(huge.data(), &claim, 4);
    EXPECT_EQ(b.plugin->setState(huge), kResultFalse);
    std::vector<uint8_t> after;
    ASSERT_TRUE(b.plugin->getState(after));
    EXPECT_EQ(after, saved);
}

// Two instances get identical noise and one of them a single parameter change, so the first output
// sample that differs shows where the change began to act.
TEST(Vst3Bundle, ParameterChangesSplitTheAudioAtTheirOffset)
{
    // A short-lived instance looks up the id; -1 stands for a failed open() as well as for a
    // missing title.
    const long volume = [] {
        BundlePlugin p;
        return p.open(44100.0, 512) ? p.findParameter("Low Band Vol.") : -1;
    }();
    ASSERT_GE(volume, 0);
    BundlePlugin reference, changed;
    ASSERT_TRUE(reference.open(44100.0, 512));
    ASSERT_TRUE(changed.open(44100.0, 512));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    constexpr int kBlocks = 6;
    // The change goes in at offset 256 of block 1, which is frame 768 of the run.
    constexpr int kChangeAt = 512 + 256;
    int firstDifference = -1;
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < 512; ++i)
            reference.inL[i] = reference.inR[i] = changed.inL[i] = changed.inR[i] = noise(random);
        if (b == 1)
            changed.changes.add(static_cast<ParamID>(volume), 256, 0.05);
        ASSERT_EQ(reference.block(512), kResultOk);
        ASSERT_EQ(changed.block(512), kResultOk);
        // Stops at the first difference and is skipped in later blocks. The comparison is exact,
        // since equal input and settings must give equal samples.
        for (int i = 0; i < 512 && firstDifference < 0; ++i)
            if (reference.outL[i] != changed.outL[i] || reference.outR[i] != changed.outR[i])
                firstDifference = b * 512 + i;
    }
    // A lower bound only, as the effect delays its audio and the change may be heard later than
    // frame 768; the run of 3072 frames leaves room for that.
    EXPECT_GE(firstDifference, kChangeAt); // nothing before the change's sample
    EXPECT_GT(firstDifference, 0);         // and the change does take effect
    EXPECT_NEAR(changed.plugin->controller()->getParamNormalized(static_cast<ParamID>(volume)), 0.05, 1e-6);
}

TEST(Vst3Bundle, FlushBlocksApplyTheirChanges)
{
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    std::vector<uint8_t> before;
    ASSERT_TRUE(p.plugin->getState(before));
    const double old = p.plugin->controller()->getParamNormalized(2);
    // Picks a target at least 0.4 from the old value, so the state has to differ: 0.5 goes to 0.9,
    // 0.7 goes to 0.1.
    const double target = old > 0.5 ? 0.1 : 0.9;
    p.changes.add(2, 0, target);
    ASSERT_EQ(p.block(0, 0, 0), kResultOk); // no samples, no busses
    EXPECT_NEAR(p.plugin->controller()->getParamNormalized(2), target, 1e-6);
    std::vector<uint8_t> after;
    ASSERT_TRUE(p.plugin->getState(after));
    EXPECT_NE(after, before);
    // A block with audio afterwards processes normally.
    std::fill(p.inL.begin(), p.inL.end(), 0.1f);
    std::fill(p.inR.begin(), p.inR.end(), 0.1f);
    ASSERT_EQ(p.block(512), kResultOk);
    EXPECT_TRUE(Vst3Test::allFinite(p.outL, 512));
    // One frame more than the 512 given to open(), which is also the size of the fixture's
    // buffers, so the call has to be refused before any audio is touched.
    EXPECT_EQ(p.block(513), kResultFalse); // longer than the set-up allows
}

} // namespace
