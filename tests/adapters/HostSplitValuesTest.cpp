// What a host ends up knowing of every parameter after the crossover display changes the split frequencies inside
// the effect, through both wrappers in process over the compressor itself. A split frequency's host value names a
// frequency on a fixed span, while its range follows its neighbours and is held open while a crossover row goes
// in. Whatever the host last received (VST 3: edits, the output parameter changes after each block, the
// controller's values; VST 2.4: audioMasterAutomate) must stand for the effect's value. The same holds when the
// VST 2.4 host sets a split itself: it is told the neighbours that moved aside, and its own value only where the
// effect holds another.
#include "adapters/PluginFactory.h"
#include "adapters/vst2/NorixVST.h"
#include "adapters/vst3/Norix_VST3.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPluginDescriptorList.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "host/effects/Vst3Loader.h"
#include "platform/vst3/vst3_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kFrames = 512;
constexpr float kOpenMax = 22050.0f; // the top of a split's range while the ranges are held open

// A change the crossover display makes: a row of its crossover menu (count -1, the main splitter), or a pick of
// its band-count menu (the count, then that count's default row on all three splitters). With blockWhileOpen, an
// audio block lands in the middle of it, while the split ranges are held open.
struct DisplayChange {
    const char* what;
    int preset;
    int count;
    bool blockWhileOpen;
};

const DisplayChange kChanges[] = {
    {"\"4 Band Default\" over itself (a fresh instance)", 6, -1, false},
    {"band count 3", 3, 3, false},
    {"band count 4", 6, 4, true},
    {"\"4 Band UltraSub\"", 9, -1, false},
    {"\"4 Band Default\"", 6, -1, true},
    {"band count 2", 1, 2, true},
    {"\"2 Band Silky\"", 2, -1, false},
    {"band count 4 again", 6, 4, false},
    {"\"4 Band Hifi\"", 8, -1, false},
    {"\"4 Band Default\" again", 6, -1, true},
    {"\"4 Band Default\" over itself", 6, -1, false},
    {"band count 4 over 4 bands", 6, 4, false},
};

// Runs a block (once per arming) when the low split is told of a value while the ranges are held open: an audio
// block that lands between the display's first split and its final limits.
class BlockWhileOpen : public Norix::ParameterChangeListener {
public:
    explicit BlockWhileOpen(std::function<void()> block) : block_(std::move(block)) {}
    void arm(bool on) { armed_ = on; }
    int runs() const { return runs_; }
    void parameterChanged(Norix::CProperty* property) noexcept override
    {
        if (!armed_ || property->getMax() != kOpenMax)
            return;
        armed_ = false;
        ++runs_;
        block_();
    }

private:
    std::function<void()> block_;
    bool armed_ = false;
    int runs_ = 0;
};

// The effect's own text of a value: what a host should show for it.
std::string effectText(Norix::CProperty* property, float value)
{
    char text[Norix::CProperty::kValueTextCapacity] = {};
    Norix::formatPropertyValue(property, value, text, sizeof text, true, true, true);
    return text;
}

// A plain value the host reads that stands for the effect's value: within single-precision rounding of the range,
// or of the value on a fixed span (a split frequency: a millionth of it).
void expectSameValue(double hostPlain, Norix::CProperty* property, const std::string& what)
{
    const double tolerance =
        property->hasNormalizedSpan()
            ? 1e-6 * std::max(1.0, std::fabs(static_cast<double>(property->getValue())))
            : 1e-5 * std::max(1.0, std::fabs(static_cast<double>(property->getMax()) -
                                             static_cast<double>(property->getMin())));
    EXPECT_NEAR(hostPlain, property->getValue(), tolerance) << what << ": " << property->getName();
}

void applyDisplayChange(CMBCPlugin& effect, const DisplayChange& change)
{
    effect.applyCrossoverPreset(change.preset, change.count, change.count > 0);
}

Norix::CPluginDescriptor productDescriptor()
{
    Norix::CPluginDescriptorList list;
    describePlugins(&list);
    EXPECT_GE(list.count(), 1);
    return *list.get(0);
}

// The audio of one block each way; the inputs a quiet tone that runs on from block to block.
class ToneBlock {
public:
    ToneBlock() : inL_(kFrames), inR_(kFrames), outL_(kFrames), outR_(kFrames) {}
    ToneBlock(const ToneBlock&) = delete;
    ToneBlock& operator=(const ToneBlock&) = delete;

