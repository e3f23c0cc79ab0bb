// "cmake --install" of this build: the VST 2.4 library and the VST 3 bundle land where hosts scan for them, and the
// factory presets where the plug-in looks for them, for the whole system or for one user as the prefix says; the
// installed oxr-render finds the installed plug-in and presets. An installation for everyone is open to all whatever
// the umask, and "cmake -P <build>/uninstall.cmake" takes back what was installed, and nothing else.
#include "support/TempFolder.h"
#include "support/process/RenderProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

using TestSupport::TempFolder;

const std::string kName = NORIX_PLUGIN_NAME;

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs a shell command line; its standard output and error together.
Outcome run(const std::string& command)
{
    Outcome result;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    result.status = ::pclose(pipe);
    return result;
}

// The text as one word of a shell command, whatever it holds.
std::string quoted(const std::string& text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// A path as the installation's messages write it in a command: as it is when it holds only letters, digits and
// "_./+-", else quoted for the shell.
std::string shellWord(const std::string& path)
{
    const bool plain = path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-") ==
                       std::string::npos;
    return plain ? path : quoted(path);
}

bool isFile(const std::string& path, bool executable = false)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (!executable || (status.st_mode & S_IXUSR) != 0);
}

// Installs the build under prefix with HOME set to home (and the user's data folder in it); shell words before the
// command may set the umask. build spells the build tree (another spelling: a link to it).
Outcome install(const std::string& prefix, const std::string& home, const std::string& before = "",
                const std::string& build = NORIX_BINARY_DIR)
{
    return run(before + "HOME=" + quoted(home) + " XDG_DATA_HOME=" + quoted(home + "/.local/share") + " " +
               quoted(NORIX_CMAKE_COMMAND) + " --install " + quoted(build) + " --prefix " + quoted(prefix));
}

// The removal of what this user installed from the build tree, spelled as build.
Outcome uninstall(const std::string& build = NORIX_BINARY_DIR)
{
    return run(quoted(NORIX_CMAKE_COMMAND) + " -P " + quoted(build + "/uninstall.cmake"));
}

// Every path below folder, relative to it, sorted.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(entry.path().lexically_relative(folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

unsigned mode(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// What this user installed from the build tree is recorded there: each test sets the record aside for its time and
// puts it back after, so that the record stays as it was and a removal takes back the test's own installations alone.
class RecordSetAside {
public:
    RecordSetAside()
        : record_(std::string(NORIX_BINARY_DIR) + "/install_record_" + std::to_string(::geteuid()) + ".txt")
    {
        aside_ = std::rename(record_.c_str(), (record_ + ".aside").c_str()) == 0;
    }
    ~RecordSetAside()
    {
        if (aside_)
            std::rename((record_ + ".aside").c_str(), record_.c_str());
        else
            std::remove(record_.c_str());
    }
    RecordSetAside(const RecordSetAside&) = delete;
    RecordSetAside& operator=(const RecordSetAside&) = delete;

private:
    std::string record_;
    bool aside_ = false;
};

// The text with each run of white space as one space (cmake wraps its messages' lines).
std::string flattened(const std::string& text)
{
    std::string flat;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space)
            flat += c;
        else if (!flat.empty() && flat.back() != ' ')
            flat += ' ';
    }
    return flat;
}

// The SHA-256 of a file's content, in hex.
std::string sha256(const std::string& path)
{
    const Outcome sum = run("sha256sum " + quoted(path));
    return sum.status == 0 ? sum.out.substr(0, 64) : std::string();
}

// Changes one byte of a file in place, its size kept, such that the SHA-256 of the new content begins with the same
// hex digit as the old one's: a content check cut down to the size, or to the hash's first digit, takes it for the
// file as installed.
bool changeKeepingSizeAndFirstHexDigit(const std::string& path)
{
    const std::vector<unsigned char> before = TestSupport::readBytes(path);
    const std::string hash = sha256(path);
    for (unsigned flip = 1; flip < 256 && !before.empty(); ++flip) {
        std::vector<unsigned char> after = before;
        after.back() = static_cast<unsigned char>(after.back() ^ flip);
        TestSupport::writeBytes(path, after);
        const std::string now = sha256(path);
        if (now.size() == 64 && now != hash && now[0] == hash[0])
            return true;
    }
    return false;
}

// The factory presets installed below a content root, a few of each kind.
void expectPresetsIn(const std::string& root)
{
    for (const char* preset : {"Presets/Init Preset.fxp", "Presets/Mastering/Gentle Glue.fxp", "comps/Brickwall.fxp",
                               "dpc/Flat.fxp", "dpc/Pump/Quarter Pump.fxp"})
        EXPECT_TRUE(isFile(root + preset)) << root + preset;
}

// The preset folder the installed oxr-render reports, for a user with nothing remembered yet.
std::string listedPresetFolder(const std::string& program, const std::string& environment)
{
    const Outcome list = run(environment + " " + quoted(program) + " --list-presets");
    EXPECT_EQ(list.status, 0) << list.out;
    const size_t at = list.out.find("preset folder: ");
    return at == std::string::npos ? list.out : list.out.substr(at + 15, list.out.find('\n', at) - at - 15);
}

// The record of what this user installed from the build tree (or another tree).
std::string recordFile(const std::string& tree = NORIX_BINARY_DIR)
{
    return tree + "/install_record_" + std::to_string(::geteuid()) + ".txt";
}

// Rewrites the record as one written before the folders an installation was given were recorded: its "file" and
// "folder" lines alone.
void keepOnlyFileAndFolderLines()
{
    const std::vector<unsigned char> bytes = TestSupport::readBytes(recordFile());
    const std::string lines(bytes.begin(), bytes.end());
    std::string kept;
    size_t dropped = 0;
    for (size_t at = 0, end = 0; at < lines.size(); at = end + 1) {
        end = std::min(lines.find('\n', at), lines.size());
        const std::string line = lines.substr(at, end - at);
        if (line.starts_with("file\t") || line.starts_with("folder\t"))
            kept += line + "\n";
        else
            ++dropped;
    }
    EXPECT_GT(dropped, 0u) << "the record holds no given folders to leave out";
    TestSupport::writeBytes(recordFile(), std::vector<unsigned char>(kept.begin(), kept.end()));
}

// Each path below folder (links not followed), with the size and a hash of each file's content.
std::vector<std::string> fingerprint(const std::string& folder)
{
    std::vector<std::string> all;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string entry = it->path().lexically_relative(folder).string();
        if (it->is_regular_file() && !it->is_symlink()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::string bytes(static_cast<size_t>(it->file_size()), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            entry += " " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>()(bytes));
        }
        all.push_back(entry);
    }
    std::sort(all.begin(), all.end());
    return all;
}

