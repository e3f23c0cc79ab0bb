// The VST 3 wrapper in-process, over the framework's test plug-in: busses, parameters, conversions, the audio
// path with parameter changes and events, state, latency reports, what the host is told during and after its own
// calls, and the unit, program and MIDI answers. The host's component handler takes a lock of the host's own,
// which the host holds around some of its calls.
#include "adapters/PluginFactory.h"
#include "adapters/vst3/NorixVST3Parameter.h"
#include "adapters/vst3/Norix_VST3.h"
#include "host/effects/Vst3Loader.h"
#include "platform/vst3/vst3_string.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"
#include "tests/adapters/vst3/Vst3TestEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kMaxFrames = 1024;

Norix::CPluginDescriptor testDescriptor()
{
    Norix::CPluginDescriptor d;
    d.uniqueId = 0x54455354; // 'TEST'
    d.name = "Test Effect";
    d.suiteName = "Suite";
    d.vendorName = "Vendor";
    d.inputBusCount = 1;
    d.outputBusCount = 1;
    d.programCount = 1;
    d.versionText = "1.0.0";
    d.pluginType = Norix::kPluginEffect;
    d.versionNumber = 0x10000;
    d.midiChannelCount = 1;
    return d;
}

std::u16string text16(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return out;
}

class Vst3WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Vst3Test::g_withBypass = false;
        Vst3Test::g_programsSetGain = false;
        setPluginFactoryHookForTests(&Vst3Test::makeTestEffect);
        for (auto* channel : {&inL, &inR, &outL, &outR})
            channel->assign(8192, 0.0f);
    }
    void TearDown() override
    {
        if (wrapper != nullptr) {
            wrapper->terminate();
            wrapper->release();
        }
        setPluginFactoryHookForTests(nullptr);
    }

    void make(const Norix::CPluginDescriptor& d = testDescriptor())
    {
        wrapper = new Norix_VST3(d, 0);
        ASSERT_TRUE(wrapper->createEffect());
        ASSERT_EQ(wrapper->initialize(static_cast<IHostApplication*>(&app)), kResultOk);
        wrapper->setComponentHandler(&handler);
        effect = Vst3Test::g_lastEffect;
        ASSERT_EQ(effect, wrapper->getEffect());
    }

    void start(double rate = 44100.0, int maxFrames = kMaxFrames)
    {
        ProcessSetup setup{kRealtime, kSample32, maxFrames, rate};
        ASSERT_EQ(wrapper->setupProcessing(setup), kResultOk);
        ASSERT_EQ(wrapper->setActive(1), kResultOk);
        effect->clearLogs();
    }

    // One block over the fixture's channels; numIns / numOuts busses, each with channels channels.
    tresult processBlock(int frames, IParameterChanges* changes = nullptr, IEventList* events = nullptr,
                         int numIns = 1, int numOuts = 1, int inChannels = 2, int outChannels = 2,
                         ProcessContext* context = nullptr, IParameterChanges* outputChanges = nullptr)
    {
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        AudioBusBuffers in{};
        in.numChannels = inChannels;
        in.channelBuffers32 = ins;
        AudioBusBuffers out{};
        out.numChannels = outChannels;
        out.channelBuffers32 = outs;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = numIns;
        data.numOutputs = numOuts;
        data.inputs = numIns > 0 ? &in : nullptr;
        data.outputs = numOuts > 0 ? &out : nullptr;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = outputChanges;
        data.inputEvents = events;
        data.processContext = context;
        return wrapper->process(data);
    }

    // The output parameter changes of one block of frames: id and last value of each.
    std::vector<std::pair<ParamID, double>> reportedByABlock(int frames = 256)
    {
        Host::Vst3ParameterChanges outputs;
        EXPECT_EQ(processBlock(frames, nullptr, nullptr, 1, 1, 2, 2, nullptr, &outputs), kResultOk);
        return Vst3Test::lastPoints(outputs);
    }

    ParameterInfo info(ParamID id)
    {
        ParameterInfo result{};
        for (int32 i = 0; i < wrapper->getParameterCount(); ++i)
            if (wrapper->getParameterInfo(i, result) == kResultOk && result.id == id)
                return result;
        ADD_FAILURE() << "no parameter " << id;
        return result;
    }

    Norix::CProperty* property(int id) { return effect->getParameter(id); }

    Norix_VST3* wrapper = nullptr;
    Vst3Test::StateTestPlugin* effect = nullptr;
    Host::Vst3HostApplication app;
    Vst3Test::HostLock hostLock;
    Vst3Test::LockingComponentHandler handler{hostLock};
    std::vector<float> inL, inR, outL, outR;
};

// ---- Busses ----