    // The next block's tone into the inputs.
    void next()
    {
        for (int i = 0; i < kFrames; ++i)
            inL_[static_cast<size_t>(i)] = inR_[static_cast<size_t>(i)] =
                0.25f * std::sin(0.05f * static_cast<float>(position_ + i));
        position_ += kFrames;
    }
    float** inputs() { return ins_; }
    float** outputs() { return outs_; }

private:
    std::vector<float> inL_, inR_, outL_, outR_;
    float* ins_[2] = {inL_.data(), inR_.data()};
    float* outs_[2] = {outL_.data(), outR_.data()};
    long position_ = 0;
};

// ---- VST 3 ----

// A host of the in-process VST 3 wrapper that keeps its own copy of every parameter value, as hosts do: seeded
// from the declared defaults, then the value of every edit, of every output parameter change after a block, and
// every value read again when the plug-in asks for that (kParamValuesChanged).
class Vst3Host {
public:
    Vst3Host()
    {
        setPluginFactoryHookForTests(nullptr); // the product's effect
        wrapper_ = new Norix_VST3(productDescriptor(), 0);
        EXPECT_TRUE(wrapper_->createEffect());
        EXPECT_EQ(wrapper_->initialize(static_cast<IHostApplication*>(&app_)), kResultOk);
        wrapper_->setComponentHandler(&handler_);
        effect_ = dynamic_cast<CMBCPlugin*>(wrapper_->getEffect());
        count_ = effect_ != nullptr ? effect_->getHostParameterCount() : 0;
        for (int j = 0; j < count_; ++j) {
            ParameterInfo info{};
            EXPECT_EQ(wrapper_->getParameterInfo(j, info), kResultOk);
            EXPECT_EQ(info.id, static_cast<ParamID>(j));
            copy_.push_back(info.defaultNormalizedValue);
        }
        ProcessSetup setup{kRealtime, kSample32, kFrames, 44100.0};
        EXPECT_EQ(wrapper_->setupProcessing(setup), kResultOk);
        EXPECT_EQ(wrapper_->setActive(1), kResultOk);
    }
    ~Vst3Host()
    {
        wrapper_->setActive(0);
        wrapper_->terminate();
        wrapper_->release();
    }

    CMBCPlugin* effect() const { return effect_; }
    int count() const { return count_; }
    IEditController* controller() const { return wrapper_; }
    double copy(int j) const { return copy_[static_cast<size_t>(j)]; }

    // One block of a quiet tone; afterwards the host takes in what the plug-in told it.
    void block()
    {
        tone_.next();
        AudioBusBuffers in{};
        in.numChannels = 2;
        in.channelBuffers32 = tone_.inputs();
        AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = tone_.outputs();
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = kFrames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.outputParameterChanges = &outputs_;
        EXPECT_EQ(wrapper_->process(data), kResultOk);
        for (int32 q = 0; q < outputs_.getParameterCount(); ++q) {
            IParamValueQueue* queue = outputs_.getParameterData(q);
            int32 offset = 0;
            double value = 0.0;
            const int32 points = queue->getPointCount();
            if (points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk &&
                queue->getParameterId() < static_cast<ParamID>(count_))
                copy_[queue->getParameterId()] = value;
        }
        outputs_.clear();
        takeHandlerCalls();
    }

    // The edits and restart requests since the last look.
    void takeHandlerCalls()
    {
        const auto edits = handler_.edits();
        for (size_t i = editsSeen_; i < edits.size(); ++i)
            if (edits[i].kind == Host::Vst3ComponentHandler::Edit::Perform &&
                edits[i].id < static_cast<ParamID>(count_))
                copy_[edits[i].id] = edits[i].value;
        editsSeen_ = edits.size();
        const auto restarts = handler_.restarts();
        for (size_t i = restartsSeen_; i < restarts.size(); ++i)
            if ((restarts[i] & kParamValuesChanged) != 0)
                for (int j = 0; j < count_; ++j)
                    copy_[static_cast<size_t>(j)] = wrapper_->getParamNormalized(static_cast<ParamID>(j));
        restartsSeen_ = restarts.size();
    }

private:
    Norix_VST3* wrapper_ = nullptr;
    CMBCPlugin* effect_ = nullptr;
    int count_ = 0;
    Host::Vst3HostApplication app_;
    Host::Vst3ComponentHandler handler_;
    Host::Vst3ParameterChanges outputs_;
    std::vector<double> copy_;
    size_t editsSeen_ = 0;
    size_t restartsSeen_ = 0;
    ToneBlock tone_;
};

