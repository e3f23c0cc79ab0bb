// The VST 2.4 wrapper in process, over the framework's test plug-in: the effect record, the parameter exchange,
// the audio path and the fault mends, driven through the record's entries as a host drives them.
#include "adapters/PluginFactory.h"
#include "adapters/vst2/NorixVST.h"
#include "framework/CProperty.h"
#include "tests/testhost/TestPlugin.h"
#include "support/alloc/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

// Tests install a factory hook and a fake host callback, then obtain an effect record from the
// plug-in entry and call its function pointers. Results are checked at both ends: what the host
// hears through the callback, and what the test plug-in underneath logs or holds. The callback
// finds its host through a global pointer, which has to be set before the entry runs and stay set
// until the effect is closed. The kind of plug-in is also a global, read at creation, so a test
// picks it before it calls create(). The last test does without the fixture and sends requests
// while a second thread processes audio.
extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {

// ---- A host callback for one test at a time ----
struct FakeHost {
    // Zero makes the entry return null without calling the factory.
    intptr_t version = 2400;
    // When false, the time request is answered with null and the wrapper has to supply its own
    // tempo and transport.
    bool giveTime = true;
    VstTimeInfo time{};
    // Index and value of each report, in order of arrival. Tests clear it between steps to count
    // the reports of one action.
    std::vector<std::pair<int32_t, float>> automations;
    AEffect* callBackOnAutomate = nullptr; // the host sets the parameter again from inside the report
    int ioChanged = 0;
};
// The callback is a plain function with no pointer to the test, so it reaches the current host
// through this global. It dereferences it unchecked: no wrapper may call back while this is null.
FakeHost* g_host = nullptr;

intptr_t fakeCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    FakeHost& h = *g_host;
    switch (opcode) {
    case audioMasterVersion:
        return h.version;
    case audioMasterGetTime:
        // The pointer stays valid after the return because the time record is a member of the
        // host. A test can therefore change tempo or position between calls, and the next request
        // sees it.
        return h.giveTime ? reinterpret_cast<intptr_t>(&h.time) : 0;
    case audioMasterAutomate:
        // Logged before the host calls back in, so a second report caused by the nested call would
        // show up as a further entry.
        h.automations.emplace_back(index, opt);
        if (h.callBackOnAutomate != nullptr)
            h.callBackOnAutomate->setParameter(h.callBackOnAutomate, index, 0.25f);
        return 0;
    case audioMasterIOChanged:
        ++h.ioChanged;
        return 1;
    default:
        return 0;
    }
}

// ---- What the factory makes ----
enum class Made { Test, SubBlocks64, Nothing };
// Read inside makeEffect, so a change after the entry has run has no effect on the plug-in already
// made.
Made g_made = Made::Test;
std::atomic<int> g_created{0};

// A test plug-in that processes at most 64 frames per call and records range errors of host-parameter lookups.
class LimitedPlugin : public TestHost::TestPlugin {
public:
    using TestPlugin::TestPlugin;
    // A host block of 200 frames must therefore arrive as 64, 64, 64 and 8.
    int getMaxSubBlockSize() override { return 64; }
};

class CheckedPlugin : public TestHost::TestPlugin {
public:
    using TestPlugin::TestPlugin;
    // Notes a bad index and still forwards it, so the effect behaves as without the check. With
    // three host parameters, index 3 already counts as out of range.
    Norix::CProperty* getHostParameter(int index) override
    {
        if (index < 0 || index >= getHostParameterCount())
            outOfRangeLookups.fetch_add(1);
        return TestPlugin::getHostParameter(index);
    }
    // Stays zero only if the wrapper checks an index itself before asking the effect for the
    // parameter.
    std::atomic<int> outOfRangeLookups{0};
};

Norix::NorixOS* makeEffect(Norix::NorixCallback* host, int32_t)
{
    // Counted before the choice, so a call that ends up making nothing counts too. Zero means that
    // the factory was never asked.
    g_created.fetch_add(1);
    switch (g_made) {
    case Made::Test: return new CheckedPlugin(host);
    case Made::SubBlocks64: return new LimitedPlugin(host);
    case Made::Nothing: return nullptr;
    }
    // Reached only if g_made holds none of the enumerators. The switch has no default, which lets
    // compilers warn when a new enumerator is not handled.
    return nullptr;
}

class NorixVSTTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to precede every call of the entry, because the version request already goes through
        // this pointer.
        g_host = &host;
        host.time.sampleRate = 48000.0;
        host.time.tempo = 120.0;
        g_made = Made::Test;
        g_created.store(0); // every test counts its own creations, in any order and on every repetition
        setPluginFactoryHookForTests(&makeEffect);
    }
    void TearDown() override
    {
        // Closing comes first, while g_host is still set, since a callback during the close would
        // dereference it. Tests that never call create() leave the record null and have nothing to
        // close.
        if (effect != nullptr)
            dispatch(effClose);
        setPluginFactoryHookForTests(nullptr);
        g_host = nullptr;
    }

    void create()
    {
        // The fixture's usual start: sample rate and block size are given while the effect is off,
        // then it is switched on. Tests that need another plug-in or host answer set it before
        // this call.
        effect = VSTPluginMain(&fakeCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, 512);
        dispatch(effMainsChanged, 0, 1);
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The record carries its wrapper as an untyped pointer, so the cast holds only for records
    // that NorixVST made.
    NorixVST& wrapper() { return *static_cast<NorixVST*>(effect->object); }
    // Valid because every plug-in that makeEffect returns derives from TestPlugin.
    TestHost::TestPlugin& plugin() { return *static_cast<TestHost::TestPlugin*>(wrapper().getEffect()); }
    std::string text(int32_t opcode, int32_t index)
    {
        char buffer[64];
        // The filler makes writes visible: a byte that still holds '#' was not touched.
        std::memset(buffer, '#', sizeof(buffer));
        dispatch(opcode, index, 0, buffer);
        // Names and labels: at most 31 characters and the terminator; value texts the interface's 8.
        const size_t room = opcode == effGetParamDisplay ? 9 : 32;
        // The first byte past the allowed room. For a display text that is byte 9, after 8
        // characters and the terminator; for names and labels it is byte 32.
        EXPECT_EQ(buffer[room], '#');
        // The terminator has to lie inside the room, which also makes the conversion to a string
        // below stop in time.
        EXPECT_NE(std::memchr(buffer, '\0', room), nullptr);
        return buffer;
    }
    // Processes frames of a ramp through separate input and output buffers; returns the left output.
    std::vector<float> processRamp(int frames)
    {
        prepareRamp(frames);
        processPrepared(frames);
        return out[0];
    }
    // Does all the allocating, so that a test can count allocations around processPrepared alone.
    void prepareRamp(int frames)
    {
        in.assign(2, std::vector<float>(static_cast<size_t>(frames)));
        // The ramp runs from 0 to 0.99, so at unity gain a remaining -1 marks a frame the wrapper
        // did not write.
        out.assign(2, std::vector<float>(static_cast<size_t>(frames), -1.0f));
        for (int i = 0; i < frames; ++i)
            in[0][i] = in[1][i] = static_cast<float>(i % 100) * 0.01f;
    }
    // Needs a prepareRamp of at least as many frames before it. The pointer arrays are on the
    // stack, so nothing here adds to an allocation count.
    void processPrepared(int frames)
    {
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        effect->processReplacing(effect, ins, outs, frames);
    }

    FakeHost host;
    AEffect* effect = nullptr;
    std::vector<std::vector<float>> in, out;
};

TEST_F(NorixVSTTest, EntryRefusesAHostThatAnswersVersionZero)
{
    host.version = 0;
    EXPECT_EQ(VSTPluginMain(&fakeCallback), nullptr);
    // The refusal has to come before the factory is asked, not after an effect was made and
    // dropped.
    EXPECT_EQ(g_created.load(), 0);
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
}

TEST_F(NorixVSTTest, EntryGivesNoRecordWhenTheFactoryMakesNoEffect)
{
    g_made = Made::Nothing;
    EXPECT_EQ(VSTPluginMain(&fakeCallback), nullptr);
}

