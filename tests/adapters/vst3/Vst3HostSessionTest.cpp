// The built VST 3 bundle in the sequences real hosts drive it through: Ardour 7's creation of an instance, its reload
// of a saved session and its pick of a preset or of the plug-in's program, under a lock of the host's own that its
// component handler takes again; and the VST 3 validator's bypass persistence check.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kHostParameters = 84;

// A host that keeps a copy of every parameter value of its own, as Ardour 7 does with a VST 3 plug-in: seeded from
// the declared defaults, read again from the plug-in when it asks for that (kParamValuesChanged), and updated from
// the plug-in's output parameter changes after every block. The copy is what the host shows, what a session stores
// and what it sends the plug-in again when the session is loaded. Like Ardour 7.3 it holds a lock of its own, not
// recursive, around setState, setComponentState and setParamNormalized, and its component handler takes that lock.
class CopyKeepingHost {
public:
    // Ardour's sequence on creating an instance: initialize, setComponentHandler, getParameterInfo for every
    // parameter (the copy takes the declared defaults), getState, setComponentState with that state, then
    // setActive(1), and blocks from then on. It does not ask for the values (getParamNormalized) here.
    void create()
    {
        std::string error;
        module_ = Host::Vst3Module::load(Vst3Test::bundlePath(), error);
        ASSERT_NE(module_, nullptr) << error;
        plugin_ = module_->createPlugin(0, error);
        ASSERT_NE(plugin_, nullptr) << error;
        ASSERT_TRUE(plugin_->initialize(error)) << error; // initialize, then setComponentHandler
        plugin_->controller()->setComponentHandler(&handler_);
        copy_.assign(kHostParameters, 0.0);
        for (int j = 0; j < kHostParameters; ++j) {
            ParameterInfo info{};
            ASSERT_TRUE(plugin_->parameterInfo(j, info));
            ASSERT_EQ(info.id, static_cast<ParamID>(j));
            copy_[static_cast<size_t>(j)] = info.defaultNormalizedValue;
        }
        std::vector<uint8_t> state;
        ASSERT_TRUE(plugin_->getState(state));
        {
            Vst3Test::HostLock::Held held(lock_);
            plugin_->setControllerComponentState(state);
        }
        answerRestarts();
        ASSERT_TRUE(plugin_->setupProcessing(48000.0, kFrames, error)) << error;
        plugin_->setActive(true);
        plugin_->setProcessing(true);
        answerRestarts();
        for (auto* channel : {&inL_, &inR_, &outL_, &outR_})
            channel->assign(kFrames, 0.0f);
        ASSERT_NO_FATAL_FAILURE(block());
    }

    // An automation value (or a value of a loaded session): the host's own, sent with the next block.
    void send(ParamID id, double normalized)
    {
        copy_[id] = normalized;
        changes_.add(id, 0, normalized);
    }

    // One block of a quiet tone; the host takes the plug-in's output parameter changes into its copy.
    void block()
    {
        for (int i = 0; i < kFrames; ++i) {
            inL_[static_cast<size_t>(i)] = 0.25f * std::sin(0.05f * static_cast<float>(position_ + i));
            inR_[static_cast<size_t>(i)] = inL_[static_cast<size_t>(i)];
        }
        float* ins[2] = {inL_.data(), inR_.data()};
        float* outs[2] = {outL_.data(), outR_.data()};
        ProcessContext context{};
        context.sampleRate = 48000.0;
        context.tempo = 120.0;
        context.state = ProcessContext::kTempoValid;
        context.projectTimeSamples = position_;
        ASSERT_EQ(plugin_->process(ins, 1, outs, 1, kFrames, &changes_, nullptr, &context, &outputs_), kResultOk);
        position_ += kFrames;
        changes_.clear();
        for (int32 q = 0; q < outputs_.getParameterCount(); ++q) {
            IParamValueQueue* queue = outputs_.getParameterData(q);
            int32 offset = 0;
            double value = 0.0;
            const int32 points = queue->getPointCount();
            ASSERT_GT(points, 0);
            ASSERT_EQ(queue->getPoint(points - 1, offset, value), kResultOk);
            ASSERT_LT(queue->getParameterId(), static_cast<ParamID>(kHostParameters));
            copy_[queue->getParameterId()] = value;

        }
        outputs_.clear();
        answerRestarts();
    }

