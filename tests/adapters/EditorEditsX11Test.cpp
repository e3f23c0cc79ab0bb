// Every editor control that sets a host parameter is an edit the host sees, through the built VST 2.4 library and
// the built VST 3 bundle, with the editor in a host's X11 window on an X server of the test's own and the user's
// pointer and keys (XTEST): the multiband display's drags (a crossover line, a band's area, a band's gain line), a
// knob's drag and its reset, an on/off switch and a typed value readout. The host double records the begins, the
// value reports (VST 2.4 audioMasterAutomate, VST 3 performEdit) and the ends, in order: every value reported lies
// inside a begun, not yet ended edit of its own parameter, no parameter is begun twice or ended unbegun, and every
// begun edit ends, also when the drag is released outside the window or the editor closes in the middle of it. A
// press ends where the drag left it when the host hides its window under it, and keeps its control when the wheel
// turns over another control meanwhile. Whole presets picked in the editor's preset list while the instance runs
// leave the host's controls of the split frequencies showing the effect's values, step by step.
#include "adapters/PluginFactory.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "host/effects/Vst2Loader.h"
#include "tests/adapters/EditorX11Support.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"
#include "tests/support/EditPairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using EditorX11::idleFor;

// Keysyms the user presses.
constexpr uint32_t kKsControlL = 0xffe3;
// Return in the editor's key numbering (VST 2.4 and VST 3 share it).
constexpr uint8_t kVirtualReturn = 4;

using EditPairing::Report;

// The editor of one format in the host's window, driven as that format's host drives it.
class FormatEditor {
public:
    virtual ~FormatEditor() = default;
    virtual bool open(uint32_t window) = 0;
    virtual void step() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void pressReturn() = 0;
    virtual std::vector<Report> reports() const = 0;
    virtual void clearReports() = 0;
    // The host's own value of a parameter, as its automation sets it (VST 3: in a block).
    virtual void hostSets(int index, double normalized) = 0;
    // One block of audio; VST 3 reports the values that moved inside the effect in it.
    virtual void block() = 0;
    // The plug-in's value of a parameter now.
    virtual double value(int index) = 0;
    // The last value the host was told of each parameter since clearReports: the editor's edits, and what moved
    // inside the effect (VST 2.4 reports both through audioMasterAutomate; VST 3 the latter in its blocks).
    virtual std::map<int, double> lastTold() const = 0;
    // The state a host saves in its session, and a saved state loaded as a host reopens a session.
    virtual std::vector<uint8_t> state() = 0;
    virtual bool loadState(const std::vector<uint8_t>& bytes) = 0;
    // The effect's own state chunk: the state without what the format wraps around it.
    virtual std::vector<uint8_t> effectChunk() = 0;
    // What the host's control of a parameter shows: the value it read when the plug-in opened, then each value it
    // sets itself and each the plug-in tells it, in the order they come (VST 2.4: audioMasterAutomate; VST 3:
    // performEdit and the output parameter changes of its blocks, and a restart request that says the values
    // changed, after which it reads every value again).
    virtual double shown(int index) = 0;
};

class Vst2Editor : public FormatEditor {
public:
    Vst2Editor()
    {
        std::string error;
        plugin_ = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
        EXPECT_TRUE(plugin_) << error;
        if (plugin_) {
            plugin_->setSampleRate(48000.0f);
            plugin_->setBlockSize(256);
            plugin_->resume();
            for (int j = 0; j < plugin_->effect()->numParams; ++j)
                shown_[j] = plugin_->getParameter(j);
        }
    }
    bool open(uint32_t window) override { return open_ = plugin_ && plugin_->openEditor(window); }
    void step() override
    {
        plugin_->idleEditor();
        follow();
    }
    void close() override
    {
        if (open_)
            plugin_->closeEditor();
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    void pressReturn() override
    {
        plugin_->editorKey(true, 0, kVirtualReturn, 0);
        plugin_->editorKey(false, 0, kVirtualReturn, 0);
    }
    std::vector<Report> reports() const override
    {
        std::vector<Report> out;
        for (const Host::Vst2Plugin::Gesture& g : plugin_->gestures())
            out.push_back(Report{g.kind == Host::Vst2Plugin::Gesture::Begin   ? Report::Begin
                                 : g.kind == Host::Vst2Plugin::Gesture::End ? Report::End
                                                                            : Report::Value,
                                 g.index, g.value});
        return out;
    }
    void clearReports() override
    {
        follow();
        plugin_->clearGestures();
        gesturesSeen_ = 0;
    }
    void hostSets(int index, double normalized) override
    {
        follow();
        shown_[index] = static_cast<float>(normalized);
        plugin_->setParameter(index, static_cast<float>(normalized));
        follow();
    }
    void block() override
    {
        std::vector<float> in(256, 0.0f), out[2] = {std::vector<float>(256), std::vector<float>(256)};
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        plugin_->process(ins, outs, 256);
        follow();
    }
    double value(int index) override { return plugin_->getParameter(index); }
    std::map<int, double> lastTold() const override
    {
        std::map<int, double> told;
        for (const Host::Vst2Plugin::Gesture& g : plugin_->gestures())
            if (g.kind == Host::Vst2Plugin::Gesture::Perform)
                told[g.index] = g.value;
        return told;
    }
    std::vector<uint8_t> state() override { return plugin_->getChunk(true); }
    bool loadState(const std::vector<uint8_t>& bytes) override { return plugin_->setChunk(bytes, true) != 0; }
    std::vector<uint8_t> effectChunk() override { return state(); }
    double shown(int index) override
    {
        follow();
        const auto at = shown_.find(index);
        return at != shown_.end() ? at->second : -1.0;
    }
    ~Vst2Editor() override
    {
        close();
        plugin_.reset();
    }

private:
    // The automation reports since the last look go into what the host's controls show.
    void follow()
    {
        const std::vector<Host::Vst2Plugin::Gesture> gestures = plugin_->gestures();
        for (size_t i = gesturesSeen_; i < gestures.size(); ++i)
            if (gestures[i].kind == Host::Vst2Plugin::Gesture::Perform)
                shown_[gestures[i].index] = gestures[i].value;
        gesturesSeen_ = gestures.size();
    }

    std::unique_ptr<Host::Vst2Plugin> plugin_;
    bool open_ = false;
    std::map<int, double> shown_; // what the host's controls show
    size_t gesturesSeen_ = 0;
};

class Vst3Editor : public FormatEditor {
public:
    Vst3Editor()
    {
        if (!bundle_.open(48000.0, 256))
            return;
        std::string error;
        view_ = Host::Vst3EditorView::create(*bundle_.plugin, error, true);
        EXPECT_NE(view_, nullptr) << error;
        readEveryValue();
    }
    bool open(uint32_t window) override
    {
        return open_ = view_ != nullptr && view_->attach(window) == Steinberg::kResultOk;
    }
    void step() override
    {
        view_->frame().runOnce(5);
        follow();
        if (sendsAgain_)
            block(); // it plays on while the user drags
    }
    void close() override
    {
        if (open_)
            view_->remove();
        open_ = false;
    }
    // A host that sends every value it has set again in every block, as Carla 2.5 and 2.6 do (its queue of changes
    // is never emptied; the editor's edits join it as the host's own sets), and plays a block at every step; its
    // controls show its own last set (or edit) or the value the plug-in reported after it.
    void sendEverySetAgain() { sendsAgain_ = true; }
    // A host whose controls take the output parameter changes of its blocks into a cache of its own only, as Ardour
    // 7.3 does: they show what it sets, the edits it hears and what it reads back.
    void cacheOutputChanges() { cachesMoves_ = true; }
    double shown(int index) override
    {
        follow();
        const auto at = shown_.find(index);
        return at != shown_.end() ? at->second : -1.0;
    }
    bool isOpen() const override { return open_; }
    void pressReturn() override
    {
        view_->view()->onKeyDown(0, kVirtualReturn, 0);
        view_->view()->onKeyUp(0, kVirtualReturn, 0);
    }
    std::vector<Report> reports() const override
    {
        using Edit = Host::Vst3ComponentHandler::Edit;
        std::vector<Report> out;
        for (const Edit& e : bundle_.plugin->handler().edits())
            out.push_back(Report{e.kind == Edit::Begin ? Report::Begin
                                 : e.kind == Edit::End ? Report::End
                                                       : Report::Value,
                                 static_cast<int>(e.id), e.value});
        return out;
    }
    void clearReports() override
    {
        follow();
        bundle_.plugin->handler().clear();
        moves_.clear();
        editsSeen_ = 0;
        restartsSeen_ = 0;
    }
    void hostSets(int index, double normalized) override
    {
        follow();
        shown_[index] = normalized;
        if (sendsAgain_)
            sets_[index] = normalized;
        else
            bundle_.changes.add(static_cast<Steinberg::Vst::ParamID>(index), 0, normalized);
        block();
    }
    void block() override
    {
        follow();
        if (sendsAgain_)
            for (const auto& [index, value] : sets_)
                bundle_.changes.add(static_cast<Steinberg::Vst::ParamID>(index), 0, value);
        float* ins[2] = {bundle_.inL.data(), bundle_.inR.data()};
        float* outs[2] = {bundle_.outL.data(), bundle_.outR.data()};
        Host::Vst3ParameterChanges outputs;
        bundle_.plugin->process(ins, 1, outs, 1, 256, &bundle_.changes, nullptr, &bundle_.context, &outputs);
        bundle_.context.projectTimeSamples += 256;
        bundle_.changes.clear();
        for (const auto& [id, v] : Vst3Test::lastPoints(outputs)) {
            moves_.push_back({static_cast<int>(id), v});
            if (!cachesMoves_)
                shown_[static_cast<int>(id)] = v;
        }
        follow();
    }
    double value(int index) override
    {
        return bundle_.plugin->controller()->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(index));
    }
    std::map<int, double> lastTold() const override
    {
        std::map<int, double> told;
        for (const Report& r : reports())
            if (r.kind == Report::Value)
                told[r.index] = r.value;
        for (const auto& [index, v] : moves_)
            told[index] = v;
        return told;
    }
    std::vector<uint8_t> state() override
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(bundle_.plugin->getState(bytes));
        return bytes;
    }
    bool loadState(const std::vector<uint8_t>& bytes) override
    {
        return bundle_.plugin->setState(bytes) == Steinberg::kResultOk;
    }
    // The component's state is the chunk's size and the program number, then the chunk.
    std::vector<uint8_t> effectChunk() override
    {
        const std::vector<uint8_t> bytes = state();
        return bytes.size() > 8 ? std::vector<uint8_t>(bytes.begin() + 8, bytes.end()) : std::vector<uint8_t>();
    }
    ~Vst3Editor() override
    {
        close();
        view_.reset();
        bundle_.plugin.reset();
    }