TEST_F(NorixVSTTest, EveryRequestIsHarmlessWithoutAnEffect)
{
    g_made = Made::Nothing;
    // Built directly, because the entry gives no record when there is no effect.
    NorixVST bare(&fakeCallback);
    ASSERT_FALSE(bare.hasEffect());
    AEffect* e = bare.getAeffect();
    for (int32_t opcode = 0; opcode <= 79; ++opcode) {
        // The wrapper is a local object that ends with this scope, so it is not asked to close
        // itself.
        if (opcode == effClose)
            continue;
        // Large, aligned and zeroed, so it can stand for whatever structure a request expects. An
        // event list read from it, for example, has no events.
        alignas(16) char buffer[1024] = {};
        // A positive size, so that the answer 0 comes from the lack of an effect and not from an
        // empty chunk.
        const intptr_t value = opcode == effSetChunk ? 16 : 0;
        const intptr_t answer = e->dispatcher(e, opcode, 0, value, buffer, 0.0f);
        // Only these three have their answers checked. For the rest it is enough that the call
        // returns.
        if (opcode == effSetChunk || opcode == effGetChunk || opcode == effCanDo) {
            EXPECT_EQ(answer, 0) << "opcode " << opcode;
        }
    }
    e->setParameter(e, 0, 0.5f);
    EXPECT_EQ(e->getParameter(e, 0), 0.0f);
    // Inputs hold 1 and outputs 5, so a zero afterwards can be neither passed-through input nor an
    // untouched buffer: the wrapper has to write silence.
    std::vector<float> l(64, 1.0f), r(64, 1.0f), ol(64, 5.0f), orr(64, 5.0f);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    e->processReplacing(e, ins, outs, 64);
    EXPECT_EQ(ol[63], 0.0f);
    EXPECT_EQ(orr[0], 0.0f);
}

