#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/CorePath.h"
#include "core/CoreRenumber.h"

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
};

const SplitCase kSplitCases[] = {
    {"C:/Presets/Init Preset.fxp", "C:", "/Presets/", "Init Preset", ".fxp"},
    {"archive.tar.gz", "", "", "archive.tar", ".gz"},
    {".hidden", "", "", "", ".hidden"},
    {"folder.old/file", "", "folder.old/", "file", ""},
    {"name", "", "", "name", ""},
    {"C:file.txt", "C:", "", "file", ".txt"},
    {"a\\b/c.d\\e.f", "", "a\\b/c.d\\", "e", ".f"},
    // The searched part ends at a second ':'; the extension runs on to the end.
    {"C:/x/y.txt:stream", "C:", "/x/", "y", ".txt:stream"},
    {"C:/x/y:stream.s", "C:", "/x/", "y", ":stream.s"},
    {"", "", "", "", ""},
};

TEST(CorePath, SplitPathFindsEveryPart)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        std::string drive(strlen(c.path) + 1, 'x'), folder = drive, name = drive, extension = drive;
        Core::splitPath(c.path, drive.data(), folder.data(), name.data(), extension.data());
        EXPECT_STREQ(drive.c_str(), c.drive);
        EXPECT_STREQ(folder.c_str(), c.folder);
        EXPECT_STREQ(name.c_str(), c.name);
        EXPECT_STREQ(extension.c_str(), c.extension);

        // The static-buffer splitters and the string forms follow the same rules.
        EXPECT_EQ(std::string(Core::getPathFolder(c.path)), std::string(c.drive) + c.folder);
        EXPECT_STREQ(Core::getPathBaseName(c.path), c.name);
        EXPECT_STREQ(Core::getPathExtension(c.path), c.extension);
        EXPECT_EQ(Core::getPathFolderString(c.path), std::string(c.drive) + c.folder);
        EXPECT_EQ(Core::getPathExtensionString(c.path), c.extension);
    }
}

TEST(CorePath, StaticSplittersAreOverwrittenAndBounded)
{
    const char* first = Core::getPathBaseName("a/one.txt");
    Core::getPathBaseName("b/two.txt");
    EXPECT_STREQ(first, "two");

    std::string longName(400, 'n');
    std::string longFolder = "C:" + std::string(300, 'f') + "/" + longName + ".ext";
    EXPECT_EQ(strlen(Core::getPathBaseName(longFolder.c_str())), 255u);
    EXPECT_EQ(std::string(Core::getPathFolder(longFolder.c_str())), "C:" + std::string(255, 'f'));
    std::string longExtension = "a." + std::string(300, 'e');
    EXPECT_EQ(strlen(Core::getPathExtension(longExtension.c_str())), 255u);
}

TEST(CorePath, CopiesIntoCallerBuffersAreBounded)
{
    char out[6];
    memset(out, 'x', sizeof(out));
    EXPECT_STREQ(Core::copyPathBaseName("dir/LongBaseName.fxp", out, sizeof(out)), "LongB");
    EXPECT_STREQ(Core::copyPathFolder("C:/folder/name.fxp", out, sizeof(out)), "C:/fo");
    EXPECT_STREQ(Core::copyPathExtension("name.extension", out, sizeof(out)), ".exte");
    EXPECT_STREQ(Core::copyPathExtension("dir.d/noext", out), "");
    EXPECT_STREQ(Core::convertPathSlashes(2, "C:\\a\\b\\c", out, sizeof(out)), "C:/a/");
}

TEST(CorePath, FileNameOfLastComponent)
{
    EXPECT_EQ(Core::getFileNameString("C:\\Presets/sub\\Lead.fxp"), "Lead.fxp");
    EXPECT_EQ(Core::getFileNameString("a/b/"), "");
    EXPECT_EQ(Core::getFileNameString("plain"), "plain");
}

TEST(CorePath, ExtensionLists)
{
    EXPECT_TRUE(Core::matchesExtensionList("Bank.FXB", ".fxp|.fxb"));
    EXPECT_TRUE(Core::matchesExtensionList("Bank.fxp", "fxp|.fxb"));
    EXPECT_FALSE(Core::matchesExtensionList("Bank.fx", ".fxp|.fxb"));
    EXPECT_TRUE(Core::matchesExtensionList("noextension", ".fxp|"));
    EXPECT_TRUE(Core::matchesExtensionList("noextension", "|.fxp"));
    EXPECT_FALSE(Core::matchesExtensionList("noextension", ".fxp"));
    EXPECT_FALSE(Core::matchesExtensionList("a.txt", ""));
}

