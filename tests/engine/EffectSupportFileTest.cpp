// The support file on the desktop and the message box that confirms it.
#include "engine/effect/CMBCPlugin.h"
#include "platform/plat_msgbox.h"
#include "support/RegistryTestSandbox.h"
#include "tests/testhost/RecordingCallback.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string readText(const std::string& path)
{
    std::vector<unsigned char> bytes = TestSupport::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text)
{
    TestSupport::writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

struct Box {
    std::string caption, text, button;
    PlatMsgBoxIcon icon;
};

// A VST 3 host, the desktop in a temporary folder and every message box recorded.
class EffectSupportFile : public ::testing::Test {
protected:
    EffectSupportFile()
    {
        host.hostInterface = Norix::kHostInterfaceVst3;
        plat_msgbox_set_handler(&EffectSupportFile::record, this);
        effect = std::make_unique<CMBCPlugin>(&host);
        effect->setSampleRate(48000.0f);
        effect->setBlockSize(256);
    }
    ~EffectSupportFile() override { plat_msgbox_set_handler(nullptr, nullptr); }

    static int record(const PlatMsgBoxRequest& r, void* context)
    {
        auto* self = static_cast<EffectSupportFile*>(context);
        self->boxes.push_back({r.caption, r.text, r.buttonTexts[0] != nullptr ? r.buttonTexts[0] : "", r.icon});
        return kPlatMsgBoxAnswerOk;
    }
    std::string desktop() const { return sandbox.temp().file("Desktop"); }
    std::string supportFile() const { return desktop() + "/OXR_MB_Compressor_support.txt"; }

    TestSupport::RegistrySandbox sandbox;
    TestHost::RecordingCallback host;
    std::unique_ptr<CMBCPlugin> effect;
    std::vector<Box> boxes;
};

// The content root's line shows the folder as the user knows it ('/' separators, none doubled), whatever form the
// effect keeps it in.
TEST_F(EffectSupportFile, WritesSettingsSystemAndHostAndConfirms)
{
    std::filesystem::create_directories(desktop());
    std::string kept = sandbox.temp().file("My Presets") + "//Mine\\";
    for (char& c : kept)
        c = c == '/' ? '\\' : c;
    effect->setPresetFolder(kept.c_str());
    ASSERT_TRUE(effect->writeSupportFile());
    const std::string text = readText(supportFile());

    const std::string settings = std::string("-\n- Compressor Settings\n-\n\nversion     : 1.2.6\ncontent root: ") +
                                 sandbox.temp().file("My Presets") + "/Mine/\ninterface   : VST3\n\n";
    ASSERT_EQ(text.compare(0, settings.size(), settings), 0) << text;
    // The system section follows at once (it starts with the local date), then the host section closes the file.
    const size_t system = text.find("\n\n-\n- System\n-\n\n");
    const size_t hostSection = text.find("\n-\n- Host\n-\n\nExecutable : ");
    EXPECT_EQ(system, settings.size() + 19);
    EXPECT_NE(text.find("\nAdmin      : "), std::string::npos);
    ASSERT_NE(hostSection, std::string::npos);
    EXPECT_GT(hostSection, system);
    const std::string tail = "MaxBufSize : 256\nSamplerate : 48000\nInterface  : VST3\n\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find('\0'), std::string::npos);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Support Request");
    EXPECT_EQ(boxes[0].button, "Thank you");
    EXPECT_EQ(boxes[0].icon, kPlatMsgBoxNoIcon);
    EXPECT_EQ(boxes[0].text,
              "A support file (OXR_MB_Compressor_support.txt) has been created on your desktop.\n");
}

TEST_F(EffectSupportFile, SecondRequestRewritesTheFile)
{
    std::filesystem::create_directories(desktop());
    writeText(supportFile(), std::string(100000, 'o'));
    ASSERT_TRUE(effect->writeSupportFile());
    const std::string first = readText(supportFile());
    ASSERT_TRUE(effect->writeSupportFile());
    const std::string second = readText(supportFile());
    EXPECT_EQ(second.rfind("-\n- Compressor Settings", 0), 0u);
    EXPECT_EQ(second.find('o' + std::string(20, 'o')), std::string::npos);
    EXPECT_EQ(first.size(), second.size());
    // Nothing but the support file is left on the desktop.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(desktop())) {
        EXPECT_EQ(entry.path().filename(), "OXR_MB_Compressor_support.txt");
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(EffectSupportFile, FailedWriteIsReportedAndKeepsTheOldFile)
{
    // No desktop folder: nothing can be written.
    EXPECT_FALSE(effect->writeSupportFile());
    EXPECT_FALSE(std::filesystem::exists(supportFile()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, kPlatMsgBoxError);
    EXPECT_EQ(boxes[0].text.find("has been created"), std::string::npos);

    // A disk that fills up part-way: the old file stays as it was.
    std::filesystem::create_directories(desktop());
    writeText(supportFile(), "old report\n");
    {
        TestSupport::FileSizeLimit limit(64);
        EXPECT_FALSE(effect->writeSupportFile());
    }
    EXPECT_EQ(readText(supportFile()), "old report\n");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, kPlatMsgBoxError);
    EXPECT_EQ(boxes[1].caption, "Support Request");
}

} // namespace