TEST_F(NorixVSTTest, RecordDescribesTheProduct)
{
    create();
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, kProductUniqueId);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_FALSE(effect->flags & (effFlagsHasEditor | effFlagsIsSynth | effFlagsCanDoubleReplacing));
    EXPECT_EQ(dispatch(effGetVendorVersion), 66054);
    EXPECT_EQ(dispatch(effGetPlugCategory), 0);
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, this), 0); // no editor window yet

    VstPinProperties pin{};
    // Two channels make pins 0 and 1. Index 2, equal to the channel count, and -1 are refused.
    EXPECT_EQ(dispatch(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "OXR Multiband Compressor");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(pin.arrangementType, kSpeakerArrStereo);
    EXPECT_EQ(dispatch(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(dispatch(effGetInputProperties, 1, 0, &pin), 1);
    EXPECT_EQ(dispatch(effGetInputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(dispatch(effGetInputProperties, -1, 0, &pin), 0);
}

TEST_F(NorixVSTTest, CapabilitiesAndVendorRequests)
{
    create();
    // The comparison is exact, including case: "bypass" is answered with 1 and "Bypass" with 0.
    const std::pair<const char*, intptr_t> answers[] = {
        {"receiveVstMidiEvent", 0}, {"sendVstMidiEvent", 0}, {"receiveVstEvents", 0},
        {"receiveVstTimeInfo", 1},  {"bypass", 1},           {"Bypass", 0},
        {"offline", 0},             {"", 0},
    };
    for (const auto& [capability, expected] : answers)
        EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>(capability)), expected) << capability;

    // Taken after create(), so that only suspends caused by the request below are counted.
    const int suspends = plugin().suspends;
    // Both codes have to match. The pair resets the effect once; the last request below differs
    // from it in one letter and is refused.
    EXPECT_EQ(dispatch(effVendorSpecific, vstFourCC('d', 'A', 'u', 'd'), vstFourCC('k', 'R', 'S', 'T')), 1);
    EXPECT_EQ(plugin().suspends, suspends + 1);
    EXPECT_EQ(dispatch(effVendorSpecific, vstFourCC('s', 't', 'C', 'B'), vstFourCC('W', 'h', 'e', 'e')), 0);
    EXPECT_EQ(dispatch(effVendorSpecific, vstFourCC('d', 'A', 'u', 'd'), vstFourCC('k', 'R', 'S', 's')), 0);
}

TEST_F(NorixVSTTest, ParameterIndexEqualToTheHostCountIsRejected)
{
    create();
    auto& checked = static_cast<CheckedPlugin&>(plugin());
    // Fetched by getParameter, which can reach the hidden parameter and does not pass through the
    // counting override of getHostParameter.
    Norix::CProperty* hidden = plugin().getParameter(TestHost::TestPlugin::kHidden);
    const float hiddenBefore = hidden->getValue();
    // 3 is the boundary case, equal to the host count; the others lie one further, below zero and
    // far outside.
    for (int32_t index : {3, 4, -1, 1000}) {
        effect->setParameter(effect, index, 0.9f);
        EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
        EXPECT_EQ(dispatch(effCanBeAutomated, index), 0);
        EXPECT_EQ(text(effGetParamName, index), "");
        EXPECT_EQ(text(effGetParamDisplay, index), "");
        VstParameterProperties properties{};
        EXPECT_EQ(dispatch(effGetParameterProperties, index, 0, &properties), 0);
    }
    // A check that let the count itself through could write a parameter the host must not see.
    // Comparing the value and the lookup counter catches both the write and the mere access.
    EXPECT_EQ(hidden->getValue(), hiddenBefore);
    EXPECT_EQ(checked.outOfRangeLookups.load(), 0);
}

TEST_F(NorixVSTTest, ParameterTextsAreCutToTheirSizes)
{
    create();
    // Names are the parameters' titles (the name of a plug-in that is not the product), up to 31 characters.
    EXPECT_EQ(text(effGetParamName, 0), "Gain");
    EXPECT_EQ(text(effGetParamLabel, 0), "dB");
    EXPECT_EQ(text(effGetParamDisplay, 1), "Off");

    Norix::CProperty* gain = plugin().getHostParameter(0);
    gain->setName("A parameter name far longer than thirty-one characters");
    // Exactly 31 characters remain; the 32nd byte is the terminator.
    EXPECT_EQ(text(effGetParamName, 0), "A parameter name far longer tha");

    VstParameterProperties properties;
    // Every byte is made nonzero, so the zero flags and the empty category below show that the
    // wrapper wrote these fields itself.
    std::memset(&properties, 0x7F, sizeof(properties));
    gain->setName("Gain of the whole effect");
    ASSERT_EQ(dispatch(effGetParameterProperties, 0, 0, &properties), 1);
    EXPECT_STREQ(properties.label, "Gain of the whole effect");
    // Seven characters and the terminator, while the long label keeps the whole name.
    EXPECT_STREQ(properties.shortLabel, "Gain of");
    EXPECT_EQ(properties.flags, 0);
    EXPECT_EQ(properties.categoryLabel[0], '\0');
}

// A switch carries the switch flag; a whole number its step in normalized values (and no integer range, which
// hosts would send as values); everything else, and a stepped property on a curve, nothing.
TEST_F(NorixVSTTest, ParameterPropertiesOfferTheSteps)
{
    create();
    VstParameterProperties properties{};
    ASSERT_EQ(dispatch(effGetParameterProperties, 1, 0, &properties), 1); // the mute switch
    EXPECT_EQ(properties.flags, kVstParameterIsSwitch);
    EXPECT_EQ(properties.stepFloat, 0.0f);

    struct Case {
        int type;
        float max, curve;
        int32_t flags;
        float step;
    };
    // The step is one whole number as a share of the normalized range: a maximum of 4 gives 1/4 =
    // 0.25. With a curve, equal steps in value are not equal steps in normalized terms, so the
    // third case expects none.
    const Case cases[] = {
        {Norix::CProperty::kTypeOnOff, 1.0f, 0.0f, kVstParameterIsSwitch, 0.0f},
        {Norix::CProperty::kTypeInteger, 4.0f, 0.0f, kVstParameterUsesFloatStep, 0.25f},
        {Norix::CProperty::kTypeInteger, 4.0f, 1.0f, 0, 0.0f},
        {Norix::CProperty::kTypeGainDb, 2.0f, 0.0f, 0, 0.0f},
    };
    // One property is reshaped for each case, so every case sets type, maximum and curve and
    // inherits nothing from the one before.
    Norix::CProperty* gain = plugin().getHostParameter(0);
    for (const Case& c : cases) {
        gain->setType(c.type);
        gain->setMax(c.max);
        gain->setCurve(c.curve);
        // Refilled each round, since otherwise the fields of the previous case could pass for this
        // one's.
        std::memset(&properties, 0x7F, sizeof(properties));
        ASSERT_EQ(dispatch(effGetParameterProperties, 0, 0, &properties), 1) << c.type;
        EXPECT_EQ(properties.flags, c.flags) << c.type;
        EXPECT_EQ(properties.stepFloat, c.step) << c.type;
        EXPECT_EQ(properties.smallStepFloat, c.step) << c.type;
        EXPECT_EQ(properties.largeStepFloat, c.step) << c.type;
        EXPECT_EQ(properties.minInteger, 0);
        EXPECT_EQ(properties.maxInteger, 0);
        EXPECT_EQ(properties.stepInteger, 0);
    }
}

TEST_F(NorixVSTTest, HostChangesAreNotEchoedAndEffectChangesAreReported)
{
    create();
    Norix::CProperty* gain = plugin().getHostParameter(0);
    effect->setParameter(effect, 0, 0.75f);
    EXPECT_NEAR(gain->getNormalizedValue(), 0.75f, 1e-6f);
    EXPECT_NEAR(effect->getParameter(effect, 0), 0.75f, 1e-6f);
    // The host made this change itself. Sending it back would make it record its own automation
    // again.
    EXPECT_TRUE(host.automations.empty());

    // Set on the property, not through the record, so the wrapper sees a change that came from the
    // effect's side and reports it.
    gain->setNormalizedValue(0.5f); // an editor control
    ASSERT_EQ(host.automations.size(), 1u);
    EXPECT_EQ(host.automations[0].first, 0);
    EXPECT_NEAR(host.automations[0].second, 0.5f, 1e-6f);

    // A host that sets the parameter again from inside our report is ignored.
    host.automations.clear();
    host.callBackOnAutomate = effect;
    // During the report the fake host sets the same parameter to 0.25. The property has to keep
    // 0.4, and the nested call may not cause a second report.
    plugin().getHostParameter(2)->setNormalizedValue(0.4f);
    host.callBackOnAutomate = nullptr;
    ASSERT_EQ(host.automations.size(), 1u);
    EXPECT_NEAR(plugin().getHostParameter(2)->getNormalizedValue(), 0.4f, 1e-6f);
}

// An edit in the editor sets the property (the change reaches the host through the wrapper's listener) and then
// reports the edit (performEdit): the host hears of each value once. A report of a value the listener did not
// send goes to the host.
TEST_F(NorixVSTTest, AnEditorEditReachesTheHostOnce)
{
    create();
    Norix::CProperty* gain = plugin().getHostParameter(0);
    // 0.625 comes twice: an edit that leaves the value as it was must still give one report,
    // neither none nor two.
    for (float value : {0.5f, 0.625f, 0.625f, 0.75f}) {
        SCOPED_TRACE(value);
        host.automations.clear();
        gain->setNormalizedValue(value); // the control sets the property...
        plugin().automateParameter(gain); // ...and reports the edit
        ASSERT_EQ(host.automations.size(), 1u);
        EXPECT_EQ(host.automations[0].first, 0);
        EXPECT_NEAR(host.automations[0].second, value, 1e-6f);
    }
    // A report of the value the host has is not sent; of another value it is, also after the host set one.
    host.automations.clear();
    // 0.75 was the last value of the loop, so the host already has it.
    plugin().setParameterAutomated(0, 0.75f);
    EXPECT_TRUE(host.automations.empty());
    effect->setParameter(effect, 0, 0.25f);
    EXPECT_TRUE(host.automations.empty());
    plugin().setParameterAutomated(0, 0.25f);
    EXPECT_TRUE(host.automations.empty()) << "the host set 0.25 itself";
    // 0.75 was sent before, but the host has set 0.25 since. Only the latest value the host knows
    // decides whether a report is dropped.
    plugin().setParameterAutomated(0, 0.75f);
    ASSERT_EQ(host.automations.size(), 1u);
    EXPECT_NEAR(host.automations[0].second, 0.75f, 1e-6f);
}

TEST_F(NorixVSTTest, TempoComesFromTheHostOrIsTheDefault)
{
    create();
    // Changed after create(), so the wrapper must ask the host again and not keep the tempo from
    // creation.
    host.time.tempo = 98.0;
    EXPECT_FLOAT_EQ(wrapper().getTempo(), 98.0f);
    host.giveTime = false;
    // The default of 120, not the 98 heard last.
    EXPECT_FLOAT_EQ(wrapper().getTempo(), 120.0f);
    processRamp(64); // the default transport serves the block
    EXPECT_EQ(plugin().subBlocks().back().frames, 64);
}

TEST_F(NorixVSTTest, SubBlocksFollowTheEffectsLimitAndAdvanceTheTransport)
{
    // Has to come before create(), which reads the choice through the factory hook.
    g_made = Made::SubBlocks64;
    create();
    host.time.samplePos = 1000.0;
    plugin().clearLogs();
    processRamp(200);
    const auto& blocks = plugin().subBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    const int expected[] = {64, 64, 64, 8};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks[i].frames, expected[i]);
        // The host answers 1000 throughout the call, so the wrapper has to add the frames already
        // done: 1000, 1064, 1128, 1192.
        EXPECT_DOUBLE_EQ(blocks[i].samplePos, 1000.0 + 64.0 * static_cast<double>(i));
    }
}

