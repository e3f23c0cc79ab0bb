// The built-in init preset and the content root of the preset browser.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "engine/effect/PresetFolderChoice.h"
#include "framework/PresetFolderSetting.h"
#include "framework/ResourceStore.h"
#include "platform/plat_folders.h"
#include "support/RegistryTestSandbox.h"
#include "tests/engine/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using EffectTest::param;
using EffectTest::setParam;
using EffectTest::valueBits;

// The archive carries the init preset as an FXP program of this plug-in, and it holds the constructed defaults.
TEST(EffectInitPreset, ArchiveCarriesTheConstructedDefaults)
{
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    void* data = Norix::getResource("presets/Presets/Init Preset.fxp", &size);
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 60u);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    EXPECT_EQ(memcmp(bytes, "CcnK", 4), 0);
    EXPECT_EQ(memcmp(bytes + 8, "FPCh", 4), 0);
    EXPECT_EQ(memcmp(bytes + 16, "OXRB", 4), 0);
    Norix::releaseResource(data);
    Norix::closeResourceArchive();

    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_STREQ(effect->getPresetName(), "Init Preset");
    for (int id = 0; id < 104; ++id) {
        if (id >= MBCParam::kLowSplit && id <= MBCParam::kHighSplit)
            continue; // the default crossover's split frequencies
        const Norix::CProperty* p = effect->getParameter(id);
        const float initial = std::min(std::max(MBCParamTable[id].initialValue, p->getMin()), p->getMax());
        EXPECT_EQ(p->getValue(), initial) << "id " << id;
    }
    const std::vector<uint32_t> constructed = valueBits(*effect);
    // Loading it again, after changes, gives the same values every time.
    for (int round = 0; round < 2; ++round) {
        setParam(*effect, MBCParam::kInputGain, 2.0f);
        setParam(*effect, MBCParam::bandId(2, MBCParam::kRatio), 7.0f);
        setParam(*effect, MBCParam::kLowSplit, 200.0f);
        ASSERT_TRUE(effect->loadInitPreset());
        EXPECT_EQ(valueBits(*effect), constructed);
    }
}

TEST(EffectPresetFolder, NewUserGetsTheDefaultAndKeepsIt)
{
    TestSupport::RegistrySandbox sandbox;
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const std::string root = effect->getPresetFolder();
    EXPECT_NE(root.find("dAudio\\OXR Compressor\\MBC\\"), std::string::npos) << root;
    EXPECT_EQ(root.back(), '\\');
    EXPECT_EQ(root.find('/'), std::string::npos);
    // Written for the user: a second effect reads the same text from the registry.
    auto second = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_EQ(std::string(second->getPresetFolder()), root);
}

// The default lies in the shared data folder when this user can make it there (the sandbox's shared folder does
// not exist yet, its parent is writable); where the user cannot (here: the shared folder is a file, which stops
// root too), the same folders go under the user's own data folder, so they can be made and presets saved.
TEST(EffectPresetFolder, DefaultGoesWhereTheUserCanMakeIt)
{
    const auto backslashed = [](std::string text) {
        for (char& c : text)
            c = c == '/' ? '\\' : c;
        return text;
    };
    {
        TestSupport::RegistrySandbox sandbox;
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        EXPECT_EQ(std::string(effect->getPresetFolder()),
                  backslashed(sandbox.temp().file("data-shared") + "/dAudio/OXR Compressor/MBC/"));
    }
    {
        TestSupport::RegistrySandbox sandbox;
        const std::string blocked = sandbox.temp().file("blocked");
        FILE* file = std::fopen(blocked.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        plat_folder_set_override(kPlatFolderSharedData, blocked.c_str());
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        const std::string root = backslashed(sandbox.temp().file("data-home") + "/dAudio/OXR Compressor/MBC/");
        EXPECT_EQ(std::string(effect->getPresetFolder()), root);
    }
}

TEST(EffectPresetFolder, StoredFoldersAreNormalisedAndCached)
{
    TestSupport::RegistrySandbox sandbox;
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->setPresetFolder("/home/me/presets");
    EXPECT_STREQ(effect->getPresetFolder(), "\\home\\me\\presets\\");
    const char* cached = effect->getPresetFolder();
    EXPECT_EQ(effect->getPresetFolder(), cached);

    // The registry holds the text unchanged; another effect normalises it on reading.
    auto other = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_STREQ(other->getPresetFolder(), "\\home\\me\\presets\\");
    auto third = std::make_unique<CMBCPlugin>(nullptr);
    third->setPresetFolder("\\already\\right\\");
    EXPECT_STREQ(third->getPresetFolder(), "\\already\\right\\");
}

// A content root that exists wins over making one, the shared one first: an installation put the factory presets
// there, for everyone or for this user. Looking it up without an effect's editor stores nothing for the user.
TEST(EffectPresetFolder, AnExistingContentRootWinsTheSharedOneFirst)
{
    const auto backslashed = [](std::string text) {
        for (char& c : text)
            c = c == '/' ? '\\' : c;
        return text;
    };
    const char* below = "/dAudio/OXR Compressor/MBC/";
    TestSupport::RegistrySandbox sandbox;
    const std::string shared = sandbox.temp().file("data-shared") + below;
    const std::string own = sandbox.temp().file("data-home") + below;
    // Neither exists: the shared one, which this user may make, and nothing is stored by looking.
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(shared));
    EXPECT_FALSE(TestSupport::RegistrySandbox::raw(kPlatRegistryCurrentUser, "Software\\BRACKMOOR\\OXR MB Compressor\\",
                                                   "PresetFolder"));
    // The user's own exists (a per-user installation): it wins.
    ASSERT_TRUE(std::filesystem::create_directories(own));
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));
    // The shared one exists too (an installation for everyone): it wins, and the effect takes it.
    ASSERT_TRUE(std::filesystem::create_directories(shared));
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(shared));
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_EQ(std::string(effect->getPresetFolder()), backslashed(shared));
    // Once remembered for the user, the remembered one is what a lookup gives.
    effect->setPresetFolder("/elsewhere/presets");
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), "\\elsewhere\\presets\\");
}