    // Ardour's sequence on loading a session into the instance: the stored values are queued for the next
    // block, then setState, setComponentState, setState again, then getParamNormalized for every parameter.
    void reload(const std::vector<double>& storedValues, const std::vector<uint8_t>& storedState)
    {
        for (int j = 0; j < kHostParameters; ++j)
            send(static_cast<ParamID>(j), storedValues[static_cast<size_t>(j)]);
        {
            Vst3Test::HostLock::Held held(lock_);
            EXPECT_EQ(plugin_->setComponentOnlyState(storedState), kResultOk);
            EXPECT_EQ(plugin_->setControllerComponentState(storedState), kResultOk);
            EXPECT_EQ(plugin_->setComponentOnlyState(storedState), kResultOk);
        }
        answerRestarts();
        readEveryValue();
    }

    // Ardour's pick of a saved preset from its plug-in window's preset menu: setState, then setComponentState,
    // with the state of the preset, under the host's lock. The host reads no value itself afterwards.
    void loadPreset(const std::vector<uint8_t>& preset)
    {
        Vst3Test::HostLock::Held held(lock_);
        EXPECT_EQ(plugin_->setComponentOnlyState(preset), kResultOk);
        EXPECT_EQ(plugin_->setControllerComponentState(preset), kResultOk);
    }

    // The pick of the entry the preset menu lists for a program of the plug-in: setParamNormalized of the program
    // parameter (the one flagged as program change), under the host's lock.
    void selectProgram(double normalized)
    {
        ParamID program = 0;
        bool found = false;
        for (int i = 0; i < plugin_->parameterCount() && !found; ++i) {
            ParameterInfo info{};
            ASSERT_TRUE(plugin_->parameterInfo(i, info));
            if ((info.flags & ParameterInfo::kIsProgramChange) != 0) {
                program = info.id;
                found = true;
            }
        }
        ASSERT_TRUE(found);
        Vst3Test::HostLock::Held held(lock_);
        EXPECT_EQ(plugin_->controller()->setParamNormalized(program, normalized), kResultOk);
    }

    // What asked for the host's lock while the host held it: each would have hung the host.
    std::vector<std::string> deadlocks() const { return lock_.deadlocks(); }

    // The plug-in's own idea of every value.
    std::vector<double> pluginValues() const
    {
        std::vector<double> values;
        for (int j = 0; j < kHostParameters; ++j)
            values.push_back(plugin_->controller()->getParamNormalized(static_cast<ParamID>(j)));
        return values;
    }
    const std::vector<double>& copy() const { return copy_; }
    Host::Vst3Plugin& plugin() { return *plugin_; }

    ~CopyKeepingHost() { plugin_.reset(); } // before the module

private:
    static constexpr int kFrames = 256;

    void readEveryValue() { copy_ = pluginValues(); }
    // The host reads every value again for each restart request with kParamValuesChanged since the last look.
    void answerRestarts()
    {
        const std::vector<int32> restarts = handler_.restarts();
        for (size_t i = restartsSeen_; i < restarts.size(); ++i)
            if ((restarts[i] & kParamValuesChanged) != 0)
                readEveryValue();
        restartsSeen_ = restarts.size();
    }

    Vst3Test::HostLock lock_;
    Vst3Test::LockingComponentHandler handler_{lock_};
    std::unique_ptr<Host::Vst3Module> module_;
    std::unique_ptr<Host::Vst3Plugin> plugin_;
    std::vector<double> copy_;
    size_t restartsSeen_ = 0;
    Host::Vst3ParameterChanges changes_;
    Host::Vst3ParameterChanges outputs_;
    std::vector<float> inL_, inR_, outL_, outR_;
    int64 position_ = 0;
};