private:
    // What the plug-in told the host since the last look goes into what its controls show (a host that sends every
    // set again takes an edit as its own set).
    void follow()
    {
        using Edit = Host::Vst3ComponentHandler::Edit;
        const std::vector<Edit> edits = bundle_.plugin->handler().edits();
        for (size_t i = editsSeen_; i < edits.size(); ++i)
            if (edits[i].kind == Edit::Perform) {
                shown_[static_cast<int>(edits[i].id)] = edits[i].value;
                if (sendsAgain_)
                    sets_[static_cast<int>(edits[i].id)] = edits[i].value;
            }
        editsSeen_ = edits.size();
        const std::vector<Steinberg::int32> restarts = bundle_.plugin->handler().restarts();
        for (size_t i = restartsSeen_; i < restarts.size(); ++i)
            if ((restarts[i] & Steinberg::Vst::kParamValuesChanged) != 0)
                readEveryValue();
        restartsSeen_ = restarts.size();
    }
    void readEveryValue()
    {
        for (int j = 0; j < bundle_.plugin->parameterCount(); ++j) {
            Steinberg::Vst::ParameterInfo info{};
            if (bundle_.plugin->parameterInfo(j, info))
                shown_[static_cast<int>(info.id)] = bundle_.plugin->controller()->getParamNormalized(info.id);
        }
    }

    Vst3Test::BundlePlugin bundle_;
    std::unique_ptr<Host::Vst3EditorView> view_;
    bool open_ = false;
    std::vector<std::pair<int, double>> moves_; // output parameter changes, in order
    bool sendsAgain_ = false;
    bool cachesMoves_ = false;
    std::map<int, double> sets_;  // what a host that sends every set again has set, by parameter
    std::map<int, double> shown_; // what the host's controls show
    size_t editsSeen_ = 0;
    size_t restartsSeen_ = 0;
};

enum class Format { Vst2, Vst3 };

void PrintTo(Format format, std::ostream* os)
{
    *os << (format == Format::Vst2 ? "VST 2.4" : "VST 3");
}

// What the user does.
enum class Gesture {
    CrossoverLine,         // drags the lowest crossover line to the right
    CrossoverOutside,      // drags it and releases the button below the host's window
    CrossoverEditorCloses, // drags it, and the host closes the editor before the button is released
    BandArea,              // drags the second band's area to the right (both its borders)
    GainLine,              // drags the first band's gain line up
    Knob,                  // drags a knob up
    KnobReset,             // Control-click on a knob (its default)
    Switch,                // clicks an on/off switch
    ButtonBar,             // clicks a button bar's button that is not selected
    TypedReadout,          // double-clicks a value readout, types a value and presses Return
};

struct Case {
    const char* name;
    Gesture gesture;
};

const Case kCases[] = {
    {"CrossoverLine", Gesture::CrossoverLine},
    {"CrossoverReleasedOutside", Gesture::CrossoverOutside},
    {"CrossoverEditorClosesMidDrag", Gesture::CrossoverEditorCloses},
    {"BandArea", Gesture::BandArea},
    {"GainLine", Gesture::GainLine},
    {"Knob", Gesture::Knob},
    {"KnobReset", Gesture::KnobReset},
    {"Switch", Gesture::Switch},
    {"ButtonBar", Gesture::ButtonBar},
    {"TypedReadout", Gesture::TypedReadout},
};

// The three split frequencies of a reference effect (low to high), which map a host's values to frequencies and
// back, and their host indices.
struct SplitParameters {
    std::unique_ptr<CMBCPlugin> effect = std::make_unique<CMBCPlugin>(nullptr);
    Norix::CProperty* split[3] = {effect->getParameter(MBCParam::kLowSplit),
                                  effect->getParameter(MBCParam::kMidSplit),
                                  effect->getParameter(MBCParam::kHighSplit)};
    int index[3] = {split[0]->getHostIndex(), split[1]->getHostIndex(), split[2]->getHostIndex()};
};

// The editor of a format in the host's window, and the user's pointer on it.
class FormatEditorX11 : public EditorX11::EditorX11Test {
protected:
    void TearDown() override { editor.reset(); }

    // Makes the editor of a format.
    void make(Format format) { editor = made(format); }
    static std::unique_ptr<FormatEditor> made(Format format)
    {
        if (format == Format::Vst2)
            return std::make_unique<Vst2Editor>();
        return std::make_unique<Vst3Editor>();
    }