TEST_F(NorixVSTTest, InPlaceBuffersAndMonoInputAreServed)
{
    create();
    plugin().getHostParameter(0)->setValue(2.0f);
    // In place: the host passes the same buffers both ways.
    std::vector<float> l(300, 0.25f), r(300, -0.25f);
    float* io[2] = {l.data(), r.data()};
    // Each output buffer is also an input, so the wrapper must not write a sample before it has
    // read it. The opposite signs of the two channels would reveal a swap.
    effect->processReplacing(effect, io, io, 300);
    EXPECT_FLOAT_EQ(l[299], 0.5f);
    EXPECT_FLOAT_EQ(r[0], -0.5f);

    // Mono input: its one channel reaches both channels of the effect.
    VstSpeakerArrangement mono{}, stereo{};
    mono.numChannels = 1;
    stereo.numChannels = 2;
    // The input arrangement travels in the value argument and the output arrangement in the
    // pointer.
    ASSERT_EQ(dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), &stereo), 1);
    std::vector<float> m(100, 0.125f), ol(100), orr(100);
    // Only one pointer is there. The wrapper must go by the agreed arrangement and not read a
    // second entry.
    float* ins[1] = {m.data()};
    float* outs[2] = {ol.data(), orr.data()};
    effect->processReplacing(effect, ins, outs, 100);
    // 0.125 times the gain of 2, on both sides.
    EXPECT_FLOAT_EQ(ol[50], 0.25f);
    EXPECT_FLOAT_EQ(orr[50], 0.25f);
}