TEST(CorePath, SlashConversions)
{
    char out[32];
    EXPECT_STREQ(Core::convertPathSlashes(2, "C:\\a\\b", out), "C:/a/b");
    EXPECT_STREQ(Core::convertPathSlashes(1, "C:/a/b", out), "C:\\a\\b");
    EXPECT_EQ(Core::convertPathSlashes(1, nullptr, out), nullptr);

    // Without a buffer the result lands in a buffer of 2048 bytes: longer paths are cut, not overflowed.
    std::string huge(5000, '/');
    const char* converted = Core::convertPathSlashes(1, huge.c_str(), nullptr);
    EXPECT_EQ(strlen(converted), 2047u);
    EXPECT_EQ(converted[0], '\\');

    std::string s = huge;
    EXPECT_EQ(strlen(Core::convertPathSlashesInString(1, &s)), 2047u);
    EXPECT_EQ(Core::convertPathSlashesInString(2, nullptr), nullptr);

    char p[8] = "a/b";
    Core::toBackslashes(p);
    EXPECT_STREQ(p, "a\\b");
    Core::toBackslashes(nullptr);
}

// The form a path is shown in: '/' separators, runs of them as one; nothing else changes.
TEST(CorePath, ShownPath)
{
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"\\tmp\\x\\MBC\\Presets\\\\Mastering\\Low End Focus.fxp", "/tmp/x/MBC/Presets/Mastering/Low End Focus.fxp"},
        {"/home/u/Presets//Cat/a.fxp", "/home/u/Presets/Cat/a.fxp"},
        {"//a\\/\\b///", "/a/b/"},
        {"relative\\name 100% %s.fxp", "relative/name 100% %s.fxp"},
        {"/Pr\xC3\xA9sets/", "/Pr\xC3\xA9sets/"},
        {"\\", "/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Core::shownPath(c.path), c.shown) << c.path;
    EXPECT_EQ(Core::shownPath(nullptr), "");
}

TEST(CorePath, TrailingSlash)
{
    char a[8] = "dir";
    char b[8] = "dir\\";
    char c[8] = "";
    Core::ensureTrailingSlash(a);
    Core::ensureTrailingSlash(b);
    Core::ensureTrailingSlash(c);
    EXPECT_STREQ(a, "dir/");
    EXPECT_STREQ(b, "dir\\");
    EXPECT_STREQ(c, "/");
    std::string s = "x/";
    Core::ensureTrailingSlashString(s);
    EXPECT_EQ(s, "x/");
    s.clear();
    Core::ensureTrailingSlashString(s);
    EXPECT_EQ(s, "/");
}

TEST(CorePath, ForbiddenFileNameCharacters)
{
    EXPECT_EQ(Core::removeForbiddenFileNameChars("My:Preset*v1.2"), "MyPresetv12");
    EXPECT_EQ(Core::removeForbiddenFileNameChars("^:*.\",/\\[];|=<>ok"), "ok");
    EXPECT_TRUE(Core::isFileNameCharAllowed('a'));
    EXPECT_TRUE(Core::isFileNameCharAllowed(' '));
    EXPECT_FALSE(Core::isFileNameCharAllowed('|'));
}

// Names from outside: whatever a stored or typed name holds, it names one file inside its folder; a name that
// needs no cleaning stays byte for byte as it is.
TEST(CorePath, CleanOutsideName)
{
    const std::pair<const char*, const char*> cases[] = {
        // Valid names, untouched.
        {"Gentle Glue", "Gentle Glue"},
        {"Rock & Roll - Joe's v1.2", "Rock & Roll - Joe's v1.2"},
        {"Wait...Drop.", "Wait...Drop."},
        {"Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5", "Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5"},
        {"100% %s ~ $HOME", "100% %s ~ $HOME"},
        {"", ""},
        // Separators, "." and ".." parts, leading dots, control characters.
        {"..", ""},
        {"../../../../x", "x"},
        {"..\\..\\..\\..\\x", "x"},
        {"AC/DC", "AC-DC"},
        {"Rock / Pop", "Rock - Pop"},
        {"/etc//passwd/", "etc-passwd"},
        {"a/./b/../c", "a-b-c"},
        {".hidden", "hidden"},
        {"...", ""},
        {"..../x", "-x"},
        {"a\tb\nc\x7F\x01", "abc"},
        {".\n./x", "x"},
        // C1 controls and bytes of no well-formed character: a terminal's CSI, a loaded state's junk.
        {"\xC2\x9B" "31m", "31m"},
        {"\xFF\xFE\xC0\xAF", ""},
        {"a\xC2\x85" "b\xC2\x80\xC2\x9F" "c", "abc"},
        {"Caf\xE9", "Caf"},
        {"ab\xE6\x97", "ab"},
        {"\xE0\x80\xAF" "x\xED\xA0\x80\xF4\x90\x80\x80", "x"},
        {".\xC2\x9B./x", "x"},
        {"a\xC0\xAF" "b", "ab"},
        // Well-formed characters beyond the C1 controls are kept.
        {"\xC2\xA0" "No\xC2\xA9 \xF0\x9F\x8E\xB5", "\xC2\xA0" "No\xC2\xA9 \xF0\x9F\x8E\xB5"},
    };
    for (const auto& [in, expected] : cases) {
        char name[64];
        snprintf(name, sizeof(name), "%s", in);
        Core::cleanOutsideName(name);
        EXPECT_STREQ(name, expected) << in;
        EXPECT_EQ(strpbrk(name, "/\\"), nullptr) << in;
        EXPECT_NE(name[0], '.') << in;
    }
    Core::cleanOutsideName(nullptr);
}