    // Opens the editor in the host's window, waits until it shows there, notes where the host's window lies on the
    // screen and lets the editor idle a little: the window the editor draws in, 0 when it did not show.
    uint32_t show()
    {
        const auto step = [this] { editor->step(); };
        if (!editor->open(host))
            return 0;
        const uint32_t shown = waitForEditorChild(host, step);
        if (shown == 0 || !client.screenPosition(host, hx, hy))
            return 0;
        idleFor(100, step);
        return shown;
    }

    // Presses at (x, y) of the editor, moves by (dx, dy) in steps of a few pixels, and releases there unless
    // release is false.
    void drag(int x, int y, int dx, int dy, bool release = true)
    {
        const auto step = [this] { editor->step(); };
        client.movePointer(hx + x, hy + y);
        idleFor(30, step);
        client.button(1, true);
        idleFor(30, step);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            client.movePointer(hx + x + dx * i / steps, hy + y + dy * i / steps);
            idleFor(15, step);
        }
        if (release) {
            client.button(1, false);
            client.sync();
            idleFor(60, step);
        }
    }

    // How many reports of kind for the parameter of host index the host heard, from the from-th report to before
    // the to-th.
    int count(Report::Kind kind, int index, size_t from = 0, size_t to = SIZE_MAX) const
    {
        const std::vector<Report> reports = editor->reports();
        int n = 0;
        for (size_t i = from; i < to && i < reports.size(); ++i)
            n += reports[i].kind == kind && reports[i].index == index ? 1 : 0;
        return n;
    }

    // Calls step until the host has heard at least one end and nothing for a while.
    void settle()
    {
        const auto step = [this] { editor->step(); };
        size_t seen = editor->reports().size();
        int quiet = 0;
        const int64_t end = TestX11::nowMs() + 3000;
        while (quiet < 5 && TestX11::nowMs() < end) {
            idleFor(20, step);
            const size_t now = editor->reports().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }

    std::unique_ptr<FormatEditor> editor;
    int hx = 0;
    int hy = 0;
};

class EditorEditsX11 : public FormatEditorX11, public ::testing::WithParamInterface<std::tuple<Format, Case>> {};
class DisplayRoomX11 : public FormatEditorX11, public ::testing::WithParamInterface<Format> {};

// What the user presses before the host hides its window.
enum class Held {
    Knob,          // band 3's Attack knob, dragged up
    CrossoverLine, // the display's lowest crossover line, dragged to the right
};

struct HeldCase {
    const char* name;
    Held held;
};

const HeldCase kHeldCases[] = {
    {"Knob", Held::Knob},
    {"CrossoverLine", Held::CrossoverLine},
};

class HiddenMidDragX11 : public FormatEditorX11,
                         public ::testing::WithParamInterface<std::tuple<Format, HeldCase>> {};

// What the user drags while the wheel turns over another control of the same panel.
enum class WheelHeld {
    Knob,          // band 3's Attack knob, up; the wheel over band 3's Release knob
    CrossoverLine, // the display's lowest crossover line, to the right; the wheel over the display's Mute/Solo strip
    SystemDial,    // the system page's output gain dial, up; the wheel over the page's limiter release dial
};

struct WheelCase {
    const char* name;
    WheelHeld held;
};

const WheelCase kWheelCases[] = {
    {"Knob", WheelHeld::Knob},
    {"CrossoverLine", WheelHeld::CrossoverLine},
    {"SystemDial", WheelHeld::SystemDial},
};

class WheelMidDragX11 : public FormatEditorX11,
                        public ::testing::WithParamInterface<std::tuple<Format, WheelCase>> {};

// The three split frequencies, low to high (Hz).
using Splits = std::array<double, 3>;

// One step of a host with the editor open: the host's control of a split moves to a frequency (the host sends it
// and a block plays), the effect's state at that moment is written as the whole preset, or the user picks the whole
// preset in the editor's preset list (the browser's next button; the preset is the only one listed).
enum class Act { HostSets, PresetSaved, ListLoads };

struct PresetStep {
    Act act;
    int split = -1; // HostSets: 0 (Low) to 2 (High)
    double hz = 0.0;
    Splits after{}; // where the effect's splits stand after the step
};

struct PresetLoadCase {
    const char* name;
    // The splits of a preset whose values are given all at once, written before the first step; none when a step
    // saves the preset.
    std::optional<Splits> givenAtOnce;
    std::vector<PresetStep> steps;
};

// Mid pushed up by Low at 1847 Hz: 4/3 of it.
constexpr double kPushedMid = 1847.0 * 4.0 / 3.0;

const PresetLoadCase kPresetLoadCases[] = {
    // Low 1847 Hz pushes Mid from its own 500 Hz (the host is told); the preset of Low 230 / Mid 500 Hz is picked;
    // Low 1847 Hz again pushes Mid again, and the host is told again, although it was told the same place before
    // the load.
    {"PushedToAPlaceToldBefore",
     Splits{230.0, 500.0, 4027.0},
     {{Act::HostSets, 0, 230.0, {230.0, 744.0, 4027.0}},
      {Act::HostSets, 1, 500.0, {230.0, 500.0, 4027.0}},
      {Act::HostSets, 0, 1847.0, {1847.0, kPushedMid, 4027.0}},
      {Act::ListLoads, -1, 0.0, {230.0, 500.0, 4027.0}},
      {Act::HostSets, 0, 1847.0, {1847.0, kPushedMid, 4027.0}}}},
    // The preset saved while Low at 1847 Hz pushes Mid (its own value, 500 Hz, goes with it); Low back to 230 Hz
    // brings Mid back; the preset picked (Mid pushed again); Low back to 230 Hz again brings Mid back to its own
    // 500 Hz, and the host is told so, although it was told 500 Hz before the load.
    {"BackAtItsOwnValue",
     std::nullopt,
     {{Act::HostSets, 0, 230.0, {230.0, 744.0, 4027.0}},
      {Act::HostSets, 1, 500.0, {230.0, 500.0, 4027.0}},
      {Act::HostSets, 0, 1847.0, {1847.0, kPushedMid, 4027.0}},
      {Act::PresetSaved, -1, 0.0, {1847.0, kPushedMid, 4027.0}},
      {Act::HostSets, 0, 230.0, {230.0, 500.0, 4027.0}},
      {Act::ListLoads, -1, 0.0, {1847.0, kPushedMid, 4027.0}},
      {Act::HostSets, 0, 230.0, {230.0, 500.0, 4027.0}}}},
    // Low set to 230 Hz; the preset of Low 836 / Mid 2000 Hz picked; Low set to 230 Hz again: the host's latest
    // word, which the effect takes although the host sent the same value before the load.
    {"ValueSentBeforeMovesAgain",
     Splits{836.0, 2000.0, 4027.0},
     {{Act::HostSets, 0, 230.0, {230.0, 744.0, 4027.0}},
      {Act::ListLoads, -1, 0.0, {836.0, 2000.0, 4027.0}},
      {Act::HostSets, 0, 230.0, {230.0, 2000.0, 4027.0}}}},
};