TEST_F(NorixVSTTest, BlocksLongerThanAnnouncedAreProcessedWithoutAllocating)
{
    create();
    // Lowers the 512 announced by create(), so that each block below is longer than announced.
    dispatch(effSetBlockSize, 0, 64);
    processRamp(64); // warm up
    // One frame over the limit, a length that 64 does not divide (15 times 64 leaves 40), and an
    // exact multiple.
    for (int frames : {65, 1000, 4096}) {
        prepareRamp(frames);
        // Created after the ramp buffers, so their allocations are not counted, and read before
        // anything else in the loop runs.
        AllocationCounter counter;
        processPrepared(frames);
        EXPECT_EQ(counter.count(), 0u) << frames;
        for (int i = 0; i < frames; ++i)
            ASSERT_FLOAT_EQ(out[0][i], in[0][i]) << frames << " frames, at " << i;
    }
    // The long blocks must not have enlarged the buffers or told the effect of another block size.
    EXPECT_EQ(wrapper().bufferFrames(), 64u);
    EXPECT_EQ(plugin().getBlockSize(), 64);
}

TEST_F(NorixVSTTest, MidiNotesReachTheEffectAndOtherEventsAreDropped)
{
    create();
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.deltaFrames = 17;
    // The upper half, 9, means note-on; the lower half is the channel counted from zero, here 1.
    // Velocity 127, the highest, arrives as 1.0.
    note.midiData[0] = static_cast<char>(0x91);
    note.midiData[1] = 60;
    note.midiData[2] = 127;
    char dump[4] = {char(0xF0), 1, 2, char(0xF7)};
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(VstMidiSysexEvent);
    sysex.dumpBytes = 4;
    sysex.sysexDump = dump;
    VstEvents events{};
    events.numEvents = 2;
    // The event to be dropped comes first, so the test also shows that skipping it does not end
    // the walk through the list.
    events.events[0] = reinterpret_cast<VstEvent*>(&sysex);
    events.events[1] = reinterpret_cast<VstEvent*>(&note);
    EXPECT_EQ(dispatch(effProcessEvents, 0, 0, &events), 1);
    // Cleared after the events were sent and before the block, so what the log holds next was
    // handed over by the block itself.
    plugin().clearLogs();
    processRamp(64);
    ASSERT_EQ(plugin().events().size(), 1u);
    const Norix::CMidiEvent& e = plugin().events()[0];
    EXPECT_EQ(e.type, Norix::kMidiNoteOn);
    EXPECT_FLOAT_EQ(e.velocity, 1.0f);
    EXPECT_EQ(e.sampleOffset, 17);
    EXPECT_EQ(e.note, 60);
    EXPECT_EQ(e.channel, 1);
    // The log is not cleared here: a count still at one shows that the second block delivered
    // nothing.
    processRamp(64);
    EXPECT_EQ(plugin().events().size(), 1u); // handed over once
}

