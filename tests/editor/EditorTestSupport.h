// Pieces of the editor tests: the real effect with its editor on a temporary content root (registry and special
// folders in a sandbox), message boxes answered from a script, and preset files written and read as the preset
// managers do.
#pragma once

#include "editor/window/CMBCEditor.h"
#include "engine/effect/CMBCPlugin.h"
#include "platform/plat_msgbox.h"
#include "support/RegistryTestSandbox.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace EditorTest {

// ---- Message boxes ----

struct ShownBox {
    std::string caption;
    std::string text;
    PlatMsgBoxButtons buttons = kPlatMsgBoxOk;
};

// While alive, every box is recorded and answered from the script (Yes, No, OK, Cancel as PlatMsgBoxAnswer);
// an empty script gives each box its default answer (No to questions).
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void answer(int a) { answers.push_back(a); }
    void yes() { answer(kPlatMsgBoxAnswerYes); }
    void no() { answer(kPlatMsgBoxAnswerNo); }
    int count() const { return static_cast<int>(shown.size()); }
    // Boxes with the caption.
    int count(const std::string& caption) const;
    const ShownBox& last() const { return shown.back(); }

    std::deque<int> answers;
    std::vector<ShownBox> shown;

private:
    static int handle(const PlatMsgBoxRequest& request, void* context);
};

// ---- The effect and its editor on a temporary content root ----

// Registers the editor factory with the engine while alive (as the plug-in library does), restoring the old one.
class EditorFactoryScope {
public:
    EditorFactoryScope();
    ~EditorFactoryScope();

private:
    MBCEditorFactory old_;
};

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CMBCEditor* editor() const;
    // The content root with '/' separators and a final '/'.
    std::string root() const;
    // A path under the content root ('/' separators).
    std::string under(const std::string& relative) const { return root() + relative; }
    // Makes the folders of path (relative to the content root) and writes an FXP file there whose chunk is the
    // effect's chunk of mode and band (1 whole preset, 2 band compressor, 3 band DPC).
    void writePreset(const std::string& relative, int mode = 1, int band = -1);
    // Writes a file that is no preset of this plug-in.
    void writeJunk(const std::string& relative);
    bool exists(const std::string& relative) const;
    // Every preset file (".fxp") anywhere in the sandbox, by its path relative to the sandbox's folder: what a save
    // wrote, inside the content root or out of it.
    std::set<std::string> presetFilesInSandbox() const;

    // The host the effect is made with (none unless a fixture sets one before SetUp).
    Norix::NorixCallback* effectHost = nullptr;
    TestSupport::RegistrySandbox sandbox;
    EditorFactoryScope factory;
    std::unique_ptr<MessageBoxScript> boxes;
    std::unique_ptr<CMBCPlugin> effect;
};

// The value of the effect's parameter id.
float param(CMBCPlugin& effect, int id);
void setParam(CMBCPlugin& effect, int id, float value);

// The factory preset files of the plug-in's archive, relative to the content root, in the archive's order.
std::vector<std::string> factoryPresetFiles();

} // namespace EditorTest
