// Hosts that keep every parameter as a value of their own, driving the built plug-in through both of its
// interfaces: the VST 2.4 library through the command-line host's loader, the VST 3 bundle through its module
// loader. Automation lanes play the split frequencies back as constant values every block while another split is
// swept, and a session or a preset is restored value by value into a fresh instance, in any order. Whatever the
// other splits do meanwhile, a value the host sends names one frequency: a lane keeps its split where it is (or
// brings it back there once a neighbour that pushed it has gone), values restored one by one end where they were
// saved, and once nothing changes nothing moves and nothing is reported.
//
// Each scenario is written once against a small host of either format (SplitLaneHost). Frequencies are read from
// the effect's state, the way a saved session holds them, by an in-process copy of the effect; the normalized
// values the hosts send are always ones the plug-in gave them.
#include "adapters/PluginFactory.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/ResourceStore.h"
#include "host/effects/Vst2Loader.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kFrames = 256;
constexpr int kHostParameters = 84;

// The three split frequencies, low to high (Hz).
using Splits = std::array<double, 3>;

// The fresh instance's crossover: "4 Band Default".
constexpr Splits kDefaultSplits = {124.0, 744.0, 4027.0};
// The closest a split may come above the one below it (a factor of 4/3), and the top of the highest split.
constexpr double kSpacing = 4.0 / 3.0;
constexpr double kTopSplit = 14000.0;

// A frequency read back after the single-precision round trip through a host's normalized value.
constexpr double kRoundTrip = 1e-6;
// A host's normalized value read back from the plug-in.
constexpr double kNormalizedRoundTrip = 1e-6;

bool sameFrequency(double a, double b, double tolerance = kRoundTrip)
{
    return std::fabs(a - b) <= tolerance * std::max(std::fabs(b), 1.0);
}

std::string splitsText(const Splits& f)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.6f / %.6f / %.6f Hz", f[0], f[1], f[2]);
    return text;
}

// ---- States: made by the effect itself, and read back by it ----

// An effect in this process that reads states (what a saved session holds) and makes them. [main thread]
class EffectStates {
public:
    EffectStates() : reader_(std::make_unique<CMBCPlugin>(nullptr)) {}

    // The split frequencies a state chunk holds.
    Splits splitsOf(const std::vector<uint8_t>& chunk)
    {
        Splits f = {0.0, 0.0, 0.0};
        if (chunk.empty() ||
            !loadEffectState(reader_.get(), chunk.data(), static_cast<int>(chunk.size()), true)) {
            ADD_FAILURE() << "the effect's state does not load";
            return f;
        }
        for (int i = 0; i < 3; ++i)
            f[static_cast<size_t>(i)] = reader_->getParameterById(MBCParam::kLowSplit + i)->getValue();
        return f;
    }

    // The state chunk of a fresh effect whose splits were given f all at once, as a preset or a state of values
    // alone sets them.
    static std::vector<uint8_t> stateGivenAtOnce(const Splits& f)
    {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        effect->beginLoad();
        for (int i = 0; i < 3; ++i)
            effect->getParameterById(MBCParam::kLowSplit + i)->setValue(static_cast<float>(f[static_cast<size_t>(i)]));
        effect->endLoad();
        return stateOf(*effect, f);
    }

    // The state chunk of a fresh effect whose splits the user has set to f (dragging each into place, in whichever
    // order their neighbours leave room for).
    static std::vector<uint8_t> stateWithSplits(const Splits& f)
    {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        Norix::CProperty* splits[3];
        for (int i = 0; i < 3; ++i)
            splits[i] = effect->getParameterById(MBCParam::kLowSplit + i);
        for (int pass = 0; pass < 3; ++pass)
            for (int k = 0; k < 6; ++k) {
                const int i = k < 3 ? 2 - k : k - 3; // high to low, then low to high
                splits[i]->setValue(static_cast<float>(f[static_cast<size_t>(i)]));
            }
        return stateOf(*effect, f);
    }

private:
    // The effect's state chunk, once its splits are at f.
    static std::vector<uint8_t> stateOf(CMBCPlugin& effect, const Splits& f)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(effect.getParameterById(MBCParam::kLowSplit + i)->getValue(),
                      static_cast<float>(f[static_cast<size_t>(i)]))
                << "split " << i;
        void* data = nullptr;
        const int size = effect.getChunk(&data);
        EXPECT_GT(size, 0);
        if (size <= 0 || data == nullptr)
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

    std::unique_ptr<CMBCPlugin> reader_;
};

// The state chunk of a factory preset as the build packed it ("Presets/Electronic/Club Master"): the chunk of its
// program file, after the file's 60-byte header.
std::vector<uint8_t> factoryPresetChunk(const std::string& name)
{
    std::vector<uint8_t> file;
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    const std::string entry = "presets/" + name + ".fxp";
    if (void* data = Norix::getResource(entry.c_str(), &size)) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        file.assign(bytes, bytes + size);
        Norix::releaseResource(data);
    }
    Norix::closeResourceArchive();
    constexpr size_t kHeader = 60;
    if (file.size() <= kHeader) {
        ADD_FAILURE() << entry << " is not in the resource archive";
        return {};
    }
    const size_t chunkSize = (static_cast<size_t>(file[56]) << 24) | (static_cast<size_t>(file[57]) << 16) |
                             (static_cast<size_t>(file[58]) << 8) | static_cast<size_t>(file[59]);
    if (kHeader + chunkSize > file.size()) {
        ADD_FAILURE() << entry << ": the chunk runs past the file";
        return {};
    }
    return std::vector<uint8_t>(file.begin() + kHeader, file.begin() + static_cast<long>(kHeader + chunkSize));
}

// The host index of a parameter of the effect, by its id.
int hostIndexOf(int id)
{
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    return reference->getParameterById(id)->getHostIndex();
}

// ---- The host ----

// What the plug-in told the host of a value: index (-1: "read every value again"), the value, and the value the
// host held for it just before.
struct Report {
    int index;
    double value;
    double held;
};

// A host that keeps its own copy of every value: read from the plug-in once it runs, then each value the host
// sends and each the plug-in reports (the copy is what a host shows, stores in a session and plays back).
class SplitLaneHost {
public:
    virtual ~SplitLaneHost() = default;
    virtual const char* format() const = 0;
    // Loads the built plug-in, sets it up and runs a first block; the copy then takes every value the plug-in has.
    virtual bool open() = 0;
    virtual std::string name(int index) = 0;
    // The host's value of a parameter: applied at once (VST 2.4) or with the next block (VST 3).
    virtual void send(int index, double normalized) = 0;
    // One block of a quiet tone; what the plug-in reports in or after it goes into the copy.
    virtual void block() = 0;
    // The plug-in's value of a parameter now, and the text it shows for it.
    virtual double value(int index) = 0;
    virtual std::string text(int index) = 0;
    // The text a host's generic view shows for the host's own copy of the value.
    virtual std::string shownText(int index) = 0;
    // The effect's state, and a state loaded as a session or a preset is (then the host reads every value again).
    virtual std::vector<uint8_t> state() = 0;
    virtual bool loadState(const std::vector<uint8_t>& chunk) = 0;
    // A state loaded as the host keeps it in a project (VST 2.4: the bank chunk), or as a program chunk (VST 2.4
    // only); then the host reads every value again.
    virtual bool loadChunk(const std::vector<uint8_t>& chunk, bool program) = 0;

    double copy(int index) const { return copy_[static_cast<size_t>(index)]; }
    std::vector<Report> takeReports() { return std::exchange(reports_, {}); }
    // A host whose generic controls follow what the plug-in reports and send it back, after the call that reported
    // it (VST 2.4: the host's set; VST 3: in the next block, after what the host itself sends there).
    void sendBackReports(bool on) { echo_ = on; }
    // VST 3: a block's changes, what is sent back after the host's own values, are taken at once in the order sent,
    // by a block without audio before the block.
    void sendBackLate(bool on) { late_ = on; }
    std::vector<double> values()
    {
        std::vector<double> all;
        for (int j = 0; j < kHostParameters; ++j)
            all.push_back(value(j));
        return all;
    }
    Splits splits() { return states_.splitsOf(state()); }

protected:
    void told(int index, double value)
    {
        reports_.push_back({index, value, copy_[static_cast<size_t>(index)]});
        copy_[static_cast<size_t>(index)] = value;
        if (echo_)
            echoes_.push_back({index, value});
    }
    std::vector<std::pair<int, double>> takeEchoes() { return std::exchange(echoes_, {}); }
    bool late() const { return late_; }
    void readEveryValue()
    {
        copy_.assign(kHostParameters, 0.0);
        for (int j = 0; j < kHostParameters; ++j)
            copy_[static_cast<size_t>(j)] = value(j);
    }
    // A quiet tone that runs on from block to block.
    void tone(float* left, float* right)
    {
        for (int i = 0; i < kFrames; ++i)
            left[i] = right[i] = 0.25f * std::sin(0.05f * static_cast<float>(position_ + i));
        position_ += kFrames;
    }

