#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/CoreRegistry.h"
#include "platform/plat_registry.h"
#include "support/RegistryTestSandbox.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::RegistrySandbox;

constexpr const char* kKey = "Software\\BRACKMOOR\\Test Product\\";
constexpr uint32_t kString = kPlatRegistryTypeString;

class Registry : public ::testing::Test {
protected:
    std::optional<std::vector<uint8_t>> user(const char* name) const
    {
        return RegistrySandbox::raw(kPlatRegistryCurrentUser, kKey, name);
    }
    std::string read(const char* name, const char* defaultText, bool* found = nullptr)
    {
        char out[Core::kRegistryTextCapacity];
        memset(out, 'x', sizeof(out));
        bool result = Core::readRegistryString(kKey, name, out, defaultText);
        if (found != nullptr) {
            *found = result;
        }
        return out;
    }

    RegistrySandbox sandbox;
};

TEST_F(Registry, KeyPathIsBuiltFromMakerAndProduct)
{
    char key[Core::kRegistryKeyPathCapacity];
    EXPECT_EQ(Core::makeRegistryKeyPath(key, "BRACKMOOR", "OXR MB Compressor"), key);
    EXPECT_STREQ(key, "Software\\BRACKMOOR\\OXR MB Compressor\\");

    // A product name that would be cut gives no key at all, and an empty key is refused by reader and writer.
    EXPECT_STREQ(Core::makeRegistryKeyPath(key, "BRACKMOOR", std::string(240, 'p').c_str()), "");
    EXPECT_STREQ(Core::makeRegistryKeyPath(key, "BRACKMOOR", nullptr), "");
    EXPECT_FALSE(Core::writeRegistryString("", "Value", "text"));
    char out[Core::kRegistryTextCapacity];
    EXPECT_FALSE(Core::readRegistryString("", "Value", out, "default"));
    EXPECT_STREQ(out, "default");
    EXPECT_FALSE(std::filesystem::exists(sandbox.userStore()));
}