void PrintTo(const PresetLoadCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kSplitNames[3] = {"Low", "Mid", "High"};

// The step's number (from 1) and what happens in it, for messages.
std::string described(size_t n, const PresetStep& step)
{
    char text[96];
    switch (step.act) {
    case Act::HostSets:
        std::snprintf(text, sizeof text, "step %zu, the host sets %s to %.2f Hz", n + 1, kSplitNames[step.split],
                      step.hz);
        break;
    case Act::PresetSaved:
        std::snprintf(text, sizeof text, "step %zu, the effect saved as the preset", n + 1);
        break;
    case Act::ListLoads:
        std::snprintf(text, sizeof text, "step %zu, the preset picked in the editor's list", n + 1);
        break;
    }
    return text;
}

class EditorPresetLoadsX11 : public FormatEditorX11,
                             public ::testing::WithParamInterface<std::tuple<Format, PresetLoadCase>> {};

// The hosts whose controls follow the editor's whole presets: one of each format that keeps its copy from what it
// sends, reads back and is told, a VST 3 host that sends every set and every edit it heard again in every block
// (Carla), and one whose controls leave out what its blocks report (Ardour).
struct PickHost {
    const char* name;
    Format format;
    bool sendsEverySetAgain = false;
    bool cachesOutputChanges = false;
};

const PickHost kPickHosts[] = {
    {"Vst2", Format::Vst2},
    {"Vst3", Format::Vst3},
    {"Vst3_SendsEverySetAgain", Format::Vst3, true},
    {"Vst3_CachesWhatBlocksReport", Format::Vst3, false, true},
};

void PrintTo(const PickHost& h, std::ostream* os)
{
    *os << h.name;
}

class EditorPresetPicksX11 : public FormatEditorX11, public ::testing::WithParamInterface<PickHost> {
protected:
    // Makes the editor of the host's format, driven as that host drives it.
    void makePickHost(const PickHost& h)
    {
        if (h.format == Format::Vst2) {
            make(Format::Vst2);
            return;
        }
        auto vst3 = std::make_unique<Vst3Editor>();
        if (h.sendsEverySetAgain)
            vst3->sendEverySetAgain();
        if (h.cachesOutputChanges)
            vst3->cacheOutputChanges();
        editor = std::move(vst3);
    }
};

TEST_P(EditorEditsX11, EveryReportedValueLiesInsideAnEditOfItsParameter)
{
    const Format format = std::get<0>(GetParam());
    const Case c = std::get<1>(GetParam());
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
    make(format);
    const uint32_t editorWindow = show();
    ASSERT_NE(editorWindow, 0u);
    const auto step = [this] { editor->step(); };
    editor->clearReports();

    // The parameters whose values the gesture must report (at least one each); a gesture on a parameter hosts do not
    // see reports nothing.
    std::vector<int> moved;
    bool hostSees = true;
    switch (c.gesture) {
    case Gesture::CrossoverLine:
        drag(display.crossoverX, display.crossoverY, 40, 0);
        moved = {display.lowSplit};
        break;
    case Gesture::CrossoverOutside:
        // Down and out of the host's window (the editor keeps the pointer while the button is held).
        drag(display.crossoverX, display.crossoverY, 40, EditorX11::kEditorHeight + 80 - display.crossoverY);
        moved = {display.lowSplit};
        break;
    case Gesture::CrossoverEditorCloses:
        drag(display.crossoverX, display.crossoverY, 40, 0, false);
        editor->close();
        client.button(1, false);
        client.sync();
        moved = {display.lowSplit};
        break;
    case Gesture::BandArea:
        drag(display.areaX, display.areaY, 20, 0);
        moved = {display.lowSplit, display.midSplit};
        break;
    case Gesture::GainLine:
        drag(display.gainX, display.gainY, 0, -30);
        moved = {display.firstBandGain};
        break;
    case Gesture::Knob: {
        const EditorX11::KnobSpot knob = EditorX11::firstKnob();
        ASSERT_GE(knob.tag, 0) << "the editor shows no knob";
        drag(knob.x, knob.y, 0, -40);
        break;
    }
    case Gesture::KnobReset: {
        const EditorX11::KnobSpot knob = EditorX11::firstKnob();
        ASSERT_GE(knob.tag, 0) << "the editor shows no knob";
        // Away from its default first, then Control-click.
        drag(knob.x, knob.y, 0, -40);
        settle();
        editor->clearReports();
        client.movePointer(hx + knob.x, hy + knob.y);
        idleFor(30, step);
        client.key(kKsControlL, true);
        client.click(hx + knob.x, hy + knob.y);
        client.key(kKsControlL, false);
        client.sync();
        break;
    }
    case Gesture::Switch: {
        const EditorX11::SwitchSpot on = EditorX11::firstSwitch();
        ASSERT_GE(on.hostIndex, 0) << "the editor shows no switch of a host parameter";
        client.click(hx + on.x, hy + on.y);
        client.sync();
        moved = {on.hostIndex};
        break;
    }
    case Gesture::ButtonBar: {
        const EditorX11::ButtonBarSpot bar = EditorX11::firstButtonBar();
        ASSERT_TRUE(bar.found) << "the editor shows no button bar";
        client.click(hx + bar.x, hy + bar.y);
        client.sync();
        if (bar.hostIndex >= 0)
            moved = {bar.hostIndex};
        hostSees = bar.hostIndex >= 0;
        break;
    }
    case Gesture::TypedReadout: {
        const EditorX11::ReadoutSpot readout = EditorX11::firstReadout();
        ASSERT_GE(readout.hostIndex, 0) << "the editor shows no value readout";
        client.click(hx + readout.x, hy + readout.y);
        client.click(hx + readout.x, hy + readout.y);
        client.sync();
        const uint32_t field = waitForSelectedField(editorWindow, nullptr, step);
        ASSERT_NE(field, 0u) << "no text field opened";
        ASSERT_TRUE(typeIntoField(field, readout.typed, step));
        editor->pressReturn();
        moved = {readout.hostIndex};
        break;
    }
    }
    if (editor->isOpen())
        settle();

    const std::vector<Report> reports = editor->reports();
    const std::vector<std::string> faults = EditPairing::faultsOf(reports);
    EXPECT_TRUE(faults.empty()) << EditPairing::describe(faults, reports);
    const std::map<int, int> values = EditPairing::countsOf(reports, Report::Value);
    if (hostSees)
        EXPECT_FALSE(values.empty()) << "the gesture reported no value";
    else
        EXPECT_TRUE(reports.empty()) << "an edit of a parameter hosts do not see reached the host";
    for (int index : moved)
        EXPECT_GT(values.count(index), 0u) << "no value of parameter " << index;
    if (editor->isOpen())
        editor->close();
    expectNothingLeft(host);
}

// A host sets the low and mid splits to 200 Hz and 1 kHz and then its high split to 300 Hz, which pushes both down
// (to 168.75 and 225 Hz); the user drags the high split's crossover line on the display up to 3968 Hz. The low and
// mid splits go back to the host's values as the drag makes room, the high split ends where the user left it, and
// the host is told where each ends (VST 3: in the next block).
TEST_P(DisplayRoomX11, SplitsAHostPushedAsideGoBackWhenTheDisplayMakesRoom)
{
    const Format format = GetParam();
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
    make(format);
    const SplitParameters splits;
    Norix::CProperty* const* split = splits.split;
    const int* index = splits.index;
    auto hz = [&](int i) { return split[i]->toPlain(editor->value(index[i])); };
    editor->hostSets(index[0], split[0]->toNormalized(200.0));
    editor->hostSets(index[1], split[1]->toNormalized(1000.0));
    editor->hostSets(index[2], split[2]->toNormalized(300.0));
    ASSERT_NEAR(hz(0), 168.75, 0.01);
    ASSERT_NEAR(hz(1), 225.0, 0.01);

    ASSERT_NE(show(), 0u);
    editor->clearReports();
    const int from = display.xOf(300.0);
    drag(from, display.crossoverY, display.xOf(3968.0) - from, 0);
    settle();
    editor->block();

    EXPECT_NEAR(std::log10(hz(2) / 3968.0), 0.0, 0.01) << hz(2) << " Hz";
    EXPECT_NEAR(hz(0), 200.0, 0.01);
    EXPECT_NEAR(hz(1), 1000.0, 0.01);
    const std::map<int, double> told = editor->lastTold();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(told.count(index[i]), 1u) << "the host is not told where split " << i << " ends";
        EXPECT_NEAR(told.at(index[i]), editor->value(index[i]), 1e-6) << "split " << i;
    }
    editor->close();
    expectNothingLeft(host);
}