    std::vector<double> copy_;
    std::vector<Report> reports_;

private:
    bool echo_ = false;
    bool late_ = false;
    std::vector<std::pair<int, double>> echoes_;
    EffectStates states_;
    long position_ = 0;
};

// The VST 2.4 library loaded by the command-line host's loader. The host sets a value with setParameter between
// blocks, as automation does; the plug-in's audioMasterAutomate reports go into the copy in the order they come.
class Vst2LaneHost : public SplitLaneHost {
public:
    const char* format() const override { return "VST 2.4"; }
    bool open() override
    {
        std::string error;
        plugin_ = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
        if (plugin_ == nullptr) {
            ADD_FAILURE() << error;
            return false;
        }
        if (plugin_->effect()->numParams != kHostParameters) {
            ADD_FAILURE() << plugin_->effect()->numParams << " parameters";
            return false;
        }
        plugin_->setSampleRate(48000.0f);
        plugin_->setBlockSize(kFrames);
        plugin_->resume();
        for (auto* channel : {&inL_, &inR_, &outL_, &outR_})
            channel->assign(kFrames, 0.0f);
        readEveryValue();
        block();
        takeReports();
        return true;
    }
    std::string name(int index) override { return plugin_->parameterName(index); }
    void send(int index, double normalized) override
    {
        copy_[static_cast<size_t>(index)] = static_cast<float>(normalized);
        plugin_->setParameter(index, static_cast<float>(normalized));
        takeAutomation();
        sendEchoes();
    }
    void block() override
    {
        tone(inL_.data(), inR_.data());
        float* ins[2] = {inL_.data(), inR_.data()};
        float* outs[2] = {outL_.data(), outR_.data()};
        plugin_->process(ins, outs, kFrames);
        takeAutomation();
        sendEchoes();
    }
    double value(int index) override { return plugin_->getParameter(index); }
    std::string text(int index) override { return plugin_->parameterDisplay(index); }
    // A VST 2.4 host can only show the plug-in's own text.
    std::string shownText(int index) override { return text(index); }
    std::vector<uint8_t> state() override { return plugin_->getChunk(true); }
    bool loadState(const std::vector<uint8_t>& chunk) override { return loadChunk(chunk, true); }
    bool loadChunk(const std::vector<uint8_t>& chunk, bool program) override
    {
        if (plugin_->setChunk(chunk, program) == 0)
            return false;
        takeAutomation();
        readEveryValue(); // the plug-in asked for its display to be updated
        return true;
    }

private:
    void sendEchoes()
    {
        for (const auto& [index, value] : takeEchoes())
            send(index, value);
    }
    void takeAutomation()
    {
        const std::vector<Host::Vst2Plugin::Automation> automations = plugin_->automations();
        plugin_->clearAutomations();
        for (const Host::Vst2Plugin::Automation& a : automations)
            if (a.index >= 0 && a.index < kHostParameters)
                told(a.index, a.value);
    }

    std::unique_ptr<Host::Vst2Plugin> plugin_;
    std::vector<float> inL_, inR_, outL_, outR_;
};

// The VST 3 bundle. The host sends its values as the input parameter changes of the next block (a point at the
// block's start, in the order sent) and takes the last point of each output parameter change after the block; a
// restart request that says the values changed makes it read every value again.
class Vst3LaneHost : public SplitLaneHost {
public:
    const char* format() const override { return "VST 3"; }
    bool open() override
    {
        if (!p_.open(48000.0, kFrames))
            return false;
        if (p_.plugin->parameterCount() < kHostParameters) {
            ADD_FAILURE() << p_.plugin->parameterCount() << " parameters";
            return false;
        }
        for (int j = 0; j < kHostParameters; ++j) {
            ParameterInfo info{};
            if (!p_.plugin->parameterInfo(j, info) || info.id != static_cast<ParamID>(j)) {
                ADD_FAILURE() << "parameter " << j << " has another id";
                return false;
            }
        }
        readEveryValue();
        block();
        takeReports();
        return true;
    }
    std::string name(int index) override { return p_.plugin->parameterTitle(index); }
    void send(int index, double normalized) override
    {
        copy_[static_cast<size_t>(index)] = normalized;
        if (sendsAgain_)
            sets_[index] = normalized; // goes with the next block, among the others
        else
            p_.changes.add(static_cast<ParamID>(index), 0, normalized);
    }
    // A host that sends every value it has set again in every block (its queue of changes is never emptied, as
    // Carla 2.5 and 2.6 do), in the order of the parameters; its controls show its own last set or what the
    // plug-in reported since (the copy), not what it sends again.
    void sendEverySetAgain(bool on) { sendsAgain_ = on; }
    // A host that reads no value back when a state load returns and takes no restart request: it learns the loaded
    // values from the output parameter changes of its blocks alone.
    void learnLoadsFromBlocks(bool on) { fromBlocks_ = on; }
    void block() override
    {
        for (const auto& [index, value] : takeEchoes())
            send(index, value);
        for (const auto& [index, value] : sets_)
            p_.changes.add(static_cast<ParamID>(index), 0, value);
        if (late())
            process(0); // the changes taken at once, in the order sent
        tone(p_.inL.data(), p_.inR.data());
        process(kFrames);
        p_.context.projectTimeSamples += kFrames;
        takeRestarts();
    }
    double value(int index) override { return p_.plugin->controller()->getParamNormalized(static_cast<ParamID>(index)); }
    std::string text(int index) override { return p_.plugin->valueText(static_cast<ParamID>(index), value(index)); }
    std::string shownText(int index) override
    {
        return p_.plugin->valueText(static_cast<ParamID>(index), copy(index));
    }
    std::vector<uint8_t> state() override
    {
        // The component's state: the chunk's size and the program number, then the chunk.
        std::vector<uint8_t> bytes;
        if (!p_.plugin->getState(bytes) || bytes.size() <= 8) {
            ADD_FAILURE() << "no state";
            return {};
        }
        return std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
    }
    bool loadState(const std::vector<uint8_t>& chunk) override
    {
        std::vector<uint8_t> bytes(8, 0);
        const int32_t size = static_cast<int32_t>(chunk.size());
        std::memcpy(bytes.data(), &size, 4);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        if (p_.plugin->setState(bytes) != kResultOk)
            return false;
        takeRestarts();
        if (!fromBlocks_)
            readEveryValue();
        return true;
    }
    bool loadChunk(const std::vector<uint8_t>& chunk, bool program) override
    {
        if (program) {
            ADD_FAILURE() << "a VST 3 host loads no program chunk";
            return false;
        }
        return loadState(chunk);
    }

private:
    // One process call of frames with the changes sent since the last (none: a block without audio, whose changes
    // are taken at once); what the plug-in reports goes into the copy.
    void process(int frames)
    {
        float* ins[2] = {p_.inL.data(), p_.inR.data()};
        float* outs[2] = {p_.outL.data(), p_.outR.data()};
        Host::Vst3ParameterChanges outputs;
        EXPECT_EQ(p_.plugin->process(ins, 1, outs, 1, frames, &p_.changes, nullptr, &p_.context, &outputs), kResultOk);
        p_.changes.clear();
        for (const auto& [id, value] : Vst3Test::lastPoints(outputs))
            if (id < static_cast<ParamID>(kHostParameters))
                told(static_cast<int>(id), value);
    }
    void takeRestarts()
    {
        const std::vector<int32> restarts = p_.plugin->handler().restarts();
        for (size_t i = restartsSeen_; i < restarts.size(); ++i)
            if ((restarts[i] & kParamValuesChanged) != 0 && !fromBlocks_) {
                reports_.push_back({-1, 0.0, 0.0});
                readEveryValue();
            }
        restartsSeen_ = restarts.size();
    }