TEST_F(Registry, WrittenTextsReadBackUnchanged)
{
    std::string euros;
    for (int i = 0; i < 259; ++i) {
        euros += "\xE2\x82\xAC";  // 259 units in 777 bytes
    }
    const std::string texts[] = {
        "C:/Presets/MBC/",
        "100% sure %s %d",                                      // never a format
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E",  // two- to four-byte characters
        std::string(259, 'a'),                                  // the longest text a value holds
        euros,
    };
    for (size_t i = 0; i < std::size(texts); ++i) {
        std::string name = "Value" + std::to_string(i);
        ASSERT_TRUE(Core::writeRegistryString(kKey, name.c_str(), texts[i].c_str())) << i;
        bool found = false;
        EXPECT_EQ(read(name.c_str(), "default", &found), texts[i]) << i;
        EXPECT_TRUE(found);
    }

    // Stored as a string value of UTF-16 units with a two-byte terminator.
    uint32_t type = 0;
    auto bytes = RegistrySandbox::raw(kPlatRegistryCurrentUser, kKey, "Value2", &type);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(type, kString);
    EXPECT_EQ(*bytes, RegistrySandbox::utf16(u"Gr\u00FC\u00DFe \u20AC \U0001D11E"));

    // Key paths and value names compare without regard to case; a trailing '\\' does not matter.
    char out[Core::kRegistryTextCapacity];
    EXPECT_TRUE(Core::readRegistryString("software\\brackmoor\\TEST PRODUCT", "value0", out, nullptr));
    EXPECT_STREQ(out, "C:/Presets/MBC/");
    ASSERT_TRUE(Core::writeRegistryString("SOFTWARE\\Brackmoor\\test product", "VALUE0", "replaced"));
    EXPECT_EQ(read("Value0", nullptr), "replaced");

    // Every write replaced the store whole: nothing but the store is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.temp().file("config/brackmoor")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Registry, WriterRefusesWhatItCannotStore)
{
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Kept", "old"));
    struct Case {
        const char* name;
        std::string text;
        bool isNull;
    } cases[] = {
        {"Kept", "", false},
        {"Kept", "", true},
        {"Kept", std::string(260, 'a'), false},                  // one unit beyond the limit
        {"Kept", std::string(1200, 'a'), false},                 // far beyond it
        {"New", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Core::writeRegistryString(kKey, c.name, c.isNull ? nullptr : c.text.c_str()));
    }
    EXPECT_EQ(read("Kept", nullptr), "old");
    EXPECT_FALSE(user("New").has_value());

    // The machine-wide hive is never written.
    uint8_t byte = 1;
    EXPECT_EQ(plat_registry_set_value(kPlatRegistryLocalMachine, kKey, "X", kString, &byte, 1),
              kPlatRegistryWriteFailed);
    EXPECT_FALSE(std::filesystem::exists(sandbox.machineStore()));
}

TEST_F(Registry, MissingValueGivesTheDefaultAndStoresIt)
{
    bool found = true;
    EXPECT_EQ(read("LastUpdateCheck", "0", &found), "0");
    EXPECT_FALSE(found);
    EXPECT_EQ(user("LastUpdateCheck"), RegistrySandbox::utf16(u"0"));
    EXPECT_EQ(read("LastUpdateCheck", "5", &found), "0");
    EXPECT_TRUE(found);

    // No default, or an empty one: "" and nothing stored.
    EXPECT_EQ(read("NoDefault", nullptr, &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(read("EmptyDefault", "", &found), "");
    EXPECT_FALSE(user("NoDefault").has_value());
    EXPECT_FALSE(user("EmptyDefault").has_value());
}

TEST_F(Registry, MachineValueIsReadAndCopiedToTheUser)
{
    ASSERT_TRUE(sandbox.seedMachine(kKey, "Folder", kString, RegistrySandbox::utf16(u"/opt/presets")));
    ASSERT_TRUE(sandbox.seedMachine(kKey, "Empty", kString, RegistrySandbox::utf16(u"")));
    bool found = false;
    EXPECT_EQ(read("Folder", "default", &found), "/opt/presets");
    EXPECT_TRUE(found);
    EXPECT_EQ(user("Folder"), RegistrySandbox::utf16(u"/opt/presets"));

    // An empty machine value is a value: "" and true, and it is not copied (nor is the default written).
    EXPECT_EQ(read("Empty", "default", &found), "");
    EXPECT_TRUE(found);
    EXPECT_FALSE(user("Empty").has_value());

    // The user's own value wins over the machine's.
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Folder", "/home/me/presets"));
    EXPECT_EQ(read("Folder", "default"), "/home/me/presets");
}

TEST_F(Registry, StoredBytesAreReadAsUtf16WhateverTheirTypeAndTerminator)
{
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
        std::string expected;
    };
    std::vector<uint8_t> halfTerminator = RegistrySandbox::utf16(std::u16string(129, u'k'), false);
    halfTerminator.push_back(0);  // 259 bytes
    std::vector<uint8_t> fullLimit = RegistrySandbox::utf16(std::u16string(260, u'f'), false);  // 520 bytes
    std::vector<uint8_t> binary = {'h', 0, 'i', 0};
    std::vector<uint8_t> loneSurrogate = {0x00, 0xD8, 'a', 0, 0, 0};
    std::vector<uint8_t> embeddedZero = {'a', 0, 0, 0, 'b', 0, 0, 0};
    const Case cases[] = {
        {"HalfTerminator", kString, halfTerminator, std::string(129, 'k')},
        {"NoTerminatorAtLimit", kString, fullLimit, std::string(260, 'f')},
        {"BinaryType", 3, binary, "hi"},
        {"LoneSurrogate", kString, loneSurrogate, "\xEF\xBF\xBD" "a"},
        {"EmbeddedZero", kString, embeddedZero, "a"},
        {"NoBytes", kString, {}, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sandbox.seedUser(kKey, c.name, c.type, c.data));
        bool found = false;
        EXPECT_EQ(read(c.name, "default", &found), c.expected) << c.name;
        EXPECT_TRUE(found) << c.name;
    }
}

// A value too large for the readers is there: it is neither replaced by the default nor by the machine's value.
TEST_F(Registry, OversizedValueIsKeptAndOutputStaysBounded)
{
    std::vector<uint8_t> oversized = RegistrySandbox::utf16(std::u16string(300, u'o'));  // 602 bytes
    std::vector<uint8_t> justOver = RegistrySandbox::utf16(std::u16string(260, u'j'));   // 522 bytes
    ASSERT_TRUE(sandbox.seedUser(kKey, "Oversized", kString, oversized));
    ASSERT_TRUE(sandbox.seedUser(kKey, "JustOver", kString, justOver));
    ASSERT_TRUE(sandbox.seedMachine(kKey, "Oversized", kString, RegistrySandbox::utf16(u"machine")));
    for (const char* name : {"Oversized", "JustOver"}) {
        bool found = true;
        EXPECT_EQ(read(name, "default", &found), "default") << name;
        EXPECT_FALSE(found);
    }
    EXPECT_EQ(user("Oversized"), oversized);
    EXPECT_EQ(user("JustOver"), justOver);

    // Oversized only in the machine's hive: the default comes back and nothing is written for the user.
    ASSERT_TRUE(sandbox.seedMachine(kKey, "MachineOversized", kString, oversized));
    EXPECT_EQ(read("MachineOversized", "default"), "default");
    EXPECT_FALSE(user("MachineOversized").has_value());

    // A caller's smaller buffer: a stored text that does not fit is refused and kept; a default is cut between
    // characters; nothing is written past the buffer.
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Long", "0123456789"));
    char out[12];
    memset(out, '#', sizeof(out));
    EXPECT_FALSE(Core::readRegistryString(kKey, "Long", out, 8, "d\xC3\xA9" "faultxx"));
    EXPECT_STREQ(out, "d\xC3\xA9" "faul");
    EXPECT_EQ(std::string(out + 8, 4), "####");
    EXPECT_EQ(read("Long", nullptr), "0123456789");
    memset(out, '#', sizeof(out));
    EXPECT_FALSE(Core::readRegistryString(kKey, "Missing", out, 3, "\xE2\x82\xAC"));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(std::string(out + 3, 9), "#########");
    EXPECT_EQ(user("Missing"), RegistrySandbox::utf16(u"\u20AC"));  // the whole default is stored

    // The form without a capacity takes an array and its size: a value of the longest length (259 characters)
    // into char[256] is refused, with the default in the buffer and nothing written beyond it (ASan watches).
    const std::string longest(Core::kRegistryMaxTextUnits, 'v');
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Longest", longest.c_str()));
    struct {
        char text[256];
        char guard[8];
    } small;
    memset(&small, '#', sizeof(small));
    EXPECT_FALSE(Core::readRegistryString(kKey, "Longest", small.text, "short default"));
    EXPECT_STREQ(small.text, "short default");
    EXPECT_EQ(std::string(small.guard, 8), "########");
    char fits[Core::kRegistryMaxTextUnits + 1];
    EXPECT_TRUE(Core::readRegistryString(kKey, "Longest", fits, nullptr));
    EXPECT_EQ(std::string(fits), longest);
}

// A store that is not a well-formed store file is refused and never overwritten; the default comes back.
TEST_F(Registry, CorruptStoreIsRefusedAndKept)
{
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Value", "stored"));
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Other", "second"));
    const std::vector<uint8_t> good = TestSupport::readBytes(sandbox.userStore());

    auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> image = good;
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
        return image;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> corruptions = {
        {"empty file", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"trailing byte", trailing},
        {"bad magic", patched(0, {'X'})},
        {"other version", patched(8, {2})},
        {"count too high", patched(12, {3})},
        {"count huge", patched(12, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"key length huge", patched(16, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"empty key", patched(16, {0, 0, 0, 0})},
        {"data length past end", patched(28, {0xFF, 0x01, 0, 0})},
        {"zero byte in key", patched(32, {0})},
    };
    for (const auto& [what, image] : corruptions) {
        TestSupport::writeBytes(sandbox.userStore(), image);
        bool found = true;
        EXPECT_EQ(read("Value", "default", &found), "default") << what;
        EXPECT_FALSE(found) << what;
        EXPECT_FALSE(Core::writeRegistryString(kKey, "Value", "new")) << what;
        EXPECT_EQ(TestSupport::readBytes(sandbox.userStore()), image) << what;
    }

    // A duplicate key and name (as this store never writes it) is refused too.
    TestSupport::writeBytes(sandbox.userStore(), good);
    std::vector<uint8_t> duplicate = good;
    auto at = std::search(duplicate.begin(), duplicate.end(), std::begin("Other") , std::end("Other") - 1);
    ASSERT_NE(at, duplicate.end());
    std::copy_n("VALUE", 5, at);
    TestSupport::writeBytes(sandbox.userStore(), duplicate);
    EXPECT_EQ(read("Value", "default"), "default");

    // A machine-wide store that is corrupt gives the default, which is then not written for the user (the
    // machine's value may be there).
    TestSupport::writeBytes(sandbox.userStore(), good);
    std::filesystem::create_directories(std::filesystem::path(sandbox.machineStore()).parent_path());
    TestSupport::writeBytes(sandbox.machineStore(), {'b', 'a', 'd'});
    EXPECT_EQ(read("OnlyMachine", "default"), "default");
    EXPECT_FALSE(user("OnlyMachine").has_value());
    EXPECT_EQ(read("Value", "default"), "stored");
}

TEST_F(Registry, FailedWriteLeavesTheStoreAsItWas)
{
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Value", "stored"));
    const std::vector<uint8_t> before = TestSupport::readBytes(sandbox.userStore());
    {
        TestSupport::FileSizeLimit limit(before.size() + 8);  // the new store cannot be written whole
        EXPECT_FALSE(Core::writeRegistryString(kKey, "Another", std::string(200, 'a').c_str()));
    }
    EXPECT_EQ(TestSupport::readBytes(sandbox.userStore()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.temp().file("config/brackmoor")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(read("Value", nullptr), "stored");
}

TEST_F(Registry, DefaultStoresFollowTheXdgFolders)
{
    // Without overrides the hives live under the XDG configuration folders; relative entries are ignored.
    plat_registry_set_store_path(kPlatRegistryCurrentUser, nullptr);
    plat_registry_set_store_path(kPlatRegistryLocalMachine, nullptr);
    char path[4096];
    {
        TestSupport::ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config/");
        TestSupport::ScopedEnv dirs("XDG_CONFIG_DIRS", "relative/dir:/xdg/dirs:/etc/other");
        ASSERT_TRUE(plat_registry_store_path(kPlatRegistryCurrentUser, path, sizeof(path)));
        EXPECT_STREQ(path, "/xdg/config/brackmoor/registry.dat");
        ASSERT_TRUE(plat_registry_store_path(kPlatRegistryLocalMachine, path, sizeof(path)));
        EXPECT_STREQ(path, "/xdg/dirs/brackmoor/registry.dat");
    }
    {
        TestSupport::ScopedEnv config("XDG_CONFIG_HOME", "relative");
        TestSupport::ScopedEnv home("HOME", "/home/someone");
        TestSupport::ScopedEnv dirs("XDG_CONFIG_DIRS", nullptr);
        ASSERT_TRUE(plat_registry_store_path(kPlatRegistryCurrentUser, path, sizeof(path)));
        EXPECT_STREQ(path, "/home/someone/.config/brackmoor/registry.dat");
        ASSERT_TRUE(plat_registry_store_path(kPlatRegistryLocalMachine, path, sizeof(path)));
        EXPECT_STREQ(path, "/etc/xdg/brackmoor/registry.dat");
    }
    // The user's store is made, folders included, on the first write.
    TestSupport::ScopedEnv config("XDG_CONFIG_HOME", sandbox.temp().file("fresh/config").c_str());
    ASSERT_TRUE(Core::writeRegistryString(kKey, "Value", "made"));
    EXPECT_TRUE(std::filesystem::exists(sandbox.temp().file("fresh/config/brackmoor/registry.dat")));
    EXPECT_EQ(read("Value", nullptr), "made");
}

// Two processes (two hosts) writing into one store at once: the store's lock keeps every write.
TEST_F(Registry, WritersInTwoProcessesLoseNothing)
{
    constexpr int kWrites = 30;
    auto writeAll = [](const char* prefix) {
        bool ok = true;
        for (int i = 0; i < kWrites; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            ok = Core::writeRegistryString(kKey, name.c_str(), name.c_str()) && ok;
        }
        return ok;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(writeAll("Child") ? 0 : 1);
    }
    EXPECT_TRUE(writeAll("Parent"));
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* prefix : {"Child", "Parent"}) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            EXPECT_EQ(read(name.c_str(), nullptr), name);
        }
    }
}

// Two threads writing their own values into one store at once: no write is lost and the store stays whole.
TEST(ConcurrentRegistry, WritersOnTwoThreadsLoseNothing)
{
    RegistrySandbox sandbox;
    constexpr int kWrites = 40;
    auto writer = [](const char* prefix) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            EXPECT_TRUE(Core::writeRegistryString(kKey, name.c_str(), name.c_str()));
            char out[Core::kRegistryTextCapacity];
            EXPECT_TRUE(Core::readRegistryString(kKey, name.c_str(), out, nullptr));
        }
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            char out[Core::kRegistryTextCapacity];
            EXPECT_TRUE(Core::readRegistryString(kKey, name.c_str(), out, nullptr)) << name;
            EXPECT_EQ(name, out);
        }
    }
}

}  // namespace
