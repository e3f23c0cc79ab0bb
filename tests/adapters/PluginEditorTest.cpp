// The plug-in library registers the compressor editor: every effect it builds owns one, and constructing an
// effect sets up the preset folders under the content root. This test program runs in a home sandbox
// (HomeSandboxEnvironment.cpp; the plug-in library's own stand-ins read the environment), so those folders and the
// registry value land in a temporary folder, never in the real home folder.
#include "host/effects/Vst2Loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(PluginEditor, EveryEffectOfTheLibraryHasItsEditorAndItsPresetFolders)
{
    const char* own = getenv("XDG_DATA_HOME");
    const char* shared = getenv("XDG_DATA_DIRS");
    const char* config = getenv("XDG_CONFIG_HOME");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(config, nullptr);
    const std::string root = std::string(own) + "/dAudio/OXR Compressor/MBC/";
    std::filesystem::remove_all(root);

    std::string error;
    auto plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(plugin) << error;
    // The editor's preset managers made their folders under the default content root, in the user's own data
    // folder inside the sandbox, and none in the shared data folder (which the user could make here).
    for (const char* folder : {"Presets", "comps", "dpc"})
        EXPECT_TRUE(std::filesystem::is_directory(root + folder)) << root + folder;
    EXPECT_FALSE(std::filesystem::exists(shared));
    // The default content root was remembered for the user, inside the sandbox too.
    EXPECT_TRUE(std::filesystem::exists(config));
    plugin.reset();
}