    Vst3Test::BundlePlugin p_;
    size_t restartsSeen_ = 0;
    bool sendsAgain_ = false;
    bool fromBlocks_ = false;
    std::map<int, double> sets_; // what a host that sends every set again has set, by parameter
};

enum class Format { Vst2, Vst3 };

void PrintTo(Format format, std::ostream* os)
{
    *os << (format == Format::Vst2 ? "VST 2.4" : "VST 3");
}

std::unique_ptr<SplitLaneHost> makeHost(Format format)
{
    if (format == Format::Vst2)
        return std::make_unique<Vst2LaneHost>();
    return std::make_unique<Vst3LaneHost>();
}

std::string describe(const Report& r)
{
    if (r.index < 0)
        return "a request to read every value again";
    char text[128];
    std::snprintf(text, sizeof text, "parameter %d told %.9g (the host held %.9g)", r.index, r.value, r.held);
    return text;
}

// ---- The scenarios ----

class HostSplitLanes : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            split[i] = hostIndexOf(MBCParam::kLowSplit + i);
    }

    // A fresh instance: "4 Band Default", as the host reads it.
    std::unique_ptr<SplitLaneHost> freshHost()
    {
        std::unique_ptr<SplitLaneHost> host = makeHost(GetParam());
        if (!host->open())
            return nullptr;
        const Splits f = host->splits();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f[static_cast<size_t>(i)], kDefaultSplits[static_cast<size_t>(i)]) << "split " << i;
        return host;
    }

    // A fresh instance whose host sends back what it is told, or not (named in the trace).
    std::unique_ptr<SplitLaneHost> freshHost(bool sendsBack)
    {
        std::unique_ptr<SplitLaneHost> host = freshHost();
        if (host)
            host->sendBackReports(sendsBack);
        return host;
    }
    static std::string described(const SplitLaneHost& host, bool sendsBack)
    {
        return std::string(host.format()) + (sendsBack ? ", sending back what it is told" : "");
    }
    // The normalized value that names hz for split i (0..2).
    double normalizedOf(int i, double hz)
    {
        return reference_->getParameterById(MBCParam::kLowSplit + i)->toNormalized(hz);
    }

    // The values a host reads from an instance that loaded a state (what it saves in a session and restores).
    std::vector<double> savedValues(const std::vector<uint8_t>& chunk, Splits& splits, std::vector<std::string>& texts)
    {
        std::unique_ptr<SplitLaneHost> reference = makeHost(GetParam());
        if (!reference->open() || !reference->loadState(chunk)) {
            ADD_FAILURE() << "the reference instance does not load the state";
            return {};
        }
        reference->block();
        splits = reference->splits();
        texts.clear();
        for (int j = 0; j < kHostParameters; ++j)
            texts.push_back(reference->text(j));
        std::vector<double> saved;
        for (int j = 0; j < kHostParameters; ++j)
            saved.push_back(reference->copy(j));
        EXPECT_EQ(saved, reference->values()) << "the host's copy is the plug-in's values";
        return saved;
    }

    // One block of the lanes: Low and Mid at their lane values, High at high; the splits after it, and where that
    // was for messages.
    Splits playLanes(SplitLaneHost& host, const double lane[2], double high, int b, std::string& where)
    {
        host.send(split[0], lane[0]);
        host.send(split[1], lane[1]);
        host.send(split[2], high);
        host.block();
        const Splits f = host.splits();
        where = "block " + std::to_string(b) + ", High sent " + std::to_string(high) + ": " + splitsText(f);
        return f;
    }

    int split[3] = {0, 0, 0};

private:
    std::unique_ptr<CMBCPlugin> reference_ = std::make_unique<CMBCPlugin>(nullptr);
};

// Low and Mid played back as constant lanes every block while High is swept to the top of its range (the value
// 1.0, beyond the 14000 Hz the effect ends at) and held there. Low and Mid keep their frequencies and texts all
// along; High ends at 14000 Hz and the host is told so; once High is held, its lane's value sent again is answered
// with 14000 Hz once, and then nothing is reported and no value moves by a bit, block after block.
TEST_P(HostSplitLanes, LanesKeepTheirSplitsWhileHighIsSweptToTheTopAndHeld)
{
    std::unique_ptr<SplitLaneHost> host = freshHost();
    ASSERT_TRUE(host);
    SCOPED_TRACE(host->format());
    const double lane[2] = {host->copy(split[0]), host->copy(split[1])};
    const std::string laneText[2] = {host->text(split[0]), host->text(split[1])};
    const double start = host->copy(split[2]);
    ASSERT_LT(start, 1.0);

    constexpr int kSweep = 64, kHeld = 48;
    double previousHigh = kDefaultSplits[2];
    std::vector<double> heldValues;
    for (int b = 0; b < kSweep + kHeld; ++b) {
        const double high = b + 1 >= kSweep ? 1.0 : start + (1.0 - start) * (b + 1) / kSweep;
        std::string where;
        const Splits f = playLanes(*host, lane, high, b, where);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(sameFrequency(f[static_cast<size_t>(i)], kDefaultSplits[static_cast<size_t>(i)]))
                << where << ": split " << i << " moved";
            EXPECT_EQ(host->text(split[i]), laneText[i]) << where;
            EXPECT_EQ(host->shownText(split[i]), laneText[i]) << where;
            EXPECT_NEAR(host->value(split[i]), lane[i], kNormalizedRoundTrip) << where;
        }
        EXPECT_GE(f[2], previousHigh) << where << ": High went back";
        previousHigh = f[2];
        // The host knows where each split is (High's lane holds 1.0 once it was told), and hears nothing it knew
        // already.
        for (int i = 0; i < 3; ++i) {
            if (i < 2 || b < kSweep) {
                EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip)
                    << where << ", split " << i;
            }
        }
        const std::vector<Report> reports = host->takeReports();
        for (const Report& r : reports) {
            EXPECT_EQ(r.index, split[2]) << where << ": " << describe(r);
            EXPECT_NE(r.value, r.held) << where << ": " << describe(r);
        }
        if (b + 1 == kSweep) {
            // High sent to 1.0, beyond its top: the effect ends at 14000 Hz, and the host is told.
            EXPECT_EQ(f[2], kTopSplit) << where;
            EXPECT_LE(reports.size(), 1u) << where;
            heldValues = host->values();
        } else if (b == kSweep) {
            // The lane's 1.0 sent again, which its control shows again: answered with 14000 Hz once more.
            EXPECT_EQ(reports.size(), 1u) << where;
            EXPECT_EQ(host->values(), heldValues) << where << ": a value drifted";
        } else if (b > kSweep) {
            EXPECT_TRUE(reports.empty()) << where << ": " << reports.size() << " reports while nothing changes";
            EXPECT_EQ(host->values(), heldValues) << where << ": a value drifted";
        }
    }
    const Splits f = host->splits();
    EXPECT_TRUE(sameFrequency(f[0], kDefaultSplits[0]) && sameFrequency(f[1], kDefaultSplits[1]) &&
                f[2] == kTopSplit)
        << splitsText(f);
    EXPECT_NE(host->text(split[2]).find("14000"), std::string::npos) << host->text(split[2]);
}