TEST_F(NorixVSTTest, NonFiniteInputNeverReachesTheOutput)
{
    create();
    in.assign(2, std::vector<float>(128, 0.5f));
    out.assign(2, std::vector<float>(128));
    // Each kind of non-finite value gets its own frame, with ordinary samples around it.
    in[0][3] = std::numeric_limits<float>::quiet_NaN();
    in[1][7] = std::numeric_limits<float>::infinity();
    in[1][8] = -std::numeric_limits<float>::infinity();
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    effect->processReplacing(effect, ins, outs, 128);
    for (const auto& channel : out)
        for (float x : channel)
            ASSERT_TRUE(std::isfinite(x));
    // Input is replaced sample by sample: the NaN becomes zero while the next frame keeps its 0.5.
    EXPECT_EQ(out[0][3], 0.0f);
    EXPECT_EQ(out[0][4], 0.5f);

    // An effect whose output overflows is silenced for the block and reset before the next one.
    plugin().getHostParameter(0)->setValue(2.0f);
    // Finite, so it passes as input, but doubled by the gain it exceeds the float maximum of about
    // 3.4e38 and becomes infinite. Only the left channel overflows, yet both are expected silent.
    std::fill(in[0].begin(), in[0].end(), 3e38f);
    const int suspends = plugin().suspends;
    effect->processReplacing(effect, ins, outs, 128);
    for (const auto& channel : out)
        for (float x : channel)
            ASSERT_EQ(x, 0.0f);
    // No reset during the failing block itself; it is due at the next call.
    EXPECT_EQ(plugin().suspends, suspends);
    std::fill(in[0].begin(), in[0].end(), 0.25f);
    effect->processReplacing(effect, ins, outs, 128);
    EXPECT_EQ(plugin().suspends, suspends + 1);
    // The block that brings the reset is already processed normally: 0.25 times 2.
    EXPECT_FLOAT_EQ(out[0][100], 0.5f);
}

TEST_F(NorixVSTTest, ChunkRequestsForwardAndRefuseNothingToLoad)
{
    create();
    // Deliberately not null, so that the null below shows the wrapper wrote to it.
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(dispatch(effGetChunk, 1, 0, &data), 0); // the test plug-in has no chunk
    EXPECT_EQ(data, nullptr);
    char bytes[8] = {};
    // A size of zero, a negative size and null data are each refused. The last request has both
    // bytes and a positive size, and its answer equals that size.
    EXPECT_EQ(dispatch(effSetChunk, 1, 0, bytes), 0);
    EXPECT_EQ(dispatch(effSetChunk, 1, -5, bytes), 0);
    EXPECT_EQ(dispatch(effSetChunk, 1, 8, nullptr), 0);
    EXPECT_EQ(dispatch(effSetChunk, 0, 8, bytes), 8);
}

