// The content root of the preset browser: remembered per user in the registry, '\'-separated with a final '\'.
#include "engine/effect/CMBCPlugin.h"

#include "core/CoreDirectory.h"
#include "core/CoreFastFile.h"
#include "core/CoreSpecialFolders.h"
#include "engine/effect/IMBCEditor.h"
#include "framework/PresetFolderSetting.h"
#include "framework/ProductIdentity.h"

#include <algorithm>

namespace {

void toBackslashes(std::string& text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
}

// '\' separators and one final '\', whatever separators the text came with.
std::string normaliseFolder(const char* folder)
{
    std::string text = folder != nullptr ? folder : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text.back() != '/')
        text += '/';
    toBackslashes(text);
    return text;
}

// True when this user can have the folder path: it is a writable folder, or its nearest existing parent is.
bool userMayCreate(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    while (!path.empty()) {
        if (Core::checkAccess("%s", 0, path.c_str()) == 0)
            return Core::isFolder(path.c_str()) && Core::checkAccess("%s", 2, path.c_str()) == 0;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return false;
        path.erase(slash == 0 ? 1 : slash);
    }
    return false;
}

// A special folder; empty when it cannot be found.
std::string specialFolder(int which)
{
    char folder[Core::kSpecialFolderPathCapacity];
    Core::getSpecialFolderPath(folder, sizeof(folder), which, nullptr);
    return folder;
}

// The content root below folder: "dAudio/OXR Compressor/MBC/" after it, '\\'-separated.
std::string contentRootBelow(const std::string& folder)
{
    std::string root = folder;
    root += "dAudio/";
    toBackslashes(root);
    root += "OXR Compressor";
    toBackslashes(root);
    root += "/MBC/";
    toBackslashes(root);
    return root;
}

bool isFolderPath(const std::string& folder, const char* below)
{
    return !folder.empty() && Core::isFolder((folder + below).c_str());
}

// The content root in the shared program files folder or in the user's own data folder. One that exists wins,
// the shared one first: an installation put the factory presets there ("cmake --install" for everyone or for
// this user), or an earlier effect made it. Otherwise the shared one, when this user may create it there: the
// shared data folders belong to the system here, so a user who may not gets it under the user's own data folder
// instead (else the preset folders could not be made and nothing could be saved).
std::string defaultContentRoot()
{
    const char* below = "dAudio/OXR Compressor/MBC/";
    const std::string shared = specialFolder(Core::kSpecialFolderCommonFiles);
    const std::string own = specialFolder(Core::kSpecialFolderCommonAppData);
    if (isFolderPath(shared, below))
        return contentRootBelow(shared);
    if (isFolderPath(own, below))
        return contentRootBelow(own);
    if (!shared.empty() && userMayCreate(shared + below))
        return contentRootBelow(shared);
    return contentRootBelow(own);
}

} // namespace

const char* CMBCPlugin::getPresetFolder()
{
    if (contentRoot.empty()) {
        std::string stored;
        Norix::readPresetFolder(&stored, kProductRegistryName, defaultContentRoot().c_str());
        contentRoot = normaliseFolder(stored.c_str());
    }
    return contentRoot.c_str();
}

std::string CMBCPlugin::findPresetFolder()
{
    std::string stored;
    if (!Norix::findPresetFolder(&stored, kProductRegistryName))
        stored = defaultContentRoot();
    return normaliseFolder(stored.c_str());
}

void CMBCPlugin::setPresetFolder(const char* folder)
{
    if (folder == nullptr)
        return;
    contentRoot = normaliseFolder(folder);
    Norix::writePresetFolder(kProductRegistryName, folder);
    if (editor != nullptr)
        editor->setPresetFolders();
}