TEST_F(Vst3WrapperTest, BussesFollowTheDescriptor)
{
    struct Case {
        int inputs;
        int outputs;
        bool sidechain;
        int type;
        std::vector<std::string> inNames;
        std::vector<std::string> outNames;
        int eventInputs;
    };
    const Case cases[] = {
        {1, 1, false, Norix::kPluginEffect, {"Stereo In"}, {"Test Effect Stereo Out 1"}, 0},
        {3, 2, false, Norix::kPluginEffect, {"Stereo In"}, {"Test Effect Stereo Out 1", "Test Effect Stereo Out 2"}, 0},
        {0, 1, true, Norix::kPluginMidiEffect, {"Sidechain"}, {"Test Effect Stereo Out 1"}, 1},
        {1, 1, true, Norix::kPluginInstrument, {"Stereo In", "Sidechain"}, {"Test Effect Stereo Out 1"}, 1},
    };
    for (const Case& c : cases) {
        Norix::CPluginDescriptor d = testDescriptor();
        d.inputBusCount = c.inputs;
        d.outputBusCount = c.outputs;
        d.hasSidechain = c.sidechain;
        d.pluginType = c.type;
        d.midiChannelCount = 16;
        make(d);
        ASSERT_EQ(wrapper->getBusCount(kAudio, kInput), static_cast<int32>(c.inNames.size()));
        for (size_t i = 0; i < c.inNames.size(); ++i) {
            BusInfo bus{};
            ASSERT_EQ(wrapper->getBusInfo(kAudio, kInput, static_cast<int32>(i), bus), kResultOk);
            EXPECT_EQ(Host::vst3String(bus.name), c.inNames[i]);
            EXPECT_EQ(bus.channelCount, 2);
            EXPECT_EQ(bus.busType, c.inNames[i] == "Sidechain" ? kAux : kMain);
            EXPECT_EQ(bus.flags, BusInfo::kDefaultActive);
        }
        ASSERT_EQ(wrapper->getBusCount(kAudio, kOutput), static_cast<int32>(c.outNames.size()));
        for (size_t i = 0; i < c.outNames.size(); ++i) {
            BusInfo bus{};
            ASSERT_EQ(wrapper->getBusInfo(kAudio, kOutput, static_cast<int32>(i), bus), kResultOk);
            EXPECT_EQ(Host::vst3String(bus.name), c.outNames[i]);
        }
        ASSERT_EQ(wrapper->getBusCount(kEvent, kInput), c.eventInputs);
        if (c.eventInputs > 0) {
            BusInfo bus{};
            ASSERT_EQ(wrapper->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
            EXPECT_EQ(Host::vst3String(bus.name), "Midi In");
            EXPECT_EQ(bus.channelCount, 16);
        }
        wrapper->terminate();
        wrapper->release();
        wrapper = nullptr;
    }
}

TEST_F(Vst3WrapperTest, OnlyTheDeclaredStereoArrangementsAreAccepted)
{
    make();
    SpeakerArrangement stereo[1] = {SpeakerArr::kStereo};
    SpeakerArrangement mono[1] = {SpeakerArr::kMono};
    SpeakerArrangement two[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    EXPECT_EQ(wrapper->setBusArrangements(stereo, 1, stereo, 1), kResultOk);
    EXPECT_EQ(wrapper->setBusArrangements(mono, 1, stereo, 1), kResultFalse);
    EXPECT_EQ(wrapper->setBusArrangements(stereo, 1, mono, 1), kResultFalse);
    EXPECT_EQ(wrapper->setBusArrangements(stereo, 1, two, 2), kResultFalse);
    EXPECT_EQ(wrapper->setBusArrangements(nullptr, 0, stereo, 1), kResultFalse);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(wrapper->getBusArrangement(kInput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kStereo);
}

// ---- Parameters ----

TEST_F(Vst3WrapperTest, ParameterListWithoutABypassPropertyGetsTheBypassList)
{
    make();
    // gain, mute, mix, then "Bypass" and the program parameter.
    ASSERT_EQ(wrapper->getParameterCount(), 5);
    ParameterInfo gain{};
    ASSERT_EQ(wrapper->getParameterInfo(0, gain), kResultOk);
    EXPECT_EQ(gain.id, 0u);
    EXPECT_EQ(Host::vst3String(gain.title), "Gain");
    EXPECT_EQ(Host::vst3String(gain.shortTitle), "Gn");
    EXPECT_EQ(gain.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(gain.stepCount, 0);
    EXPECT_NEAR(gain.defaultNormalizedValue, 0.5, 1e-6);
    EXPECT_NEAR(wrapper->getParamNormalized(0), 0.5, 1e-6);
    const ParameterInfo mute = info(1); // a switch: two steps
    EXPECT_EQ(mute.flags, ParameterInfo::kCanAutomate);
    EXPECT_EQ(mute.stepCount, 1);

    const ParameterInfo bypass = info(Norix_VST3::kBypassParamId);
    EXPECT_EQ(Host::vst3String(bypass.title), "Bypass");
    EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
    EXPECT_EQ(bypass.stepCount, 1);
    String128 text{};
    ASSERT_EQ(wrapper->getParamStringByValue(Norix_VST3::kBypassParamId, 1.0, text), kResultOk);
    EXPECT_EQ(Host::vst3String(text), "On");
    EXPECT_EQ(wrapper->getBypassParamId(), Norix_VST3::kBypassParamId);
}

TEST_F(Vst3WrapperTest, TheEffectsBypassPropertyBecomesTheBypassParameter)
{
    Vst3Test::g_withBypass = true;
    make();
    ASSERT_EQ(wrapper->getParameterCount(), 5); // gain, mute, mix, kBypass, program
    const ParameterInfo bypass = info(3);
    EXPECT_EQ(bypass.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
    EXPECT_EQ(wrapper->getBypassParamId(), 3u);
    for (int32 i = 0; i < wrapper->getParameterCount(); ++i) {
        ParameterInfo p{};
        wrapper->getParameterInfo(i, p);
        EXPECT_NE(p.id, Norix_VST3::kBypassParamId);
    }
}

TEST_F(Vst3WrapperTest, ProgramParameterEndsAtTheLastProgram)
{
    struct Case {
        int programs;
        int32 steps;
        int32 lists;
        double normalized;
        int program;
    };
    const Case cases[] = {
        {1, 0, 0, 1.0, 0}, {1, 0, 0, 0.5, 0}, {3, 2, 1, 1.0, 2}, {3, 2, 1, 0.5, 1}, {3, 2, 1, 0.0, 0},
    };
    for (const Case& c : cases) {
        Norix::CPluginDescriptor d = testDescriptor();
        d.programCount = c.programs;
        make(d);
        const ParameterInfo program = info(Norix_VST3::kProgramParamId);
        EXPECT_EQ(program.flags, ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
        EXPECT_EQ(program.stepCount, c.steps);
        EXPECT_EQ(Host::vst3String(program.title), "VST3PrgChange");
        EXPECT_EQ(wrapper->getProgramListCount(), c.lists);
        handler.clear();
        EXPECT_EQ(wrapper->setParamNormalized(Norix_VST3::kProgramParamId, c.normalized), kResultOk);
        EXPECT_EQ(effect->getProgram(), c.program) << c.programs << " programs, " << c.normalized;
        // Nothing inside the host's call; the host is asked to read the values at the next safe point.
        EXPECT_TRUE(handler.restarts().empty());
        wrapper->deliverHostNotices();
        EXPECT_EQ(handler.restarts(), std::vector<int32>{kParamValuesChanged});
        wrapper->terminate();
        wrapper->release();
        wrapper = nullptr;
    }
}

TEST_F(Vst3WrapperTest, ControllerSideValuesDoNotWriteBack)
{
    make();
    EXPECT_EQ(wrapper->setParamNormalized(0, 0.9), kResultOk);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 1.0f);
    EXPECT_NEAR(wrapper->getParamNormalized(0), 0.5, 1e-6);
}

TEST_F(Vst3WrapperTest, ConversionsFollowRangeAndCurve)
{
    Norix::CProperty p;
    p.setMin(0.0f);
    p.setMax(100.0f);
    p.setType(Norix::CProperty::kTypePlain);
    {
        NorixVST3Parameter linear(&p, 7, false, 0, false);
        EXPECT_NEAR(linear.toPlain(0.5), 50.0, 1e-4);
        EXPECT_NEAR(linear.toNormalized(50.0), 0.5, 1e-6);
        p.setCurve(1.0f);
        EXPECT_NEAR(linear.toPlain(0.5), 100.0 * (1.0 - 2.0 * 0.5 / 1.5), 1e-3);
        EXPECT_NEAR(linear.toNormalized(linear.toPlain(0.3)), 0.3, 1e-5);
        p.setCurve(-2.0f);
        EXPECT_NEAR(linear.toNormalized(linear.toPlain(0.8)), 0.8, 1e-5);
        // An empty range has no normalized form: everything maps to its one value.
        p.setCurve(0.0f);
        p.setMax(0.0f);
        EXPECT_EQ(linear.toNormalized(0.0), 0.0);
        EXPECT_EQ(linear.toNormalized(5.0), 0.0);
        EXPECT_EQ(linear.toPlain(0.7), 0.0);
    }
    EXPECT_EQ(p.getListenerCount(), 0); // the parameter left its property
}

// A switch and a whole number convert to their steps both ways: the plain value and the text of a normalized value
// are those of the step the property takes for it, and a plain value between steps lies where its step does.
TEST_F(Vst3WrapperTest, SteppedConversionsAgreeWithTheSteps)
{
    Norix::CProperty whole;
    whole.setType(Norix::CProperty::kTypeInteger);
    whole.setMax(6.0f);
    Norix::CProperty onOff;
    onOff.setType(Norix::CProperty::kTypeOnOff);
    struct Case {
        Norix::CProperty* property;
        double normalized;
        double step;
    };
    const Case cases[] = {
        {&whole, 0.0, 0.0},  {&whole, 0.08, 0.0}, {&whole, 1.0 / 6.0, 1.0}, {&whole, 0.3, 1.0},
        {&whole, 0.5, 3.0},  {&whole, 0.99, 5.0}, {&whole, 1.0, 6.0},       {&onOff, 0.0, 0.0},
        {&onOff, 0.31, 0.0}, {&onOff, 0.49, 0.0}, {&onOff, 0.5, 1.0},       {&onOff, 0.69, 1.0},
        {&onOff, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        NorixVST3Parameter parameter(c.property, 7, false, c.property->getStepCount(), false);
        const int32 steps = parameter.getInfo().stepCount;
        ASSERT_EQ(steps, c.property == &whole ? 6 : 1);
        SCOPED_TRACE(testing::Message() << "steps " << steps << ", normalized " << c.normalized);
        const double at = c.step / steps;
        EXPECT_EQ(parameter.toPlain(c.normalized), c.step);
        EXPECT_NEAR(parameter.toNormalized(c.step), at, 1e-6);
        EXPECT_NEAR(parameter.toNormalized(c.step + 0.3), at, 1e-6);
        String128 text{}, stepText{};
        parameter.toString(c.normalized, text);
        parameter.toString(at, stepText);
        EXPECT_EQ(Host::vst3String(text), Host::vst3String(stepText));
        ParamValue read = -1.0;
        ASSERT_TRUE(parameter.fromString(text, read));
        EXPECT_NEAR(read, at, 1e-6);
        parameter.setNormalized(c.normalized);
        EXPECT_EQ(c.property->getValue(), c.step);
        EXPECT_NEAR(parameter.getNormalized(), at, 1e-6);
    }
}

TEST_F(Vst3WrapperTest, FromStringReadsValueTextsAndChangesNothing)
{
    make();
    Norix::CProperty plain;
    plain.setMin(0.0f);
    plain.setMax(100.0f);
    plain.setType(Norix::CProperty::kTypePlain);
    plain.setValue(40.0f);
    NorixVST3Parameter plainParameter(&plain, 9, false, 0, false);

    struct Case {
        Parameter* parameter;
        const char* text;
        bool ok;
        double normalized;
    };
    const float gainBefore = property(0)->getValue();
    const float mixBefore = property(2)->getValue();
    const Case cases[] = {
        {&plainParameter, "12.5", true, 0.125},
        {&plainParameter, " 100 ", true, 1.0},
        {&plainParameter, "250", true, 1.0}, // clamped to the range
        {&plainParameter, "abc", false, 0.0},
        {&plainParameter, "", false, 0.0},
    };
    for (const Case& c : cases) {
        const std::u16string text = text16(c.text);
        ParamValue v = -1.0;
        EXPECT_EQ(c.parameter->fromString(text.c_str(), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.normalized, 1e-5) << c.text;
        }
    }
    EXPECT_FLOAT_EQ(plain.getValue(), 40.0f);

    // The effect's properties through getParamValueByString: decibels as decibels, percent as percent.
    struct HostCase {
        ParamID id;
        const char* text;
        tresult result;
        double normalized;
    };
    const HostCase hostCases[] = {
        {0, "0", kResultOk, 0.5},                            // 0 dB = factor 1 of 0..2
        {0, "-6.0206", kResultOk, 0.25},                     // factor 0.5
        {0, "+6.0206dB", kResultOk, 1.0},                    // factor 2
        {0, "-oo", kResultOk, 0.0},
        {2, "50", kResultOk, 0.5},                           // 50 %
        {2, "25.00%", kResultOk, 0.25},
        {1, "On", kResultOk, 1.0},
        {1, "Off", kResultOk, 0.0},
        {1, "maybe", kResultFalse, 0.0},
        {Norix_VST3::kBypassParamId, "On", kResultOk, 1.0},
        {Norix_VST3::kBypassParamId, "Sideways", kResultFalse, 0.0},
        {12345, "1", kResultFalse, 0.0},
    };
    for (const HostCase& c : hostCases) {
        std::u16string text = text16(c.text);
        ParamValue v = -1.0;
        EXPECT_EQ(wrapper->getParamValueByString(c.id, text.data(), v), c.result) << c.text;
        if (c.result == kResultOk) {
            EXPECT_NEAR(v, c.normalized, 1e-4) << c.text;
        }
    }
    EXPECT_EQ(property(0)->getValue(), gainBefore);
    EXPECT_EQ(property(2)->getValue(), mixBefore);
}

TEST_F(Vst3WrapperTest, ValueTextsCarryTheUnit)
{
    make();
    struct Case {
        ParamID id;
        double normalized;
        const char* text;
    };
    const Case cases[] = {{0, 0.5, "+0.00dB"}, {2, 0.5, "50.00%"}, {1, 1.0, "On"}, {1, 0.0, "Off"}};
    for (const Case& c : cases) {
        String128 text{};
        ASSERT_EQ(wrapper->getParamStringByValue(c.id, c.normalized, text), kResultOk);
        EXPECT_EQ(Host::vst3String(text), c.text);
    }
    EXPECT_NEAR(wrapper->normalizedParamToPlain(0, 0.25), 0.5, 1e-6);
    EXPECT_NEAR(wrapper->plainParamToNormalized(0, 1.5), 0.75, 1e-6);
}

// ---- Audio path ----

TEST_F(Vst3WrapperTest, OnlyTheLastPointOfAQueueIsAppliedAtItsOffset)
{
    make();
    start();
    Host::Vst3ParameterChanges changes;
    changes.add(0, 10, 0.1);
    changes.add(0, 200, 0.2);
    changes.add(0, 400, 0.75);
    std::fill(inL.begin(), inL.end(), 1.0f);
    std::fill(inR.begin(), inR.end(), 1.0f);
    ASSERT_EQ(processBlock(512, &changes), kResultOk);
    const auto& blocks = effect->subBlocks();
    // The audio is split at 400: everything before runs at the old gain, everything after at the new one.
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].frames, 400);
    EXPECT_FLOAT_EQ(blocks[0].gain, 1.0f);
    int total = 0;
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_FLOAT_EQ(blocks[i].gain, 1.5f);
        total += blocks[i].frames;
    }
    EXPECT_EQ(total, 112);
    EXPECT_FLOAT_EQ(outL[399], 1.0f);
    EXPECT_FLOAT_EQ(outL[400], 1.5f);
    EXPECT_NEAR(wrapper->getParamNormalized(0), 0.75, 1e-9);
}

TEST_F(Vst3WrapperTest, AChangeTheFullHandOverCannotTakeIsAppliedAtOnce)
{
    make();
    start();
    int posts = 0;
    while (effect->handOverParameterChange(property(0), 0.5f, 0) != Norix::NorixOS::HandOver::Full)
        ASSERT_LT(++posts, 1 << 20);
    Host::Vst3ParameterChanges changes;
    changes.add(2, 50, 0.25);
    ASSERT_EQ(processBlock(256, &changes), kResultOk);
    EXPECT_FLOAT_EQ(property(2)->getNormalizedValue(), 0.25f); // not lost with the hand-over full
    EXPECT_NEAR(wrapper->getParamNormalized(2), 0.25, 1e-6);
}

TEST_F(Vst3WrapperTest, UnchangedValuesAndHeldParametersQueueNothing)
{
    make();
    start();
    Host::Vst3ParameterChanges changes;
    changes.add(0, 100, property(0)->getNormalizedValue()); // the present value
    ASSERT_TRUE(wrapper->beginEdit(2));                      // the editor holds mix
    changes.add(2, 50, 0.0);
    ASSERT_EQ(processBlock(256, &changes), kResultOk);
    ASSERT_EQ(effect->subBlocks().size(), 1u);
    EXPECT_FLOAT_EQ(property(2)->getValue(), 1.0f);
    EXPECT_TRUE(wrapper->endEdit(2));
    const auto edits = handler.edits();
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].kind, Host::Vst3ComponentHandler::Edit::Begin);
    EXPECT_EQ(edits[1].kind, Host::Vst3ComponentHandler::Edit::End);
    EXPECT_EQ(edits[1].id, 2u);
}

TEST_F(Vst3WrapperTest, ChangesOfBlocksWithoutAudioAreAppliedAtOnce)
{
    make();
    start();
    struct Case {
        const char* what;
        int frames;
        int numIns;
        int numOuts;
        tresult result;
    };
    const Case cases[] = {
        {"flush of 0 samples", 0, 1, 1, kResultOk},
        {"0 samples without busses", 0, 0, 0, kResultOk},
        {"no output busses", 64, 1, 0, kResultOk},
        {"longer than the maximum", kMaxFrames + 1, 1, 1, kResultFalse},
    };
    double value = 0.2;
    for (const Case& c : cases) {
        Host::Vst3ParameterChanges changes;
        changes.add(0, 0, value);
        effect->clearLogs();
        EXPECT_EQ(processBlock(c.frames, &changes, nullptr, c.numIns, c.numOuts), c.result) << c.what;
        EXPECT_TRUE(effect->subBlocks().empty()) << c.what;
        EXPECT_NEAR(property(0)->getNormalizedValue(), value, 1e-6) << c.what;
        EXPECT_NEAR(wrapper->getParamNormalized(0), value, 1e-6) << c.what;
        value += 0.1;
    }
    // Nothing is left over to be applied again in the next block with audio.
    property(0)->setValue(1.0f);
    ASSERT_EQ(processBlock(128), kResultOk);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 1.0f);
}