// Every value within the single-precision round trip of the expected one; the titles of those that are not.
void expectValues(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    int wrong = 0;
    for (int j = 0; j < kHostParameters; ++j)
        if (!(std::fabs(actual[static_cast<size_t>(j)] - expected[static_cast<size_t>(j)]) <= 1e-5)) {
            ++wrong;
            ADD_FAILURE() << what << ": " << reference->getHostParameter(j)->getName() << " (id " << j << ") is "
                          << actual[static_cast<size_t>(j)] << ", expected " << expected[static_cast<size_t>(j)];
        }
    EXPECT_EQ(wrong, 0) << what;
}

ParamID hostIndexOf(int id)
{
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    return static_cast<ParamID>(reference->getParameterById(id)->getHostIndex());
}

TEST(Vst3HostSession, ArdourShowsSavesAndRestoresEveryValue)
{
    // Creating an instance: the host's copy holds the effect's values, not the declared defaults.
    CopyKeepingHost first;
    ASSERT_NO_FATAL_FAILURE(first.create());
    expectValues(first.copy(), first.pluginValues(), "after creation");

    // The user moves things. The mid split frequency moves the ranges of its neighbours, whose normalized values
    // change inside the effect; the host hears of them in the output parameter changes.
    first.send(hostIndexOf(MBCParam::kMidSplit), 0.15);
    first.send(hostIndexOf(MBCParam::bandId(1, MBCParam::kAttack)), 0.8);
    first.send(hostIndexOf(MBCParam::bandId(2, MBCParam::kLimiterOn)), 0.0);
    first.send(hostIndexOf(MBCParam::bandId(3, MBCParam::kDpcPreLimiter)), 1.0);
    ASSERT_NO_FATAL_FAILURE(first.block());
    first.send(hostIndexOf(MBCParam::kHighSplit), 0.05);
    ASSERT_NO_FATAL_FAILURE(first.block());
    ASSERT_NO_FATAL_FAILURE(first.block());
    expectValues(first.copy(), first.pluginValues(), "while playing");

    // Saving the session: the host's copy and the plug-in's state.
    const std::vector<double> storedValues = first.copy();
    const std::vector<double> truth = first.pluginValues();
    std::vector<uint8_t> storedState;
    ASSERT_TRUE(first.plugin().getState(storedState));

    // Loading it into a new instance.
    CopyKeepingHost second;
    ASSERT_NO_FATAL_FAILURE(second.create());
    second.reload(storedValues, storedState);
    expectValues(second.pluginValues(), truth, "after the state loads");
    ASSERT_NO_FATAL_FAILURE(second.block()); // the queued session values arrive
    ASSERT_NO_FATAL_FAILURE(second.block());
    expectValues(second.pluginValues(), truth, "after the session values");
    expectValues(second.copy(), truth, "the host's copy");
    std::vector<uint8_t> restoredState;
    ASSERT_TRUE(second.plugin().getState(restoredState));
    EXPECT_EQ(restoredState, storedState);
    EXPECT_EQ(first.deadlocks(), std::vector<std::string>{});
    EXPECT_EQ(second.deadlocks(), std::vector<std::string>{});
}

