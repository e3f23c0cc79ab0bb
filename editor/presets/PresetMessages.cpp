#include "editor/presets/PresetMessages.h"

#include "core/CoreDirectory.h"
#include "core/CoreMessageBox.h"
#include "core/CorePath.h"

#include <string>

namespace {

constexpr const char* kFolderAdvice = "\n\nThe preset folder is not writable for this user. Choose another one with "
                                      "\"Change\" at \"Preset Folder\" on the SYSTEM page.";
constexpr const char* kLinkNote = "\n\nA symbolic link below the preset folder is followed only when it belongs to "
                                  "this user, to root or to the owner of the folder that holds it.";
constexpr const char* kFolderGoneBefore = "\n\nThe preset folder no longer exists:\n";
constexpr const char* kFolderGoneAfter = "\nMake it again with \"Restore Factory Presets\" in the preset menu, or choose "
                                         "another one with \"Change\" at \"Preset Folder\" on the SYSTEM page.";
constexpr const char* kLinkToFolder = "\n\nA symbolic link to a folder stands at its place.";

std::string shown(const char* path)
{
    return Core::shownPath(path != nullptr ? path : "");
}

// True when path lies below contentRoot and the folder it goes into, or the nearest of that folder's parents that
// exists, is a folder this user may not write in (a file standing where a folder must go is another failure).
bool inFolderUserMayNotWrite(const char* path, const char* contentRoot)
{
    if (path == nullptr || contentRoot == nullptr || !Core::liesBelowFolder(contentRoot, path))
        return false;
    const std::string file = shown(path);
    return Core::isNearestExistingFolderUnwritable(file.substr(0, file.rfind('/') + 1).c_str());
}

// A folder as the user is shown it, without a final separator (unless it is "/").
std::string shownFolder(const char* folder)
{
    std::string text = shown(folder);
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// True when folder is the preset folder (contentRoot) or a folder right below it (whole, compressor and DPC presets
// each have theirs), which a factory restore makes again.
bool isPresetFolder(const char* folder, const char* contentRoot)
{
    std::string relative;
    return shownFolder(folder) == shownFolder(contentRoot) ||
           (Core::liesBelowFolder(contentRoot, shownFolder(folder).c_str(), &relative) &&
            relative.find('/') == std::string::npos);
}

// The note on a preset folder (contentRoot or a folder right below it, place) that no longer exists; empty for
// another reason.
std::string folderGoneNote(Core::BelowResult reason, const char* place, const char* contentRoot)
{
    if ((reason != Core::BelowResult::RootMissing && reason != Core::BelowResult::FolderMissing) ||
        contentRoot == nullptr || place == nullptr || !isPresetFolder(place, contentRoot))
        return std::string();
    return kFolderGoneBefore + shownFolder(place) + kFolderGoneAfter;
}

} // namespace

void reportPresetWriteFailure(const char* path, const char* contentRoot, Core::BelowResult reason, const char* place)
{
    if (reason == Core::BelowResult::LinkRefused) {
        Core::showErrorBox("Save Preset", "The preset could not be written through the symbolic link:\n%s%s",
                           shown(place).c_str(), kLinkNote);
        return;
    }
    const std::string gone = folderGoneNote(reason, place, contentRoot);
    Core::showErrorBox("Save Preset", "The preset could not be written:\n%s%s", shown(path).c_str(),
                       !gone.empty()                               ? gone.c_str()
                       : reason == Core::BelowResult::LinkToFolder ? kLinkToFolder
                       : inFolderUserMayNotWrite(path, contentRoot) ? kFolderAdvice
                                                                    : "");
}

void reportPresetDeleteFailure(const char* path, Core::BelowResult reason, const char* place)
{
    if (reason == Core::BelowResult::LinkRefused) {
        Core::showErrorBox("Delete Preset", "The preset could not be deleted through the symbolic link:\n%s%s",
                           shown(place).c_str(), kLinkNote);
        return;
    }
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

void reportFactoryRestoreFailure(int count, const char* path, const char* contentRoot, Core::BelowResult reason,
                                 const char* place)
{
    const bool link = reason == Core::BelowResult::LinkRefused;
    std::string text = count == 1 ? std::string("1 factory preset file could not be written")
                                  : std::to_string(count) + " factory preset files could not be written, the first";
    text += link ? " through the symbolic link:\n" + shown(place) + kLinkNote : ":\n" + shown(path);
    if (reason == Core::BelowResult::LinkToFolder)
        text += kLinkToFolder;
    else if (!link && inFolderUserMayNotWrite(path, contentRoot))
        text += kFolderAdvice;
    Core::showErrorBox("Restore Factory Presets", "%s", text.c_str());
}
