// The content root of the preset browser: remembered per user in the registry, '\'-separated with a final '\'.
#include "engine/effect/CMBCPlugin.h"

#include "core/CoreDirectory.h"
#include "core/CoreDirectoryIterator.h"
#include "core/CoreFastFile.h"
#include "core/CorePath.h"
#include "core/CoreSpecialFolders.h"
#include "engine/effect/IMBCEditor.h"
#include "engine/effect/PresetFolderChoice.h"
#include "framework/PresetFolderSetting.h"
#include "framework/ProductIdentity.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// '\' separators and one final '\', whatever separators the text came with.
std::string normaliseFolder(const char* folder)
{
    std::string text = folder != nullptr ? folder : "";
    Core::toForwardSlashes(text);
    if (text.empty() || text.back() != '/')
        text += '/';
    Core::toBackslashes(text);
    return text;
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
    std::string root = folder + "dAudio/OXR Compressor/MBC/";
    Core::toBackslashes(root);
    return root;
}

// True when a preset file lies in folder ('/'-separated, final '/'), or in one of its sub-folders when
// withCategories (the browser's categories; it looks no deeper).
bool holdsPresetFile(const std::string& folder, bool withCategories)
{
    Core::CDirectoryIterator listing(folder.c_str(), false, Core::kDirectoryOnlyRegularFiles);
    char name[Core::kDirectoryNameCapacity];
    while (listing.next(name)) {
        if (name[0] != '/') {
            if (CMBCPlugin::isPresetFileName(name))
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
    Core::toForwardSlashes(root);
    PresetFolderChoice::Facts facts;
    if (Core::isFolder(root.c_str()))
        for (const char* sub : {"Presets/", "comps/", "dpc/"})
            facts.holdsPresets = facts.holdsPresets || holdsPresetFile(root + sub, true);
    return facts;
}

// The content roots in the user's own data folder and in each shared data folder, in the order the shared data
// folders are searched ($XDG_DATA_DIRS), in the form a default is remembered in ('\'-separated, final '\'); own is
// empty where the user's data folder cannot be found.
struct DefaultRoots {
    std::string own;
    std::vector<std::string> shared;
};

DefaultRoots defaultRoots()
{
    DefaultRoots roots;
    const std::string own = specialFolder(Core::kSpecialFolderCommonAppData);
    if (!own.empty())
        roots.own = contentRootBelow(own);
    for (const std::string& folder : Core::getSpecialFolderSearchPath(Core::kSpecialFolderCommonFiles))
        roots.shared.push_back(contentRootBelow(folder));
    return roots;
}

// The default content root, as PresetFolderChoice::chooseDefault picks it: the first of the user's own and the
// shared ones (in their search order) that holds presets, else the user's own, where the preset folders are made.
// No shared data folder gets preset folders of a default: those belong to the system, and an installation for
// everyone is what fills them.
std::string defaultContentRoot()
{
    const DefaultRoots roots = defaultRoots();
    std::vector<PresetFolderChoice::Facts> shared;
    for (const std::string& root : roots.shared)
        shared.push_back(factsOf(root));
    const PresetFolderChoice::Choice choice =
        PresetFolderChoice::chooseDefault(roots.own.empty() ? PresetFolderChoice::Facts() : factsOf(roots.own), shared);
    if (choice.candidate == PresetFolderChoice::Candidate::Shared)
        return roots.shared[choice.shared];
    if (!roots.own.empty())
        return roots.own;
    // Without the user's own data folder the first shared one is all there is; without either, the content root's
    // own path (relative).
    return roots.shared.empty() ? contentRootBelow(std::string()) : roots.shared.front();
}

// True when stored, the remembered content root, was remembered as a default. A default is remembered in the form
// it is built in: an absolute path, '\'-separated, that ends in the content root's own folders, below whichever
// data folder was searched then (a session with another $XDG_DATA_DIRS may have chosen it). The system page
// remembers the folder the user picked as the file dialog gives it ('/'-separated), which is never a default.
bool wasRememberedAsDefault(const std::string& stored)
{
    const std::string tail = contentRootBelow("\\");
    return stored.size() > tail.size() && stored.front() == '\\' && stored.find('/') == std::string::npos &&
           stored.compare(stored.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool CMBCPlugin::isPresetFileName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* p = name; p[0] != '\0'; ++p)
        if (p[0] == '.' && std::tolower(static_cast<unsigned char>(p[1])) == 'f' &&
            std::tolower(static_cast<unsigned char>(p[2])) == 'x' &&
            std::tolower(static_cast<unsigned char>(p[3])) == 'p')
            return true;
    return false;
}

const char* CMBCPlugin::getPresetFolder()
{
    if (contentRoot.empty()) {
        std::string stored;
        if (Norix::findPresetFolder(&stored, kProductRegistryName) && wasRememberedAsDefault(stored)) {
            // A default remembered earlier is no choice of the user's: the search runs again (an installation made
            // since, for this user or for everyone, is found as a new user finds it) and, when it finds another
            // folder, that is remembered in its place.
            const std::string fresh = defaultContentRoot();
            if (fresh != stored)
                Norix::writePresetFolder(kProductRegistryName, fresh.c_str());
            stored = fresh;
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
    if (!Norix::findPresetFolder(&stored, kProductRegistryName) || wasRememberedAsDefault(stored))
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
