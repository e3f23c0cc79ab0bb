#include "editor/presets/PresetMessages.h"

#include "core/CoreDirectory.h"
#include "core/CoreMessageBox.h"
#include "core/CorePath.h"

#include <string>

namespace {

constexpr const char* kFolderAdvice = "\n\nThe preset folder is not writable for this user. Choose another one with "
                                      "\"Change\" at \"Preset Folder\" on the SYSTEM page.";
constexpr const char* kLinkNote = "\n\nA symbolic link below the preset folder is followed only when it belongs to "
                                  "this user or to the owner of the folder that holds it.";

std::string shown(const char* path)
{
    return Core::shownPath(path != nullptr ? path : "");
}

// True when path lies below contentRoot and the folder it goes into, or the nearest of that folder's parents that
// exists, is a folder this user may not write in (a file standing where a folder must go is another failure).
bool inFolderUserMayNotWrite(const char* path, const char* contentRoot)
{
    if (path == nullptr || contentRoot == nullptr || contentRoot[0] == '\0')
        return false;
    std::string root = shown(contentRoot);
    if (root.back() != '/')
        root += '/';
    const std::string file = shown(path);
    if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0)
        return false;
    return Core::isNearestExistingFolderUnwritable(file.substr(0, file.rfind('/') + 1).c_str());
}

} // namespace

void reportPresetWriteFailure(const char* path, const char* contentRoot)
{
    Core::showErrorBox("Save Preset", "The preset could not be written:\n%s%s", shown(path).c_str(),
                       inFolderUserMayNotWrite(path, contentRoot) ? kFolderAdvice : "");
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

void reportPresetCategoryMissing(const char* category)
{
    Core::showErrorBox("Save Preset",
                       "The preset was not saved: there is no category folder \"%s\" in the preset folder.\n"
                       "A name \"Category/Name\" saves into an existing category folder; type the name without "
                       "\"/\" to save it at the top of the list.",
                       category != nullptr ? category : "");
}

void reportFactoryRestoreFailure(int count, const char* path, const char* contentRoot, bool linkRefused)
{
    Core::showErrorBox("Restore Factory Presets", "%d factory preset files could not be written, the first:\n%s%s%s",
                       count, shown(path).c_str(), linkRefused ? kLinkNote : "",
                       inFolderUserMayNotWrite(path, contentRoot) ? kFolderAdvice : "");
}
