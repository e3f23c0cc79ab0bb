// The factory presets in the resource archive: exactly the table's files, each loading through the effect (band
// presets into every band) with the values its section names, whole presets rendering the demo near its level
// without going over full scale; and the table's reader refusing bad input with the line that holds it.
#include "engine/effect/CMBCPlugin.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/ResourceStore.h"
#include "host/audio/DemoSignal.h"
#include "host/audio/Levels.h"
#include "host/effects/CInProcessMBCEffect.h"
#include "host/render/CRenderer.h"
#include "support/TempFolder.h"
#include "tools/make_init_preset/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using FactoryPresets::Kind;
using FactoryPresets::Section;

constexpr const char* kPresetFolder = "presets/";
constexpr int kFxpHeaderSize = 60;

std::vector<Section> factoryTable()
{
    std::vector<Section> sections;
    std::string error;
    EXPECT_TRUE(FactoryPresets::readTable(NORIX_FACTORY_TABLE, sections, error)) << error;
    return sections;
}

// Every "presets/" entry of the archive, by its path under that folder.
std::map<std::string, std::string> archivePresets()
{
    std::map<std::string, std::string> presets;
    Norix::openEmbeddedResourceArchive();
    for (int i = 0; i < Norix::getResourceCount(); ++i) {
        const char* name = Norix::getResourceEntry(i);
        if (name == nullptr || strncmp(name, kPresetFolder, strlen(kPresetFolder)) != 0)
            continue;
        unsigned size = 0;
        void* data = Norix::getResource(name, &size);
        presets[name + strlen(kPresetFolder)] =
            data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
        Norix::releaseResource(data);
    }
    Norix::closeResourceArchive();
    return presets;
}

// The preset chunk of an FXP program file of this effect (the 60-byte header checked).
std::string chunkOf(const std::string& fxp)
{
    if (fxp.size() <= (size_t)kFxpHeaderSize || fxp.compare(0, 4, "CcnK") != 0 || fxp.compare(8, 4, "FPCh") != 0 ||
        fxp.compare(16, 4, "OXRB") != 0)
        return {};
    return fxp.substr(kFxpHeaderSize);
}

bool load(CMBCPlugin& effect, int band, const std::string& chunk)
{
    std::vector<char> copy(chunk.begin(), chunk.end());  // loading unpacks the bytes in place
    return effect.setChunkFor(band, copy.data(), (int)copy.size());
}

TEST(FactoryPresets, ArchiveHoldsExactlyTheTablesFilesInTheirFolders)
{
    const std::vector<Section> sections = factoryTable();
    const std::map<std::string, std::string> presets = archivePresets();
    std::set<std::string> tablePaths, archivePaths;
    for (const Section& s : sections)
        tablePaths.insert(s.path);
    for (const auto& entry : presets)
        archivePaths.insert(entry.first);
    EXPECT_EQ(archivePaths, tablePaths);

    // The set: the init preset, whole presets in five categories of four, ten band compressor presets, and the
    // flat DPC pattern with four categories of four.
    ASSERT_EQ(sections.size(), 48u);
    std::map<std::string, int> folders;
    for (const Section& s : sections)
        ++folders[s.path.substr(0, s.path.rfind('/'))];
    const std::map<std::string, int> expected = {
        {"Presets", 1},          {"Presets/Mastering", 4}, {"Presets/Pop and Rock", 4}, {"Presets/Electronic", 4},
        {"Presets/Hip-Hop", 4},  {"Presets/Acoustic and Voice", 4}, {"comps", 10}, {"dpc", 1},
        {"dpc/Pump", 4},         {"dpc/Gate", 4},          {"dpc/Groove", 4},           {"dpc/Swell", 4},
    };
    EXPECT_EQ(folders, expected);
    EXPECT_EQ(presets.count("Presets/Init Preset.fxp"), 1u);
    EXPECT_EQ(presets.count("dpc/Flat.fxp"), 1u);
}