// A normalized value the host has, turned into a value by the controller, stands for the effect's value; so does
// the text the controller shows for it.
void expectVst3Value(IEditController* controller, Norix::CProperty* property, ParamID id, double normalized,
                     const std::string& what)
{
    expectSameValue(controller->normalizedParamToPlain(id, normalized), property, what);
    String128 shown{};
    ASSERT_EQ(controller->getParamStringByValue(id, normalized, shown), kResultOk);
    EXPECT_EQ(Host::vst3String(shown), effectText(property, property->getValue()))
        << what << ": " << property->getName();
}

TEST(HostSplitValues, AVst3HostEndsWithTheEffectsValuesAfterTheDisplaysCrossoverChanges)
{
    Vst3Host host;
    CMBCPlugin* effect = host.effect();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(host.count(), 84);
    Norix::CProperty* low = effect->getParameterById(MBCParam::kLowSplit);
    BlockWhileOpen midway([&host] { host.block(); });
    low->addListener(&midway, false);
    for (int b = 0; b < 4; ++b)
        host.block();

    for (const DisplayChange& change : kChanges) {
        SCOPED_TRACE(change.what);
        const int runs = midway.runs();
        midway.arm(change.blockWhileOpen);
        applyDisplayChange(*effect, change); // on the UI thread, between the audio thread's blocks
        EXPECT_EQ(midway.runs(), runs + (change.blockWhileOpen ? 1 : 0));
        host.takeHandlerCalls();
        for (int b = 0; b < 3; ++b)
            host.block();
        for (int j = 0; j < host.count(); ++j) {
            Norix::CProperty* property = effect->getHostParameter(j);
            const ParamID id = static_cast<ParamID>(j);
            // The host's copy, and the controller's value that hosts read for their generic views.
            expectVst3Value(host.controller(), property, id, host.copy(j), "the host's copy");
            expectVst3Value(host.controller(), property, id, host.controller()->getParamNormalized(id),
                            "the controller's value");
        }
    }
    low->removeListener(&midway);
}

// ---- VST 2.4 ----

// A host of the VST 2.4 library's entry point over the compressor itself. Its copy of every value is read once
// when the plug-in is loaded, then takes what the host sets and every audioMasterAutomate; the reports are kept in
// order. A host that calls back sets the reported parameter to another value from inside each report.
class Vst2Host;
Vst2Host* g_vst2Host = nullptr;
intptr_t vst2Callback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt);

class Vst2Host {
public:
    static constexpr float kCallBackValue = 0.25f;

    Vst2Host()
    {
        setPluginFactoryHookForTests(nullptr); // the product's effect
        g_vst2Host = this;
        plugin_ = VSTPluginMain(&vst2Callback);
        if (plugin_ == nullptr)
            return;
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, kFrames);
        dispatch(effMainsChanged, 0, 1);
        effect_ = dynamic_cast<CMBCPlugin*>(static_cast<NorixVST*>(plugin_->object)->getEffect());
        values = effectValues();
    }
    ~Vst2Host()
    {
        if (plugin_ != nullptr)
            dispatch(effClose);
        g_vst2Host = nullptr;
    }

    AEffect* plugin() const { return plugin_; }
    CMBCPlugin* effect() const { return effect_; }

    // What the host reads of every parameter now.
    std::vector<float> effectValues() const
    {
        std::vector<float> read;
        for (int j = 0; j < plugin_->numParams; ++j)
            read.push_back(plugin_->getParameter(plugin_, j));
        return read;
    }

    void set(int index, float value)
    {
        values[static_cast<size_t>(index)] = value;
        plugin_->setParameter(plugin_, index, value);
    }

    // One block of a quiet tone.
    void block()
    {
        tone_.next();
        plugin_->processReplacing(plugin_, tone_.inputs(), tone_.outputs(), kFrames);
    }

    void automate(int32_t index, float value)
    {
        reports.emplace_back(index, value);
        if (index >= 0 && static_cast<size_t>(index) < values.size())
            values[static_cast<size_t>(index)] = value;
        if (callsBack)
            plugin_->setParameter(plugin_, index, kCallBackValue);
    }

    // The host's value of every parameter, turned into a value the way the effect takes it from the host, stands
    // for the effect's value; so does its text.
    void expectTheEffectsValues() const
    {
        for (int j = 0; j < plugin_->numParams; ++j) {
            Norix::CProperty* property = effect_->getHostParameter(j);
            const float taken = property->valueForNormalized(values[static_cast<size_t>(j)]);
            expectSameValue(taken, property, "the host's copy");
            EXPECT_EQ(effectText(property, taken), effectText(property, property->getValue())) << property->getName();
        }
    }

    std::vector<float> values;
    std::vector<std::pair<int32_t, float>> reports;
    bool callsBack = false;