// High swept down into Mid while Low's and Mid's lanes play back, then up again to where it was. While High is
// below 4/3 of Mid's 744 Hz (992 Hz), Mid is pushed below it as far as the spacing needs and no further, and the
// host is told each move; above that, and once High is back, Mid is at its lane's 744 Hz. Low never moves. No
// report tells the host a value it holds already, but for Mid's return to its lane's value in VST 3, once: the lane's
// value sent again unchanged in that block is no proof that the host's control shows it (a host that sends every
// value it has set again in every block shows what it was told). Once High is back and held, nothing is reported at
// all.
TEST_P(HostSplitLanes, AMidLanePushedByASweptHighComesBackToItsValue)
{
    // The host's value of High at 400 Hz, as a host reads it from an instance whose splits are at 124, 300 and
    // 400 Hz.
    Splits bottomSplits;
    std::vector<std::string> bottomTexts;
    const std::vector<double> bottomValues =
        savedValues(EffectStates::stateWithSplits({124.0, 300.0, 400.0}), bottomSplits, bottomTexts);
    ASSERT_EQ(bottomValues.size(), static_cast<size_t>(kHostParameters));
    ASSERT_EQ(bottomSplits, (Splits{124.0, 300.0, 400.0}));
    const double bottom = bottomValues[static_cast<size_t>(split[2])];

    std::unique_ptr<SplitLaneHost> host = freshHost();
    ASSERT_TRUE(host);
    SCOPED_TRACE(host->format());
    const double lane[2] = {host->copy(split[0]), host->copy(split[1])};
    const std::string laneText[2] = {host->text(split[0]), host->text(split[1])};
    const double start = host->copy(split[2]);
    const std::string startText = host->text(split[2]);
    ASSERT_LT(bottom, start);

    constexpr int kDown = 40, kUp = 40, kHeld = 24;
    const double pushedBelow = kDefaultSplits[1] * kSpacing; // 992 Hz: below this High pushes Mid
    int pushed = 0, free = 0, midReports = 0, returnsTold = 0;
    bool wasPushed = false;
    std::vector<double> heldValues;
    for (int b = 0; b < kDown + kUp + kHeld; ++b) {
        double high = start;
        if (b < kDown)
            high = b + 1 == kDown ? bottom : start + (bottom - start) * (b + 1) / kDown;
        else if (b < kDown + kUp)
            high = b + 1 == kDown + kUp ? start : bottom + (start - bottom) * (b + 1 - kDown) / kUp;
        std::string where;
        const Splits f = playLanes(*host, lane, high, b, where);

        EXPECT_TRUE(sameFrequency(f[0], kDefaultSplits[0])) << where << ": Low moved";
        EXPECT_EQ(host->text(split[0]), laneText[0]) << where;
        if (f[2] < pushedBelow * (1.0 - 1e-5)) {
            // Pushed: 3/4 of High, give or take a rounding step.
            ++pushed;
            EXPECT_LT(f[1], kDefaultSplits[1]) << where;
            EXPECT_TRUE(sameFrequency(f[1], 0.75 * f[2], 1e-5)) << where << ": Mid is not 3/4 of High";
        } else if (f[2] > pushedBelow * (1.0 + 1e-5)) {
            ++free;
            EXPECT_TRUE(sameFrequency(f[1], kDefaultSplits[1])) << where << ": Mid is not at its lane's value";
            EXPECT_EQ(host->text(split[1]), laneText[1]) << where;
        }
        // The host knows where each split is.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip) << where << ", split " << i;
        const bool returned = wasPushed && sameFrequency(f[1], kDefaultSplits[1]);
        wasPushed = f[1] < kDefaultSplits[1] * (1.0 - 1e-5);
        for (const Report& r : host->takeReports()) {
            EXPECT_EQ(r.index, split[1]) << where << ": " << describe(r);
            if (returned && GetParam() == Format::Vst3 && r.value == lane[1]) {
                ++returnsTold;
                continue;
            }
            EXPECT_GT(std::fabs(r.value - r.held), kNormalizedRoundTrip)
                << where << ": the host is told a value it holds: " << describe(r);
            if (r.index == split[1]) {
                ++midReports;
                EXPECT_LT(b, kDown + kUp) << where << ": reported while nothing changes: " << describe(r);
            }
        }
        // High back and held: no value moves by a bit.
        if (b + 1 == kDown + kUp) {
            heldValues = host->values();
        } else if (b >= kDown + kUp) {
            EXPECT_EQ(host->values(), heldValues) << where << ": a value drifted";
        }
    }
    EXPECT_GE(pushed, 10);
    EXPECT_GE(free, 20);
    EXPECT_GE(midReports, 10);
    EXPECT_LE(returnsTold, 1);
    // Back where the lanes and High's value say, as they started.
    const Splits f = host->splits();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameFrequency(f[static_cast<size_t>(i)], kDefaultSplits[static_cast<size_t>(i)]))
            << "split " << i << ": " << splitsText(f);
    EXPECT_EQ(host->text(split[1]), laneText[1]);
    EXPECT_EQ(host->shownText(split[1]), laneText[1]);
    EXPECT_EQ(host->text(split[2]), startText);
    EXPECT_EQ(host->copy(split[1]), lane[1]);
}

// A session's or a preset's values set one by one into a fresh instance, as hosts restore a plug-in by parameter
// (all of them, then a block): in index order, in reverse order and in the alphabetical order of the parameters'
// names. Each time the split frequencies end as they were saved, whatever spacing the values broke on the way, and
// the host's values name them.
TEST_P(HostSplitLanes, ValuesRestoredOneByOneEndAsSavedInAnyOrder)
{
    struct Saved {
        const char* what;
        std::vector<uint8_t> chunk;
    };
    const Saved sessions[] = {
        {"splits at 2000, 4000 and 8000 Hz", EffectStates::stateWithSplits({2000.0, 4000.0, 8000.0})},
        {"the factory preset \"Club Master\"", factoryPresetChunk("Presets/Electronic/Club Master")},
        {"the factory preset \"Transparent Loudness\"", factoryPresetChunk("Presets/Mastering/Transparent Loudness")},
    };
    EffectStates states;
    for (const Saved& session : sessions) {
        SCOPED_TRACE(session.what);
        ASSERT_FALSE(session.chunk.empty());
        const Splits wanted = states.splitsOf(session.chunk);
        Splits savedSplits;
        std::vector<std::string> savedTexts;
        const std::vector<double> saved = savedValues(session.chunk, savedSplits, savedTexts);
        ASSERT_EQ(saved.size(), static_cast<size_t>(kHostParameters));
        ASSERT_EQ(savedSplits, wanted);
        ASSERT_NE(savedSplits, kDefaultSplits);

        std::unique_ptr<SplitLaneHost> names = makeHost(GetParam());
        ASSERT_TRUE(names->open());
        std::vector<int> indexOrder(kHostParameters);
        std::iota(indexOrder.begin(), indexOrder.end(), 0);
        std::vector<int> reverseOrder(indexOrder.rbegin(), indexOrder.rend());
        std::vector<int> alphabetical = indexOrder;
        std::vector<std::string> name;
        for (int j = 0; j < kHostParameters; ++j)
            name.push_back(names->name(j));
        std::stable_sort(alphabetical.begin(), alphabetical.end(),
                         [&](int a, int b) { return name[static_cast<size_t>(a)] < name[static_cast<size_t>(b)]; });
        ASSERT_NE(alphabetical, indexOrder);
        ASSERT_NE(alphabetical, reverseOrder);

        const std::pair<const char*, const std::vector<int>*> orders[] = {
            {"in index order", &indexOrder}, {"in reverse order", &reverseOrder}, {"in alphabetical order", &alphabetical}};
        for (const auto& [orderName, order] : orders) {
            SCOPED_TRACE(orderName);
            std::unique_ptr<SplitLaneHost> host = freshHost();
            ASSERT_TRUE(host);
            SCOPED_TRACE(host->format());
            for (int j : *order)
                host->send(j, saved[static_cast<size_t>(j)]);
            host->block();
            host->block();
            const Splits f = host->splits();
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(sameFrequency(f[static_cast<size_t>(i)], savedSplits[static_cast<size_t>(i)], 1e-5))
                    << "split " << i << " ends at " << f[static_cast<size_t>(i)] << " Hz, saved at "
                    << savedSplits[static_cast<size_t>(i)] << " Hz (" << splitsText(f) << ")";
                EXPECT_EQ(host->text(split[i]), savedTexts[static_cast<size_t>(split[i])]) << "split " << i;
                EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip) << "split " << i;
                EXPECT_NEAR(host->value(split[i]), saved[static_cast<size_t>(split[i])], kNormalizedRoundTrip)
                    << "split " << i;
            }

            // The same values sent again, as a host that plays back every value it has set: no split moves by a
            // bit, and the host is told nothing of them. (Master DPC Strength sets the band strengths again: only
            // the splits are looked at.)
            host->takeReports();
            double before[3];
            for (int i = 0; i < 3; ++i)
                before[i] = host->value(split[i]);
            for (int j : *order)
                host->send(j, saved[static_cast<size_t>(j)]);
            host->block();
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(host->value(split[i]), before[i]) << "split " << i << " moved when sent again";
            EXPECT_EQ(host->splits(), f);
            for (const Report& r : host->takeReports()) {
                EXPECT_TRUE(r.index != split[0] && r.index != split[1] && r.index != split[2])
                    << "sent again: " << describe(r);
            }
        }
    }
}

