// The state the built plug-in library hands hosts, through both interfaces, as a host that saves what it reads
// uses it: every host parameter set (to 0, to 1, to random values, between the steps of the switches, and all to
// 0 and then all to 1), read back, saved, loaded into a fresh instance and saved again. The second instance reads
// back every value the first did and saves the same bytes, whatever way the first came to its values; a switch
// reads back the step it applies from the moment it is set.
#include "host/effects/Vst2Loader.h"
#include "host/parameters/ProductParameters.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kSwitchType = 8; // Norix::CProperty::kTypeOnOff

// Passes of values for every host parameter (normalized, by host index), set one pass after the other, each in
// index order; values holds the last.
struct Settings {
    std::string name;
    std::vector<std::vector<float>> passes;
    const std::vector<float>& values() const { return passes.back(); }
};

std::vector<Settings> settingsTable()
{
    const size_t n = static_cast<size_t>(Host::productHostParameterCount());
    std::vector<Settings> table;
    for (float v : {0.0f, 1.0f, 0.31f, 0.5f, 0.69f})
        table.push_back({"every value " + std::to_string(v), {std::vector<float>(n, v)}});
    // The split frequencies' ranges follow their neighbours: on the way up from all at their lowest, each range
    // is derived again from values that the ranges themselves moved.
    table.push_back({"every value 0, then every value 1", {std::vector<float>(n, 0.0f), std::vector<float>(n, 1.0f)}});
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> values;
        for (size_t i = 0; i < n; ++i)
            values.push_back(unit(random));
        table.push_back({"random values, seed " + std::to_string(seed), {values}});
    }
    return table;
}

// Whether host parameter index is a switch, and its name.
bool isSwitch(int index)
{
    for (const Host::ParameterInfo& row : Host::productParameters())
        if (row.hostIndex == index)
            return row.displayType == kSwitchType;
    return false;
}

std::string nameOf(int index)
{
    for (const Host::ParameterInfo& row : Host::productParameters())
        if (row.hostIndex == index)
            return row.name;
    return "?";
}

// A switch reads back the step it applies: on from 0.5 up.
void expectSwitchSteps(const std::vector<float>& set, const std::vector<float>& read, const char* how)
{
    for (size_t i = 0; i < set.size(); ++i) {
        if (isSwitch(static_cast<int>(i))) {
            EXPECT_EQ(read[i], set[i] >= 0.5f ? 1.0f : 0.0f)
                << how << ": " << nameOf(static_cast<int>(i)) << " set to " << set[i];
        }
    }
}

// ---- VST 2.4 ----

std::unique_ptr<Host::Vst2Plugin> openVst2()
{
    std::string error;
    auto plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
        plugin->setSampleRate(48000.0f);
        plugin->setBlockSize(512);
        plugin->resume();
    }
    return plugin;
}

std::vector<float> readVst2(const Host::Vst2Plugin& plugin)
{
    std::vector<float> values;
    for (int32_t i = 0; i < Host::productHostParameterCount(); ++i)
        values.push_back(plugin.getParameter(i));
    return values;
}

TEST(PluginState, Vst2ProgramChunkSavedLoadedAndSavedAgainIsTheSame)
{
    for (const Settings& s : settingsTable()) {
        SCOPED_TRACE(s.name);
        auto first = openVst2();
        ASSERT_TRUE(first);
        for (const std::vector<float>& pass : s.passes)
            for (size_t i = 0; i < pass.size(); ++i)
                first->setParameter(static_cast<int32_t>(i), pass[i]);
        const std::vector<float> read = readVst2(*first);
        expectSwitchSteps(s.values(), read, "as set");
        for (size_t i = 0; i < s.values().size(); ++i) {
            if (isSwitch(static_cast<int>(i))) {
                EXPECT_EQ(first->parameterDisplay(static_cast<int32_t>(i)), read[i] == 1.0f ? "On" : "Off");
            }
        }
        const std::vector<uint8_t> saved = first->getChunk(true);
        ASSERT_FALSE(saved.empty());

        auto second = openVst2();
        ASSERT_TRUE(second);
        ASSERT_EQ(second->setChunk(saved, true), static_cast<intptr_t>(saved.size()));
        EXPECT_EQ(readVst2(*second), read) << "the loaded instance reads back what the saved one did";
        EXPECT_TRUE(second->getChunk(true) == saved) << "saved again, the state differs";
        EXPECT_TRUE(second->getChunk(false) == saved) << "the bank chunk is the program chunk";
        // And loaded into the instance that saved it.
        ASSERT_EQ(first->setChunk(saved, true), static_cast<intptr_t>(saved.size()));
        EXPECT_TRUE(first->getChunk(true) == saved);
    }
}

// ---- VST 3 ----

std::vector<float> readVst3(Host::Vst3Plugin& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < Host::productHostParameterCount(); ++i)
        values.push_back(static_cast<float>(plugin.controller()->getParamNormalized(static_cast<ParamID>(i))));
    return values;
}

// How a VST 3 host sets values: as automation in a block of audio, or in a block without audio (a flush).
enum class Vst3Way { Automation, Flush };

TEST(PluginState, Vst3StateSavedLoadedAndSavedAgainIsTheSame)
{
    for (const Vst3Way way : {Vst3Way::Automation, Vst3Way::Flush}) {
        for (const Settings& s : settingsTable()) {
            SCOPED_TRACE(s.name + (way == Vst3Way::Automation ? " as automation" : " in a flush"));
            Vst3Test::BundlePlugin first;
            ASSERT_TRUE(first.open(48000.0, 512));
            for (const std::vector<float>& pass : s.passes) {
                for (size_t i = 0; i < pass.size(); ++i)
                    ASSERT_TRUE(first.changes.add(static_cast<ParamID>(i), 0, pass[i]));
                ASSERT_EQ(first.block(way == Vst3Way::Automation ? 64 : 0), kResultOk);
            }
            const std::vector<float> read = readVst3(*first.plugin);
            expectSwitchSteps(s.values(), read, "as set");
            std::vector<uint8_t> saved;
            ASSERT_TRUE(first.plugin->getState(saved));

            Vst3Test::BundlePlugin second;
            ASSERT_TRUE(second.open(48000.0, 512));
            ASSERT_EQ(second.plugin->setState(saved), kResultOk);
            EXPECT_EQ(readVst3(*second.plugin), read) << "the loaded instance reads back what the saved one did";
            std::vector<uint8_t> again;
            ASSERT_TRUE(second.plugin->getState(again));
            EXPECT_TRUE(again == saved) << "saved again, the state differs";
            ASSERT_EQ(first.plugin->setState(saved), kResultOk);
            ASSERT_TRUE(first.plugin->getState(again));
            EXPECT_TRUE(again == saved);
        }
    }
}

} // namespace
