// "cmake --install" of this build: the VST 2.4 library and the VST 3 bundle land where hosts scan for them, and the
// factory presets where the plug-in looks for them, for the whole system or for one user as the prefix says; the
// installed oxr-render finds the installed plug-in and presets. An installation for everyone is open to all whatever
// the umask, and "cmake -P <build>/uninstall.cmake" takes back what was installed, and nothing else.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

bool isFile(const std::string& path, bool executable = false)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (!executable || (status.st_mode & S_IXUSR) != 0);
}

// Installs the build under prefix with HOME set to home (and the user's data folder in it); shell words before the
// command may set the umask.
Outcome install(const std::string& prefix, const std::string& home, const std::string& before = "")
{
    return run(before + "HOME=" + quoted(home) + " XDG_DATA_HOME=" + quoted(home + "/.local/share") + " " +
               quoted(NORIX_CMAKE_COMMAND) + " --install " + quoted(NORIX_BINARY_DIR) + " --prefix " + quoted(prefix));
}

// The removal of what this user installed from the build tree.
Outcome uninstall()
{
    return run(quoted(NORIX_CMAKE_COMMAND) + " -P " + quoted(std::string(NORIX_BINARY_DIR) + "/uninstall.cmake"));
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
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc",
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc/Flat.fxp",
    };
    EXPECT_EQ(listing(root.path()), left) << removed.out;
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
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc",
        "usr/local/share/dAudio/OXR Compressor/MBC/dpc/Flat.fxp",
    };
    EXPECT_EQ(listing(root.path()), leftAtLast) << again.out;
}

} // namespace