// A host whose generic controls send back every value the plug-in reports, while High is swept down to 10 Hz (the
// bottom of its span, below what four bands allow) and back, one step a block, as a user drags its slider to the
// left end and back to where it was. Low and Mid are pushed down on the way (and told so, and send it back) and end
// where they started; at rest the host's last word on each split is the effect's value.
TEST_P(HostSplitLanes, SplitsPushedAsideComeBackWhenTheHostSendsBackWhatItIsTold)
{
    std::unique_ptr<SplitLaneHost> host = freshHost();
    ASSERT_TRUE(host);
    SCOPED_TRACE(host->format());
    host->sendBackReports(true);
    const double start = host->copy(split[2]);
    const std::string startTexts[2] = {host->text(split[0]), host->text(split[1])};
    constexpr int kSteps = 48;
    double lowest[2] = {kDefaultSplits[0], kDefaultSplits[1]};
    for (int b = 0; b < 2 * kSteps; ++b) {
        const double step = b < kSteps ? (b + 1.0) / kSteps : (2.0 * kSteps - b - 1.0) / kSteps;
        host->send(split[2], start * (1.0 - step));
        host->block();
        const Splits f = host->splits();
        for (int i = 0; i < 2; ++i)
            lowest[i] = std::min(lowest[i], f[static_cast<size_t>(i)]);
    }
    // Pushed as far down as four bands allow: Low to 50 Hz and Mid to 4/3 of it.
    EXPECT_NEAR(lowest[0], 50.0, 1e-3);
    EXPECT_NEAR(lowest[1], 50.0 * kSpacing, 1e-3);
    host->block();
    host->block();
    const Splits f = host->splits();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameFrequency(f[static_cast<size_t>(i)], kDefaultSplits[static_cast<size_t>(i)]))
            << "split " << i << ": " << splitsText(f);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(host->text(split[i]), startTexts[i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip)
            << "split " << i << ": the host's last word is not the effect's value";
        EXPECT_EQ(host->shownText(split[i]), host->text(split[i])) << "split " << i;
    }
    // At rest nothing is reported, and nothing moves.
    host->takeReports();
    const std::vector<double> rest = host->values();
    host->block();
    EXPECT_TRUE(host->takeReports().empty());
    EXPECT_EQ(host->values(), rest);
}

// The two halves of what makes a host's value an echo of a place it was told, each deciding a case of its own. Mid
// is pushed to 450 Hz by High at 600 Hz (and the host told so); then
//  - High goes back to 4027 Hz and down to 700 Hz again: Mid is pushed a second time, to 525 Hz. The user sends the
//    450 Hz of the first push. The places of a push are forgotten once the split is back at its value, so this is
//    the user's value: Mid ends at 450 Hz.
//  - High goes to 991.997 Hz: Mid comes back to within a rounding step of its 744 Hz (743.998 Hz, still a place
//    the spacing gave it). The user sends the 450 Hz. A split back at its value, give or take a rounding step,
//    takes any value as the host's own: Mid ends at 450 Hz.
// In both formats, whether or not the host sends back what it is told.
TEST_P(HostSplitLanes, APlaceOfAPushThatIsOverIsTheUsersValue)
{
    struct Case {
        const char* what;
        std::vector<double> highs; // High's frequencies after the first push (0: back at its 4027 Hz)
    };
    const Case cases[] = {
        {"a second push", {0.0, 700.0}},
        {"back within a rounding step", {991.997}},
    };
    for (const Case& c : cases) {
        for (const bool echo : {false, true}) {
            std::unique_ptr<SplitLaneHost> host = freshHost(echo);
            ASSERT_TRUE(host);
            SCOPED_TRACE(described(*host, echo) + ", " + c.what);
            const double high4027 = host->copy(split[2]);
            host->send(split[2], normalizedOf(2, 600.0));
            host->block();
            host->block();
            Splits f = host->splits();
            ASSERT_TRUE(sameFrequency(f[1], 450.0)) << splitsText(f);
            const double told450 = host->copy(split[1]);
            for (const double high : c.highs) {
                host->send(split[2], high > 0.0 ? normalizedOf(2, high) : high4027);
                host->block();
                host->block();
            }
            f = host->splits();
            if (c.highs.size() == 1) {
                ASSERT_TRUE(sameFrequency(f[1], 744.0, 1e-5) && f[1] != 744.0) << splitsText(f);
            } else {
                ASSERT_TRUE(sameFrequency(f[1], 525.0, 1e-5)) << splitsText(f);
            }
            host->send(split[1], told450);
            host->block();
            host->block();
            f = host->splits();
            EXPECT_TRUE(sameFrequency(f[1], 450.0)) << splitsText(f);
            EXPECT_NEAR(host->copy(split[1]), host->value(split[1]), kNormalizedRoundTrip);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostSplitLanes, ::testing::Values(Format::Vst2, Format::Vst3),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return info.param == Format::Vst2 ? std::string("Vst2") : std::string("Vst3");
                         });

// The same host values in the same order end the same in both formats: Mid sent its 744 Hz, High set to 600 Hz
// (Mid pushed to 450 Hz and told so), Mid sent the 450 Hz it was told, High set back to 4027 Hz. The 450 Hz the host
// sent back is no value of its own: Mid is back at 744 Hz in both, and the host's last word is the effect's value.
TEST(HostSplitFormats, TheSameHostValuesInTheSameOrderEndTheSameInBothFormats)
{
    const int mid = hostIndexOf(MBCParam::kMidSplit), high = hostIndexOf(MBCParam::kHighSplit);
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    const double high600 = reference->getParameterById(MBCParam::kHighSplit)->toNormalized(600.0);
    Splits ends[2];
    for (Format format : {Format::Vst2, Format::Vst3}) {
        std::unique_ptr<SplitLaneHost> host = makeHost(format);
        ASSERT_TRUE(host->open());
        SCOPED_TRACE(host->format());
        const double high4027 = host->copy(high);
        host->send(mid, host->copy(mid));
        host->block();
        host->send(high, high600);
        host->block();
        const Splits pushed = host->splits();
        EXPECT_TRUE(sameFrequency(pushed[1], 450.0)) << splitsText(pushed);
        EXPECT_NEAR(host->copy(mid), host->value(mid), kNormalizedRoundTrip) << "the host is told where Mid is";
        host->send(mid, host->copy(mid));
        host->block();
        host->send(high, high4027);
        host->block();
        host->block();
        ends[format == Format::Vst2 ? 0 : 1] = host->splits();
        for (int index : {mid, high})
            EXPECT_NEAR(host->copy(index), host->value(index), kNormalizedRoundTrip) << "parameter " << index;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameFrequency(ends[0][static_cast<size_t>(i)], ends[1][static_cast<size_t>(i)]))
            << "split " << i << ": VST 2.4 " << splitsText(ends[0]) << ", VST 3 " << splitsText(ends[1]);
        EXPECT_TRUE(sameFrequency(ends[0][static_cast<size_t>(i)], kDefaultSplits[static_cast<size_t>(i)]))
            << "split " << i << ": " << splitsText(ends[0]);
    }
}