TEST_F(NorixVSTTest, BypassResetsAndTellsTheEffect)
{
    create();
    const int suspends = plugin().suspends;
    EXPECT_EQ(dispatch(effSetBypass, 0, 1), 1);
    EXPECT_TRUE(plugin().getBypass());
    // Compared with the count before the request, because create() may already have caused
    // suspends. How many are added is left open.
    EXPECT_GT(plugin().suspends, suspends);
    EXPECT_EQ(dispatch(effSetBypass, 0, 0), 1);
    EXPECT_FALSE(plugin().getBypass());
}

// ---- Host requests from another thread while audio runs ----

// Records any request that reaches the effect while one of its blocks is running.
class OverlapPlugin : public TestHost::TestPlugin {
public:
    using TestPlugin::TestPlugin;
    void process(Norix::CProcessContext* context) noexcept override
    {
        // The flag covers the whole of the base class's processing, so a request arriving at any
        // point in between is seen.
        inProcess.store(true);
        TestPlugin::process(context);
        inProcess.store(false);
    }
    void suspend() override { check(); }
    void resume() override { check(); }
    void setSampleRate(float rate) override
    {
        check();
        TestPlugin::setSampleRate(rate);
    }
    void setBlockSize(int frames) override
    {
        check();
        TestPlugin::setBlockSize(frames);
    }
    // Runs on the thread that makes the request and asks whether a block is running at that
    // moment. Any new override for a state request has to call it, or its overlaps go unnoticed.
    void check()
    {
        if (inProcess.load())
            overlaps.fetch_add(1);
    }
    // Written by the audio thread and read by the thread making requests, hence atomic.
    std::atomic<bool> inProcess{false};
    std::atomic<int> overlaps{0};
};

Norix::NorixOS* makeOverlapPlugin(Norix::NorixCallback* host, int32_t)
{
    return new OverlapPlugin(host, 16);
}

TEST(ConcurrentNorixVST, StateRequestsNeverOverlapARunningBlock)
{
    FakeHost host;
    host.time.tempo = 120.0;
    g_host = &host;
    setPluginFactoryHookForTests(&makeOverlapPlugin);
    AEffect* e = VSTPluginMain(&fakeCallback);
    // The hook matters only while the entry runs, so it can be removed as soon as the effect
    // exists.
    setPluginFactoryHookForTests(nullptr);
    ASSERT_NE(e, nullptr);
    auto* wrapper = static_cast<NorixVST*>(e->object);
    // Matches makeOverlapPlugin, the hook in place when the entry ran.
    auto* plugin = static_cast<OverlapPlugin*>(wrapper->getEffect());
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> l(1024, 0.1f), r(1024, 0.1f);
        float* io[2] = {l.data(), r.data()};
        // Between blocks the thread gives way, as a host's audio thread waits for its next period: requests
        // waiting on the gate get their turn however the threads are scheduled.
        while (!stop.load()) {
            // 700 frames is more than any size the loop below announces, at most 464, and fits the
            // 1024 of the buffers.
            e->processReplacing(e, io, io, 700);
            std::this_thread::yield();
        }
    });
    // The state varies at different rates so that combinations mix: power follows the lowest bit
    // of i and bypass the next, which gives all four pairs every four rounds, while block sizes go
    // through 64, 164, 264, 364 and 464.
    for (int i = 0; i < 300; ++i) {
        e->dispatcher(e, effMainsChanged, 0, i & 1, nullptr, 0.0f);
        e->dispatcher(e, effSetBypass, 0, (i >> 1) & 1, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, i % 3 == 0 ? 44100.0f : 96000.0f);
        e->dispatcher(e, effSetBlockSize, 0, 64 + (i % 5) * 100, nullptr, 0.0f);
        e->dispatcher(e, effVendorSpecific, vstFourCC('d', 'A', 'u', 'd'), vstFourCC('k', 'R', 'S', 'T'), nullptr,
                      0.0f);
    }
    stop.store(true);
    // The thread uses the record and buffers until it ends, so it is joined before the count is
    // read and the effect closed.
    audio.join();
    EXPECT_EQ(plugin->overlaps.load(), 0);
    // After the count was read, because the plug-in pointer must not be used once the effect is
    // closed. g_host is cleared only after that, as the close may still call the host.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    g_host = nullptr;
}

} // namespace
