#include "editor/presets/PresetMessages.h"

#include "core/CoreMessageBox.h"
#include "core/CorePath.h"

#include <string>

namespace {

std::string shown(const char* path)
{
    return Core::shownPath(path != nullptr ? path : "");
}

} // namespace

void reportPresetWriteFailure(const char* path)
{
    Core::showErrorBox("Save Preset", "The preset could not be written:\n%s", shown(path).c_str());
}

void reportPresetDeleteFailure(const char* path)
{
    Core::showErrorBox("Delete Preset", "The preset could not be deleted:\n%s", shown(path).c_str());
}

void reportPresetLoadFailure(const char* path)
{
    Core::showErrorBox("Load Preset", "The preset could not be loaded:\n%s", shown(path).c_str());
}

void reportPresetNameMissing()
{
    Core::showErrorBox("Save Preset", "%s", "Please type a name for the preset.");
}

void reportPresetNameRefused(const char* name)
{
    Core::showErrorBox("Save Preset", "A preset name cannot lead out of its folder:\n%s", name != nullptr ? name : "");
}

void reportFactoryRestoreFailure(int count, const char* path)
{
    Core::showErrorBox("Restore Factory Presets", "%d factory preset files could not be written, the first:\n%s",
                       count, shown(path).c_str());
}
