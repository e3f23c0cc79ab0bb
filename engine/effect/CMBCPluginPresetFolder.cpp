// The content root of the preset browser: remembered per user in the registry, '\'-separated with a final '\'.
#include "engine/effect/CMBCPlugin.h"

#include "core/CoreDirectory.h"
#include "core/CoreDirectoryIterator.h"
#include "core/CoreFastFile.h"
#include "core/CoreSpecialFolders.h"
#include "engine/effect/IMBCEditor.h"
#include "engine/effect/PresetFolderChoice.h"
#include "framework/PresetFolderSetting.h"
#include "framework/ProductIdentity.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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

// True when a name the directory listing gives is a preset file, as the preset browser counts them.
bool isPresetName(const char* name)
{
    for (const char* p = name; p[0] != '\0'; ++p)
        if (p[0] == '.' && std::tolower(static_cast<unsigned char>(p[1])) == 'f' &&
            std::tolower(static_cast<unsigned char>(p[2])) == 'x' &&
            std::tolower(static_cast<unsigned char>(p[3])) == 'p')
            return true;
    return false;
}

// True when a preset file lies in folder ('/'-separated, final '/'), or in one of its sub-folders when
// withCategories (the browser's categories; it looks no deeper).
bool holdsPresetFile(const std::string& folder, bool withCategories)
{
    Core::CDirectoryIterator listing(folder.c_str(), false, 0);
    char name[Core::kDirectoryNameCapacity];
    while (listing.next(name)) {
        if (name[0] != '/') {
            if (isPresetName(name))
                return true;
        } else if (withCategories && std::strcmp(name, "/.") != 0 && std::strcmp(name, "/..") != 0 &&
                   holdsPresetFile(folder + (name + 1) + "/", false)) {
            return true;
        }
    }
    return false;
}

// What the choice of a default knows of the content root at root, '\'- or '/'-separated with a final separator.
PresetFolderChoice::Facts factsOf(std::string root)
{
    std::replace(root.begin(), root.end(), '\\', '/');
    PresetFolderChoice::Facts facts;
    facts.exists = Core::isFolder(root.c_str());
    facts.writable = true;
    for (const char* sub : {"Presets/", "comps/", "dpc/"}) {
        facts.holdsPresets = facts.holdsPresets || (facts.exists && holdsPresetFile(root + sub, true));
        facts.writable = facts.writable && userMayCreate(root + sub);
    }
    return facts;
}

// The content roots in the shared program files folder and in the user's own data folder, in the form a default
// is remembered in ('\'-separated, final '\'); empty where that folder cannot be found.
struct DefaultRoots {
    std::string shared;
    std::string own;
};

DefaultRoots defaultRoots()
{
    const std::string shared = specialFolder(Core::kSpecialFolderCommonFiles);
    const std::string own = specialFolder(Core::kSpecialFolderCommonAppData);
    return {shared.empty() ? shared : contentRootBelow(shared), own.empty() ? own : contentRootBelow(own)};
}

// The default content root: the one in the shared program files folder or the one in the user's own data folder,
// as PresetFolderChoice::chooseDefault picks them. The shared data folders belong to the system here: a user who
// can neither use nor make the shared one gets the same folders under the user's own data folder, where presets
// can be saved and the factory presets restored.
std::string defaultContentRoot()
{
    const DefaultRoots roots = defaultRoots();
    const auto facts = [](const std::string& root) {
        return root.empty() ? PresetFolderChoice::Facts() : factsOf(root);
    };
    const bool shared = PresetFolderChoice::chooseDefault(facts(roots.shared), facts(roots.own)) ==
                        PresetFolderChoice::Candidate::Shared;
    const std::string& chosen = shared || roots.own.empty() ? roots.shared : roots.own;
    // Where neither folder can be found, the content root's own path is all there is (relative).
    return chosen.empty() ? contentRootBelow(std::string()) : chosen;
}

// True when stored, the remembered content root, is a default to choose afresh. A default is remembered in the form
// it is built in, one of the two defaults' own texts ('\'-separated, final '\'); the system page remembers the
// folder the user picked as the file dialog gives it ('/'-separated), which is never chosen afresh. A default is
// chosen afresh when it holds no preset and this user cannot write it: the empty folders another user's effect
// made in the shared data folder, say.
bool isStaleDefault(const std::string& stored)
{
    const DefaultRoots roots = defaultRoots();
    const bool wasDefault =
        (!roots.shared.empty() && stored == roots.shared) || (!roots.own.empty() && stored == roots.own);
    return wasDefault && PresetFolderChoice::choosesDefaultAgain(factsOf(stored));
}

} // namespace

const char* CMBCPlugin::getPresetFolder()
{
    if (contentRoot.empty()) {
        std::string stored;
        if (Norix::findPresetFolder(&stored, kProductRegistryName) && isStaleDefault(stored)) {
            // The default remembered earlier is of no use to this user any more: the default is chosen afresh and
            // remembered in its place.
            stored = defaultContentRoot();
            Norix::writePresetFolder(kProductRegistryName, stored.c_str());
        } else {
            Norix::readPresetFolder(&stored, kProductRegistryName, defaultContentRoot().c_str());
        }
        contentRoot = normaliseFolder(stored.c_str());
    }
    return contentRoot.c_str();
}

std::string CMBCPlugin::findPresetFolder()
{
    std::string stored;
    if (!Norix::findPresetFolder(&stored, kProductRegistryName) || isStaleDefault(stored))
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
