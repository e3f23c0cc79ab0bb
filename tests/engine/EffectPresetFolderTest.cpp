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
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

namespace {

const char* const kProduct = "OXR MB Compressor";
const char* const kKey = "Software\\BRACKMOOR\\OXR MB Compressor\\";
const char* const kBelow = "/dAudio/OXR Compressor/MBC/";

std::string backslashed(std::string text)
{
    for (char& c : text)
        c = c == '/' ? '\\' : c;
    return text;
}

// One preset in a category of the content root at root ('/'-separated, final '/'), as an installation puts them.
void putPreset(const std::string& root)
{
    std::filesystem::create_directories(root + "Presets/Mastering");
    TestSupport::writeBytes(root + "Presets/Mastering/Gentle Glue.fxp", {'x'});
}

// The empty preset folders an effect makes below the content root at root.
void makeEmptyRoot(const std::string& root)
{
    for (const char* folder : {"Presets", "comps", "dpc"})
        std::filesystem::create_directories(root + folder);
}

// The value remembered for the user, as the registry holds it.
std::optional<std::vector<uint8_t>> rememberedValue()
{
    return TestSupport::RegistrySandbox::raw(kPlatRegistryCurrentUser, kKey, "PresetFolder");
}

std::vector<uint8_t> asStored(const std::string& text)
{
    return TestSupport::RegistrySandbox::utf16(std::u16string(text.begin(), text.end()));
}

} // namespace

// A new user's default with no preset anywhere lies in the user's own data folder, where the preset folders are
// made: also where the shared data folder could be made (the sandbox's does not exist and its parent is writable, as
// /usr/local/share is for root) and where it could not (a file stands there, which stops root too).
TEST(EffectPresetFolder, ANewUsersFoldersGoIntoTheirOwnDataFolder)
{
    {
        TestSupport::RegistrySandbox sandbox;
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        EXPECT_EQ(std::string(effect->getPresetFolder()), backslashed(sandbox.temp().file("data-home") + kBelow));
    }
    {
        TestSupport::RegistrySandbox sandbox;
        const std::string blocked = sandbox.temp().file("blocked");
        FILE* file = std::fopen(blocked.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        plat_folder_set_override(kPlatFolderSharedData, blocked.c_str());
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        EXPECT_EQ(std::string(effect->getPresetFolder()), backslashed(sandbox.temp().file("data-home") + kBelow));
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

// The default is the first content root that holds presets, searched as the XDG rules search data: the user's own
// one, then the shared one. An empty shared one (as an effect run by root leaves it; this user, root or not, may
// write it) never wins; an installation for everyone wins while the user's own holds no preset. Looking it up
// without an effect stores nothing for the user; once a folder is chosen, that is what a lookup gives.
TEST(EffectPresetFolder, TheFirstContentRootThatHoldsPresetsIsTheDefault)
{
    TestSupport::RegistrySandbox sandbox;
    const std::string shared = sandbox.temp().file("data-shared") + kBelow;
    const std::string own = sandbox.temp().file("data-home") + kBelow;
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));
    EXPECT_FALSE(rememberedValue());

    makeEmptyRoot(shared);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));
    putPreset(own);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));
    putPreset(shared);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));
    ASSERT_TRUE(std::filesystem::remove_all(own + "Presets"));
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(shared));
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_EQ(std::string(effect->getPresetFolder()), backslashed(shared));

    effect->setPresetFolder("/elsewhere/presets");
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), "\\elsewhere\\presets\\");
}

// Presets are counted as the preset browser lists them: a content root whose only files of a preset's name are a
// FIFO, a device or a dangling link holds none, and a link to a preset file counts.
TEST(EffectPresetFolder, OnlyRegularFilesCountAsPresets)
{
    TestSupport::RegistrySandbox sandbox;
    const std::string shared = sandbox.temp().file("data-shared") + kBelow;
    const std::string own = sandbox.temp().file("data-home") + kBelow;
    makeEmptyRoot(shared);
    std::filesystem::create_directories(shared + "Presets/Mastering");
    ASSERT_EQ(::mkfifo((shared + "Presets/Mastering/Zz Fifo.fxp").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", (shared + "comps/Null.fxp").c_str()), 0);
    ASSERT_EQ(::symlink("Gone.fxp", (shared + "dpc/Dangling.fxp").c_str()), 0);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));

    putPreset(own + "elsewhere/");
    ASSERT_EQ(::symlink((own + "elsewhere/Presets/Mastering/Gentle Glue.fxp").c_str(),
                        (shared + "Presets/Linked.fxp").c_str()),
              0);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(shared));
}