TEST(FactoryPresets, EveryPresetLoadsThroughTheEffectWithTheValuesItsSectionNames)
{
    const std::map<std::string, std::string> presets = archivePresets();
    int withPatterns = 0;
    for (const Section& section : factoryTable()) {
        SCOPED_TRACE(section.path);
        const auto entry = presets.find(section.path);
        ASSERT_NE(entry, presets.end());
        const std::string chunk = chunkOf(entry->second);
        ASSERT_FALSE(chunk.empty()) << "not an FXP program file of the effect";
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        const int bands = section.kind == Kind::kWhole ? 1 : CMBCPlugin::kBandCount;
        for (int band = 1; band <= bands; ++band) {
            ASSERT_TRUE(load(*effect, FactoryPresets::loadBand(section, band), chunk));
            std::string error;
            EXPECT_TRUE(FactoryPresets::verifyLoaded(section, NORIX_FACTORY_TABLE, *effect, band, error)) << error;
        }
        withPatterns += section.steps.empty() ? 0 : 1;
    }
    EXPECT_GT(withPatterns, 16);  // the DPC presets and the whole presets that use DPC
}

TEST(FactoryPresets, WholePresetsRenderTheDemoToFiniteOutputNearItsLevel)
{
    const std::map<std::string, std::string> presets = archivePresets();
    const Host::AudioBuffer demo = Host::makeDemoSignal(44100.0, 1);
    const double inputRms = Host::measureLevels(demo).rms;
    int rendered = 0;
    for (const Section& section : factoryTable()) {
        if (section.kind != Kind::kWhole)
            continue;
        SCOPED_TRACE(section.path);
        Host::CInProcessMBCEffect effect;
        std::string error;
        ASSERT_TRUE(effect.prepare(44100.0, 512, error)) << error;
        ASSERT_TRUE(load(effect.effect(), -1, chunkOf(presets.at(section.path))));
        Host::CRenderer renderer;
        ASSERT_TRUE(renderer.prepare(effect, demo, {512, Host::kDemoTempo}, effect.latencySamples(), error)) << error;
        renderer.run();
        const Host::AudioBuffer& out = renderer.output();
        bool finite = true;
        for (int c = 0; c < out.channelCount; ++c)
            for (float v : out.channels[c])
                finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite);
        const double difference = Host::toDb(Host::measureLevels(out).rms) - Host::toDb(inputRms);
        EXPECT_LT(std::fabs(difference), 10.0) << difference << " dB";
        EXPECT_LE(Host::measureLevels(out).peak, 1.0 + 1e-4);  // every whole preset ends in the master limiter
        ++rendered;
    }
    EXPECT_EQ(rendered, 21);
}