// How often text holds part.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A folder of the build tree that a test links to: a copy is kept, and should the test's removal change the folder
// (a removal gone through the link), it is put back, so that a failing test leaves the tree as it was built.
class BuildTreeFolderKept {
public:
    explicit BuildTreeFolderKept(std::string folder) : folder_(std::move(folder)), before_(fingerprint(folder_))
    {
        const Outcome copied = run("cp -a " + quoted(folder_) + " " + quoted(copy_.file("kept")));
        EXPECT_EQ(copied.status, 0) << copied.out;
    }
    ~BuildTreeFolderKept()
    {
        if (!unchanged()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
            run("cp -a " + quoted(copy_.file("kept")) + " " + quoted(folder_));
        }
    }
    BuildTreeFolderKept(const BuildTreeFolderKept&) = delete;
    BuildTreeFolderKept& operator=(const BuildTreeFolderKept&) = delete;

    bool unchanged() const { return fingerprint(folder_) == before_; }
    size_t entries() const { return before_.size(); }

private:
    const std::string folder_;
    std::vector<std::string> before_;
    TempFolder copy_;
};

// A build tree of the test's own at tree, configured from the source tree with options and without its tests (from
// the folder that holds it): its installation and removal read only what it was configured with and the built files,
// which giveBuiltFiles puts into it.
Outcome configureTree(const std::string& tree, const std::string& options = "")
{
    const std::string holder = std::filesystem::path(tree).parent_path().string();
    std::filesystem::create_directories(holder);
    return run("cd " + quoted(holder) + " && " + quoted(NORIX_CMAKE_COMMAND) + " -S " + quoted(NORIX_SOURCE_DIR) +
               " -B " + quoted(tree) + " -G Ninja -DNORIX_BUILD_TESTS=OFF " + options);
}

// Copies the built files (the library, the bundle, the factory presets, oxr-render) into tree where a build puts
// them: the first copy that failed, else a status of 0.
Outcome giveBuiltFiles(const std::string& tree)
{
    for (const std::string& built : {std::string(NORIX_PLUGIN_PATH), std::string(NORIX_VST3_BUNDLE_PATH),
                                     std::string(NORIX_BINARY_DIR) + "/resources/RESOURCE2/presets",
                                     HostTests::renderProgram()}) {
        const std::filesystem::path place =
            std::filesystem::path(tree) / std::filesystem::path(built).lexically_relative(NORIX_BINARY_DIR);
        std::filesystem::create_directories(place.parent_path());
        const Outcome copied = run("cp -a " + quoted(built) + " " + quoted(place.string()));
        if (copied.status != 0)
            return copied;
    }
    return Outcome{0, ""};
}

TEST(Install, SystemWidePrefixGivesLibVstAndLibVst3)
{
    RecordSetAside record;
    TempFolder root;
    const std::string prefix = root.file("usr/local");
    const Outcome installed = install(prefix, root.file("home"));
    ASSERT_EQ(installed.status, 0) << installed.out;

    const std::string bundle = prefix + "/lib/vst3/" + kName + ".vst3";
    EXPECT_TRUE(isFile(prefix + "/lib/vst/" + kName + ".so"));
    EXPECT_TRUE(isFile(bundle + "/Contents/x86_64-linux/" + kName + ".so"));
    ASSERT_TRUE(isFile(prefix + "/bin/oxr-render", true));

    // The installed program finds the installed plug-in beside it, and renders through it.
    const Outcome version = run(quoted(prefix + "/bin/oxr-render") + " --version");
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_NE(version.out.find("VST 3 bundle:    " + prefix + "/bin/../lib/vst3/" + kName + ".vst3\n"),
              std::string::npos)
        << version.out;
    EXPECT_NE(version.out.find("VST 2.4 library: " + prefix + "/bin/../lib/vst/" + kName + ".so\n"),
              std::string::npos)
        << version.out;
    for (const char* format : {"vst2", "vst3"}) {
        const Outcome list = run(quoted(prefix + "/bin/oxr-render") + " --list-parameters --format " + format);
        EXPECT_EQ(list.status, 0) << list.out;
        EXPECT_NE(list.out.find("104 parameters"), std::string::npos) << list.out;
    }

    // The presets in <prefix>/share, where the plug-in finds them in the shared data folders' search path, also
    // behind a desktop session's own folder.
    const std::string presets = prefix + "/share/dAudio/OXR Compressor/MBC/";
    expectPresetsIn(presets);
    EXPECT_EQ(listedPresetFolder(prefix + "/bin/oxr-render",
                                 "HOME=" + quoted(root.file("user")) + " XDG_CONFIG_HOME=" + quoted(root.file("config")) +
                                     " XDG_DATA_HOME=" + quoted(root.file("user/.local/share")) +
                                     " XDG_DATA_DIRS=" + quoted(root.file("gnome") + ":" + prefix + "/share:/usr/share")),
              presets + " (the factory presets are there)");
}

TEST(Install, PrefixInsideHomeGivesThePerUserFolders)
{
    RecordSetAside record;
    TempFolder root;
    const std::string home = root.file("home");
    const std::string prefix = home + "/.local";
    const Outcome installed = install(prefix, home);
    ASSERT_EQ(installed.status, 0) << installed.out;

    EXPECT_TRUE(isFile(home + "/.vst/" + kName + ".so"));
    EXPECT_TRUE(isFile(home + "/.vst3/" + kName + ".vst3/Contents/x86_64-linux/" + kName + ".so"));
    ASSERT_TRUE(isFile(prefix + "/bin/oxr-render", true));
    EXPECT_FALSE(isFile(prefix + "/lib/vst/" + kName + ".so"));

    const Outcome version = run("HOME=" + quoted(home) + " " + quoted(prefix + "/bin/oxr-render") + " --version");
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_NE(version.out.find("VST 3 bundle:    " + home + "/.vst3/" + kName + ".vst3\n"), std::string::npos)
        << version.out;

    // The presets in the user's data folder, which the plug-in takes when no shared one exists.
    const std::string presets = home + "/.local/share/dAudio/OXR Compressor/MBC/";
    expectPresetsIn(presets);
    EXPECT_EQ(listedPresetFolder(prefix + "/bin/oxr-render",
                                 "HOME=" + quoted(home) + " XDG_CONFIG_HOME=" + quoted(root.file("config")) +
                                     " XDG_DATA_HOME=" + quoted(home + "/.local/share") +
                                     " XDG_DATA_DIRS=" + quoted(root.file("shared"))),
              presets + " (the factory presets are there)");
}

