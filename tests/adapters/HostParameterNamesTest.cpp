// The parameter names hosts list, read through both built binaries: every host-visible parameter has a title of
// its own that names its band, the same in both interfaces; the VST 3 ids and short titles are those the effect
// always had (stored automation is keyed by them).
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "host/effects/Vst2Loader.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kHostParameters = 84;

// A VST 2.4 parameter text read into a host buffer of 64 marked bytes: at most 31 characters and the terminator.
std::string vst2Text(const Host::Vst2Plugin& plugin, int32_t opcode, int32_t index)
{
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    plugin.dispatch(opcode, index, 0, buffer);
    EXPECT_NE(std::memchr(buffer, '\0', 32), nullptr) << "index " << index;
    for (size_t i = 32; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << "index " << index;
    buffer[31] = '\0';
    return buffer;
}

TEST(HostParameterNames, EveryParameterHasItsOwnTitleInBothInterfaces)
{
    std::string error;
    auto vst2 = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(vst2) << error;
    ASSERT_EQ(vst2->effect()->numParams, kHostParameters);
    Vst3Test::BundlePlugin vst3;
    ASSERT_TRUE(vst3.open(44100.0, 512));
    ASSERT_EQ(vst3.plugin->parameterCount(), kHostParameters + 1); // and the program parameter
    // The effect as built in this process: what the short titles and ids have always been.
    auto reference = std::make_unique<CMBCPlugin>(nullptr);

    std::set<std::string> vst2Names, vst3Titles;
    for (int j = 0; j < kHostParameters; ++j) {
        const std::string name = vst2Text(*vst2, effGetParamName, j);
        vst2Text(*vst2, effGetParamLabel, j);
        ParameterInfo info{};
        ASSERT_TRUE(vst3.plugin->parameterInfo(j, info));
        const std::string title = Host::vst3String(info.title);
        EXPECT_FALSE(name.empty()) << j;
        EXPECT_LE(title.size(), 31u) << title;
        EXPECT_EQ(name, title) << j;
        EXPECT_TRUE(vst2Names.insert(name).second) << "VST 2.4 name \"" << name << "\" repeats (index " << j << ")";
        EXPECT_TRUE(vst3Titles.insert(title).second) << "VST 3 title \"" << title << "\" repeats (id " << j << ")";

        Norix::CProperty* property = reference->getHostParameter(j);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(info.id, static_cast<ParamID>(j));
        EXPECT_EQ(Host::vst3String(info.shortTitle), property->getShortName()) << j;
        VstParameterProperties properties{};
        ASSERT_EQ(vst2->dispatch(effGetParameterProperties, j, 0, &properties), 1);
        EXPECT_EQ(std::string(properties.label), name) << j;
    }

    // Band rows name their band; the rest keep their names.
    auto titleOf = [&](int id) {
        const int j = reference->getParameterById(id)->getHostIndex();
        ParameterInfo info{};
        vst3.plugin->parameterInfo(j, info);
        return std::make_pair(Host::vst3String(info.title), Host::vst3String(info.shortTitle));
    };
    using Titles = std::pair<std::string, std::string>;
    EXPECT_EQ(titleOf(MBCParam::bandId(1, MBCParam::kThreshold)), (Titles{"Band 2 Threshold", "B2TRESH"}));
    EXPECT_EQ(titleOf(MBCParam::bandId(0, MBCParam::kBandOn)), (Titles{"Band 1 On/Off", "B1 ON/OFF"}));
    EXPECT_EQ(titleOf(MBCParam::bandId(3, MBCParam::kDpcOn)), (Titles{"Band 4 DPC On/Off", "DPC On/Off"}));
    EXPECT_EQ(titleOf(MBCParam::bandId(3, MBCParam::kDpcFlip)), (Titles{"Band 4 Flip DPC Envelope", "B4_FLIP_MOD"}));
    EXPECT_EQ(titleOf(MBCParam::kMasterDryMix), (Titles{"Master Dry / Wet Mix", "Master DryWet Mix"}));
    EXPECT_EQ(titleOf(MBCParam::kBypass), (Titles{"FX Bypass", "FX Bypass"}));
}

} // namespace