private:
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return plugin_->dispatcher(plugin_, opcode, index, value, ptr, opt);
    }

    AEffect* plugin_ = nullptr;
    CMBCPlugin* effect_ = nullptr;
    ToneBlock tone_;
};

intptr_t vst2Callback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterAutomate:
        if (g_vst2Host != nullptr)
            g_vst2Host->automate(index, opt);
        return 0;
    default:
        return 0;
    }
}

TEST(HostSplitValues, AVst2HostEndsWithTheEffectsValuesAfterTheDisplaysCrossoverChanges)
{
    Vst2Host host;
    AEffect* plugin = host.plugin();
    ASSERT_NE(plugin, nullptr);
    CMBCPlugin* effect = host.effect();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(plugin->numParams, 84);

    Norix::CProperty* low = effect->getParameterById(MBCParam::kLowSplit);
    BlockWhileOpen midway([&host] { host.block(); });
    low->addListener(&midway, false);
    for (int b = 0; b < 4; ++b)
        host.block();

    for (const DisplayChange& change : kChanges) {
        SCOPED_TRACE(change.what);
        const int runs = midway.runs();
        midway.arm(change.blockWhileOpen);
        applyDisplayChange(*effect, change);
        EXPECT_EQ(midway.runs(), runs + (change.blockWhileOpen ? 1 : 0));
        for (int b = 0; b < 3; ++b)
            host.block();
        host.expectTheEffectsValues();
    }
    low->removeListener(&midway);
}

// A value the host sets through setParameter, on a fresh instance whose crossover display picked the band count
// first (that count's default row: 4 bands at 124, 744 and 4027 Hz; 3 at 125 and 3935; 2 at 248). value: a
// frequency in Hz for a split (the host sends the normalized value that names it), else the normalized value.
// quantise: the effect's quantise mode is on, so the value waits for the next block, which applies it. callsBack:
// the host sets each reported parameter again from inside the report. moves: the other parameters (by id) whose
// values the set moves. limited: the split ends elsewhere than the host's value says (beyond its reach).
struct HostSet {
    const char* what;
    int bands;
    int id;
    float value;
    bool quantise;
    bool callsBack;
    std::vector<int> moves;
    bool limited = false;
};

const int kBandStrengths[] = {MBCParam::bandId(0, MBCParam::kDpcStrength), MBCParam::bandId(1, MBCParam::kDpcStrength),
                              MBCParam::bandId(2, MBCParam::kDpcStrength), MBCParam::bandId(3, MBCParam::kDpcStrength)};

const HostSet kHostSets[] = {
    {"High at 4 bands, into the mid split", 4, MBCParam::kHighSplit, 500.0f, false, false, {MBCParam::kMidSplit}},
    {"High below its reach at 4 bands", 4, MBCParam::kHighSplit, 10.0f, false, false,
     {MBCParam::kLowSplit, MBCParam::kMidSplit}, true},
    {"Mid raised at 4 bands, into the high split", 4, MBCParam::kMidSplit, 9000.0f, false, false,
     {MBCParam::kHighSplit}},
    {"Mid lowered at 4 bands, into the low split", 4, MBCParam::kMidSplit, 120.0f, false, false,
     {MBCParam::kLowSplit}},
    {"Mid at 4 bands, between its neighbours", 4, MBCParam::kMidSplit, 1000.0f, false, false, {}},
    {"Low above its reach at 4 bands", 4, MBCParam::kLowSplit, 12000.0f, false, false,
     {MBCParam::kMidSplit, MBCParam::kHighSplit}, true},
    {"Mid at 3 bands", 3, MBCParam::kMidSplit, 2000.0f, false, false, {}},
    {"Mid at 3 bands, into the low split", 3, MBCParam::kMidSplit, 150.0f, false, false, {MBCParam::kLowSplit}},
    {"High at 3 bands, where it is not used", 3, MBCParam::kHighSplit, 5000.0f, false, false, {}},
    {"Low at 2 bands", 2, MBCParam::kLowSplit, 2000.0f, false, false, {}},
    {"High at 4 bands, quantised", 4, MBCParam::kHighSplit, 500.0f, true, false, {MBCParam::kMidSplit}},
    {"Mid at 4 bands, quantised", 4, MBCParam::kMidSplit, 9000.0f, true, false, {MBCParam::kHighSplit}},
    {"Mid at 4 bands, to a host that calls back", 4, MBCParam::kMidSplit, 9000.0f, false, true,
     {MBCParam::kHighSplit}},
    {"Master DPC Strength, which sets each band's", 4, MBCParam::kMasterDpcStrength, 0.6f, false, false,
     {kBandStrengths[0], kBandStrengths[1], kBandStrengths[2], kBandStrengths[3]}},
    {"a switch set between its steps", 4, MBCParam::bandId(0, MBCParam::kBandOn), 0.31f, false, false, {}},
};