TEST(Install, ForEveryoneOpenToAllWhateverTheUmask)
{
    // Under umask 077: the folders the installation makes 0755, the presets 0644, the plug-in's library (in both
    // places) and oxr-render 0755; bin/, there before with a mode of its own, keeps it.
    RecordSetAside record;
    TempFolder root;
    const std::string prefix = root.file("usr/local");
    std::filesystem::create_directories(prefix + "/bin");
    ::chmod((prefix + "/bin").c_str(), 0700);
    const Outcome installed = install(prefix, root.file("home"), "umask 077; ");
    ASSERT_EQ(installed.status, 0) << installed.out;

    std::string wrong;
    size_t checked = 0;
    for (const std::string& path : listing(prefix)) {
        const std::string full = prefix + "/" + path;
        const bool program = path.ends_with(kName + ".so") || path == "bin/oxr-render";
        const unsigned expected = path == "bin" ? 0700 : std::filesystem::is_directory(full) || program ? 0755 : 0644;
        if (mode(full) != expected) {
            char octal[16];
            std::snprintf(octal, sizeof octal, " %o\n", mode(full));
            wrong += path + octal;
        }
        ++checked;
    }
    EXPECT_EQ(wrong, "");
    EXPECT_GT(checked, 40u);
}

TEST(Install, RemovalTakesBackWhatTheInstallationsMadeAndNothingElse)
{
    RecordSetAside record;
    TempFolder root;
    const std::string home = root.file("home");
    const std::string prefix = root.file("usr/local");
    // Folders there before, with modes of their own.
    std::filesystem::create_directories(home + "/.local/share");
    std::filesystem::create_directories(prefix + "/share");
    ::chmod((home + "/.local/share").c_str(), 0700);
    ::chmod((prefix + "/share").c_str(), 0750);
    // The installation for everyone twice over: the second finds every folder there, made by the first.
    for (const std::string& at : {home + "/.local", prefix, prefix}) {
        const Outcome installed = install(at, home);
        ASSERT_EQ(installed.status, 0) << installed.out;
    }

    // Meanwhile: a preset of the user's own among the factory presets, a factory preset saved over, another
    // plug-in beside ours.
    const std::string userPresets = home + "/.local/share/dAudio/OXR Compressor/MBC/";
    const std::string sharedPresets = prefix + "/share/dAudio/OXR Compressor/MBC/";
    TestSupport::writeBytes(userPresets + "Presets/Mastering/Mine.fxp", {1, 2, 3});
    TestSupport::writeBytes(sharedPresets + "dpc/Flat.fxp", {4, 5, 6});
    std::filesystem::create_directories(prefix + "/lib/vst3/Other.vst3");
    // A factory preset changed in place: the same size (more than a few bytes), a hash with the same first digit.
    const std::string changed = sharedPresets + "Presets/Mastering/Gentle Glue.fxp";
    const auto changedSize = std::filesystem::file_size(changed);
    ASSERT_GT(changedSize, 100u);
    ASSERT_TRUE(changeKeepingSizeAndFirstHexDigit(changed));
    ASSERT_EQ(std::filesystem::file_size(changed), changedSize);
    const std::vector<unsigned char> changedBytes = TestSupport::readBytes(changed);

    const Outcome removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.out;
    const std::vector<std::string> left = {
        "home",
        "home/.local",
        "home/.local/share",
        "home/.local/share/dAudio",
        "home/.local/share/dAudio/OXR Compressor",
        "home/.local/share/dAudio/OXR Compressor/MBC",
        "home/.local/share/dAudio/OXR Compressor/MBC/Presets",
        "home/.local/share/dAudio/OXR Compressor/MBC/Presets/Mastering",
        "home/.local/share/dAudio/OXR Compressor/MBC/Presets/Mastering/Mine.fxp",
        "usr",
        "usr/local",
        "usr/local/lib",
        "usr/local/lib/vst3",
        "usr/local/lib/vst3/Other.vst3",
        "usr/local/share",
        "usr/local/share/dAudio",
        "usr/local/share/dAudio/OXR Compressor",
        "usr/local/share/dAudio/OXR Compressor/MBC",
        "usr/local/share/dAudio/OXR Compressor/MBC/Presets",
        "usr/local/share/dAudio/OXR Compressor/MBC/Presets/Mastering",
        "usr/local/share/dAudio/OXR Compressor/MBC/Presets/Mastering/Gentle Glue.fxp",
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc",
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc/Flat.fxp",
    };
    EXPECT_EQ(listing(root.path()), left) << removed.out;
    EXPECT_EQ(TestSupport::readBytes(changed), changedBytes);
    EXPECT_EQ(mode(home + "/.local/share"), 0700u);
    EXPECT_EQ(mode(prefix + "/share"), 0750u);
    EXPECT_EQ(TestSupport::readBytes(sharedPresets + "dpc/Flat.fxp"), (std::vector<unsigned char>{4, 5, 6}));

    // What stayed is still recorded: once the user's preset and the other plug-in are gone, the folders the
    // installations made go too, and those there before stay.
    std::filesystem::remove(userPresets + "Presets/Mastering/Mine.fxp");
    std::filesystem::remove(prefix + "/lib/vst3/Other.vst3");
    const Outcome again = uninstall();
    ASSERT_EQ(again.status, 0) << again.out;
    const std::vector<std::string> leftAtLast = {
        "home",
        "home/.local",
        "home/.local/share",
        "usr",
        "usr/local",
        "usr/local/share",
        "usr/local/share/dAudio",
        "usr/local/share/dAudio/OXR Compressor",
        "usr/local/share/dAudio/OXR Compressor/MBC",
        "usr/local/share/dAudio/OXR Compressor/MBC/Presets",
        "usr/local/share/dAudio/OXR Compressor/MBC/Presets/Mastering",
        "usr/local/share/dAudio/OXR Compressor/MBC/Presets/Mastering/Gentle Glue.fxp",
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc",
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc/Flat.fxp",
    };
    EXPECT_EQ(listing(root.path()), leftAtLast) << again.out;
}