// The rules for every user, root included (who writes almost everywhere): a shared folder is taken when it holds
// presets or the user can write it, and one the user could neither use nor make gives way to the user's own; a
// remembered default is chosen afresh only when it holds no preset and cannot be written.
TEST(EffectPresetFolder, TheDefaultIsAFolderItsUserCanUse)
{
    using PresetFolderChoice::Candidate;
    using PresetFolderChoice::Facts;
    const Facts missing{false, false, false};
    const Facts makeable{false, false, true};
    const Facts unmakeable{false, false, false};
    const Facts empty{true, false, true};
    const Facts othersEmpty{true, false, false}; // made by another user's effect
    const Facts installedForAll{true, true, false};
    const Facts installed{true, true, true};
    const struct {
        Facts shared;
        Facts own;
        Candidate chosen;
    } cases[] = {
        {installedForAll, installed, Candidate::Shared},
        {empty, installed, Candidate::Shared},
        {othersEmpty, installed, Candidate::Own},
        {othersEmpty, makeable, Candidate::Own},
        {othersEmpty, missing, Candidate::Own},
        {missing, installed, Candidate::Own},
        {makeable, makeable, Candidate::Shared},
        {unmakeable, makeable, Candidate::Own},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetFolderChoice::chooseDefault(c.shared, c.own), c.chosen)
            << &c - cases << ": " << c.shared.exists << c.shared.holdsPresets << c.shared.writable;

    EXPECT_TRUE(PresetFolderChoice::choosesDefaultAgain(othersEmpty));
    EXPECT_TRUE(PresetFolderChoice::choosesDefaultAgain(unmakeable));
    EXPECT_FALSE(PresetFolderChoice::choosesDefaultAgain(installedForAll));
    EXPECT_FALSE(PresetFolderChoice::choosesDefaultAgain(empty));
    EXPECT_FALSE(PresetFolderChoice::choosesDefaultAgain(makeable));
}

// A shared content root that holds no preset and whose preset folders cannot be made (files stand where they would
// go, which stops root too) gives way to the user's own; a remembered default of that kind is chosen afresh and the
// new default remembered in its place, in the form defaults have always been remembered in. A folder the user chose
// on the system page stays, whatever it holds.
TEST(EffectPresetFolder, AnUnusableDefaultIsChosenAfreshAndAChoiceIsKept)
{
    const auto backslashed = [](std::string text) {
        for (char& c : text)
            c = c == '/' ? '\\' : c;
        return text;
    };
    const char* below = "/dAudio/OXR Compressor/MBC/";
    const char* key = "Software\\BRACKMOOR\\OXR MB Compressor\\";
    TestSupport::RegistrySandbox sandbox;
    const std::string shared = sandbox.temp().file("data-shared") + below;
    const std::string own = backslashed(sandbox.temp().file("data-home") + below);
    ASSERT_TRUE(std::filesystem::create_directories(shared));
    for (const char* blocked : {"Presets", "comps", "dpc"})
        TestSupport::writeBytes(shared + blocked, {'x'});

    // Nothing remembered: the user's own, and the effect remembers it.
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), own);
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), own);
    EXPECT_EQ(TestSupport::RegistrySandbox::raw(kPlatRegistryCurrentUser, key, "PresetFolder"),
              TestSupport::RegistrySandbox::utf16(std::u16string(own.begin(), own.end())));

    // The shared one remembered as the default it was once: chosen afresh, and the new default remembered.
    ASSERT_EQ(Norix::writePresetFolder("OXR MB Compressor", backslashed(shared).c_str()), 1);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), own);
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), own);
    EXPECT_EQ(TestSupport::RegistrySandbox::raw(kPlatRegistryCurrentUser, key, "PresetFolder"),
              TestSupport::RegistrySandbox::utf16(std::u16string(own.begin(), own.end())));

    // Chosen by the user: kept.
    std::make_unique<CMBCPlugin>(nullptr)->setPresetFolder(shared.c_str());
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(shared));
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), backslashed(shared));

    // Holding presets, the shared one is the default (an installation for everyone), and stays when remembered.
    std::filesystem::remove(shared + "Presets");
    ASSERT_TRUE(std::filesystem::create_directories(shared + "Presets/Mastering"));
    TestSupport::writeBytes(shared + "Presets/Mastering/Gentle Glue.fxp", {'x'});
    ASSERT_TRUE(std::filesystem::remove(sandbox.userStore()));
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(shared));
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), backslashed(shared));
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), backslashed(shared));
}