// Low and Mid set by the host, both pushed down by its High sent to 10 Hz (the bottom of its span) and brought back
// when High goes back to 4027 Hz: the host is told each move, the returns to its own values too, so that its copy
// (what it shows and stores) is the effect's value all along; with a host that sends back what it is told as well.
TEST_P(HostSplitLanes, AHostIsToldEachReturnOfASplitToItsOwnValue)
{
    for (const bool echo : {false, true}) {
        std::unique_ptr<SplitLaneHost> host = freshHost(echo);
        ASSERT_TRUE(host);
        SCOPED_TRACE(described(*host, echo));
        const double high4027 = host->copy(split[2]);
        const double own[2] = {normalizedOf(0, 200.0), normalizedOf(1, 1000.0)};
        host->send(split[0], own[0]);
        host->send(split[1], own[1]);
        host->block();
        host->send(split[2], normalizedOf(2, 10.0));
        host->block();
        host->block(); // what the host sends back of it, before the user moves High again
        Splits f = host->splits();
        EXPECT_NEAR(f[0], 50.0, 1e-3) << splitsText(f);
        EXPECT_NEAR(f[1], 50.0 * kSpacing, 1e-3) << splitsText(f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip) << "pushed, split " << i;
        host->takeReports();
        host->send(split[2], high4027);
        host->block();
        host->block();
        f = host->splits();
        EXPECT_TRUE(sameFrequency(f[0], 200.0) && sameFrequency(f[1], 1000.0) && sameFrequency(f[2], 4027.0))
            << splitsText(f);
        bool toldReturn[2] = {false, false};
        for (const Report& r : host->takeReports())
            for (int i = 0; i < 2; ++i)
                if (r.index == split[i] && std::fabs(r.value - own[i]) <= kNormalizedRoundTrip)
                    toldReturn[i] = true;
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(toldReturn[i]) << "split " << i << ": the return is not reported";
            EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip) << "back, split " << i;
            EXPECT_EQ(host->shownText(split[i]), host->text(split[i])) << "split " << i;
        }
        // At rest nothing more is reported.
        host->block();
        EXPECT_TRUE(host->takeReports().empty());
    }
}

// Low sent up to 4 kHz pushes Mid and High up above it; Low sent back to 124 Hz makes room again, and the host sends
// back the places it was told of Mid and High, before any later report: those are no values of the host's, also
// where a VST 3 block's changes are taken at once in the order sent (a block without audio), so that they come once
// Mid and High are back. Mid and High stay at the host's 1 kHz and 5 kHz.
TEST_P(HostSplitLanes, WhatTheHostSendsBackWithTheValueThatMakesRoomMovesNothing)
{
    for (const bool late : {false, true}) {
        if (late && GetParam() == Format::Vst2)
            continue; // a VST 2.4 report goes out within the set that moves the split: no later one comes first
        std::unique_ptr<SplitLaneHost> host = freshHost(true);
        ASSERT_TRUE(host);
        host->sendBackLate(late);
        SCOPED_TRACE(described(*host, true) + (late ? ", late" : ""));
        host->send(split[1], normalizedOf(1, 1000.0));
        host->send(split[2], normalizedOf(2, 5000.0));
        host->block();
        host->block();
        host->send(split[0], normalizedOf(0, 4000.0));
        host->block();
        Splits f = host->splits();
        EXPECT_GT(f[1], 5000.0) << splitsText(f);
        EXPECT_GT(f[2], 7000.0) << splitsText(f);
        host->send(split[0], normalizedOf(0, 124.0));
        host->block();
        host->block();
        host->block();
        f = host->splits();
        EXPECT_TRUE(sameFrequency(f[0], 124.0) && sameFrequency(f[1], 1000.0) && sameFrequency(f[2], 5000.0))
            << splitsText(f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip) << "split " << i;
    }
}

// Mid pushed to 450 Hz by High at 600 Hz and back at its 744 Hz with High at 4027 Hz; then the user sends Mid the
// 450 Hz it was told before: a value of the user's own (Mid stands at its value, no place the spacing gave it can
// be sent back now), which stands, in both formats, whether or not the host sends back what it is told.
TEST_P(HostSplitLanes, AValueTheUserSendsStandsEvenOneThatWasAPlaceBefore)
{
    for (const bool echo : {false, true}) {
        std::unique_ptr<SplitLaneHost> host = freshHost(echo);
        ASSERT_TRUE(host);
        SCOPED_TRACE(described(*host, echo));
        const double high4027 = host->copy(split[2]);
        host->send(split[2], normalizedOf(2, 600.0));
        host->block();
        Splits f = host->splits();
        EXPECT_TRUE(sameFrequency(f[1], 450.0)) << splitsText(f);
        const double told450 = host->copy(split[1]);
        EXPECT_NEAR(told450, normalizedOf(1, 450.0), kNormalizedRoundTrip);
        host->send(split[2], high4027);
        host->block();
        host->block(); // what the host sends back of it, before the user sends anything
        f = host->splits();
        EXPECT_TRUE(sameFrequency(f[1], 744.0)) << splitsText(f);
        host->send(split[1], told450);
        host->block();
        host->block();
        f = host->splits();
        EXPECT_TRUE(sameFrequency(f[0], 124.0) && sameFrequency(f[1], 450.0) && sameFrequency(f[2], 4027.0))
            << splitsText(f);
        EXPECT_NEAR(host->copy(split[1]), host->value(split[1]), kNormalizedRoundTrip);
    }
}

// A value the host sends again unchanged after it was told that the effect keeps the split elsewhere shows on the
// host's control again (a frequency typed twice, a slider held at the end of its travel, a controller's value sent
// twice): it moves nothing, and the host is told once more where the split stands. A host that then sends the same
// value in every block (an automation lane, Carla's queue of changes) is told at most twice in 200 blocks. Each case
// plays its sends (a block after each), then sends one of them again, block after block; the host's copy of every
// split equals the effect's after the first of those blocks.
TEST_P(HostSplitLanes, AValueSentAgainAfterTheHostWasToldAnotherIsAnsweredOnce)
{
    struct Send {
        int split;
        double value; // Hz, or the normalized value itself where normalized
        bool normalized;
    };
    struct Case {
        const char* what;
        std::vector<Send> sends;
        size_t again; // the send that is sent again
    };
    const Case cases[] = {
        {"Mid 836.5 Hz, Low 1846.7 Hz pushes it, Mid 836.5 Hz again", {{1, 836.5, false}, {0, 1846.7, false}}, 0},
        {"Mid at the top of its range, where the spacing holds it", {{1, 1.0, true}}, 0},
        {"Low at 0.9, pushing Mid and High", {{0, 0.9, true}}, 0},
        {"Mid at the bottom of its range, pushing Low", {{1, 0.0, true}}, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SplitLaneHost> host = freshHost();
        ASSERT_TRUE(host);
        SCOPED_TRACE(std::string(host->format()) + ": " + c.what);
        auto sent = [&](const Send& s) { return s.normalized ? s.value : normalizedOf(s.split, s.value); };
        for (const Send& s : c.sends) {
            host->send(split[s.split], sent(s));
            host->block();
        }
        const Send& again = c.sends[c.again];
        const Splits before = host->splits();
        ASSERT_GT(std::fabs(host->value(split[again.split]) - sent(again)), kNormalizedRoundTrip)
            << "the effect holds the host's value: " << splitsText(before);
        host->takeReports();
        int told = 0;
        for (int b = 0; b < 200; ++b) {
            host->send(split[again.split], sent(again));
            host->block();
            for (const Report& r : host->takeReports()) {
                EXPECT_EQ(r.index, split[again.split]) << "block " << b << ": " << describe(r);
                told += r.index == split[again.split] ? 1 : 0;
            }
            if (b != 0)
                continue; // the lane's control shows its own value again from then on
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(host->copy(split[i]), host->value(split[i]), kNormalizedRoundTrip)
                    << "block " << b << ": the host's control of split " << i << " shows " << host->shownText(split[i])
                    << ", the effect holds " << host->text(split[i]);
        }
        EXPECT_GE(told, 1);
        EXPECT_LE(told, 2) << "the same value sent in every block is answered again and again";
        EXPECT_EQ(host->splits(), before) << "a value sent again moved a split";
    }
}

// ---- A session saved while a split stands pushed aside ----

// Where the splits' own values come from: the host's values, or a state loaded (values given all at once).
enum class Given { Host, State };

// A host move of split (0..2) to hz, played as a block of automation.
struct Move {
    int split;
    double hz;
};

struct SaveCase {
    const char* name;
    Splits own;               // the splits' own values
    std::vector<Move> push;   // moves that push other splits aside, up to the save
    std::vector<Move> later;  // moves after it
    Splits ends;              // where the splits end after the later moves
};

const SaveCase kSaveCases[] = {
    {"LowPushesMid", {230.0, 500.0, 4027.0}, {{0, 600.0}, {0, 1000.0}, {0, 1500.0}, {0, 1847.0}},
     {{0, 1500.0}, {0, 1000.0}, {0, 600.0}, {0, 230.0}}, {230.0, 500.0, 4027.0}},
    {"MidPushesHigh", {124.0, 1000.0, 3000.0}, {{1, 2000.0}, {1, 3000.0}, {1, 5000.0}},
     {{1, 3000.0}, {1, 1000.0}}, {124.0, 1000.0, 3000.0}},
    // Low moved first after the save: High, whose value is later than Mid's, stands before Mid.
    {"HighPushesMidDown", {124.0, 1000.0, 4027.0}, {{2, 2000.0}, {2, 1200.0}, {2, 900.0}},
     {{0, 130.0}, {2, 2000.0}, {2, 4027.0}}, {130.0, 1000.0, 4027.0}},
    {"OneMovePushesTwo", {500.0, 1000.0, 2000.0}, {{0, 1000.0}, {0, 3000.0}}, {{0, 1000.0}, {0, 500.0}},
     {500.0, 1000.0, 2000.0}},
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(Given given, std::ostream* os)
{
    *os << (given == Given::Host ? "given by the host" : "given by a state");
}

class HostSplitSaves : public ::testing::TestWithParam<std::tuple<Format, SaveCase, Given>> {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            split[i] = hostIndexOf(MBCParam::kLowSplit + i);
    }
    double normalizedOf(int i, double hz)
    {
        return reference_->getParameterById(MBCParam::kLowSplit + i)->toNormalized(hz);
    }
    void play(SplitLaneHost& host, const Move& move)
    {
        host.send(split[move.split], normalizedOf(move.split, move.hz));
        host.block();
    }

    // A fresh instance that takes the case's own values and its pushes; null when it does not open.
    std::unique_ptr<SplitLaneHost> pushedHost(const SaveCase& c, Given given)
    {
        std::unique_ptr<SplitLaneHost> host = makeHost(std::get<0>(GetParam()));
        if (!host->open())
            return nullptr;
        if (given == Given::State) {
            EXPECT_TRUE(host->loadState(EffectStates::stateGivenAtOnce(c.own)));
            host->block();
        } else {
            for (int i = 0; i < 3; ++i)
                play(*host, {i, c.own[static_cast<size_t>(i)]});
        }
        const Splits own = host->splits();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameFrequency(own[static_cast<size_t>(i)], c.own[static_cast<size_t>(i)])) << splitsText(own);
        for (const Move& move : c.push)
            play(*host, move);
        return host;
    }

    int split[3] = {0, 0, 0};

private:
    std::unique_ptr<CMBCPlugin> reference_ = std::make_unique<CMBCPlugin>(nullptr);
};