// The effect's quantise mode (one for the whole process) for the life of the object.
class QuantiseMode {
public:
    QuantiseMode(Norix::NorixOS& effect, int mode) : effect_(effect), before_(effect.getQuantizeMode())
    {
        effect_.setQuantizeMode(mode);
    }
    ~QuantiseMode() { effect_.setQuantizeMode(before_); }

private:
    Norix::NorixOS& effect_;
    int before_;
};

// A value the host sets moves other values with it (a split set into its neighbour moves the neighbour aside): the
// host is told each moved value once, as it ends, and the value it set itself only where the effect holds another
// one (a split beyond its reach), never that value's step as the effect reads it. Then every value the host has
// stands for the effect's.
TEST(HostSplitValues, AVst2HostIsToldTheValuesItsOwnSetMovesAndItsOwnOnlyWhereItIsLimited)
{
    const int defaultRowOf[] = {0, 0, 1, 3, 6}; // the band-count menu's row of each count
    for (const HostSet& change : kHostSets) {
        SCOPED_TRACE(change.what);
        Vst2Host host;
        ASSERT_NE(host.plugin(), nullptr);
        CMBCPlugin* effect = host.effect();
        ASSERT_NE(effect, nullptr);
        effect->applyCrossoverPreset(defaultRowOf[change.bands], change.bands, true);
        host.block();
        const int own = effect->getParameterById(change.id)->getHostIndex();
        ASSERT_GE(own, 0);
        std::vector<int> moves;
        for (int id : change.moves)
            moves.push_back(effect->getParameterById(id)->getHostIndex());
        std::sort(moves.begin(), moves.end());

        QuantiseMode quantise(*effect, change.quantise ? 0 : Norix::NorixOS::kQuantizeOff);
        const std::vector<float> before = host.effectValues();
        host.reports.clear();
        host.callsBack = change.callsBack;
        Norix::CProperty* ownProperty = effect->getParameterById(change.id);
        const bool split = change.id >= MBCParam::kLowSplit && change.id <= MBCParam::kHighSplit;
        const float sent = split ? static_cast<float>(ownProperty->toNormalized(change.value)) : change.value;
        host.set(own, sent);
        if (change.quantise) {
            EXPECT_EQ(host.plugin()->getParameter(host.plugin(), own), before[static_cast<size_t>(own)])
                << "the value waits for the next block";
            EXPECT_TRUE(host.reports.empty());
        }
        host.block();
        host.callsBack = false;

        const std::vector<float> after = host.effectValues();
        std::vector<int> moved;
        for (int j = 0; j < host.plugin()->numParams; ++j)
            if (j != own && after[static_cast<size_t>(j)] != before[static_cast<size_t>(j)])
                moved.push_back(j);
        EXPECT_EQ(moved, moves) << "the values the set moves";
        EXPECT_EQ(ownProperty->getValue() != ownProperty->valueNamedBy(sent), change.limited)
            << "the effect holds " << ownProperty->getValue() << " for the host's " << ownProperty->valueNamedBy(sent);
        if (change.limited)
            moved.push_back(own);
        std::sort(moved.begin(), moved.end());
        std::vector<int> reported;
        for (const auto& [index, value] : host.reports) {
            EXPECT_TRUE(index != own || change.limited) << "the host's own value " << value << " was sent back";
            EXPECT_EQ(value, after[static_cast<size_t>(index)]) << "report of " << index;
            reported.push_back(index);
        }
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, moved) << "each moved value reported once";
        host.expectTheEffectsValues();

        // The same value again, and the split values read back: nothing moves, and nothing is reported but, where
        // the effect holds another value than the host's, that value once more (the host's control shows its own
        // value again).
        host.reports.clear();
        host.set(own, sent);
        for (int id = MBCParam::kLowSplit; id <= MBCParam::kHighSplit; ++id) {
            const int j = effect->getParameterById(id)->getHostIndex();
            host.set(j, after[static_cast<size_t>(j)]);
        }
        host.block();
        EXPECT_EQ(host.effectValues(), after);
        std::vector<std::pair<int, float>> answered;
        if (change.limited)
            answered.push_back({own, after[static_cast<size_t>(own)]});
        EXPECT_EQ(host.reports, answered) << host.reports.size() << " reports";
    }
}

} // namespace