TEST_F(Vst3WrapperTest, MidiControllerIdsAndEventsBecomeMidiEvents)
{
    Norix::CPluginDescriptor d = testDescriptor();
    d.pluginType = Norix::kPluginMidiEffect;
    make(d);
    EXPECT_EQ(wrapper->getParameterCount(), 5 + Norix_VST3::kMidiControllerIds);
    start();
    Host::Vst3ParameterChanges changes;
    changes.add(0x433031B5, 5, 0.5);   // channel 2, pitch bend
    changes.add(0x43303030 + 7, 6, 1.0); // channel 0, controller 7
    Host::Vst3EventList events;
    Event on{};
    on.sampleOffset = 8;
    on.type = Event::kNoteOnEvent;
    on.noteOn.channel = 3;
    on.noteOn.pitch = 60;
    on.noteOn.velocity = 0.5f;
    events.addEvent(on);
    Event data{};
    data.sampleOffset = 9;
    data.type = Event::kDataEvent;
    const uint8_t bytes[3] = {0xB1, 10, 20};
    data.data.size = 3;
    data.data.bytes = bytes;
    events.addEvent(data);
    Event empty = data;
    empty.data.size = 0;
    events.addEvent(empty);
    ASSERT_EQ(processBlock(64, &changes, &events), kResultOk);
    const auto& logged = effect->events();
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].status, 0xE2);
    EXPECT_EQ(logged[0].data1, 127);
    EXPECT_EQ(logged[0].data2, 63);
    EXPECT_EQ(logged[0].sampleOffset, 5);
    EXPECT_EQ(logged[1].status, 0xB0);
    EXPECT_EQ(logged[1].data1, 7);
    EXPECT_EQ(logged[1].data2, 127);
    EXPECT_EQ(logged[2].status, 0x93);
    EXPECT_EQ(logged[2].data1, 60);
    EXPECT_EQ(logged[2].data2, 63);
    EXPECT_EQ(logged[3].status, 0xB1);
    EXPECT_EQ(logged[3].data2, 20);

    ParamID id = 0;
    EXPECT_EQ(wrapper->getMidiControllerAssignment(0, 2, 7, id), kResultOk);
    EXPECT_EQ(id, 0x43303030u + 267u);
    EXPECT_EQ(wrapper->getMidiControllerAssignment(1, 2, 7, id), kResultFalse);
    EXPECT_EQ(wrapper->getMidiControllerAssignment(0, 16, 7, id), kResultFalse);
    EXPECT_EQ(wrapper->getMidiControllerAssignment(0, 0, 130, id), kResultFalse);
}

