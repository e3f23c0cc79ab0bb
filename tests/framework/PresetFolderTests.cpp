/*
 * Checks how a product's preset folder is looked up, stored and kept in the registry, inside a
 * sandbox. A read takes the user's setting first, then the machine's, then the default, and a
 * value found in one of the later places is written to the user's key. The tests call the
 * functions under test through read() and inspect the raw stored bytes through stored(), so a
 * wrong answer and a wrong stored value show up separately.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CoreRegistry.h"
#include "framework/PresetFolderSetting.h"
#include "platform/plat_registry.h"
#include "support/RegistryTestSandbox.h"

namespace {

using TestSupport::RegistrySandbox;

constexpr const char* kProduct = "OXR MB Compressor";
// The last part of the path is the product name, so this must change together with kProduct;
// otherwise stored() looks at a different key from the one the functions use.
constexpr const char* kKey = "Software\\BRACKMOOR\\OXR MB Compressor\\";

class PresetFolder : public ::testing::Test {
protected:
    static std::string read(const char* product, const char* defaultFolder)
    {
        // The string starts with other text so that a call which leaves it alone is noticed. The
        // returned pointer must be the one passed in.
        std::string out = "junk";
        EXPECT_EQ(Norix::readPresetFolder(&out, product, defaultFolder), &out);
        return out;
    }
    static std::optional<std::vector<uint8_t>> stored(const char* key = kKey)
    {
        // Returns the undecoded bytes, or no value when nothing is stored, so the tests also pin
        // the UTF-16 form of the text.
        return RegistrySandbox::raw(kPlatRegistryCurrentUser, key, "PresetFolder");
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with its own
    // sandbox.
    RegistrySandbox sandbox;
};

TEST_F(PresetFolder, MissingSettingGivesTheDefaultAndStoresIt)
{
    EXPECT_EQ(read(kProduct, "/srv/presets/MBC/"), "/srv/presets/MBC/");
    EXPECT_EQ(stored(), RegistrySandbox::utf16(u"/srv/presets/MBC/"));
    // From now on the stored default is the setting, whatever default a later caller gives.
    EXPECT_EQ(read(kProduct, "/elsewhere/"), "/srv/presets/MBC/");
}

TEST_F(PresetFolder, NullDefaultIsBuiltFromTheSharedProgramFilesFolder)
{
    std::string expected = sandbox.temp().file("data-shared") + "/Brackmoor/" + kProduct;
    // The built default has no slash at its end, unlike the one in the test above. It is stored as
    // well, which the registry read with a null default confirms.
    EXPECT_EQ(read(kProduct, nullptr), expected);
    char out[Core::kRegistryTextCapacity];
    ASSERT_TRUE(Core::readRegistryString(kKey, "PresetFolder", out, nullptr));
    EXPECT_EQ(out, expected);
}

TEST_F(PresetFolder, MachineSettingIsCopiedToTheUser)
{
    // There is no user value at this point, so the machine's folder wins over the default that is
    // passed in.
    ASSERT_TRUE(sandbox.seedMachine(kKey, "PresetFolder", kPlatRegistryTypeString,
                                    RegistrySandbox::utf16(u"/opt/brackmoor/presets")));
    EXPECT_EQ(read(kProduct, "/default/"), "/opt/brackmoor/presets");
    EXPECT_EQ(stored(), RegistrySandbox::utf16(u"/opt/brackmoor/presets"));
}

TEST_F(PresetFolder, WrittenFolderComesBackUnchanged)
{
    // The samples are chosen for what could change them on the way: percent signs that a
    // formatting call would interpret, backslashes, and a two-byte UTF-8 character that must
    // survive the conversion to UTF-16 and back.
    const char* folders[] = {"/home/me/100% presets/%s/", "C:\\Presets\\", "/home/me/Pr\xC3\xA9sets"};
    for (const char* folder : folders) {
        EXPECT_EQ(Norix::writePresetFolder(kProduct, folder), 1);
        EXPECT_EQ(read(kProduct, "/default/"), folder);
    }

    // Nothing stored: an empty or null folder, one longer than a registry text; the setting stays.
    EXPECT_EQ(Norix::writePresetFolder(kProduct, ""), 0);
    EXPECT_EQ(Norix::writePresetFolder(kProduct, nullptr), 0);
    EXPECT_EQ(Norix::writePresetFolder(kProduct, std::string(300, 'p').c_str()), 0);
    EXPECT_EQ(read(kProduct, "/default/"), "/home/me/Pr\xC3\xA9sets");
}

TEST_F(PresetFolder, ProductsHaveSeparateSettings)
{
    ASSERT_EQ(Norix::writePresetFolder(kProduct, "/presets/mbc"), 1);
    ASSERT_EQ(Norix::writePresetFolder("Other Product", "/presets/other"), 1);
    EXPECT_EQ(read(kProduct, "/default/"), "/presets/mbc");
    EXPECT_EQ(read("Other Product", "/default/"), "/presets/other");
    // Reads the second product's key directly, which shows that the product name selects the key
    // and not the value name.
    EXPECT_EQ(stored("Software\\BRACKMOOR\\Other Product\\"), RegistrySandbox::utf16(u"/presets/other"));
}

TEST_F(PresetFolder, UnreadableSettingIsKept)
{
    // A value longer than the readers take (written by something else) is not replaced by the default.
    std::vector<uint8_t> oversized = RegistrySandbox::utf16(std::u16string(400, u'p'));
    ASSERT_TRUE(sandbox.seedUser(kKey, "PresetFolder", kPlatRegistryTypeString, oversized));
    // The caller gets the default, as with a missing setting, but here it must not be stored: that
    // would overwrite the 400-character value.
    EXPECT_EQ(read(kProduct, "/default/"), "/default/");
    EXPECT_EQ(stored(), oversized);

    // A product name too long for a key path reaches no key at all.
    std::string longProduct(300, 'x');
    EXPECT_EQ(Norix::writePresetFolder(longProduct.c_str(), "/presets"), 0);
    EXPECT_EQ(read(longProduct.c_str(), "/default/"), "/default/");
    EXPECT_EQ(Norix::readPresetFolder(nullptr, kProduct, "/default/"), nullptr);
}

}  // namespace