// A host sets the splits' own values (or loads a state that holds them), pushes splits aside with another split's
// automation, and plays on; the same again, with the session saved while the splits stand pushed aside and reopened
// in a fresh instance (the host reading every value back) that plays on in its place. The reopened instance starts
// where the saved one stood, its host's copy of every value is the effect's, and after every later move its splits
// are where the saved instance's are without the save, ending at their own values as the pushing split makes room;
// also when the host sends every split the value it holds again right after the save (what it was told, or read
// back), which moves nothing.
TEST_P(HostSplitSaves, ASessionReopenedWhileASplitStandsPushedAsidePlaysOnAsWithoutTheSave)
{
    const SaveCase& c = std::get<1>(GetParam());
    const Given given = std::get<2>(GetParam());
    for (const bool sendsAgain : {false, true}) {
        SCOPED_TRACE(sendsAgain ? "the host sends every split its value again after the save" : "");
        std::vector<Splits> runs[2];
        for (const bool save : {false, true}) {
            std::unique_ptr<SplitLaneHost> host = pushedHost(c, given);
            ASSERT_TRUE(host);
            SCOPED_TRACE(std::string(host->format()) + (save ? ", saved and reopened" : ""));
            const Splits pushed = host->splits();
            bool moved = false;
            for (int i = 0; i < 3; ++i)
                moved = moved || !sameFrequency(pushed[static_cast<size_t>(i)], c.own[static_cast<size_t>(i)]);
            ASSERT_TRUE(moved) << "nothing pushed: " << splitsText(pushed);
            if (save) {
                const std::vector<double> values = host->values();
                std::unique_ptr<SplitLaneHost> reopened = makeHost(std::get<0>(GetParam()));
                ASSERT_TRUE(reopened->open());
                ASSERT_TRUE(reopened->loadState(host->state()));
                EXPECT_EQ(reopened->values(), values) << "the reopened instance starts elsewhere";
                for (int j = 0; j < kHostParameters; ++j)
                    EXPECT_EQ(reopened->copy(j), reopened->value(j)) << "the host reads another value of " << j;
                EXPECT_EQ(reopened->splits(), pushed);
                host = std::move(reopened);
            }
            if (sendsAgain) {
                for (int i = 0; i < 3; ++i)
                    host->send(split[i], host->copy(split[i]));
                host->block();
                EXPECT_EQ(host->splits(), pushed) << "a value sent again moved a split";
            }
            for (const Move& move : c.later) {
                play(*host, move);
                runs[save ? 1 : 0].push_back(host->splits());
            }
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (size_t m = 0; m < runs[0].size(); ++m)
            EXPECT_EQ(runs[1][m], runs[0][m]) << "after move " << m << ": reopened " << splitsText(runs[1][m])
                                              << ", without the save " << splitsText(runs[0][m]);
        const Splits end = runs[0].back();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameFrequency(end[static_cast<size_t>(i)], c.ends[static_cast<size_t>(i)])) << splitsText(end);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostSplitSaves,
                         ::testing::Combine(::testing::Values(Format::Vst2, Format::Vst3),
                                            ::testing::ValuesIn(kSaveCases),
                                            ::testing::Values(Given::Host, Given::State)),
                         [](const ::testing::TestParamInfo<std::tuple<Format, SaveCase, Given>>& info) {
                             return std::string(std::get<0>(info.param) == Format::Vst2 ? "Vst2_" : "Vst3_") +
                                    std::get<1>(info.param).name +
                                    (std::get<2>(info.param) == Given::Host ? "_GivenByTheHost" : "_GivenByAState");
                         });

// ---- Loads into a running instance ----

// A host that reads every value back when a load returns (or, in VST 3, one that learns the loaded values from the
// blocks alone) and sends a value only when its control moves; the load goes into the instance that runs, as the
// state the host keeps in its projects or as a program chunk (VST 2.4), and the host's next value goes with the first
// block after it, or after the host has played on for a few blocks.
enum class LoadAs { State, ProgramChunk };

struct LoadCase {
    const char* name;
    Format format;
    LoadAs load;
    int blocksAfterLoad;
    bool readsBack = true;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostSplitLoads : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            split[i] = hostIndexOf(MBCParam::kLowSplit + i);
        host = makeHost(GetParam().format);
        ASSERT_TRUE(host->open());
        if (!GetParam().readsBack)
            static_cast<Vst3LaneHost&>(*host).learnLoadsFromBlocks(true);
    }
    double normalizedOf(int i, double hz)
    {
        return reference_->getParameterById(MBCParam::kLowSplit + i)->toNormalized(hz);
    }
    // The user moves the host's control of split i to hz: the host sends it, and a block plays.
    void moves(int i, double hz, const char* step)
    {
        host->send(split[i], normalizedOf(i, hz));
        host->block();
        expectTheHostShowsTheEffectsSplits(step);
    }
    // The chunk loaded, and the blocks the row plays before the host's next value.
    bool loads(const std::vector<uint8_t>& chunk, const char* step)
    {
        if (!host->loadChunk(chunk, GetParam().load == LoadAs::ProgramChunk))
            return false;
        for (int b = 0; b < GetParam().blocksAfterLoad; ++b)
            host->block();
        expectTheHostShowsTheEffectsSplits(step);
        return true;
    }
    // The host's copy of every value is the effect's, the splits' above all.
    void expectTheHostShowsTheEffectsSplits(const char* step)
    {
        for (int j = 0; j < kHostParameters; ++j)
            EXPECT_NEAR(host->copy(j), host->value(j), kNormalizedRoundTrip)
                << step << ": the host's control of " << host->name(j) << " shows " << host->shownText(j)
                << ", the effect holds " << host->text(j);
    }

    int split[3] = {0, 0, 0};
    std::unique_ptr<SplitLaneHost> host;

private:
    std::unique_ptr<CMBCPlugin> reference_ = std::make_unique<CMBCPlugin>(nullptr);
};