// Picking a preset of the plug-in in Ardour's plug-in window (a state saved earlier), or the entry its preset menu
// lists for the plug-in's own program ("0"): the host holds its lock around the calls, and its component handler
// takes that lock. Each call returns without calling the host back, and once the host has run its blocks, every
// value it reads and every value it holds maps to the effect's.
TEST(Vst3HostSession, APresetOrProgramPickedUnderTheHostsLockReturnsAndTheHostEndsWithTheEffectsValues)
{
    // The preset: values unlike the defaults, the split frequencies' ranges moved with them.
    CopyKeepingHost saving;
    ASSERT_NO_FATAL_FAILURE(saving.create());
    saving.send(hostIndexOf(MBCParam::kLowSplit), 0.3);
    saving.send(hostIndexOf(MBCParam::kHighSplit), 0.1);
    saving.send(hostIndexOf(MBCParam::bandId(0, MBCParam::kThreshold)), 0.2);
    saving.send(hostIndexOf(MBCParam::bandId(2, MBCParam::kRatio)), 0.9);
    saving.send(hostIndexOf(MBCParam::bandId(3, MBCParam::kCompOn)), 0.0);
    ASSERT_NO_FATAL_FAILURE(saving.block());
    ASSERT_NO_FATAL_FAILURE(saving.block());
    std::vector<uint8_t> preset;
    ASSERT_TRUE(saving.plugin().getState(preset));
    const std::vector<double> truth = saving.pluginValues();

    CopyKeepingHost host;
    ASSERT_NO_FATAL_FAILURE(host.create());
    const std::vector<double> defaults = host.pluginValues();
    int unlike = 0;
    for (size_t j = 0; j < truth.size(); ++j)
        unlike += std::fabs(truth[j] - defaults[j]) > 1e-5 ? 1 : 0;
    ASSERT_GE(unlike, 5) << "the preset must differ from the defaults";

    struct Pick {
        const char* what;
        std::function<void()> pick;
    };
    const Pick picks[] = {
        {"the preset", [&] { host.loadPreset(preset); }},
        {"the program \"0\"", [&] { host.selectProgram(0.0); }},
        {"the preset again", [&] { host.loadPreset(preset); }},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.what);
        p.pick(); // returns: the handler was not called under the host's lock
        EXPECT_EQ(host.deadlocks(), std::vector<std::string>{});
        expectValues(host.pluginValues(), truth, "read after the pick");
        ASSERT_NO_FATAL_FAILURE(host.block());
        ASSERT_NO_FATAL_FAILURE(host.block());
        expectValues(host.copy(), truth, "the host's copy");
        expectValues(host.pluginValues(), truth, "read after the blocks");
        std::vector<uint8_t> state;
        ASSERT_TRUE(host.plugin().getState(state));
        EXPECT_EQ(state, preset);
    }
}

// What the plug-in reports after a block in its output parameter changes: id and value of each.
std::vector<std::pair<ParamID, double>> reportedBy(Host::Vst3Plugin& plugin, Vst3Test::BundlePlugin& p, int frames,
                                                   int busses)
{
    Host::Vst3ParameterChanges outputs;
    float* ins[2] = {p.inL.data(), p.inR.data()};
    float* outs[2] = {p.outL.data(), p.outR.data()};
    const tresult result = plugin.process(ins, busses, outs, busses, frames, &p.changes, nullptr, &p.context, &outputs);
    EXPECT_EQ(result, frames > plugin.maxBlockFrames() ? kResultFalse : kResultOk);
    p.changes.clear();
    return Vst3Test::lastPoints(outputs);
}

bool wasReported(const std::vector<std::pair<ParamID, double>>& reported, ParamID id)
{
    for (const auto& [reportedId, value] : reported)
        if (reportedId == id)
            return true;
    return false;
}