TEST_F(Vst3WrapperTest, MonoBussesShareTheLeftChannel)
{
    make();
    start();
    for (int i = 0; i < 128; ++i)
        inL[i] = static_cast<float>(i) / 128.0f;
    std::fill(inR.begin(), inR.end(), 9.0f);
    std::fill(outR.begin(), outR.end(), -1.0f);
    ASSERT_EQ(processBlock(128, nullptr, nullptr, 1, 1, 1, 1), kResultOk);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(outL[i], inL[i]);
    EXPECT_EQ(outR[0], -1.0f); // the mono output's right side went to the scratch buffer
}

TEST_F(Vst3WrapperTest, NonFiniteInputNeverReachesTheEffect)
{
    make();
    start();
    for (int i = 0; i < 256; ++i) {
        inL[i] = (i % 2 == 0) ? std::nanf("") : 0.5f;
        inR[i] = (i % 3 == 0) ? -INFINITY : 0.25f;
    }
    const std::vector<float> hostInput = inL;
    ASSERT_EQ(processBlock(256), kResultOk);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(outL[i], i % 2 == 0 ? 0.0f : 0.5f) << i;
        EXPECT_EQ(outR[i], i % 3 == 0 ? 0.0f : 0.25f) << i;
    }
    EXPECT_TRUE(std::isnan(inL[0])); // the host's buffer is left as it was
}