// Low and Mid set to 230 and 500 Hz, Low moved up to 1847 Hz pushes Mid to 4/3 of it (the host is told); a state of
// Low 230 / Mid 500 Hz loaded into the running instance; Low moved up to 1847 Hz again pushes Mid again, and the host
// is told again, although it was told the same place before the load.
TEST_P(HostSplitLoads, AfterALoadASplitPushedToAPlaceTheHostWasToldBeforeIsReportedAgain)
{
    moves(0, 230.0, "Low set");
    moves(1, 500.0, "Mid set");
    moves(0, 1847.0, "Low up");
    const Splits pushed = host->splits();
    ASSERT_TRUE(sameFrequency(pushed[1], 1847.0 * kSpacing, 1e-5)) << splitsText(pushed);
    ASSERT_TRUE(loads(EffectStates::stateGivenAtOnce({230.0, 500.0, 4027.0}), "loaded"));
    moves(0, 1847.0, "Low up again");
    EXPECT_EQ(host->splits(), pushed);
}

// A state saved while Low at 1847 Hz stands above Mid's own 500 Hz (Mid pushed up); Low brought back to 230 Hz (Mid
// back at 500 Hz); the state loaded into the running instance (Low 1847, Mid pushed); Low brought back to 230 Hz
// again: Mid goes back to its own 500 Hz and the host is told so, although it was told 500 Hz before the load.
TEST_P(HostSplitLoads, AfterALoadASplitBackAtItsOwnValueIsReportedAgain)
{
    moves(0, 230.0, "Low set");
    moves(1, 500.0, "Mid set");
    moves(0, 1847.0, "Low up");
    const std::vector<uint8_t> saved = host->state();
    const Splits pushed = host->splits();
    moves(0, 230.0, "Low back");
    ASSERT_TRUE(loads(saved, "loaded"));
    EXPECT_EQ(host->splits(), pushed);
    moves(0, 230.0, "Low back again");
    const Splits f = host->splits();
    EXPECT_TRUE(sameFrequency(f[0], 230.0) && sameFrequency(f[1], 500.0) && sameFrequency(f[2], 4027.0))
        << splitsText(f);
}

// Low set to 230 Hz; a state with Low at 836 Hz loaded into the running instance; Low set to 230 Hz again: the
// host's latest word, which the effect takes although the host sent the same value before the load.
TEST_P(HostSplitLoads, AfterALoadTheHostsValueSentBeforeItMovesTheSplitAgain)
{
    moves(0, 230.0, "Low set");
    ASSERT_TRUE(loads(EffectStates::stateGivenAtOnce({836.0, 2000.0, 4027.0}), "loaded"));
    EXPECT_TRUE(sameFrequency(host->splits()[0], 836.0)) << splitsText(host->splits());
    moves(0, 230.0, "Low set again");
    const Splits f = host->splits();
    EXPECT_TRUE(sameFrequency(f[0], 230.0) && sameFrequency(f[1], 2000.0)) << splitsText(f);
}

// Low and Mid set to 230 and 500 Hz, Low moved up to 1847 Hz pushes Mid to 4/3 of it (the host is told); a state of
// Low 230 / Mid 500 Hz loaded into the running instance; Low moved back down a little, then Mid set to the place the
// host was told before the load (as an automation lane that recorded it plays it back): a value of the host's own
// now, which Mid takes.
TEST_P(HostSplitLoads, AfterALoadAPlaceTheHostWasToldBeforeIsAValueOfItsOwn)
{
    moves(0, 230.0, "Low set");
    moves(1, 500.0, "Mid set");
    moves(0, 1847.0, "Low up");
    const double toldMid = host->copy(split[1]);
    ASSERT_TRUE(sameFrequency(host->splits()[1], 1847.0 * kSpacing, 1e-5)) << splitsText(host->splits());
    ASSERT_TRUE(loads(EffectStates::stateGivenAtOnce({230.0, 500.0, 4027.0}), "loaded"));
    host->send(split[1], toldMid);
    host->block();
    expectTheHostShowsTheEffectsSplits("Mid set to its earlier place");
    EXPECT_EQ(host->value(split[1]), toldMid) << splitsText(host->splits());
}

const LoadCase kLoadCases[] = {
    {"Vst2_State", Format::Vst2, LoadAs::State, 0},
    {"Vst2_ProgramChunk", Format::Vst2, LoadAs::ProgramChunk, 0},
    {"Vst2_StatePlayedOn", Format::Vst2, LoadAs::State, 2},
    {"Vst3_State", Format::Vst3, LoadAs::State, 0},
    {"Vst3_StatePlayedOn", Format::Vst3, LoadAs::State, 2},
    {"Vst3_StateLearnedFromTheBlocks", Format::Vst3, LoadAs::State, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostSplitLoads, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// ---- A host that sends every value it has set again in every block ----

// Carla's VST 3 host keeps every value it has set in its queue of changes and sends them all again in every block;
// its controls show its own last set, or the value the plug-in reported after it. Low, Mid and High set to 500,
// 1000 and 2000 Hz; Low set to 3000 Hz pushes Mid and High up to 4000 and 5333 Hz (the host is told so). Then
//  - Low back to 500 Hz: Mid and High come back to 1000 and 2000 Hz, and the host is told so, although it sends its
//    own 1000 and 2000 again in that block;
//  - or Mid first set to the 4000 Hz it was told (no value of the host's own: the place it stands at), then Low back
//    to 500 Hz: Mid comes back to 1000 Hz and the host is told so, and the 4000 it sends again from then on is
//    nothing new: it moves nothing.
// Each time the host's controls end at the effect's values, and at rest nothing moves and nothing is reported.
TEST(HostSplitSendsAgain, AHostThatSendsEverySetAgainEndsWithTheEffectsValues)
{
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    int split[3];
    for (int i = 0; i < 3; ++i)
        split[i] = hostIndexOf(MBCParam::kLowSplit + i);
    auto normalizedOf = [&](int i, double hz) { return reference->getParameterById(MBCParam::kLowSplit + i)->toNormalized(hz); };
    for (const bool midSetToItsPlace : {false, true}) {
        SCOPED_TRACE(midSetToItsPlace ? "Mid set to the place it was told" : "Low back");
        Vst3LaneHost host;
        ASSERT_TRUE(host.open());
        host.sendEverySetAgain(true);
        const double hz[3] = {500.0, 1000.0, 2000.0};
        for (int i = 0; i < 3; ++i)
            host.send(split[i], normalizedOf(i, hz[i]));
        host.block();
        host.block();
        Splits f = host.splits();
        ASSERT_TRUE(sameFrequency(f[0], 500.0) && sameFrequency(f[1], 1000.0) && sameFrequency(f[2], 2000.0))
            << splitsText(f);

        host.send(split[0], normalizedOf(0, 3000.0));
        host.block();
        host.block();
        f = host.splits();
        EXPECT_TRUE(sameFrequency(f[1], 4000.0) && sameFrequency(f[2], 16000.0 / 3.0, 1e-5)) << splitsText(f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(host.copy(split[i]), host.value(split[i]), kNormalizedRoundTrip) << "pushed, split " << i;
        if (midSetToItsPlace) {
            host.send(split[1], host.copy(split[1]));
            host.block();
            host.block();
        }

        host.send(split[0], normalizedOf(0, 500.0));
        for (int b = 0; b < 4; ++b)
            host.block();
        f = host.splits();
        EXPECT_TRUE(sameFrequency(f[0], 500.0) && sameFrequency(f[1], 1000.0) && sameFrequency(f[2], 2000.0))
            << splitsText(f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(host.copy(split[i]), host.value(split[i]), kNormalizedRoundTrip)
                << "split " << i << ": the host's control shows " << host.shownText(split[i]) << ", the effect holds "
                << host.text(split[i]);
            EXPECT_EQ(host.shownText(split[i]), host.text(split[i])) << "split " << i;
        }
        host.takeReports();
        const std::vector<double> rest = host.values();
        for (int b = 0; b < 4; ++b)
            host.block();
        EXPECT_TRUE(host.takeReports().empty());
        EXPECT_EQ(host.values(), rest);
        EXPECT_EQ(host.splits(), f);
    }
}

} // namespace