// $XDG_DATA_DIRS is a search path (a desktop session puts folders of its own first): the first entry whose content
// root holds presets is taken, past entries without one, with an empty one, or relative.
TEST(EffectPresetFolder, TheSharedDataFoldersAreSearchedInOrder)
{
    TestSupport::RegistrySandbox sandbox;
    plat_folder_set_override(kPlatFolderSharedData, nullptr);
    const std::string gnome = sandbox.temp().file("gnome");
    const std::string flatpak = sandbox.temp().file("flatpak");
    const std::string local = sandbox.temp().file("local");
    const std::string own = sandbox.temp().file("data-home") + kBelow;
    TestSupport::ScopedEnv dirs("XDG_DATA_DIRS", (gnome + ":" + flatpak + "::relative:" + local).c_str());
    makeEmptyRoot(flatpak + kBelow);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));

    putPreset(local + kBelow);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(local + kBelow));
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), backslashed(local + kBelow));
    ASSERT_TRUE(std::filesystem::remove(sandbox.userStore()));
    putPreset(gnome + kBelow);
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(gnome + kBelow));
}

// The rule for every user, root included (who writes almost everywhere): the user's own content root, then the
// shared ones in their search order; the first that holds presets, else the user's own.
TEST(EffectPresetFolder, TheDefaultIsTheFirstThatHoldsPresets)
{
    using PresetFolderChoice::Candidate;
    using PresetFolderChoice::Facts;
    const Facts none{false};
    const Facts presets{true};
    const struct {
        Facts own;
        std::vector<Facts> shared;
        Candidate chosen;
        size_t sharedIndex;
    } cases[] = {
        {none, {}, Candidate::Own, 0},
        {none, {none, none}, Candidate::Own, 0},             // empty shared ones, whoever may write them
        {presets, {none}, Candidate::Own, 0},
        {presets, {presets}, Candidate::Own, 0},             // the user's own presets before an installation
        {none, {presets}, Candidate::Shared, 0},             // an installation for everyone
        {none, {none, presets, presets}, Candidate::Shared, 1}, // the first in the search path
    };
    for (const auto& c : cases) {
        const PresetFolderChoice::Choice choice = PresetFolderChoice::chooseDefault(c.own, c.shared);
        EXPECT_EQ(choice.candidate, c.chosen) << &c - cases;
        EXPECT_EQ(choice.shared, c.sharedIndex) << &c - cases;
    }
}

// A content root remembered only as the default is searched for afresh each time an effect starts, by the search a
// new user's effect makes, and the folder found is remembered in its place when it is another (in the form defaults
// have always been remembered in). So an installation for this user made after one for everyone is taken (the user's
// own content root comes first), and one for everyone once the user's own holds no preset; whatever the remembered
// one holds, whoever may write it (the empty folders root's effect made in the shared data folder; files where its
// folders would go, which stop root too), and whichever session's search path found it. A folder the user chose on
// the system page stays, whatever it and the others hold.
TEST(EffectPresetFolder, ARememberedDefaultIsSearchedForAfreshAndAChoiceIsKept)
{
    TestSupport::RegistrySandbox sandbox;
    const std::string shared = sandbox.temp().file("data-shared") + kBelow;
    const std::string own = sandbox.temp().file("data-home") + kBelow;
    const std::string earlier = sandbox.temp().file("flatpak/exports/share") + kBelow;
    // The folder an effect takes with value remembered (a lookup gives the same), and the value remembered then.
    const auto takes = [](const std::string& value, const std::string& taken, const std::string& rememberedThen) {
        ASSERT_EQ(Norix::writePresetFolder(kProduct, value.c_str()), 1);
        EXPECT_EQ(CMBCPlugin::findPresetFolder(), taken) << value;
        EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), taken) << value;
        EXPECT_EQ(rememberedValue(), asStored(rememberedThen)) << value;
    };

    // An installation for everyone, remembered by an earlier start; then one for this user.
    putPreset(shared);
    takes(backslashed(shared), backslashed(shared), backslashed(shared));
    putPreset(own);
    takes(backslashed(shared), backslashed(own), backslashed(own));
    EXPECT_EQ(std::string(std::make_unique<CMBCPlugin>(nullptr)->getPresetFolder()), backslashed(own));
    putPreset(earlier);
    takes(backslashed(earlier), backslashed(own), backslashed(own));
    takes(shared, backslashed(shared), shared); // chosen on the system page
    // The user's own presets gone: the installation for everyone again.
    ASSERT_TRUE(std::filesystem::remove_all(own + "Presets"));
    takes(backslashed(own), backslashed(shared), backslashed(shared));
    takes(backslashed(earlier), backslashed(shared), backslashed(shared));

    // Empty folders, or files where they would go, remembered as the default.
    std::filesystem::remove_all(shared);
    putPreset(own);
    ASSERT_TRUE(std::filesystem::create_directories(shared));
    takes(backslashed(shared), backslashed(own), backslashed(own));
    ASSERT_TRUE(std::filesystem::remove_all(own + "Presets"));
    for (const char* blocked : {"Presets", "comps", "dpc"})
        TestSupport::writeBytes(shared + blocked, {'x'});
    EXPECT_EQ(CMBCPlugin::findPresetFolder(), backslashed(own));
    takes(backslashed(shared), backslashed(own), backslashed(own));
    takes(shared, backslashed(shared), shared);
    takes(own, backslashed(own), own);
}