TEST_F(Vst3WrapperTest, TransportAndTempoComeFromTheProcessContext)
{
    make();
    start(48000.0);
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
    context.sampleRate = 48000.0;
    context.projectTimeSamples = 96000;
    context.tempo = 90.0;
    ASSERT_EQ(processBlock(256, nullptr, nullptr, 1, 1, 2, 2, &context), kResultOk);
    ASSERT_EQ(effect->subBlocks().size(), 1u);
    EXPECT_EQ(effect->subBlocks()[0].samplePos, 96000.0);
    EXPECT_FLOAT_EQ(wrapper->getTempo(), 90.0f);
    ASSERT_EQ(processBlock(256), kResultOk);
    EXPECT_FLOAT_EQ(wrapper->getTempo(), 1.0f); // no context
}

TEST_F(Vst3WrapperTest, SteadyStateProcessingAllocatesNothing)
{
    Norix::CPluginDescriptor d = testDescriptor();
    d.pluginType = Norix::kPluginMidiEffect;
    make(d);
    start();
    Host::Vst3ParameterChanges changes;
    Host::Vst3EventList events;
    Event on{};
    on.type = Event::kNoteOnEvent;
    on.noteOn.pitch = 64;
    on.noteOn.velocity = 1.0f;
    ProcessContext context{};
    context.sampleRate = 44100.0;
    context.tempo = 120.0;
    for (int warm = 0; warm < 3; ++warm)
        processBlock(512, &changes, &events, 1, 1, 2, 2, &context);
    AllocationCounter counter;
    for (int block = 0; block < 50; ++block) {
        changes.clear();
        changes.add(0, block * 7 % 512, (block % 10) / 10.0);
        changes.add(0x43303030 + 1, 3, 0.5);
        events.clear();
        events.addEvent(on);
        processBlock(512, &changes, &events, 1, 1, 2, 2, &context);
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST_F(Vst3WrapperTest, BypassListTurnsTheEffectOffAndOn)
{
    make();
    start();
    const int suspends = effect->suspends;
    const int resumes = effect->resumes;
    Host::Vst3ParameterChanges changes;
    changes.add(Norix_VST3::kBypassParamId, 0, 1.0);
    ASSERT_EQ(processBlock(64, &changes), kResultOk);
    EXPECT_EQ(effect->suspends, suspends + 1);
    EXPECT_EQ(wrapper->getParamNormalized(Norix_VST3::kBypassParamId), 1.0);
    changes.clear();
    changes.add(Norix_VST3::kBypassParamId, 0, 0.0);
    ASSERT_EQ(processBlock(64, &changes), kResultOk);
    EXPECT_GT(effect->resumes, resumes);
}

// ---- State ----

TEST_F(Vst3WrapperTest, StateRoundTripAndDamagedStreams)
{
    make();
    property(0)->setValue(0.25f);
    property(2)->setValue(0.75f);
    Host::Vst3MemoryStream saved;
    ASSERT_EQ(wrapper->getState(&saved), kResultOk);
    ASSERT_EQ(saved.bytes().size(), 8u + 16u);

    property(0)->setValue(2.0f);
    property(2)->setValue(0.0f);
    saved.rewind();
    saved.setReadPiece(5); // a stream that hands out a few bytes per read
    ASSERT_EQ(wrapper->setState(&saved), kResultOk);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(property(2)->getValue(), 0.75f);
    EXPECT_NEAR(wrapper->getParamNormalized(0), 0.125, 1e-6);

    Host::Vst3MemoryStream again;
    ASSERT_EQ(wrapper->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes(), saved.bytes());

    // Damaged streams: refused, nothing applied.
    const std::vector<uint8_t> good = saved.bytes();
    auto withHeader = [&](int32_t size, int32_t program, size_t keep) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data(), &size, 4);
        std::memcpy(bytes.data() + 4, &program, 4);
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    };
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                                   // empty
        {16, 0, 0},                           // short size field
        withHeader(16, 0, 6),                 // short program field
        withHeader(16, 0, 20),                // chunk cut short
        withHeader(0x7FFFFFFF, 0, 24),        // size claims 2 GiB
        withHeader(-5, 0, 24),                // negative size
        withHeader(16, 7, 24),                // no such program
    };
    property(0)->setValue(1.0f);
    const int loads = effect->setChunkCalls;
    for (const auto& bytes : damaged) {
        Host::Vst3MemoryStream stream(bytes);
        AllocationCounter counter;
        EXPECT_EQ(wrapper->setState(&stream), kResultFalse) << bytes.size() << " bytes";
        EXPECT_LT(counter.count(), 4u);
    }
    EXPECT_EQ(effect->setChunkCalls, loads);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 1.0f);
    EXPECT_EQ(effect->getProgram(), 0);

    // Only the header with no chunk, or no stream at all: nothing to restore, refused.
    Host::Vst3MemoryStream header(withHeader(0, 0, 8));
    EXPECT_EQ(wrapper->setState(&header), kResultFalse);
    EXPECT_EQ(effect->setChunkCalls, loads);

    EXPECT_EQ(wrapper->setState(nullptr), kResultFalse);
    EXPECT_EQ(wrapper->getState(nullptr), kResultFalse);
}

