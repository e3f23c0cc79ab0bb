// "cmake --install" of this build: the VST 2.4 library and the VST 3 bundle land where hosts scan for them, and the
// factory presets where the plug-in looks for them, for the whole system or for one user as the prefix says; the
// installed oxr-render finds the installed plug-in and presets.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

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

// Installs the build under prefix with HOME set to home (and the user's data folder in it).
Outcome install(const std::string& prefix, const std::string& home)
{
    return run("HOME=" + quoted(home) + " XDG_DATA_HOME=" + quoted(home + "/.local/share") + " " +
               quoted(NORIX_CMAKE_COMMAND) + " --install " + quoted(NORIX_BINARY_DIR) + " --prefix " + quoted(prefix));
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

TEST(Install, SystemWidePrefixGivesLibVstAndLibVst3)
{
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

} // namespace
