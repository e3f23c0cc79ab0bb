#include "editor/presets/PresetMessages.h"

#include "core/CoreMessageBox.h"

void reportPresetWriteFailure(const char* path)
{
    Core::showErrorBox("Save Preset", "The preset could not be written:\n%s", path != nullptr ? path : "");
}

void reportPresetDeleteFailure(const char* path)
{
    Core::showErrorBox("Delete Preset", "The preset could not be deleted:\n%s", path != nullptr ? path : "");
}

void reportPresetLoadFailure(const char* path)
{
    Core::showErrorBox("Load Preset", "The preset could not be loaded:\n%s", path != nullptr ? path : "");
}

void reportPresetNameMissing()
{
    Core::showErrorBox("Save Preset", "%s", "Please type a name for the preset.");
}

void reportPresetNameRefused(const char* name)
{
    Core::showErrorBox("Save Preset", "A preset name cannot lead out of its folder:\n%s", name != nullptr ? name : "");
}

void reportPresetCategoryMissing(const char* category)
{
    Core::showErrorBox("Save Preset",
                       "The preset was not saved: there is no category folder \"%s\" in the preset folder.\n"
                       "A name \"Category/Name\" saves into an existing category folder; type the name without "
                       "\"/\" to save it at the top of the list.",
                       category != nullptr ? category : "");
}

void reportFactoryRestoreFailure(int count, const char* path)
{
    Core::showErrorBox("Restore Factory Presets", "%d factory preset files could not be written, the first:\n%s",
                       count, path != nullptr ? path : "");
}