// Blocks that meet a state load give way to it: they stay silent, and the parameter changes the host sent with them
// are taken with the next block that runs, at its start (the later block's value of a parameter, over the state
// the load set), unless that block changes the parameter again.
TEST_F(Vst3WrapperTest, ChangesOfBlocksThatMeetAStateLoadAreTakenWithTheNextBlock)
{
    make();
    start();
    property(0)->setValue(0.5f);
    Host::Vst3MemoryStream saved;
    ASSERT_EQ(wrapper->getState(&saved), kResultOk);
    property(0)->setValue(1.0f);
    std::fill(inL.begin(), inL.end(), 0.5f);
    std::fill(inR.begin(), inR.end(), 0.5f);

    effect->duringSetChunk = [&] {
        Host::Vst3ParameterChanges first;
        first.add(0, 10, 0.75); // gain 1.5
        first.add(2, 0, 0.25);  // mix 0.25
        Host::Vst3ParameterChanges second;
        second.add(0, 20, 1.0); // gain 2
        for (Host::Vst3ParameterChanges* changes : {&first, &second}) {
            std::fill(outL.begin(), outL.end(), 9.0f);
            EXPECT_EQ(processBlock(64, changes), kResultOk);
            EXPECT_EQ(*std::max_element(outL.begin(), outL.begin() + 64), 0.0f) << "a block that gave way sounds";
            EXPECT_EQ(*std::min_element(outL.begin(), outL.begin() + 64), 0.0f) << "a block that gave way sounds";
        }
    };
    saved.rewind();
    ASSERT_EQ(wrapper->setState(&saved), kResultOk);
    effect->duringSetChunk = nullptr;
    EXPECT_TRUE(effect->subBlocks().empty());
    EXPECT_FLOAT_EQ(property(0)->getValue(), 0.5f); // the state's, until the next block

    Host::Vst3ParameterChanges own;
    own.add(2, 32, 0.5); // mix 0.5 from frame 32
    ASSERT_EQ(processBlock(64, &own), kResultOk);
    ASSERT_FALSE(effect->subBlocks().empty());
    for (const auto& sub : effect->subBlocks())
        EXPECT_FLOAT_EQ(sub.gain, 2.0f);
    EXPECT_FLOAT_EQ(outL[0], 1.0f);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 2.0f);
    EXPECT_NEAR(wrapper->getParamNormalized(0), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(property(2)->getValue(), 0.5f);
    EXPECT_NEAR(wrapper->getParamNormalized(2), 0.5, 1e-6);

    // Taken once: the block after runs on as it stands.
    property(0)->setValue(1.0f);
    ASSERT_EQ(processBlock(64), kResultOk);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(property(2)->getValue(), 0.5f);
}

// Two loads in a row, each met by a block: the next block that runs takes the changes held from both (the later
// block's value of a parameter both change), over the state. The host read the loaded values back after each load,
// so every value taken in that block is reported to it; a new value of the host's in a block that meets no load is
// not sent back.
TEST_F(Vst3WrapperTest, ChangesHeldFromTwoBlocksInARowThatMeetLoadsAreTakenAndReported)
{
    make();
    start();
    property(0)->setValue(0.5f);
    property(2)->setValue(0.75f);
    Host::Vst3MemoryStream saved;
    ASSERT_EQ(wrapper->getState(&saved), kResultOk);
    property(0)->setValue(1.0f);
    property(2)->setValue(1.0f);
    reportedByABlock(); // the host hears of the values set here
    effect->clearLogs();

    Host::Vst3ParameterChanges first;
    first.add(0, 10, 0.75); // gain 1.5
    first.add(2, 0, 0.25);  // mix 0.25
    Host::Vst3ParameterChanges second;
    second.add(0, 20, 1.0); // gain 2
    for (Host::Vst3ParameterChanges* inside : {&first, &second}) {
        effect->duringSetChunk = [&] { EXPECT_EQ(processBlock(64, inside), kResultOk); };
        saved.rewind();
        ASSERT_EQ(wrapper->setState(&saved), kResultOk);
        saved.rewind();
        ASSERT_EQ(wrapper->setComponentState(&saved), kResultOk);
        // What the host reads back: the state's values.
        EXPECT_NEAR(wrapper->getParamNormalized(0), 0.25, 1e-6);
        EXPECT_NEAR(wrapper->getParamNormalized(2), 0.75, 1e-6);
    }
    effect->duringSetChunk = nullptr;
    EXPECT_TRUE(effect->subBlocks().empty());

    EXPECT_EQ(reportedByABlock(), (std::vector<std::pair<ParamID, double>>{{0, 1.0}, {2, 0.25}}));
    EXPECT_FLOAT_EQ(property(0)->getValue(), 2.0f);
    EXPECT_FLOAT_EQ(property(2)->getValue(), 0.25f);

    Host::Vst3ParameterChanges own;
    own.add(0, 0, 0.25);
    own.add(2, 0, 0.5);
    Host::Vst3ParameterChanges reported;
    ASSERT_EQ(processBlock(64, &own, nullptr, 1, 1, 2, 2, nullptr, &reported), kResultOk);
    EXPECT_FLOAT_EQ(property(0)->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(property(2)->getValue(), 0.5f);
    EXPECT_TRUE(Vst3Test::lastPoints(reported).empty());
}

// A new value the host sends around a load of a state or a program, in a block that gives way to the load or in the
// first block after it, is answered with the effect's value in that block's output parameter changes: the host
// reads every value back after a load, and its control may show the loaded one. Around calls that load nothing
// (an activation, a set-up change, a state refused) and in blocks that meet no call, it is not sent back.
TEST_F(Vst3WrapperTest, ANewValueSentAroundALoadIsAnsweredWithTheEffectsValue)
{
    Norix::CPluginDescriptor d = testDescriptor();
    d.programCount = 3;
    make(d);
    start();
    Host::Vst3MemoryStream saved;
    ASSERT_EQ(wrapper->getState(&saved), kResultOk);
    std::vector<uint8_t> noSuchProgram = saved.bytes();
    const int32 program = 7;
    std::memcpy(noSuchProgram.data() + 4, &program, 4);
    Host::Vst3MemoryStream refused(noSuchProgram);

    // The host's block that meets its call, when a case asks for one.
    Host::Vst3ParameterChanges* inside = nullptr;
    auto blockInside = [&] {
        if (inside != nullptr) {
            EXPECT_EQ(processBlock(64, inside), kResultOk);
        }
        inside = nullptr;
    };
    effect->duringSetChunk = blockInside;
    effect->duringResume = blockInside;

    const std::function<void()> loadState = [&] {
        saved.rewind();
        EXPECT_EQ(wrapper->setState(&saved), kResultOk);
        saved.rewind();
        EXPECT_EQ(wrapper->setComponentState(&saved), kResultOk);
    };
    const std::function<void()> changeProgram = [&] {
        EXPECT_EQ(wrapper->setParamNormalized(Norix_VST3::kProgramParamId, 0.5), kResultOk);
    };
    const std::function<void()> activate = [&] {
        EXPECT_EQ(wrapper->setActive(0), kResultOk);
        EXPECT_EQ(wrapper->setActive(1), kResultOk);
    };
    const std::function<void()> setUp = [&] {
        ProcessSetup setup{kRealtime, kSample32, kMaxFrames, 48000.0};
        EXPECT_EQ(wrapper->setupProcessing(setup), kResultOk);
    };
    const std::function<void()> refuseState = [&] {
        refused.rewind();
        EXPECT_EQ(wrapper->setState(&refused), kResultFalse);
    };
    const std::function<void()> noCall = [] {};
    struct Case {
        const char* what;
        const std::function<void()>& call;
        bool sentInside; // the value goes out with a block that meets the call, else with the first block after
        bool answered;
    };
    const Case cases[] = {
        {"a state load", loadState, true, true},    {"a state load", loadState, false, true},
        {"a program change", changeProgram, false, true}, {"an activation", activate, true, false},
        {"an activation", activate, false, false},  {"a set-up change", setUp, false, false},
        {"a state refused", refuseState, false, false}, {"no call", noCall, false, false},
    };
    double value = 0.0625; // gain values the host has not sent before, none the state's (0.5)
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (c.sentInside ? ", sent inside" : ", sent after"));
        Host::Vst3ParameterChanges changes;
        changes.add(0, 0, value);
        inside = c.sentInside ? &changes : nullptr;
        c.call();
        EXPECT_EQ(inside, nullptr) << "no block met the call";
        Host::Vst3ParameterChanges reported;
        ASSERT_EQ(processBlock(64, c.sentInside ? nullptr : &changes, nullptr, 1, 1, 2, 2, nullptr, &reported),
                  kResultOk);
        EXPECT_EQ(property(0)->getNormalizedValue(), value); // taken, over what was loaded
        const auto answer = c.answered ? std::vector<std::pair<ParamID, double>>{{0, value}}
                                       : std::vector<std::pair<ParamID, double>>{};
        EXPECT_EQ(Vst3Test::lastPoints(reported), answer);
        EXPECT_TRUE(reportedByABlock().empty()); // nothing left to tell
        value += 0.125;
    }
}