// After every block, flush blocks and refused blocks included, the plug-in reports the values that moved inside
// it, and never sends back what the host sent in the block.
TEST(Vst3HostSession, ValuesThatMoveInsideTheEffectAreReportedAfterEveryBlock)
{
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    Host::Vst3Plugin& plugin = *p.plugin;
    IEditController* controller = plugin.controller();

    // A host that never called setComponentState holds the declared defaults: the first block tells it every
    // value that differs from them.
    const auto first = reportedBy(plugin, p, 512, 1);
    for (ParamID id = 0; id < static_cast<ParamID>(kHostParameters); ++id) {
        ParameterInfo info{};
        ASSERT_TRUE(plugin.parameterInfo(static_cast<int>(id), info));
        const double value = controller->getParamNormalized(id);
        EXPECT_EQ(wasReported(first, id), value != static_cast<double>(static_cast<float>(info.defaultNormalizedValue)))
            << plugin.parameterTitle(static_cast<int>(id));
    }
    for (const auto& [id, value] : first)
        EXPECT_EQ(value, controller->getParamNormalized(id)) << plugin.parameterTitle(static_cast<int>(id));
    EXPECT_TRUE(reportedBy(plugin, p, 512, 1).empty()); // nothing moved since

    // A flush block (no samples, no busses): the mid split set to 9928 Hz (0.9) moves the high split up out of its
    // way (4027 Hz before). A curved parameter's value comes back a little off after the single-precision round
    // trip: not sent back.
    const ParamID low = hostIndexOf(MBCParam::kLowSplit), mid = hostIndexOf(MBCParam::kMidSplit),
                  high = hostIndexOf(MBCParam::kHighSplit),
                  attack = hostIndexOf(MBCParam::bandId(0, MBCParam::kAttack));
    const double highBefore = controller->getParamNormalized(high);
    p.changes.add(mid, 0, 0.9);
    p.changes.add(attack, 0, 0.3);
    const auto flush = reportedBy(plugin, p, 0, 0);
    EXPECT_FALSE(wasReported(flush, low));
    EXPECT_TRUE(wasReported(flush, high));
    EXPECT_FALSE(wasReported(flush, mid));
    EXPECT_FALSE(wasReported(flush, attack));
    EXPECT_GT(controller->getParamNormalized(high), highBefore);

    // A block longer than the set-up allows is refused, but its changes are applied and reported like those of a
    // flush: the high split set down to the mid split's 9928 Hz moves the mid split down out of its way.
    p.changes.add(high, 0, 0.9);
    const auto refused = reportedBy(plugin, p, 513, 1);
    EXPECT_TRUE(wasReported(refused, mid));
    EXPECT_FALSE(wasReported(refused, high));
    EXPECT_FALSE(wasReported(refused, low));
}

// The VST 3 validator's "Parameter Bypass persistence": the bypass set through the bypass parameter, a block
// processed, the state saved, the bypass cleared, the state loaded: the bypass is back, in the controller and in
// the audio.
TEST(Vst3HostSession, BypassSurvivesAStateRoundTrip)
{
    Vst3Test::BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    ParamID bypass = 0;
    int found = 0;
    for (int i = 0; i < p.plugin->parameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_TRUE(p.plugin->parameterInfo(i, info));
        if ((info.flags & ParameterInfo::kIsBypass) != 0) {
            bypass = info.id;
            ++found;
        }
    }
    ASSERT_EQ(found, 1);
    IEditController* controller = p.plugin->controller();

    p.changes.add(bypass, 0, 1.0);
    ASSERT_EQ(p.block(512), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(bypass), 1.0);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(p.plugin->getState(saved));
    p.changes.add(bypass, 0, 0.0);
    ASSERT_EQ(p.block(512), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(bypass), 0.0);

    ASSERT_EQ(p.plugin->setComponentOnlyState(saved), kResultOk);
    ASSERT_EQ(p.plugin->setControllerComponentState(saved), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(bypass), 1.0);

    // Bypassed: after the crossfade, the output is the input delayed by the reported latency.
    const int latency = static_cast<int>(p.plugin->processor()->getLatencySamples());
    std::vector<float> input;
    for (int b = 0; b < 8; ++b) {
        for (int i = 0; i < 512; ++i) {
            const float x = 0.2f * std::sin(0.03f * static_cast<float>(b * 512 + i));
            p.inL[static_cast<size_t>(i)] = p.inR[static_cast<size_t>(i)] = x;
            input.push_back(x);
        }
        ASSERT_EQ(p.block(512), kResultOk);
        for (int i = 0; i < 512; ++i) {
            const int at = b * 512 + i;
            if (at >= latency + 1024) {
                ASSERT_NEAR(p.outL[static_cast<size_t>(i)], input[static_cast<size_t>(at - latency)], 1e-6)
                    << "frame " << at;
            }
        }
    }
}

} // namespace