// Each bad table names its file and the line at fault.
TEST(FactoryPresetTable, RefusesBadInputNamingTheLine)
{
    struct Case {
        const char* text;
        int line;
        const char* what;
    };
    const Case cases[] = {
        {"[Presets/A.fxp]\nB1 Treshhold = -3\n", 2, "unknown parameter key"},
        {"[Presets/A.fxp]\nB1 Treshold = -60\n", 2, "out of its range"},
        {"[Presets/A.fxp]\nB1 Treshold -3\n", 2, "key = value"},
        {"[Presets/A.fxp]\nB1 Treshold =\n", 2, "key = value"},
        {"[Presets/A.fxp]\nB1 Ratio = three\n", 2, "not a number"},
        {"[Presets/A.fxp]\nB1 Ratio = 3\nB1 Ratio = 4\n", 3, "set twice"},
        {"[Presets/A.fxp]\nB1 Limiter = 0.5\n", 2, "takes 0 or 1"},
        {"[Presets/A.fxp]\nSplitterType = 2.5\n", 2, "whole number"},
        {"[Presets/A.fxp]\nB1 Ratio = 3 dB\n", 2, "not a gain factor"},
        {"[Presets/A.fxp]\nB1 Boost = 13 dB\n", 2, "out of its range"},
        {"[Presets/A.fxp]\nkBypass = 1\n", 2, "not stored in a whole preset"},
        {"[Presets/A.fxp]\nB1 DisplayType = 1\n", 2, "not stored in a whole preset"},
        {"[comps/A.fxp]\nB2 Ratio = 3\n", 2, "not stored in a band compressor preset"},
        {"[comps/A.fxp]\nB1 Mod Gain = 1\n", 2, "not stored in a band compressor preset"},
        {"[dpc/A.fxp]\nB1 Ratio = 3\n", 2, "not stored in a band DPC preset"},
        {"[dpc/A.fxp]\nB2 pattern length = 1/8\n", 2, "band 1's pattern"},
        {"[dpc/A.fxp]\nB1 pattern length = 1/32\n", 2, "not 1/16, 1/8 or 1/4"},
        {"[dpc/A.fxp]\nB1 pattern step 5 = 0 0 0\n", 2, "not a pattern key"},
        {"[dpc/A.fxp]\nB1 pattern step 1 = 0 40 0\n", 2, "out of range"},
        {"[dpc/A.fxp]\nB1 pattern step 1 = 0 0\n", 2, "three numbers"},
        {"[Presets/A.fxp]\ncrossover = 10\n", 2, "not a row"},
        {"[Presets/A.fxp]\ncrossover = 6\nLPF_FREQ = 100\n", 3, "conflicts with the crossover preset"},
        {"B1 Ratio = 3\n", 1, "before the first section"},
        {"# comment\n\n[Presets/A.fxp\n", 3, "[path]"},
        {"[Presets/A.fxp]\n[Presets/A.fxp]\n", 2, "has a section already"},
        {"[Other/A.fxp]\n", 1, "not under"},
        {"[Presets/A/B/C.fxp]\n", 1, "too deep"},
        {"[comps/Cat/C.fxp]\n", 1, "no category folders"},
        {"[Presets/../A.fxp]\n", 1, "dot"},
        {"[Presets/A.fxb]\n", 1, "does not name an .fxp file"},
        {"[Presets/A name of forty characters or more, too long.fxp]\n", 1, "longer than 39"},
    };
    for (const Case& c : cases) {
        std::vector<Section> sections;
        std::string error;
        EXPECT_FALSE(FactoryPresets::parseTable(c.text, "factory.txt", sections, error)) << c.text;
        EXPECT_EQ(error.rfind("factory.txt:" + std::to_string(c.line) + ": ", 0), 0u) << c.text << " -> " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.text << " -> " << error;
    }
}

// What only the effect can tell (a value its reactions move) and a file that cannot be written fail too, naming
// the line or the file; a good table writes files that load.
TEST(FactoryPresetTable, WritingFailsOnAValueTheEffectMovesOrAFileItCannotWrite)
{
    TestSupport::TempFolder folder;
    std::vector<Section> sections;
    std::string error;
    // The effect keeps each split within 3/4 of the one above it, so a mid split set above that never loads back.
    ASSERT_TRUE(FactoryPresets::parseTable("[Presets/A.fxp]\nLPF_FREQ = 300\nMPF_FREQ = 4000\nHPF_FREQ = 5000\n",
                                           "factory.txt", sections, error))
        << error;
    EXPECT_FALSE(FactoryPresets::writeAll(sections, "factory.txt", folder.path(), error));
    EXPECT_EQ(error.rfind("factory.txt:3: ", 0), 0u) << error;

    ASSERT_TRUE(FactoryPresets::parseTable("[comps/Firm.fxp]\nB1 Ratio = 5\n", "factory.txt", sections, error));
    const std::string blocked = folder.file("blocked");
    { std::ofstream(blocked) << "a file where the folder would be"; }
    EXPECT_FALSE(FactoryPresets::writeAll(sections, "factory.txt", blocked, error));
    EXPECT_NE(error.find(blocked), std::string::npos) << error;

    ASSERT_TRUE(FactoryPresets::writeAll(sections, "factory.txt", folder.path(), error)) << error;
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    Norix::CPresetFormatFXP format(Host::CInProcessMBCEffect::kUniqueId);
    void* data = nullptr;
    int size = 0;
    ASSERT_EQ(format.readFile(folder.file("comps/Firm.fxp").c_str(), &data, &size), 1);
    EXPECT_TRUE(effect->setChunkFor(3, data, size));
    format.freeBuffer(data);
    EXPECT_EQ(effect->getParameterByKey("B3 Ratio")->getValue(), 5.0f);
    EXPECT_STREQ(effect->getBand(2).getCompPresetName(), "Firm");
}

}  // namespace