TEST_F(Vst3WrapperTest, ComponentStateIsAppliedOnce)
{
    make();
    Host::Vst3MemoryStream saved;
    ASSERT_EQ(wrapper->getState(&saved), kResultOk);
    const int loads = effect->setChunkCalls;
    saved.rewind();
    ASSERT_EQ(wrapper->setState(&saved), kResultOk);
    saved.rewind();
    EXPECT_EQ(wrapper->setComponentState(&saved), kResultOk);
    EXPECT_EQ(effect->setChunkCalls, loads + 1);
}

TEST_F(Vst3WrapperTest, StateOfAnEffectWithoutChunkIsRefused)
{
    setPluginFactoryHookForTests([](Norix::NorixCallback* host, int32_t) -> Norix::NorixOS* {
        return new TestHost::TestPlugin(host);
    });
    wrapper = new Norix_VST3(testDescriptor(), 0);
    ASSERT_EQ(wrapper->initialize(nullptr), kResultOk);
    Host::Vst3MemoryStream stream;
    EXPECT_EQ(wrapper->getState(&stream), kResultFalse);
    EXPECT_TRUE(stream.bytes().empty());
}

// ---- Latency, lifecycle, host services ----

TEST_F(Vst3WrapperTest, LatencyChangesAfterActivationAreReported)
{
    make();
    EXPECT_EQ(wrapper->getLatencySamples(), 0u);
    effect->setInitialDelay(64); // before activation: stored, the host reads it when it activates
    EXPECT_EQ(wrapper->getLatencySamples(), 64u);
    EXPECT_TRUE(handler.restarts().empty());
    start();
    effect->setInitialDelay(100); // while active, outside the host's calls: reported at once
    EXPECT_EQ(handler.restarts(), std::vector<int32>{kLatencyChanged});
    EXPECT_EQ(wrapper->getLatencySamples(), 100u);
    effect->setInitialDelay(100); // unchanged: no report
    wrapper->deliverHostNotices();
    EXPECT_EQ(handler.restarts().size(), 1u);
    // Changed while inactive (a new sample rate): nothing inside the host's calls (some hosts answer
    // kLatencyChanged by deactivating and activating the component); a host that does not read the latency as it
    // activates hears of it at the next safe point.
    wrapper->setActive(0);
    effect->setInitialDelay(120);
    wrapper->setActive(1);
    EXPECT_EQ(handler.restarts().size(), 1u);
    wrapper->deliverHostNotices();
    EXPECT_EQ(handler.restarts(), (std::vector<int32>{kLatencyChanged, kLatencyChanged}));
    wrapper->setActive(0);
    wrapper->setActive(1);
    wrapper->deliverHostNotices();
    EXPECT_EQ(handler.restarts().size(), 2u);
    // A host that reads it as it activates knows it: no report.
    wrapper->setActive(0);
    effect->setInitialDelay(130);
    wrapper->setActive(1);
    EXPECT_EQ(wrapper->getLatencySamples(), 130u);
    wrapper->deliverHostNotices();
    EXPECT_EQ(handler.restarts().size(), 2u);
    EXPECT_EQ(wrapper->getTailSamples(), 44100u);
}

TEST_F(Vst3WrapperTest, SetupProcessingReachesTheEffectOnlyOnChange)
{
    make();
    ProcessSetup setup{kRealtime, kSample32, 2048, 96000.0};
    ASSERT_EQ(wrapper->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getSampleRate(), 96000.0f);
    EXPECT_EQ(effect->getBlockSize(), 2048);
    effect->setSampleRate(1.0f);
    effect->setBlockSize(1);
    ASSERT_EQ(wrapper->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->getSampleRate(), 1.0f);
    EXPECT_EQ(effect->getBlockSize(), 1);
    ProcessSetup doubles{kRealtime, kSample64, 2048, 96000.0};
    EXPECT_EQ(wrapper->setupProcessing(doubles), kResultFalse);
    EXPECT_EQ(wrapper->canProcessSampleSize(kSample64), kResultFalse);
}

TEST_F(Vst3WrapperTest, TerminateLeavesNoListenerAndInitializeMakesAFreshEffect)
{
    make();
    Norix::CProperty* gain = property(0);
    EXPECT_GT(gain->getListenerCount(), 1); // the effect, the parameter and the wrapper
    const int32 count = wrapper->getParameterCount();
    EXPECT_EQ(wrapper->initialize(nullptr), kResultFalse); // already initialized: nothing added twice
    EXPECT_EQ(wrapper->getParameterCount(), count);
    ASSERT_EQ(wrapper->terminate(), kResultOk);
    EXPECT_EQ(wrapper->getEffect(), nullptr);
    EXPECT_EQ(wrapper->getParameterCount(), 0);
    EXPECT_EQ(wrapper->getUnitCount(), 0);
    ASSERT_EQ(wrapper->initialize(nullptr), kResultOk);
    effect = Vst3Test::g_lastEffect;
    EXPECT_EQ(wrapper->getParameterCount(), count);
    EXPECT_EQ(wrapper->getUnitCount(), 1);
    // The program parameter listens once, not twice: a change reaches it and the effect once.
    EXPECT_EQ(wrapper->setParamNormalized(Norix_VST3::kProgramParamId, 0.0), kResultOk);
    EXPECT_EQ(property(0)->getListenerCount(), 3);
}

// What the effect asks of the host inside a host's call is held back: the restart flags of all its requests go
// to the host together at the next safe point outside the host's calls, and so do the unit notifications.
TEST_F(Vst3WrapperTest, HostServicesAskedInsideAHostsCallWaitForTheNextSafePoint)
{
    make();
    {
        Norix_VST3::HostCall call(wrapper);
        EXPECT_TRUE(wrapper->updateDisplay());
        EXPECT_TRUE(wrapper->ioChanged());
        wrapper->parametersChanged();
        wrapper->deliverHostNotices(); // still inside
        EXPECT_TRUE(handler.restarts().empty());
        EXPECT_EQ(handler.unitNotifications(), 0);
    }
    wrapper->deliverHostNotices();
    EXPECT_EQ(handler.restarts(), std::vector<int32>{kIoChanged | kLatencyChanged | kParamTitlesChanged |
                                                     kParamValuesChanged});
    EXPECT_EQ(handler.unitNotifications(), 2);
    wrapper->deliverHostNotices(); // delivered once
    EXPECT_EQ(handler.restarts().size(), 1u);
    EXPECT_EQ(handler.unitNotifications(), 2);
}

