/*
 * Runs the real effect and its editor for a test, scripts the answers to message boxes, and reads
 * and writes preset files under a temporary content root. The editor factory is registered while
 * the fixture is being constructed, so the effect built later in SetUp can get its editor from it.
 * Message boxes raised meanwhile pass through one static handler into the live script, which
 * records them and picks the answer.
 */
#include "tests/editor/EditorTestSupport.h"

#include "editor/presets/CPresetManager.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/ProductIdentity.h"
#include "framework/ResourceStore.h"
#include "tests/support/HomeSandbox.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// No test of this program writes into the real home folder, whatever a test forgets.
::testing::Environment* const g_homeSandbox = ::testing::AddGlobalTestEnvironment(new TestSupport::HomeSandbox);

} // namespace

namespace EditorTest {

MessageBoxScript::MessageBoxScript()
{
    plat_msgbox_set_handler(&MessageBoxScript::handle, this);
}

MessageBoxScript::~MessageBoxScript()
{
    // Clears the handler instead of putting back an earlier one, so the lifetimes of two scripts
    // must not overlap.
    plat_msgbox_set_handler(nullptr, nullptr);
}

int MessageBoxScript::count(const std::string& caption) const
{
    int n = 0;
    for (const ShownBox& box : shown)
        n += box.caption == caption ? 1 : 0;
    return n;
}

int MessageBoxScript::handle(const PlatMsgBoxRequest& request, void* context)
{
    auto* self = static_cast<MessageBoxScript*>(context);
    // Recorded before an answer is chosen, so boxes that fall back to the default answer are
    // counted too.
    self->shown.push_back({request.caption, request.text, request.buttons});
    if (self->answers.empty())
        return plat_msgbox_default_answer(request.buttons);
    const int a = self->answers.front();
    self->answers.pop_front();
    return a;
}

// The old factory is read in the initializer, before the body replaces it; read afterwards, it
// would be the new one.
EditorFactoryScope::EditorFactoryScope() : old_(getMBCEditorFactory())
{
    setMBCEditorFactory(&createMBCEditor);
}

EditorFactoryScope::~EditorFactoryScope()
{
    setMBCEditorFactory(old_);
}

void EditorFixture::SetUp()
{
    // The script comes before the effect so that boxes raised during construction are caught;
    // TearDown goes in reverse for those raised during destruction.
    boxes = std::make_unique<MessageBoxScript>();
    effect = std::make_unique<CMBCPlugin>(effectHost);
    ASSERT_NE(editor(), nullptr);
}

void EditorFixture::TearDown()
{
    effect.reset();
    boxes.reset();
}

CMBCEditor* EditorFixture::editor() const
{
    // Null once a test has reset the effect, and also when the editor is of another type.
    return effect ? dynamic_cast<CMBCEditor*>(effect->getMBCEditor()) : nullptr;
}

std::string EditorFixture::root() const
{
    std::string r = withSlashes(effect->getPresetFolder());
    if (r.empty() || r.back() != '/')
        r += '/';
    return r;
}

void EditorFixture::writePreset(const std::string& relative, int mode, int band)
{
    const std::string path = under(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    void* data = nullptr;
    const int size = effect->getChunkFor(mode, band, &data);
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_GT(size, 0);
    Norix::CPresetFormatFXP format(kProductUniqueId);
    ASSERT_EQ(format.writeFile(path.c_str(), data, size), 1) << path;
}

void EditorFixture::writeJunk(const std::string& relative)
{
    const std::string path = under(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "not a preset";
}

bool EditorFixture::exists(const std::string& relative) const
{
    return std::filesystem::exists(under(relative));
}

std::set<std::string> EditorFixture::presetFilesInSandbox() const
{
    std::set<std::string> files;
    // Starts at the sandbox's folder, not at root(), so a file saved outside the content root is
    // found as well.
    const std::filesystem::path top = sandbox.temp().path();
    for (const auto& e : std::filesystem::recursive_directory_iterator(top))
        if (e.is_regular_file() && e.path().extension() == ".fxp")
            files.insert(std::filesystem::relative(e.path(), top).string());
    return files;
}

float param(CMBCPlugin& effect, int id)
{
    return effect.getParameter(id)->getValue();
}

void setParam(CMBCPlugin& effect, int id, float value)
{
    effect.getParameter(id)->setValue(value);
}

std::vector<std::string> factoryPresetFiles()
{
    std::vector<std::string> files;
    Norix::openEmbeddedResourceArchive();
    // Entry "presets/comps/a.fxp" gives "comps/a.fxp": 8 is the length of the prefix. Names are
    // copied into strings before the archive is closed.
    for (int i = 0; i < Norix::getResourceCount(); ++i)
        if (strncmp(Norix::getResourceEntry(i), "presets/", 8) == 0)
            files.push_back(Norix::getResourceEntry(i) + 8);
    Norix::closeResourceArchive();
    return files;
}

} // namespace EditorTest