// A stored name is read as UTF-8 when it is well-formed as a whole, else in the Windows code page it was stored
// in; then it is cut to its field on whole characters and cleaned. What the code page makes of a name may be longer
// than the name: the cut comes after it.
TEST(CorePath, CopyOutsideName)
{
    const auto times = [](int n, const std::string& text) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    const std::string gr = "Gr\xC3\xB6\xC3\x9F" "e";
    const std::pair<std::string, std::string> cases[] = {
        // The code page: letters, signs, the bytes it leaves undefined, controls, separators, leading dots.
        {"Gr\xF6\xDF" "e", gr},
        {"Caf\xE9 \x80" "5", "Caf\xC3\xA9 \xE2\x82\xAC" "5"},
        {"A\x81\x8D\x8F\x90\x9D" "B\x01\x7F\x85", "AB\xE2\x80\xA6"},
        {"..\\Gr\xF6\xDF" "e/x", gr + "-x"},
        {"\xFF\xFE\xC0\xAF" "Dpc", "\xC3\xBF\xC3\xBE\xC3\x80\xC2\xAF" "Dpc"},
        {"Caf\xE9 \xC2\x85" "Bar", "Caf\xC3\xA9 \xC3\x82\xE2\x80\xA6" "Bar"}, // not UTF-8 as a whole
        // ... cut after it, on whole characters: 39 bytes become 78 (19 letters kept) or 117 (13 euro signs).
        {times(39, "\xE9"), times(19, "\xC3\xA9")},
        {times(39, "\x80"), times(13, "\xE2\x82\xAC")},
        {"x" + times(38, "\xE9"), "x" + times(19, "\xC3\xA9")},
        // Well-formed UTF-8 keeps its bytes; its C1 controls go.
        {gr, gr},
        {"\xC2\x9B" "31m \xF0\x9F\x8E\xB5", "31m \xF0\x9F\x8E\xB5"},
        {"\xC3\x81" "5", "\xC3\x81" "5"}, // "Á5", which the code page would read as "Ã" and a control
        // UTF-8 whose last character was cut short (as a cut inside a character left it) stays UTF-8.
        {times(35, "a") + "\xC3\xB6\xC3", times(35, "a") + "\xC3\xB6"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases) {
        const std::vector<char> exact(in.begin(), in.end());
        char field[40];
        memset(field, 'z', sizeof(field));
        Core::copyOutsideName(field, sizeof(field), exact.data(), exact.size());
        EXPECT_EQ(std::string(field), expected) << in;
    }
    char field[8] = "kept";
    Core::copyOutsideName(field, sizeof(field), nullptr, 3);
    EXPECT_STREQ(field, "");
    Core::copyOutsideName(field, 0, "x", 1);
    Core::copyOutsideName(nullptr, 8, "x", 1);
}

// A typed name "Category/Name" of two plain parts keeps its '/'; every other form is cleaned as a name from outside.
TEST(CorePath, TypedNamesMayNameOneCategory)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Live/Set1", "Live/Set1"},
        {"Pop and Rock/Punchy Mix", "Pop and Rock/Punchy Mix"},
        {"Gr\xC3\xB6\xC3\x9F" "e/\xE6\x97\xA5", "Gr\xC3\xB6\xC3\x9F" "e/\xE6\x97\xA5"},
        {"Live.v2/Set...1", "Live.v2/Set...1"},
        {"Plain", "Plain"},
        {"a/b/c", "a-b-c"},
        {"Live/", "Live"},
        {"/Set1", "Set1"},
        {"Live//Set1", "Live-Set1"},
        {"./Set1", "Set1"},
        {"../Set1", "Set1"},
        {"Live/..", "Live"},
        {".Live/Set1", "Live-Set1"},
        {"Live/.Set1", "Live-.Set1"},
        {"Live\\Set1", "Live-Set1"},
        {"Live/Se\\t1", "Live-Se-t1"},
        {"Live/Se\tt1", "Live-Set1"},
        {"Li\xC2\x9Bve/Set1", "Live-Set1"},
        {"Live/Set\xFF" "1", "Live-Set1"},
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(Core::isCategoryName(in), strcmp(in, expected) == 0 && strchr(in, '/') != nullptr) << in;
        char name[64];
        snprintf(name, sizeof(name), "%s", in);
        Core::cleanTypedName(name);
        EXPECT_STREQ(name, expected) << in;
    }
    EXPECT_FALSE(Core::isCategoryName(nullptr));
    Core::cleanTypedName(nullptr);
}