// A host that holds its lock around setParamNormalized and setComponentState, and whose component handler takes
// it: a program change that moves a value, and a state load, return without calling the handler. The host hears
// of the moved values after the call: in the next block's output parameter changes, and by a restart request
// at the next safe point; what it then reads is the effect's value.
TEST_F(Vst3WrapperTest, ProgramsAndStatesUnderTheHostsLockReachTheHostAfterTheCall)
{
    Vst3Test::g_programsSetGain = true;
    Norix::CPluginDescriptor d = testDescriptor();
    d.programCount = 3;
    make(d);
    start();
    EXPECT_TRUE(reportedByABlock().empty());
    Host::Vst3MemoryStream loud; // a state with the gain unlike the programs' and the default
    property(0)->setValue(1.75f);
    ASSERT_EQ(wrapper->getState(&loud), kResultOk);
    property(0)->setValue(1.0f);

    struct Case {
        const char* what;
        double program;     // the program parameter's value, or -1 for the state
        float gain;
    };
    const Case cases[] = {
        {"program 2", 1.0, 1.25f}, {"program 1", 0.5, 0.75f}, {"the state", -1.0, 1.75f}, {"program 0", 0.0, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handler.clear();
        {
            Vst3Test::HostLock::Held held(hostLock);
            if (c.program >= 0.0) {
                EXPECT_EQ(wrapper->setParamNormalized(Norix_VST3::kProgramParamId, c.program), kResultOk);
            } else {
                loud.rewind();
                EXPECT_EQ(wrapper->setState(&loud), kResultOk);
                loud.rewind();
                EXPECT_EQ(wrapper->setComponentState(&loud), kResultOk);
            }
        }
        EXPECT_EQ(hostLock.deadlocks(), std::vector<std::string>{});
        EXPECT_TRUE(handler.restarts().empty());
        ASSERT_FLOAT_EQ(property(0)->getValue(), c.gain);
        const double gain = property(0)->getNormalizedValue();
        EXPECT_EQ(wrapper->getParamNormalized(0), gain);
        EXPECT_EQ(reportedByABlock(), (std::vector<std::pair<ParamID, double>>{{0, gain}}));
        wrapper->deliverHostNotices();
        EXPECT_EQ(handler.restarts(), std::vector<int32>{kParamValuesChanged});
        EXPECT_TRUE(reportedByABlock().empty()); // told once
    }
}

TEST_F(Vst3WrapperTest, HostServicesGoToTheComponentHandler)
{
    make();
    EXPECT_EQ(wrapper->getHostInterface(), Norix::kHostInterfaceVst3);
    EXPECT_FLOAT_EQ(wrapper->getTempo(), 10.0f);
    EXPECT_FALSE(wrapper->beginEdit(99));
    effect->setParameterAutomated(0, 0.25f);
    EXPECT_TRUE(wrapper->updateDisplay());
    EXPECT_EQ(handler.unitNotifications(), 2);
    EXPECT_TRUE(wrapper->ioChanged());
    wrapper->parametersChanged();
    EXPECT_EQ(handler.restarts(), (std::vector<int32>{kIoChanged | kLatencyChanged | kParamTitlesChanged,
                                                      kParamValuesChanged | kParamTitlesChanged}));
    const auto edits = handler.edits();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].kind, Host::Vst3ComponentHandler::Edit::Perform);
    EXPECT_EQ(edits[0].id, 0u);
    EXPECT_NEAR(edits[0].value, 0.25, 1e-6);

    wrapper->setComponentHandler(nullptr);
    EXPECT_FALSE(wrapper->beginEdit(0));
    EXPECT_TRUE(wrapper->ioChanged());
}

TEST_F(Vst3WrapperTest, UnitsProgramsAndInterfaces)
{
    make();
    ASSERT_EQ(wrapper->getUnitCount(), 1);
    UnitInfo unit{};
    ASSERT_EQ(wrapper->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(Host::vst3String(unit.name), "Root");
    EXPECT_EQ(unit.programListId, static_cast<int32>(Norix_VST3::kProgramParamId));
    EXPECT_EQ(wrapper->getUnitInfo(1, unit), kResultFalse);
    EXPECT_EQ(wrapper->getSelectedUnit(), 0);
    EXPECT_EQ(wrapper->selectUnit(0), kResultOk);

    ProgramListInfo list{};
    EXPECT_EQ(wrapper->getProgramListInfo(0, list), kResultFalse);
    String128 text{};
    EXPECT_EQ(wrapper->getProgramInfo(1234, 0, "MusicalInstrument", text), kResultOk);
    EXPECT_EQ(Host::vst3String(text), "Musical FX|Other");
    EXPECT_EQ(wrapper->getProgramInfo(1234, 0, "Other", text), kResultFalse);
    EXPECT_EQ(wrapper->getProgramName(static_cast<int32>(Norix_VST3::kProgramParamId), 0, text), kResultOk);
    EXPECT_EQ(wrapper->getProgramName(1, 0, text), kResultFalse);
    ParamID id = 0;
    EXPECT_EQ(wrapper->getMidiControllerAssignment(0, 2, 7, id), kResultFalse); // an effect maps no MIDI

    struct Query {
        const FUID& iid;
        bool answered;
    };
    const FUID unknownId = FUID::make(1, 2, 3, 4);
    const Query queries[] = {
        {IComponent::iid, true},      {IAudioProcessor::iid, true}, {IEditController::iid, true},
        {IEditController2::iid, true}, {IUnitInfo::iid, true},      {IProgramListData::iid, true},
        {IMidiMapping::iid, true},     {IPluginBase::iid, true},    {FUnknown::iid, true},
        {IPlugView::iid, false},       {unknownId, false},
    };
    for (const Query& q : queries) {
        void* obj = reinterpret_cast<void*>(1);
        const tresult result = wrapper->queryInterface(q.iid.data, &obj);
        EXPECT_EQ(result == kResultOk, q.answered);
        if (q.answered) {
            ASSERT_NE(obj, nullptr);
            static_cast<FUnknown*>(obj)->release();
        } else {
            EXPECT_EQ(obj, nullptr);
            EXPECT_EQ(result, kNoInterface);
        }
    }
    EXPECT_EQ(wrapper->createView("editor"), nullptr);
    EXPECT_EQ(wrapper->setKnobMode(0), kResultFalse);
}

} // namespace