TEST(Install, RemovalPassesNoLinkBelowTheFoldersItWasGiven)
{
    // Below the folders an installation for everyone was given, links put where it installed: the VST 3 bundle
    // replaced by a link to a copy of it (as developers link the build's own bundle), the dpc/ preset folder moved
    // elsewhere and linked back, the VST 2.4 library replaced by a link to a copy. The removal keeps each link, lists
    // it, and touches nothing behind it. A given folder that is itself a link (a user's ~/.vst3 on another disk) is
    // passed as before: the installation for that user goes through it.
    RecordSetAside record;
    TempFolder root;
    const std::string home = root.file("home");
    const std::string prefix = root.file("usr/local");
    const std::string elsewhere = root.file("elsewhere");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(elsewhere + "/disk/vst3");
    std::filesystem::create_directory_symlink(elsewhere + "/disk/vst3", home + "/.vst3");
    for (const std::string& at : {home + "/.local", prefix}) {
        const Outcome installed = install(at, home);
        ASSERT_EQ(installed.status, 0) << installed.out;
    }
    ASSERT_TRUE(isFile(elsewhere + "/disk/vst3/" + kName + ".vst3/Contents/x86_64-linux/" + kName + ".so"));

    const std::string bundle = prefix + "/lib/vst3/" + kName + ".vst3";
    const std::string library = prefix + "/lib/vst/" + kName + ".so";
    const std::string dpc = prefix + "/share/dAudio/OXR Compressor/MBC/dpc";
    std::filesystem::copy(bundle, elsewhere + "/bundle copy", std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directory_symlink(elsewhere + "/bundle copy", bundle);
    std::filesystem::rename(dpc, elsewhere + "/dpc");
    std::filesystem::create_directory_symlink(elsewhere + "/dpc", dpc);
    std::filesystem::copy_file(library, elsewhere + "/library copy.so");
    std::filesystem::remove(library);
    std::filesystem::create_symlink(elsewhere + "/library copy.so", library);
    std::vector<std::string> behind;
    for (const std::string& path : listing(elsewhere))
        if (!path.starts_with("disk/vst3/"))
            behind.push_back(path);
    ASSERT_GT(behind.size(), 20u);

    const Outcome removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(listing(elsewhere), behind) << removed.out;
    for (const std::string& link : {bundle, dpc, library}) {
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
        EXPECT_NE(removed.out.find("-- Keeping (a symbolic link stands there now; nothing behind it is touched): " +
                                   link + "\n"),
                  std::string::npos)
            << link << "\n"
            << removed.out;
    }
    const std::vector<std::string> left = {
        "lib",
        "lib/vst",
        "lib/vst/" + kName + ".so",
        "lib/vst3",
        "lib/vst3/" + kName + ".vst3",
        "share",
        "share/dAudio",
        "share/dAudio/OXR Compressor",
        "share/dAudio/OXR Compressor/MBC",
        "share/dAudio/OXR Compressor/MBC/dpc",
    };
    EXPECT_EQ(listing(prefix), left) << removed.out;
    EXPECT_EQ(listing(home), std::vector<std::string>{".vst3"}) << removed.out;

    // The links stay recorded as what stands there; once the user has taken them away, the rest goes.
    for (const std::string& link : {bundle, dpc, library})
        std::filesystem::remove(link);
    const Outcome again = uninstall();
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_FALSE(std::filesystem::exists(root.file("usr"))) << again.out;
    EXPECT_EQ(listing(elsewhere), behind) << again.out;
}

TEST(Install, RemovalTakesThePluginsOwnFoldersAfterAnInstallationWithoutARecord)
{
    // An installation for everyone over an earlier one that left no record (an older version, a deleted clone): the
    // folders that are the plug-in's alone (the VST 3 bundle and those in it, the preset folder and those in it) go
    // once empty, whoever made them; the others, there before this installation, stay, and so does a folder that
    // holds a user's preset. Each folder kept is listed.
    RecordSetAside record;
    TempFolder root;
    const std::string prefix = root.file("usr/local");
    for (int time = 0; time < 2; ++time) {
        std::remove((std::string(NORIX_BINARY_DIR) + "/install_record_" + std::to_string(::geteuid()) + ".txt").c_str());
        const Outcome installed = install(prefix, root.file("home"));
        ASSERT_EQ(installed.status, 0) << installed.out;
    }
    const std::string presets = prefix + "/share/dAudio/OXR Compressor/MBC";
    TestSupport::writeBytes(presets + "/Presets/Mastering/Mine.fxp", {1, 2, 3});

    const Outcome removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.out;
    const std::vector<std::string> left = {
        "bin",
        "lib",
        "lib/vst",
        "lib/vst3",
        "share",
        "share/dAudio",
        "share/dAudio/OXR Compressor",
        "share/dAudio/OXR Compressor/MBC",
        "share/dAudio/OXR Compressor/MBC/Presets",
        "share/dAudio/OXR Compressor/MBC/Presets/Mastering",
        "share/dAudio/OXR Compressor/MBC/Presets/Mastering/Mine.fxp",
    };
    EXPECT_EQ(listing(prefix), left) << removed.out;
    for (const char* folder : {"bin", "lib", "lib/vst", "lib/vst3", "share", "share/dAudio",
                                      "share/dAudio/OXR Compressor"})
        EXPECT_NE(removed.out.find("-- Keeping (there before the installation): " + prefix + "/" + folder + '\n'),
                  std::string::npos)
            << folder << "\n"
            << removed.out;
    for (const std::string& folder : {presets, presets + "/Presets", presets + "/Presets/Mastering"})
        EXPECT_NE(removed.out.find("-- Keeping (not empty): " + folder + "\n"), std::string::npos)
            << folder << "\n"
            << removed.out;
}

TEST(Install, PathsAreTakenLiterally)
{
    // Prefixes with the characters of cmake's patterns and of its lists' brackets, balanced or not, are installed
    // and removed cleanly; a path the record of the installation cannot hold is refused before anything is
    // installed.
    // A preset of the user's keeps the folders that hold it, each listed, until a second removal.
    RecordSetAside record;
    TempFolder root;
    const std::string mine = "/share/dAudio/OXR Compressor/MBC/Presets/Mastering/Mine.fxp";
    std::vector<std::string> left;
    for (const std::string name : {"[a]*?", "b[c%5B"}) {
        const Outcome installed = install(root.file(name), root.file("home"));
        ASSERT_EQ(installed.status, 0) << name << "\n" << installed.out;
        ASSERT_TRUE(isFile(root.file(name) + "/lib/vst/" + kName + ".so")) << name;
        TestSupport::writeBytes(root.file(name) + mine, {1, 2, 3});
        for (const std::string path : {"", "/share", "/share/dAudio", "/share/dAudio/OXR Compressor",
                                        "/share/dAudio/OXR Compressor/MBC", "/share/dAudio/OXR Compressor/MBC/Presets",
                                        "/share/dAudio/OXR Compressor/MBC/Presets/Mastering", mine.c_str()})
            left.push_back(name + path);
    }
    std::sort(left.begin(), left.end());
    const Outcome removed = uninstall();
    EXPECT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(removed.out.find("Could not remove"), std::string::npos) << removed.out;
    EXPECT_EQ(listing(root.path()), left) << removed.out;
    for (const char* name : {"[a]*?", "b[c%5B"}) {
        const std::string kept = root.file(name) + "/share/dAudio/OXR Compressor/MBC/Presets/Mastering";
        EXPECT_NE(removed.out.find("-- Keeping (not empty): " + kept + "\n"), std::string::npos) << removed.out;
        std::filesystem::remove(root.file(name) + mine);
    }
    const Outcome again = uninstall();
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(listing(root.path()), std::vector<std::string>{}) << again.out;

    for (const char* name : {"f;g", "h\\i", "j\nk"}) {
        const Outcome refused = install(root.file(name), root.file("home"));
        EXPECT_NE(refused.status, 0) << refused.out;
        EXPECT_NE(flattened(refused.out).find("cannot hold as they are, so the installation could not be taken back. "
                                              "Nothing was installed."),
                  std::string::npos)
            << refused.out;
        EXPECT_EQ(listing(root.path()), std::vector<std::string>{}) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(std::string(NORIX_BINARY_DIR) + "/install_record_" +
                                         std::to_string(::geteuid()) + ".txt"));
}

TEST(Install, RemovalRemovesNothingInTheBuildTreeThroughALink)
{
    // A developer links the build tree's own files where an installation put them: the preset folder of an
    // installation for the user (a folder the installation was given) replaced by a link to the build's factory
    // presets; the VST 3 bundle of an installation for everyone replaced by a link to the build's bundle, under a
    // record written before the given folders were recorded; the preset folder again, of a build tree outside the
    // source tree that is used through a link to it (a ~/build that leads to /data/build), the link's spelling
    // giving the installation, the preset folder's link and the removal. The removal goes through no such link: the
    // tree stays as built, and the link stays, listed once with why. The rest is taken back, and once the link is
    // gone, all.
    struct Case {
        const char* what;
        bool forEveryone;
        bool oldRecord;
        bool treeThroughLink; // a tree of the test's own (configureTree) used through a link, else this build tree
        std::string place;    // of the link, in the test's folder
        std::string target;   // in the build tree, relative to it
    };
    const std::string presets = "resources/RESOURCE2/presets";
    const Case cases[] = {
        {"the preset folder", false, false, false, "home/.local/share/dAudio/OXR Compressor/MBC", presets},
        {"the bundle, under a record without given folders", true, true, false, "usr/local/lib/vst3/" + kName + ".vst3",
         std::filesystem::path(NORIX_VST3_BUNDLE_PATH).lexically_relative(NORIX_BINARY_DIR).string()},
        {"the preset folder, the build tree used through a link to it", false, false, true,
         "home/.local/share/dAudio/OXR Compressor/MBC", presets},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        RecordSetAside record;
        TempFolder root;
        TempFolder trees;
        std::string built = NORIX_BINARY_DIR; // the tree
        std::string build = built;            // as the user spells it
        if (one.treeThroughLink) {
            built = trees.file("data/build");
            build = trees.file("build");
            const Outcome configured = configureTree(built);
            ASSERT_EQ(configured.status, 0) << configured.out;
            const Outcome copied = giveBuiltFiles(built);
            ASSERT_EQ(copied.status, 0) << copied.out;
            std::filesystem::create_directory_symlink(built, build);
        }
        const std::string home = root.file("home");
        std::filesystem::create_directories(home);
        const Outcome installed = install(one.forEveryone ? root.file("usr/local") : home + "/.local", home, "", build);
        ASSERT_EQ(installed.status, 0) << installed.out;
        if (one.oldRecord)
            keepOnlyFileAndFolderLines();
        const std::string link = root.file(one.place);
        ASSERT_TRUE(std::filesystem::is_directory(link));
        std::filesystem::remove_all(link);
        std::filesystem::create_directory_symlink(build + "/" + one.target, link);
        BuildTreeFolderKept tree(built + "/" + one.target);
        ASSERT_GE(tree.entries(), 3u);

        const Outcome removed = uninstall(build);
        ASSERT_EQ(removed.status, 0) << removed.out;
        EXPECT_TRUE(tree.unchanged()) << removed.out;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_NE(removed.out.find("-- Keeping (a symbolic link into the build tree; nothing in that tree is touched): " +
                                   link + "\n"),
                  std::string::npos)
            << removed.out;
        EXPECT_EQ(occurrences(removed.out, ": " + link + "\n"), 1u) << removed.out;
        // Left: the link and the folders that hold it.
        std::vector<std::string> left = {"home"};
        for (std::filesystem::path at = one.place; !at.empty() && at != "home"; at = at.parent_path())
            left.push_back(at.string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(listing(root.path()), left) << removed.out;

        std::filesystem::remove(link);
        const Outcome again = uninstall(build);
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(listing(root.path()), std::vector<std::string>{"home"}) << again.out;
        EXPECT_FALSE(std::filesystem::exists(recordFile(built))) << again.out;
        EXPECT_TRUE(tree.unchanged()) << again.out;
    }
}

TEST(Install, RemovalGoesThroughAGivenFolderThatIsALinkAndSaysSo)
{
    // The user's ~/.vst3 on another disk, linked before the installation, and the preset folder moved there after it
    // and linked back; below them, links the removal does not pass: the dpc/ presets moved elsewhere and linked back,
    // and the VST 2.4 library replaced by a link to another library. With the record as written, and with one written before
    // the given folders were recorded (which gets them from the folders the tree installs into), the removal goes
    // through the given folders' links as through the folders (a preset of the user's there stays), keeps the links
    // below them with nothing behind them touched, and each line says which of the two it was.
    for (const bool oldRecord : {false, true}) {
        SCOPED_TRACE(oldRecord ? "a record without given folders" : "the record as written");
        RecordSetAside record;
        TempFolder root;
        const std::string home = root.file("home");
        const std::string disk = root.file("disk");
        const std::string elsewhere = root.file("elsewhere");
        for (const std::string& folder : {home, disk + "/vst3", elsewhere})
            std::filesystem::create_directories(folder);
        std::filesystem::create_directory_symlink(disk + "/vst3", home + "/.vst3");
        const Outcome installed = install(home + "/.local", home);
        ASSERT_EQ(installed.status, 0) << installed.out;
        ASSERT_TRUE(isFile(disk + "/vst3/" + kName + ".vst3/Contents/x86_64-linux/" + kName + ".so"));
        if (oldRecord)
            keepOnlyFileAndFolderLines();

        const std::string presets = home + "/.local/share/dAudio/OXR Compressor/MBC";
        std::filesystem::rename(presets, disk + "/MBC");
        std::filesystem::create_directory_symlink(disk + "/MBC", presets);
        TestSupport::writeBytes(disk + "/MBC/Presets/Mastering/Mine.fxp", {1, 2, 3});
        std::filesystem::rename(disk + "/MBC/dpc", elsewhere + "/dpc");
        std::filesystem::create_directory_symlink(elsewhere + "/dpc", disk + "/MBC/dpc");
        const std::string library = home + "/.vst/" + kName + ".so";
        TestSupport::writeBytes(elsewhere + "/other.so", {7, 8, 9});
        std::filesystem::remove(library);
        std::filesystem::create_symlink(elsewhere + "/other.so", library);
        const std::vector<std::string> behind = fingerprint(elsewhere);
        ASSERT_GT(behind.size(), 10u);

        const Outcome removed = uninstall();
        ASSERT_EQ(removed.status, 0) << removed.out;
        EXPECT_EQ(fingerprint(elsewhere), behind) << removed.out;
        EXPECT_EQ(listing(disk), (std::vector<std::string>{"MBC", "MBC/Presets", "MBC/Presets/Mastering",
                                                           "MBC/Presets/Mastering/Mine.fxp", "MBC/dpc", "vst3"}))
            << removed.out;
        const std::vector<std::string> left = {
            ".local",
            ".local/share",
            ".local/share/dAudio",
            ".local/share/dAudio/OXR Compressor",
            ".local/share/dAudio/OXR Compressor/MBC",
            ".vst",
            ".vst/" + kName + ".so",
            ".vst3",
        };
        EXPECT_EQ(listing(home), left) << removed.out;

        const std::string passed = "-- Keeping (a symbolic link, gone through as the folder it stands for): ";
        const std::string untouched = "-- Keeping (a symbolic link stands there now; nothing behind it is touched): ";
        EXPECT_NE(removed.out.find(passed + presets + "\n"), std::string::npos) << removed.out;
        if (!oldRecord) {
            // The folders there before the installation are recorded since given folders are.
            EXPECT_NE(removed.out.find(passed + home + "/.vst3\n"), std::string::npos) << removed.out;
        }
        for (const std::string& link : {presets + "/dpc", library})
            EXPECT_NE(removed.out.find(untouched + link + "\n"), std::string::npos) << link << "\n" << removed.out;
        for (const std::string& link : {presets, home + "/.vst3", presets + "/dpc", library})
            EXPECT_LE(occurrences(removed.out, ": " + link + "\n"), 1u) << link << "\n" << removed.out;
    }
}

// A folder inside the build tree, removed with everything in it.
class FolderInBuildTree {
public:
    FolderInBuildTree()
    {
        std::string pattern = std::string(NORIX_BINARY_DIR) + "/install-test-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~FolderInBuildTree()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    FolderInBuildTree(const FolderInBuildTree&) = delete;
    FolderInBuildTree& operator=(const FolderInBuildTree&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(Install, AStagingFolderInsideTheBuildTreeIsTakenBackAsAnyOther)
{
    // An installation whose prefix lies in the build tree itself: its paths are spelled inside the tree, so no link
    // leads them there, and the removal takes it back as any other.
    RecordSetAside record;
    TempFolder root;
    FolderInBuildTree stage;
    ASSERT_FALSE(stage.path().empty());
    const Outcome installed = install(stage.path(), root.file("home"));
    ASSERT_EQ(installed.status, 0) << installed.out;
    ASSERT_TRUE(isFile(stage.path() + "/lib/vst/" + kName + ".so"));
    expectPresetsIn(stage.path() + "/share/dAudio/OXR Compressor/MBC/");

    const Outcome removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(removed.out.find("Keeping ("), std::string::npos) << removed.out;
    EXPECT_EQ(listing(stage.path()), std::vector<std::string>{}) << removed.out;
    EXPECT_FALSE(std::filesystem::exists(recordFile())) << removed.out;
}

TEST(Install, FolderOptionsAreTakenLiterally)
{
    // NORIX_VST2_DIR, NORIX_VST3_DIR and NORIX_PRESET_DIR holding a double quote and "${HOME}": the installation puts
    // everything into exactly those folders ("${HOME}" is no variable there) and the removal takes it back exactly. A
    // ';' or a line break in one is refused before anything is installed, as in a prefix (a '\' is a '/' to cmake's
    // options already). The options need a tree configured with them: one of the test's own, configured without its
    // tests and given the built files (the library, the bundle, the factory presets, oxr-render) where a build puts
    // them, which is all its installation reads.
    TempFolder root;
    TempFolder trees;
    const std::string tree = trees.file("tree");
    const std::string home = root.file("home");
    std::filesystem::create_directories(home);
    const std::string vst2 = root.file("vst2 \"q ${HOME}");
    const std::string vst3 = root.file("vst3 \"q ${HOME}");
    const std::string presets = root.file("presets \"q ${HOME}");
    const std::string named = quoted("-DNORIX_VST2_DIR=" + vst2) + " " + quoted("-DNORIX_VST3_DIR=" + vst3) + " " +
                              quoted("-DNORIX_PRESET_DIR=" + presets);
    const Outcome configured = configureTree(tree, named);
    ASSERT_EQ(configured.status, 0) << configured.out;
    const Outcome copied = giveBuiltFiles(tree);
    ASSERT_EQ(copied.status, 0) << copied.out;
    const std::string environment = "HOME=" + quoted(home) + " XDG_DATA_HOME=" + quoted(home + "/.local/share") + " ";
    const auto installTree = [&] {
        return run(environment + quoted(NORIX_CMAKE_COMMAND) + " --install " + quoted(tree) + " --prefix " +
                   quoted(root.file("usr")));
    };

    const Outcome installed = installTree();
    ASSERT_EQ(installed.status, 0) << installed.out;
    EXPECT_TRUE(isFile(vst2 + "/" + kName + ".so"));
    EXPECT_TRUE(isFile(vst3 + "/" + kName + ".vst3/Contents/x86_64-linux/" + kName + ".so"));
    expectPresetsIn(presets + "/");
    EXPECT_TRUE(isFile(root.file("usr/bin/oxr-render"), true));
    std::vector<std::string> top;
    for (const auto& entry : std::filesystem::directory_iterator(root.path()))
        top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"home", "presets \"q ${HOME}", "usr", "vst2 \"q ${HOME}",
                                             "vst3 \"q ${HOME}"}));
    EXPECT_EQ(listing(home), std::vector<std::string>{});

    const Outcome removed = run(environment + quoted(NORIX_CMAKE_COMMAND) + " -P " + quoted(tree + "/uninstall.cmake"));
    ASSERT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(removed.out.find("Keeping ("), std::string::npos) << removed.out;
    EXPECT_EQ(listing(root.path()), std::vector<std::string>{"home"}) << removed.out;

    for (const std::string& refused : {quoted("-DNORIX_VST2_DIR:PATH=" + root.file("f;g")),
                                       quoted("-DNORIX_PRESET_DIR:PATH=" + root.file("j\nk"))}) {
        const Outcome reconfigured = configureTree(tree, named + " " + refused);
        ASSERT_EQ(reconfigured.status, 0) << reconfigured.out;
        const Outcome stopped = installTree();
        EXPECT_NE(stopped.status, 0) << stopped.out;
        EXPECT_NE(flattened(stopped.out).find("cannot hold as they are, so the installation could not be taken back. "
                                              "Nothing was installed."),
                  std::string::npos)
            << stopped.out;
        EXPECT_EQ(listing(root.path()), std::vector<std::string>{"home"}) << refused;
    }
}

TEST(Install, RootIntoAUsersFoldersIsRefusedWithAdviceThatFits)
{
    // sudo cmake --install into a user's folders is refused before anything is installed, with advice that fits the
    // folder: in the caller's home, the installation for the caller alone (--prefix ~/.local, without sudo); in a
    // folder of the caller's outside the home, the same command without sudo; in another user's home, no ~/.local
    // (root's own would install for root). The user database knows two users of the test's own: the command runs in
    // a mount namespace of its own, with another /etc/passwd.
    if (::geteuid() != 0)
        GTEST_SKIP() << "root installs here";
    TempFolder root;
    const std::string alice = root.file("alice");
    const std::string bob = root.file("bob");
    const std::string own = root.file("alice plug-ins");
    for (const std::string& folder : {alice, bob, own})
        std::filesystem::create_directories(folder);
    ASSERT_EQ(::chown(alice.c_str(), 65533, 65533), 0);
    ASSERT_EQ(::chown(own.c_str(), 65533, 65533), 0);
    ASSERT_EQ(::chown(bob.c_str(), 65532, 65532), 0);
    const std::vector<unsigned char> system = TestSupport::readBytes("/etc/passwd");
    std::string users = "alice:x:65533:65533::" + alice + ":/bin/sh\nbob:x:65532:65532::" + bob + ":/bin/sh\n";
    users.append(system.begin(), system.end());
    TestSupport::writeBytes(root.file("passwd"), std::vector<unsigned char>(users.begin(), users.end()));
    const std::vector<std::string> before = listing(root.path());

    // The build tree as the advice writes it in a command.
    const std::string build = shellWord(NORIX_BINARY_DIR);
    struct Case {
        std::string prefix;
        std::string advice;
    };
    const Case cases[] = {
        {alice + "/.local", "To install for alice alone, run it without sudo: cmake --install " + build +
                                " --prefix ~/.local"},
        {own, "alice may write there: run the same command without sudo: cmake --install " + build + " --prefix " +
                  shellWord(own)},
        {bob + "/.local", "An installation for bob alone is bob's to make, as bob and without sudo (root's ~/.local "
                          "is root's own); to install for everyone, choose folders outside the home folders: sudo "
                          "cmake --install " + build + " installs into /usr/local."},
    };
    for (const Case& one : cases) {
        const Outcome refused =
            run("unshare --mount sh -c 'mount --bind \"$1\" /etc/passwd && shift && exec \"$@\"' - " +
                quoted(root.file("passwd")) + " env HOME=/root SUDO_UID=65533 SUDO_USER=alice " +
                quoted(NORIX_CMAKE_COMMAND) + " --install " + quoted(NORIX_BINARY_DIR) + " --prefix " +
                quoted(one.prefix));
        EXPECT_NE(refused.status, 0) << refused.out;
        const std::string message = flattened(refused.out);
        EXPECT_NE(message.find("Nothing was installed. " + one.advice), std::string::npos) << refused.out;
        if (one.prefix != alice + "/.local") {
            EXPECT_EQ(message.find("--prefix ~/.local"), std::string::npos) << refused.out;
        }
        EXPECT_EQ(listing(root.path()), before) << one.prefix;
    }
}


TEST(Install, ATreeInFoldersWithOddNamesIsBuiltInstalledAndRemoved)
{
    // The sources reached through a link in a folder whose name holds the letters users put in folder names, built
    // into another such folder (no '<' or '>' there: the build folder takes neither), with the tree's own generated
    // steps: configure; the build of the plug-in and oxr-render, whose steps carry both folders' paths (the resource
    // archive's generation and the tools it runs, the VST 3 bundle's post-build step; tests/tools/PrebuiltBuild.sh
    // stands in for the compiler and the linker, and links by taking this build's files, so that nothing is
    // compiled again); the layers tests registered there; the installations for everyone and for a user, and their
    // removal. Configure warns that every build compiles everything again (Ninja cannot read a "'" in the compiler's
    // lists of headers).
    TempFolder root;
    const std::string letters = "Studio's (x) $HOME $$ $1 & \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac {a} @b@ %c% ^ ` ! ~=,";
    const std::string sources = root.file(letters + " <src>") + "/oxr";
    const std::string tree = root.file(letters + " builds") + "/release";
    std::filesystem::create_directories(std::filesystem::path(sources).parent_path());
    std::filesystem::create_directory_symlink(NORIX_SOURCE_DIR, sources);
    // (The launcher outside those folders: CMake takes a "<name>" in a launcher's path for a placeholder of its own.)
    const std::string launcher = root.file("PrebuiltBuild.sh");
    std::filesystem::copy_file(std::string(NORIX_SOURCE_DIR) + "/tests/tools/PrebuiltBuild.sh", launcher);
    std::string options;
    for (const char* kind : {"C_COMPILER", "CXX_COMPILER", "C_LINKER", "CXX_LINKER"})
        options += " " + quoted(std::string("-DCMAKE_") + kind + "_LAUNCHER=" + launcher);
    const Outcome configured = run(quoted(NORIX_CMAKE_COMMAND) + " -S " + quoted(sources) + " -B " + quoted(tree) +
                                   " -G Ninja -DNORIX_BUILD_TESTS=ON" + options);
    ASSERT_EQ(configured.status, 0) << configured.out;
    EXPECT_NE(flattened(configured.out).find("holds ''', which Ninja cannot read in the compiler's lists of the "
                                             "headers each source includes: this tree builds, but every build "
                                             "compiles everything again."),
              std::string::npos)
        << configured.out;

    const Outcome built = run("NORIX_PREBUILT_TREE=" + quoted(NORIX_BINARY_DIR) + " " + quoted(NORIX_CMAKE_COMMAND) +
                              " --build " + quoted(tree) + " --target plugin oxr-render");
    ASSERT_EQ(built.status, 0) << built.out;
    const std::string bundled = tree + "/plugin/" + kName + ".vst3/Contents/x86_64-linux/" + kName + ".so";
    const Outcome same = run("cmp " + quoted(bundled) + " " + quoted(NORIX_PLUGIN_PATH));
    EXPECT_EQ(same.status, 0) << same.out;
    expectPresetsIn(tree + "/resources/RESOURCE2/presets/");
    const std::string ctest = std::filesystem::path(NORIX_CMAKE_COMMAND).replace_filename("ctest").string();
    const Outcome layers =
        run(quoted(ctest) + " --test-dir " + quoted(tree) + " -R ^layers --no-tests=error --output-on-failure");
    EXPECT_EQ(layers.status, 0) << layers.out;

    // The installation for a user and the one for everyone, from the tree and into folders with the same letters;
    // the installed oxr-render finds the installed presets; the removal takes back both, and nothing is left.
    const std::string installs = root.file(letters + " installs");
    const std::string home = installs + "/home";
    const std::string prefix = installs + "/usr local";
    std::filesystem::create_directories(home);
    const std::string environment = "HOME=" + quoted(home) + " XDG_DATA_HOME=" + quoted(home + "/.local/share") + " ";
    for (const std::string& at : {home + "/.local", prefix}) {
        const Outcome installed = run(environment + quoted(NORIX_CMAKE_COMMAND) + " --install " + quoted(tree) +
                                      " --prefix " + quoted(at));
        ASSERT_EQ(installed.status, 0) << installed.out;
    }
    EXPECT_TRUE(isFile(home + "/.vst3/" + kName + ".vst3/Contents/x86_64-linux/" + kName + ".so"));
    EXPECT_TRUE(isFile(prefix + "/lib/vst/" + kName + ".so"));
    EXPECT_EQ(listedPresetFolder(prefix + "/bin/oxr-render", "HOME=" + quoted(root.file("user")) +
                                                              " XDG_CONFIG_HOME=" + quoted(root.file("config")) +
                                                              " XDG_DATA_HOME=" + quoted(root.file("user/share")) +
                                                              " XDG_DATA_DIRS=" + quoted(prefix + "/share")),
              prefix + "/share/dAudio/OXR Compressor/MBC/ (the factory presets are there)");
    const Outcome removed = run(environment + quoted(NORIX_CMAKE_COMMAND) + " -P " + quoted(tree + "/uninstall.cmake"));
    ASSERT_EQ(removed.status, 0) << removed.out;
    EXPECT_EQ(removed.out.find("Keeping ("), std::string::npos) << removed.out;
    EXPECT_EQ(listing(installs), std::vector<std::string>{"home"}) << removed.out;
}

TEST(Install, FoldersWithLettersCMakeOrNinjaCannotTakeAreRefusedBeforeAnythingIsBuilt)
{
    // A source folder (reached through a link of that name) or a build folder whose path holds a letter that CMake
    // or Ninja cannot take is refused by configure before anything is built, CMake's compiler checks included; the
    // message names the letter and says to move the tree. A '\' stops cmake itself before the project is read:
    // tools/run.sh and tools/test.sh refuse it first (tools/check-folder.sh).
    struct Case {
        std::string name;
        bool build; // the build folder holds it, else the source folder
        std::string named;
    };
    const Case cases[] = {
        {"a;b", false, "';'"},
        {"a\"b", false, "'\"'"},
        {"a#b", false, "'#'"},
        {"a|b", false, "'|'"},
        {"a*b", false, "'*'"},
        {"a?b", false, "'?'"},
        {"a[b]c", false, "'[', ']'"},
        {"a $(id) b", false, "'$('"},
        {"a ${HOME} b", false, "'${'"},
        {"a\nb", false, "a line break"},
        {"a#b", true, "'#'"},
        {"a<b", true, "'<'"},
        {"a>b", true, "'>'"},
        {"a\"b", true, "'\"'"},
        {"a $ENV{HOME} b", true, "'$ENV{'"},
        {"a\rb", true, "a line break"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE((one.build ? "build folder " : "source folder ") + one.name);
        TempFolder place;
        const std::string sources = one.build ? std::string(NORIX_SOURCE_DIR) : place.file(one.name);
        const std::string tree = place.file(one.build ? one.name : "tree");
        if (!one.build)
            std::filesystem::create_directory_symlink(NORIX_SOURCE_DIR, sources);
        const Outcome refused =
            run(quoted(NORIX_CMAKE_COMMAND) + " -S " + quoted(sources) + " -B " + quoted(tree) + " -G Ninja");
        EXPECT_NE(refused.status, 0) << refused.out;
        const std::string kind = one.build ? "build" : "source";
        const std::string message = "Refused: the " + kind + " folder " + (one.build ? tree : sources) + " holds " +
                                    one.named + ", which CMake or Ninja cannot take in a folder's path";
        EXPECT_NE(flattened(refused.out).find(flattened(message)), std::string::npos) << refused.out;
        EXPECT_NE(flattened(refused.out).find("Nothing was built. Move the tree to a folder whose path holds none of "
                                              "them"),
                  std::string::npos)
            << refused.out;
        EXPECT_EQ(refused.out.find("compiler identification"), std::string::npos) << refused.out;
        EXPECT_FALSE(std::filesystem::exists(tree + "/build.ninja"));
    }

    TempFolder place;
    const std::string backslash = place.file("a\\b");
    std::filesystem::create_directories(backslash);
    const Outcome refused =
        run("cd " + quoted(backslash) + " && bash " +
            quoted(std::string(NORIX_SOURCE_DIR) + "/tools/check-folder.sh"));
    EXPECT_NE(refused.status, 0) << refused.out;
    EXPECT_NE(refused.out.find("Refused: the folder " + backslash +
                               " holds '\\', which CMake reads as '/'. Nothing was built. Move the tree"),
              std::string::npos)
        << refused.out;
}

} // namespace