// The user drags the lowest crossover line from 124 Hz up to 300 Hz on the display: the low split's own value, from
// the editor. The host's automation sets the mid split to 200 Hz, which pushes the low split down to 150 Hz, and the
// host saves its session there and reopens it in a fresh instance. The reopened instance starts where the saved one
// stood, and when the host sets the mid split back to 1 kHz the low split goes back to where the user left it, in the
// reopened instance as in the saved one.
TEST_P(DisplayRoomX11, ADraggedSplitPushedAsideGoesBackToTheDragInASessionReopenedMeanwhile)
{
    const Format format = GetParam();
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
    make(format);
    const SplitParameters splits;
    Norix::CProperty* const* split = splits.split;
    const int* index = splits.index;
    auto hz = [&](FormatEditor& e, int i) { return split[i]->toPlain(e.value(index[i])); };

    ASSERT_NE(show(), 0u);
    drag(display.crossoverX, display.crossoverY, display.xOf(300.0) - display.crossoverX, 0);
    settle();
    editor->block();
    const double dragged = hz(*editor, 0);
    ASSERT_NEAR(std::log10(dragged / 300.0), 0.0, 0.02) << dragged << " Hz";
    editor->hostSets(index[1], split[1]->toNormalized(200.0));
    editor->block();
    ASSERT_NEAR(hz(*editor, 0), 150.0, 0.01);

    std::unique_ptr<FormatEditor> reopened = made(format);
    ASSERT_TRUE(reopened->loadState(editor->state()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reopened->value(index[i]), editor->value(index[i])) << "split " << i;
    for (FormatEditor* e : {editor.get(), reopened.get()}) {
        e->hostSets(index[1], split[1]->toNormalized(1000.0));
        e->block();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reopened->value(index[i]), editor->value(index[i])) << "split " << i;
    EXPECT_NEAR(hz(*reopened, 0), dragged, 1e-4 * dragged);
    EXPECT_NEAR(hz(*reopened, 1), 1000.0, 0.01);
    reopened.reset();
    editor->close();
    expectNothingLeft(host);
}

// A VST 3 host that sends every value it has set again in every block (Carla) sets the splits to 500, 1000 and 2000
// Hz, then the low split to 3000 Hz, which pushes the others up to 4000 and 5333 Hz. The user drags the low split's
// crossover line down to 300 Hz while the host plays: the others come back to the host's 1000 and 2000 Hz as the drag
// makes room, and the host's controls end at the effect's values, although it sends its 1000 and 2000 again in every
// block.
TEST_F(FormatEditorX11, AHostThatSendsEverySetAgainShowsWhereTheSplitsEndAfterADrag)
{
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
    auto carla = std::make_unique<Vst3Editor>();
    carla->sendEverySetAgain();
    Vst3Editor& vst3 = *carla;
    editor = std::move(carla);
    const SplitParameters splits;
    Norix::CProperty* const* split = splits.split;
    const int* index = splits.index;
    auto hz = [&](int i) { return split[i]->toPlain(editor->value(index[i])); };
    const double set[3] = {500.0, 1000.0, 2000.0};
    for (int i = 0; i < 3; ++i)
        editor->hostSets(index[i], split[i]->toNormalized(set[i]));
    editor->hostSets(index[0], split[0]->toNormalized(3000.0));
    editor->block();
    ASSERT_NEAR(hz(1), 4000.0, 0.01);
    ASSERT_NEAR(hz(2), 16000.0 / 3.0, 0.01);

    ASSERT_NE(show(), 0u);
    const int from = display.xOf(3000.0);
    drag(from, display.crossoverY, display.xOf(300.0) - from, 0);
    settle();
    for (int b = 0; b < 4; ++b)
        editor->block();

    EXPECT_NEAR(std::log10(hz(0) / 300.0), 0.0, 0.02) << hz(0) << " Hz";
    EXPECT_NEAR(hz(1), 1000.0, 0.01);
    EXPECT_NEAR(hz(2), 2000.0, 0.01);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(vst3.shown(index[i]), editor->value(index[i]), 1e-6)
            << "split " << i << ": the host's control shows " << split[i]->toPlain(vst3.shown(index[i]))
            << " Hz, the effect holds " << hz(i) << " Hz";
    editor->close();
    expectNothingLeft(host);
}

// A host with the editor open in its window sends a split only when its control moves, and its controls follow what
// the plug-in tells it; whole presets are picked in the editor's preset list while the instance runs (the values the
// host sent before a load say nothing of what its controls show after it). After every step the effect's splits
// stand where the step puts them, and the host's control of each split shows the effect's value.
TEST_P(EditorPresetLoadsX11, AfterEveryStepTheHostShowsTheEffectsSplits)
{
    const Format format = std::get<0>(GetParam());
    const PresetLoadCase& c = std::get<1>(GetParam());
    const std::string preset = "Split Spacing";
    ASSERT_TRUE(EditorX11::clearWholePresets()) << "the whole presets' folder was not emptied";
    if (c.givenAtOnce) {
        const Splits given = *c.givenAtOnce;
        ASSERT_TRUE(EditorX11::writeWholePreset(preset, [&](CMBCPlugin& effect) {
            effect.beginLoad();
            for (size_t i = 0; i < 3; ++i)
                effect.getParameter(MBCParam::kLowSplit + static_cast<int>(i))->setValue(static_cast<float>(given[i]));
            effect.endLoad();
        }));
    }
    make(format);
    ASSERT_NE(show(), 0u);
    const SplitParameters splits;
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    const auto idle = [this] { editor->step(); };
    auto hz = [&](int i, double normalized) { return splits.split[i]->toPlain(normalized); };

    for (size_t n = 0; n < c.steps.size(); ++n) {
        const PresetStep& s = c.steps[n];
        const std::string where = described(n, s);
        switch (s.act) {
        case Act::HostSets:
            editor->hostSets(splits.index[s.split], splits.split[s.split]->toNormalized(s.hz));
            editor->block();
            break;
        case Act::PresetSaved: {
            const std::vector<uint8_t> chunk = editor->effectChunk();
            ASSERT_TRUE(EditorX11::writeWholePreset(preset, [&](CMBCPlugin& effect) {
                EXPECT_TRUE(loadEffectState(&effect, chunk.data(), static_cast<int>(chunk.size()), true));
            })) << where;
            break;
        }
        case Act::ListLoads: {
            double before[3];
            for (int i = 0; i < 3; ++i)
                before[i] = editor->value(splits.index[i]);
            client.click(hx + spots.browserNext.x, hy + spots.browserNext.y);
            client.sync();
            // The preset is in once the effect's splits move (VST 3: the controller follows them in a block).
            const bool moved = TestX11::waitUntil(
                [&] {
                    for (int i = 0; i < 3; ++i)
                        if (editor->value(splits.index[i]) != before[i])
                            return true;
                    return false;
                },
                [&] {
                    editor->step();
                    editor->block();
                });
            ASSERT_TRUE(moved) << where << ": no split moved";
            break;
        }
        }
        // The editor idles and blocks play (VST 3 reports what moved inside the effect in them).
        for (int b = 0; b < 2; ++b) {
            idleFor(30, idle);
            editor->block();
        }
        for (int i = 0; i < 3; ++i) {
            const double value = editor->value(splits.index[i]);
            const double shown = editor->shown(splits.index[i]);
            const double expected = s.after[static_cast<size_t>(i)];
            EXPECT_NEAR(hz(i, value), expected, 1e-5 * expected) << where << ": " << kSplitNames[i];
            EXPECT_NEAR(shown, value, 1e-6) << where << ": the host's control of " << kSplitNames[i] << " shows "
                                            << hz(i, shown) << " Hz, the effect holds " << hz(i, value) << " Hz";
        }
    }
    editor->close();
    expectNothingLeft(host);
}

// The user drags band 1's Attack knob and the lowest crossover line in the editor, then picks four whole presets in
// turn in the editor's preset list while the instance runs. Each preset sets every value a whole preset holds (the
// splits, band 1's threshold at -28, -26, -22 and -20 dB, and every other value at random); after each pick the effect
// holds the preset's values, also in a host that sends the edits it heard again in every block, and the host's copy of
// every value is the effect's.
TEST_P(EditorPresetPicksX11, AfterEachPresetTheHostHoldsTheEffectsValues)
{
    const PickHost& h = GetParam();
    ASSERT_TRUE(EditorX11::clearWholePresets()) << "the whole presets' folder was not emptied";
    constexpr int kPresets = 4;
    const float thresholds[kPresets] = {-28.0f, -26.0f, -22.0f, -20.0f};
    std::vector<std::vector<double>> expected(kPresets); // by host index; -1 for a value no whole preset holds
    // What a whole preset holds: the values up to the output pan and the bands' rows but their display rows.
    const auto inWholePreset = [](int id) {
        return id <= MBCParam::kOutputPan || (id >= MBCParam::kFirstBand && id < MBCParam::kScopeEcoMode &&
                                              (id - MBCParam::kFirstBand) % MBCParam::kBandStride <
                                                  MBCParam::kDisplayTime);
    };
    for (int k = 0; k < kPresets; ++k) {
        const std::string name = "Pick " + std::to_string(k + 1); // listed in this order
        ASSERT_TRUE(EditorX11::writeWholePreset(name, [&](CMBCPlugin& effect) {
            std::mt19937 random(static_cast<uint32_t>(101 + k));
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            effect.beginLoad();
            for (int j = 0; j < effect.getHostParameterCount(); ++j) {
                Norix::CProperty* p = effect.getHostParameter(j);
                if (inWholePreset(p->getId()) && p->getId() > MBCParam::kHighSplit)
                    p->setNormalizedValue(unit(random)); // the splits are given below, the band count stays
            }
            const float splits[3] = {150.0f + 60.0f * k, 900.0f + 350.0f * k, 4000.0f + 1100.0f * k};
            for (int i = 0; i < 3; ++i)
                effect.getParameterById(MBCParam::kLowSplit + i)->setValue(splits[i]);
            effect.getParameterById(MBCParam::bandId(0, MBCParam::kThreshold))->setValue(thresholds[k]);
            effect.endLoad();
            for (int j = 0; j < effect.getHostParameterCount(); ++j) {
                Norix::CProperty* p = effect.getHostParameter(j);
                expected[static_cast<size_t>(k)].push_back(inWholePreset(p->getId()) ? p->getNormalizedValue() : -1.0);
            }
        })) << name;
    }
    makePickHost(h);
    ASSERT_NE(show(), 0u);
    const auto idle = [this] { editor->step(); };
    const SplitParameters splits;
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    const EditorX11::KnobSpot attack = EditorX11::knobOf(MBCParam::bandId(0, MBCParam::kAttack));
    ASSERT_GE(attack.tag, 0) << "the editor shows no knob of band 1's attack";
    ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
    drag(attack.x, attack.y, 0, -40);
    settle();
    drag(display.crossoverX, display.crossoverY, 40, 0);
    settle();
    for (int b = 0; b < 2; ++b)
        editor->block();

    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    const int threshold = reference->getParameterById(MBCParam::bandId(0, MBCParam::kThreshold))->getHostIndex();
    const int count = reference->getHostParameterCount();
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    for (int pick = 0; pick < kPresets; ++pick) {
        const double before = editor->value(threshold);
        client.click(hx + spots.browserNext.x, hy + spots.browserNext.y);
        client.sync();
        const bool moved = TestX11::waitUntil([&] { return editor->value(threshold) != before; },
                                              [&] {
                                                  editor->step();
                                                  editor->block();
                                              });
        ASSERT_TRUE(moved) << "pick " << pick + 1 << ": band 1's threshold did not move";
        for (int b = 0; b < 3; ++b) {
            idleFor(30, idle);
            editor->block();
        }
        // The preset picked, by its threshold (the list's order is the browser's).
        const double picked = reference->getHostParameter(threshold)->toPlain(editor->value(threshold));
        const int k = static_cast<int>(std::find_if(std::begin(thresholds), std::end(thresholds),
                                                    [&](float t) { return std::fabs(t - picked) < 0.01; }) -
                                       std::begin(thresholds));
        ASSERT_LT(k, kPresets) << "pick " << pick + 1 << ": no preset has band 1's threshold at " << picked << " dB";
        const std::string where = "pick " + std::to_string(pick + 1) + ", Pick " + std::to_string(k + 1);
        for (int j = 0; j < count; ++j) {
            const double value = editor->value(j);
            const double want = expected[static_cast<size_t>(k)][static_cast<size_t>(j)];
            const std::string name = reference->getHostParameter(j)->getName();
            if (want >= 0.0) {
                EXPECT_NEAR(value, want, 1e-6) << where << ": the effect's " << name;
            }
            EXPECT_NEAR(editor->shown(j), value, 1e-6) << where << ": the host's control of " << name;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(editor->shown(splits.index[i]), editor->value(splits.index[i]), 1e-6)
                << where << ": the host's control of " << kSplitNames[i];
    }
    editor->close();
    expectNothingLeft(host);
}

// The user drags band 1's Attack knob; the host's Low at 3000 Hz pushes Mid and High up to 4000 and 5333 Hz; the user
// picks band 1's compressor preset and then its DPC preset in the editor (each the only one listed, the DPC one on
// band 1's DPC view); the host's Low back to 150 Hz brings Mid and High back to their own 744 and 4027 Hz, as without
// the band presets. Each preset sets band 1's values (the compressor's threshold and attack, the DPC strength), also
// in a host that sends the edits it heard again in every block, and after each step the host's copy of every value is
// the effect's.
TEST_P(EditorPresetPicksX11, ABandsPresetsLeaveTheSplitsAndReachTheHost)
{
    const PickHost& h = GetParam();
    ASSERT_TRUE(EditorX11::clearPresets(EditorX11::PresetKind::BandComp));
    ASSERT_TRUE(EditorX11::clearPresets(EditorX11::PresetKind::BandDpc));
    const int thresholdId = MBCParam::bandId(0, MBCParam::kThreshold);
    const int strengthId = MBCParam::bandId(0, MBCParam::kDpcStrength);
    const int attackId = MBCParam::bandId(0, MBCParam::kAttack);
    ASSERT_TRUE(EditorX11::writePreset(EditorX11::PresetKind::BandComp, "Band Glue", [&](CMBCPlugin& effect) {
        effect.getParameterById(thresholdId)->setValue(-28.0f);
        effect.getParameterById(MBCParam::bandId(0, MBCParam::kRatio))->setValue(3.0f);
        effect.getParameterById(attackId)->setValue(20.0f);
    }));
    ASSERT_TRUE(EditorX11::writePreset(EditorX11::PresetKind::BandDpc, "Band Pump", [&](CMBCPlugin& effect) {
        effect.getParameterById(strengthId)->setValue(0.6f);
    }));
    makePickHost(h);
    ASSERT_NE(show(), 0u);
    const auto idle = [this] { editor->step(); };
    const SplitParameters splits;
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    const int count = reference->getHostParameterCount();
    // A host whose controls leave out what its blocks report does not show where its own Low pushed Mid and High
    // (until it reads the values again): the splits are not looked at there.
    auto expectTheHostHoldsTheEffectsValues = [&](const char* where) {
        for (int j = 0; j < count; ++j) {
            const bool split = j == splits.index[0] || j == splits.index[1] || j == splits.index[2];
            if (split && h.cachesOutputChanges)
                continue;
            EXPECT_NEAR(editor->shown(j), editor->value(j), 1e-6)
                << where << ": the host's control of " << reference->getHostParameter(j)->getName();
        }
    };
    auto hz = [&](int i) { return splits.split[i]->toPlain(editor->value(splits.index[i])); };

    // Band 1's Attack knob dragged first: a host that sends the edits it heard again keeps sending the drag's value.
    const EditorX11::KnobSpot attack = EditorX11::knobOf(attackId);
    ASSERT_GE(attack.tag, 0) << "the editor shows no knob of band 1's attack";
    drag(attack.x, attack.y, 0, -40);
    settle();
    editor->hostSets(splits.index[0], splits.split[0]->toNormalized(3000.0));
    editor->block();
    ASSERT_NEAR(hz(1), 4000.0, 0.01);
    ASSERT_NEAR(hz(2), 16000.0 / 3.0, 0.01);
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    struct Pick {
        const char* what;
        const EditorX11::Spot* tab; // clicked first: the view that shows the browser
        EditorX11::Spot next;
        int id;
        double plain;
    };
    const Pick picks[] = {{"band 1's compressor preset", nullptr, spots.compBrowserNext, thresholdId, -28.0},
                          {"band 1's DPC preset", &spots.dpcTab, spots.dpcBrowserNext, strengthId, 0.6}};
    for (const Pick& pick : picks) {
        const int index = reference->getParameterById(pick.id)->getHostIndex();
        const double before = editor->value(index);
        if (pick.tab != nullptr) {
            client.click(hx + pick.tab->x, hy + pick.tab->y);
            client.sync();
            idleFor(100, idle);
        }
        client.click(hx + pick.next.x, hy + pick.next.y);
        client.sync();
        ASSERT_TRUE(TestX11::waitUntil([&] { return editor->value(index) != before; },
                                       [&] {
                                           editor->step();
                                           editor->block();
                                       }))
            << pick.what << " did not load";
        for (int b = 0; b < 3; ++b) {
            idleFor(30, idle);
            editor->block();
        }
        EXPECT_NEAR(reference->getParameterById(pick.id)->toPlain(editor->value(index)), pick.plain, 1e-4) << pick.what;
        Norix::CProperty* attackProperty = reference->getParameterById(attackId);
        EXPECT_NEAR(attackProperty->toPlain(editor->value(attackProperty->getHostIndex())), 20.0, 1e-3)
            << pick.what << ": band 1's attack is not the compressor preset's";
        EXPECT_NEAR(hz(1), 4000.0, 0.01) << pick.what << " moved Mid";
        expectTheHostHoldsTheEffectsValues(pick.what);
    }

    editor->hostSets(splits.index[0], splits.split[0]->toNormalized(150.0));
    for (int b = 0; b < 3; ++b) {
        idleFor(30, idle);
        editor->block();
    }
    EXPECT_NEAR(hz(0), 150.0, 0.01);
    EXPECT_NEAR(hz(1), 744.0, 0.01) << "Mid did not go back to its own value";
    EXPECT_NEAR(hz(2), 4027.0, 0.01) << "High did not go back to its own value";
    expectTheHostHoldsTheEffectsValues("Low back at 150 Hz");
    editor->close();
    expectNothingLeft(host);
}

// The host hides its window (unmaps it, as Carla does on Escape and a window manager on close, minimise or a desktop
// switch) while the user holds a knob or a display line in a drag; the button is released meanwhile, the window is
// shown again, and the user moves on over the editor, past where the drag ended, and clicks a spot of the display's
// top bar between its items. The press ended when the window went: the host hears the edit end while the window is
// hidden, no value of the parameter after that, one edit in all, begun and ended; the value stays where the drag
// left it (the last one reported before the window went).
TEST_P(HiddenMidDragX11, ThePressEndsWhenTheWindowIsHiddenUnderIt)
{
    const Format format = std::get<0>(GetParam());
    const Held held = std::get<1>(GetParam()).held;
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
    ASSERT_GE(display.emptyTopBarX, 0) << "the display's top bar has no room between its items";
    int x = 0, y = 0, dx = 0, dy = 0, index = -1;
    if (held == Held::Knob) {
        const EditorX11::KnobSpot knob = EditorX11::knobOf(MBCParam::bandId(2, MBCParam::kAttack));
        ASSERT_GE(knob.tag, 0) << "the editor shows no knob of band 3's Attack";
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        index = effect->getParameter(knob.tag)->getHostIndex();
        x = knob.x;
        y = knob.y;
        dy = -40;
    } else {
        x = display.crossoverX;
        y = display.crossoverY;
        dx = 40;
        index = display.lowSplit;
    }
    ASSERT_GE(index, 0);
    make(format);
    ASSERT_NE(show(), 0u);
    const auto step = [this] { editor->step(); };
    const double start = editor->value(index);
    editor->clearReports();

    drag(x, y, dx, dy, false);
    client.hideWindow(host);
    EXPECT_TRUE(TestX11::waitUntil([&] { return count(Report::End, index) > 0; }, step))
        << "the edit did not end while the window was hidden";
    // Every move of the drag came before the window went: what the host heard so far is the drag's.
    const size_t hidden = editor->reports().size();
    client.button(1, false);
    client.sync();
    client.showWindow(host);
    idleFor(60, step);
    client.movePointer(hx + x + 2 * dx, hy + y + 2 * dy);
    idleFor(60, step);
    client.click(hx + display.emptyTopBarX, hy + display.emptyTopBarY);
    client.sync();
    settle();

    const std::vector<Report> reports = editor->reports();
    const std::vector<std::string> faults = EditPairing::faultsOf(reports);
    EXPECT_TRUE(faults.empty()) << EditPairing::describe(faults, reports);
    EXPECT_EQ(count(Report::Begin, index), 1);
    EXPECT_EQ(count(Report::End, index), 1) << "the edit ended";
    EXPECT_EQ(count(Report::Value, index, hidden), 0) << "values of parameter " << index << " after the window was hidden";
    double left = start;
    for (size_t i = 0; i < std::min(hidden, reports.size()); ++i)
        if (reports[i].kind == Report::Value && reports[i].index == index)
            left = reports[i].value;
    EXPECT_NE(left, start) << "the drag moved nothing";
    EXPECT_NEAR(editor->value(index), left, 1e-6) << "where the drag left it";
    editor->close();
    expectNothingLeft(host);
}

// Half-way through a drag, with the button still held, the user moves over another control of the same panel and
// turns the wheel one notch there, then drags on to the drag's end and releases. The pressed control follows the
// drag after the wheel and stays where the drag left it; its edit, the only one of its parameter, ends at the
// release. What the wheel moved (the Release knob) is an edit of its own, begun and ended at the wheel; controls
// that take no wheel (the strip, the page's dials) hear nothing of it.
TEST_P(WheelMidDragX11, ThePressedControlFollowsTheDragAfterTheWheelAndItsEditEndsAtTheRelease)
{
    const Format format = std::get<0>(GetParam());
    const WheelHeld held = std::get<1>(GetParam()).held;
    const EditorX11::DisplaySpots& display = EditorX11::displaySpots();
    const EditorX11::EditorSpots& spots = EditorX11::editorSpots();
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    int x = 0, y = 0, dx = 0, dy = 0, index = -1, wx = 0, wy = 0, wheeled = -1;
    bool wheelMoves = false;
    if (held == WheelHeld::Knob) {
        const EditorX11::KnobSpot attack = EditorX11::knobOf(MBCParam::bandId(2, MBCParam::kAttack));
        const EditorX11::KnobSpot release = EditorX11::knobOf(MBCParam::bandId(2, MBCParam::kRelease));
        ASSERT_GE(attack.tag, 0) << "the editor shows no knob of band 3's Attack";
        ASSERT_GE(release.tag, 0) << "the editor shows no knob of band 3's Release";
        x = attack.x;
        y = attack.y;
        dy = -40;
        index = effect->getParameter(attack.tag)->getHostIndex();
        wx = release.x;
        wy = release.y;
        wheeled = effect->getParameter(release.tag)->getHostIndex();
        wheelMoves = true;
    } else if (held == WheelHeld::CrossoverLine) {
        ASSERT_GE(display.crossoverX, 0) << "the editor shows no multiband display";
        ASSERT_GE(display.stripX, 0) << "the display shows no Mute/Solo strip";
        x = display.crossoverX;
        y = display.crossoverY;
        dx = 40;
        index = display.lowSplit;
        wx = x + dx / 2;
        wy = display.stripY;
    } else {
        ASSERT_GE(spots.outputGainIndex, 0) << "the system page shows no output gain dial";
        ASSERT_GE(spots.limiterReleaseIndex, 0) << "the system page shows no limiter release dial";
        x = spots.outputGainDial.x;
        y = spots.outputGainDial.y;
        dy = -40;
        index = spots.outputGainIndex;
        wx = spots.limiterReleaseDial.x;
        wy = spots.limiterReleaseDial.y;
        wheeled = spots.limiterReleaseIndex;
    }
    ASSERT_GE(index, 0);
    make(format);
    ASSERT_NE(show(), 0u);
    const auto step = [this] { editor->step(); };
    if (held == WheelHeld::SystemDial) {
        client.click(hx + spots.systemButton.x, hy + spots.systemButton.y);
        client.sync();
        idleFor(150, step);
    }
    editor->clearReports();

    // Half-way, over to the other control, the wheel there.
    client.movePointer(hx + x, hy + y);
    idleFor(30, step);
    client.button(1, true);
    idleFor(30, step);
    for (int i = 1; i <= 5; ++i) {
        client.movePointer(hx + x + dx * i / 10, hy + y + dy * i / 10);
        idleFor(15, step);
    }
    client.movePointer(hx + wx, hy + wy);
    client.sync();
    idleFor(60, step);
    const double atWheel = editor->value(index);
    const size_t beforeWheel = editor->reports().size();
    client.button(4, true); // one notch up
    client.button(4, false);
    client.sync();
    if (wheelMoves)
        EXPECT_TRUE(TestX11::waitUntil([&] { return count(Report::End, wheeled, beforeWheel) > 0; }, step))
            << "the wheel moved nothing";
    else
        idleFor(60, step);
    const size_t afterWheel = editor->reports().size();
    // On to the drag's end, and the release.
    for (int i = 1; i <= 5; ++i) {
        client.movePointer(hx + wx + (x + dx - wx) * i / 5, hy + wy + (y + dy - wy) * i / 5);
        idleFor(15, step);
    }
    client.sync();
    idleFor(60, step);
    const size_t atRelease = editor->reports().size();
    client.button(1, false);
    client.sync();
    settle();

    const std::vector<Report> reports = editor->reports();
    const std::vector<std::string> faults = EditPairing::faultsOf(reports);
    EXPECT_TRUE(faults.empty()) << EditPairing::describe(faults, reports);
    EXPECT_GT(count(Report::Value, index, afterWheel, atRelease), 0)
        << "the pressed control stopped following the drag at the wheel";
    EXPECT_NE(editor->value(index), atWheel) << "the drag moved nothing after the wheel";
    double last = -1.0;
    for (const Report& r : reports)
        if (r.kind == Report::Value && r.index == index)
            last = r.value;
    EXPECT_NEAR(editor->value(index), last, 1e-6) << "where the drag left it";
    EXPECT_EQ(count(Report::Begin, index), 1) << "one edit of the pressed control";
    EXPECT_EQ(count(Report::End, index, 0, atRelease), 0) << "its edit ended before the release";
    EXPECT_EQ(count(Report::End, index, atRelease), 1) << "its edit did not end at the release";
    if (wheeled >= 0 && wheelMoves) {
        EXPECT_EQ(count(Report::Begin, wheeled), 1) << "the wheel's control: one edit";
        EXPECT_EQ(count(Report::End, wheeled, beforeWheel, afterWheel), 1) << "the wheel's edit ended at the wheel";
        EXPECT_EQ(count(Report::Value, wheeled, afterWheel), 0) << "the drag moved the wheel's control";
    } else if (wheeled >= 0) {
        EXPECT_EQ(count(Report::Begin, wheeled) + count(Report::Value, wheeled), 0)
            << "a control that takes no wheel was moved";
    }
    editor->close();
    expectNothingLeft(host);
}

// A row's name: the format, then the case's name.
struct FormatCaseName {
    template <class CaseType>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Format, CaseType>>& info) const
    {
        return std::string(std::get<0>(info.param) == Format::Vst2 ? "Vst2_" : "Vst3_") + std::get<1>(info.param).name;
    }
};

INSTANTIATE_TEST_SUITE_P(Formats, EditorEditsX11,
                         ::testing::Combine(::testing::Values(Format::Vst2, Format::Vst3), ::testing::ValuesIn(kCases)),
                         FormatCaseName());
INSTANTIATE_TEST_SUITE_P(Formats, HiddenMidDragX11,
                         ::testing::Combine(::testing::Values(Format::Vst2, Format::Vst3),
                                            ::testing::ValuesIn(kHeldCases)),
                         FormatCaseName());
INSTANTIATE_TEST_SUITE_P(Formats, WheelMidDragX11,
                         ::testing::Combine(::testing::Values(Format::Vst2, Format::Vst3),
                                            ::testing::ValuesIn(kWheelCases)),
                         FormatCaseName());
INSTANTIATE_TEST_SUITE_P(Formats, EditorPresetLoadsX11,
                         ::testing::Combine(::testing::Values(Format::Vst2, Format::Vst3),
                                            ::testing::ValuesIn(kPresetLoadCases)),
                         FormatCaseName());
INSTANTIATE_TEST_SUITE_P(Hosts, EditorPresetPicksX11, ::testing::ValuesIn(kPickHosts),
                         [](const ::testing::TestParamInfo<PickHost>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, DisplayRoomX11, ::testing::Values(Format::Vst2, Format::Vst3),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param == Format::Vst2 ? "Vst2" : "Vst3");
                         });

} // namespace