TEST(CorePath, StaysInsideFolder)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.fxp", true},          {"Live/Set1.fxp", true}, {"...fxp", true},        {"a/..b/c", true},
        {"..", false},            {"../x", false},         {"..\\x", false},      {"a/../../x", false},
        {"a\\..", false},       {"/etc/x", false},       {"\\x", false},        {"", false},
    };
    for (const auto& [relative, stays] : cases)
        EXPECT_EQ(Core::staysInsideFolder(relative), stays) << relative;
    EXPECT_FALSE(Core::staysInsideFolder(nullptr));
}

TEST(CorePath, StripBasePath)
{
    const char* path = "C:/Presets/Lead.fxp";
    EXPECT_EQ(Core::stripBasePath("C:\\Presets", path), path + 10);
    EXPECT_STREQ(Core::stripBasePath("C:\\Presets", path), "/Lead.fxp");
    const char* inner = "D:/x/C:/Presets/Lead.fxp";
    EXPECT_EQ(Core::stripBasePath("C:/Presets", inner), inner);
    EXPECT_EQ(Core::stripBasePath("C:/Presets/Lead.fxp/more", path), path);
}

TEST(CorePath, NormalizeFolderPath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a//b/../c", "C:\\a\\c\\"},
        {"a\\b\\", "a\\b\\"},
        {"/..", "\\..\\"},
        {"x/y/z/../../w", "x\\w\\"},
    };
    for (const auto& [in, expected] : cases) {
        std::string s = in;
        Core::normalizeFolderPath(s);
        EXPECT_EQ(s, expected) << in;
    }
    std::string empty;
    Core::normalizeFolderPath(empty);
    EXPECT_EQ(empty, "");
}

TEST(CorePath, PathComponents)
{
    Core::CPathComponents a("/a/b/c");
    EXPECT_STREQ(a.first, "a");
    EXPECT_STREQ(a.last, "c");
    EXPECT_STREQ(a.first + 2, "b");

    Core::CPathComponents b("a/b/");
    EXPECT_STREQ(b.first, "a");
    EXPECT_STREQ(b.last, "");

    Core::CPathComponents c("abc");
    EXPECT_EQ(c.first, c.last);
    EXPECT_STREQ(c.last, "abc");

    std::string huge = "/" + std::string(3000, 'q') + "/tail";
    Core::CPathComponents d(huge.c_str());
    EXPECT_EQ(strlen(d.first), sizeof(d.text) - 4);
}

TEST(CoreRenumber, ReplacesTheFirstNonZeroNumber)
{
    const struct {
        const char* text;
        int number;
        const char* expected;  // null: no number to replace
    } cases[] = {
        {"Comp1", 3, "Comp3"},    {"DPC1Patt", 4, "DPC4Patt"}, {"AddComp1", 2, "AddComp2"},
        {"B1 Mod x2", 2, "B2 Mod x2"}, {"x 1", 2, "x2"},      {"x-1", 2, "x2"},
        {"Comp0", 3, nullptr},    {"INPUT GAIN", 1, nullptr},  {"", 1, nullptr},
        {"B1 Ratio", 0, "B0 Ratio"}, {"a10b", 7, "a7b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[32];
        strcpy(buffer, c.text);
        char* result = Core::replaceFirstNumber(buffer, c.number);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, nullptr);
            EXPECT_STREQ(buffer, c.text);
        } else {
            EXPECT_EQ(result, buffer);
            EXPECT_STREQ(buffer, c.expected);
        }
    }
}

TEST(CoreRenumber, NeverWritesPastTheBuffer)
{
    // In place, a longer number does not fit the caller's text and is refused.
    char text[6] = "Comp1";
    EXPECT_EQ(Core::replaceFirstNumber(text, 12345), nullptr);
    EXPECT_STREQ(text, "Comp1");

    char out[6] = "keep";
    EXPECT_EQ(Core::replaceFirstNumberInto(out, sizeof(out), "Comp1", 10), nullptr);
    EXPECT_STREQ(out, "keep");
    char big[16];
    EXPECT_STREQ(Core::replaceFirstNumberInto(big, sizeof(big), "Comp1", 10), "Comp10");
}

}  // namespace
