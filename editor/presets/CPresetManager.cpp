#include "editor/presets/CPresetManager.h"

#include "core/CoreCString.h"
#include "core/CoreDirectory.h"
#include "core/CoreDirectoryIterator.h"
#include "core/CoreFastFile.h"
#include "core/CoreFiles.h"
#include "core/CoreMessageBox.h"
#include "core/CorePath.h"
#include "editor/common/EditorIds.h"
#include "editor/presets/PresetMessages.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/ProductIdentity.h"

#include <algorithm>
#include <cstring>

bool samePresetPath(const std::string& a, const std::string& b)
{
    auto normal = [](const std::string& path) {
        std::string out;
        out.reserve(path.size());
        for (char c : path) {
            const char d = c == '\\' ? '/' : c;
            if (d == '/' && !out.empty() && out.back() == '/')
                continue;
            out += d;
        }
        return out;
    };
    return normal(a) == normal(b);
}

std::string withBackslashes(std::string text)
{
    Core::toBackslashes(text);
    return text;
}

std::string withSlashes(std::string text)
{
    return Core::toForwardSlashes(text);
}

namespace {

// The file name of path without its last extension ("" for ".fxp" or a path ending in a separator).
std::string fileBaseName(const std::string& path)
{
    std::string name = Core::getFileNameString(path.c_str());
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

CPresetManager::CPresetManager()
{
    listProperty_.setKey("PRESETNAME");
    listProperty_.setId(kPresetListId);
    listProperty_.setType(Norix::CProperty::kTypeText);
}

CPresetManager::~CPresetManager() = default;

void CPresetManager::setFolder(const char* subFolder)
{
    // Without an effect there is no content root: the folder stays empty and so does the list, rather than a
    // folder being made relative to whatever the working directory is.
    const std::string before = folder_;
    folder_.clear();
    if (effect_ != nullptr) {
        folder_ = effect_->getPresetFolder();
        folder_ += subFolder != nullptr ? subFolder : "";
        folder_ = withBackslashes(folder_);
    }
    // The presets of another folder: none of them is the one the effect took.
    if (folder_ != before)
        clearCurrent();
    rescan();
}

void CPresetManager::rescan()
{
    std::vector<PresetEntry> before;
    before.swap(entries_);
    if (!folder_.empty()) {
        Core::createFolderTree(folder_.c_str());
        // Only regular files are presets: a FIFO, socket or device of a preset's name is never listed (reading one
        // could wait for ever).
        Core::CDirectoryIterator listing(folder_.c_str(), false, Core::kDirectoryOnlyRegularFiles);
        char name[Core::kDirectoryNameCapacity];
        while (listing.next(name)) {
            // A '\\' in a listed name is part of that name, which the file layer (reading '\\' as '/') cannot
            // reach: such a file is no preset of the list, and such a folder no category.
            if (strcmp(name, "/.") == 0 || strcmp(name, "/..") == 0 || strchr(name, '\\') != nullptr)
                continue;
            std::string entry = withSlashes(name);
            if (entry.find('/') != std::string::npos) {
                // A sub-folder ("/Cat"): its presets form the category Cat; deeper folders are not searched.
                const std::string subPath = withSlashes(folder_ + entry);
                const std::string category = entry.substr(entry.find('/') + 1);
                Core::CDirectoryIterator inner(subPath.c_str(), false, Core::kDirectoryOnlyRegularFiles);
                char innerName[Core::kDirectoryNameCapacity];
                while (inner.next(innerName)) {
                    if (innerName[0] == '\0' || strchr(innerName, '/') != nullptr ||
                        strchr(innerName, '\\') != nullptr || !CMBCPlugin::isPresetFileName(innerName))
                        continue;
                    PresetEntry e;
                    e.path = subPath + "/" + innerName;
                    e.name = fileBaseName(innerName);
                    e.category = category;
                    e.hasCategory = true;
                    entries_.push_back(std::move(e));
                }
            } else if (!entry.empty() && CMBCPlugin::isPresetFileName(entry.c_str())) {
                PresetEntry e;
                e.path = folder_ + entry;
                e.name = fileBaseName(entry);
                entries_.push_back(std::move(e));
            }
        }
    }
    findCurrentAgain(before);
    if (listProperty_.getNotify())
        listProperty_.notifyListeners(nullptr);
}

void CPresetManager::findCurrentAgain(const std::vector<PresetEntry>& before)
{
    if (currentFile_.path.empty()) {
        currentIndex_ = currentPlace_ = -1;
        return;
    }
    // Where the file stood in the list as it was: its own entry, or its place when it was gone already.
    const int count = static_cast<int>(before.size());
    const int stood = std::clamp(currentPlace_, 0, count);
    const bool wasListed = currentIndex_ >= 0 && currentIndex_ < count;
    currentIndex_ = findEntry(currentFile_.path);
    if (currentIndex_ >= 0) {
        currentFile_ = entries_[static_cast<size_t>(currentIndex_)];
        currentPlace_ = currentIndex_;
        return;
    }
    // Gone: it stands after the nearest file before it that is still listed, else before the nearest one after it.
    for (int i = stood - 1; i >= 0; --i) {
        if (const int found = findEntry(before[static_cast<size_t>(i)].path); found >= 0) {
            currentPlace_ = found + 1;
            return;
        }
    }
    for (int i = wasListed ? stood + 1 : stood; i < count; ++i) {
        if (const int found = findEntry(before[static_cast<size_t>(i)].path); found >= 0) {
            currentPlace_ = found;
            return;
        }
    }
    currentPlace_ = 0;
}

void CPresetManager::makeCurrent(const PresetEntry& entry)
{
    currentFile_ = entry;
    currentIndex_ = findEntry(entry.path);
    currentPlace_ = currentIndex_ >= 0 ? currentIndex_ : getCount();
}

void CPresetManager::forgetCurrentWhenGone()
{
    if (currentIndex_ >= 0 && !Core::fileExists(currentFile_.path.c_str())) {
        currentPlace_ = currentIndex_ + 1; // the first entry after it, as the list was last read
        currentIndex_ = -1;
    }
}

void CPresetManager::clearCurrent()
{
    currentFile_ = PresetEntry();
    currentIndex_ = currentPlace_ = -1;
}

const CPresetManager::PresetEntry* CPresetManager::getEntry(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

const char* CPresetManager::getPresetName(int index) const
{
    const PresetEntry* e = getEntry(index);
    return e != nullptr ? e->name.c_str() : nullptr;
}

int CPresetManager::findEntry(const std::string& path) const
{
    for (int i = 0; i < getCount(); ++i)
        if (samePresetPath(entries_[static_cast<size_t>(i)].path, path))
            return i;
    return -1;
}

bool CPresetManager::readIntoEffect(const std::string& path)
{
    Norix::CPresetFormatFXP format(kProductUniqueId);
    void* data = nullptr;
    int size = 0;
    if (format.readFile(path.c_str(), &data, &size) != 1) {
        reportPresetLoadFailure(path.c_str());
        return false;
    }
    bool applied = false;
    if (effect_ != nullptr) {
        applied = effect_->setChunkFor(band_, data, size);
        if (!applied)
            reportPresetLoadFailure(path.c_str());
    }
    format.freeBuffer(data);
    return applied;
}

bool CPresetManager::loadPreset(int index)
{
    const PresetEntry* e = getEntry(index);
    if (e == nullptr)
        return false;
    // The file, not the number: the effect takes it first (a view that hears of the new preset name clears the
    // current file meanwhile), then it becomes current as the list is read again, wherever it then stands.
    const PresetEntry chosen = *e;
    const bool applied = readIntoEffect(withBackslashes(chosen.path));
    makeCurrent(chosen);
    rescan();
    return applied;
}

bool CPresetManager::loadPresetFile(const char* path)
{
    if (path == nullptr) {
        clearCurrent();
        return false;
    }
    const bool applied = readIntoEffect(withBackslashes(path));
    rescan();
    if (const int found = findEntry(path); found >= 0)
        makeCurrent(entries_[static_cast<size_t>(found)]);
    else
        clearCurrent();
    return applied;
}

bool CPresetManager::removeFile(const std::string& path)
{
    const char* root = effect_ != nullptr ? effect_->getPresetFolder() : nullptr;
    std::string relative;
    if (root == nullptr || !Core::liesBelowFolder(root, path.c_str(), &relative)) {
        if (!Core::deleteFile("%s", withBackslashes(path).c_str())) {
            reportPresetDeleteFailure(path.c_str());
            return false;
        }
        return true;
    }
    std::string place;
    const Core::BelowResult removed = Core::deleteFileBelow(root, relative.c_str(), &place);
    if (removed != Core::BelowResult::Done) {
        reportPresetDeleteFailure(path.c_str(), removed, place.c_str());
        return false;
    }
    return true;
}

bool CPresetManager::deletePreset(int index)
{
    const PresetEntry* e = getEntry(index);
    if (e == nullptr)
        return false;
    const std::string path = e->path;
    if (!Core::confirmDelete(path.c_str(), true, nullptr))
        return false;
    if (!removeFile(path))
        return false;
    // Another entry went: the current file stays current (the rescan finds it again). The current one went: the
    // file before it (the next one when it was the first) becomes current and is loaded, when it is still there;
    // otherwise no entry is current, and the deleted file's place stays for the steps.
    const bool deletedCurrent = index == currentIndex_;
    PresetEntry neighbour;
    if (deletedCurrent)
        if (const PresetEntry* n = getEntry(index > 0 ? index - 1 : index + 1))
            neighbour = *n;
    rescan();
    if (!neighbour.path.empty() && findEntry(neighbour.path) >= 0) {
        // As a load: the effect takes the file first, then it becomes current.
        readIntoEffect(withBackslashes(neighbour.path));
        makeCurrent(neighbour);
        rescan();
    }
    return true;
}

int CPresetManager::saveMode() const
{
    if (!saveFull_)
        return kModeBandDpc;
    return saveComp_ ? kModeWholePreset : kModeBandComp;
}

bool CPresetManager::writePreset(const std::string& path)
{
    if (fileBaseName(path).empty()) {
        reportPresetNameMissing();
        return false;
    }
    void* data = nullptr;
    int size = 0;
    if (effect_ != nullptr) {
        size = effect_->getChunkFor(saveMode(), band_, &data);
        if (size <= 0 || data == nullptr) {
            reportPresetWriteFailure(path.c_str(), effect_->getPresetFolder());
            return false;
        }
    }
    Norix::CPresetFormatFXP format(kProductUniqueId);
    const char* root = effect_ != nullptr ? effect_->getPresetFolder() : nullptr;
    std::string relative;
    if (root == nullptr || !Core::liesBelowFolder(root, path.c_str(), &relative)) {
        // A file outside the preset folder (a dialog's choice elsewhere) is written where its path leads.
        if (format.writeFile(path.c_str(), data, size) != 1) {
            reportPresetWriteFailure(path.c_str(), root);
            return false;
        }
        return true;
    }
    // Below the preset folder no link that someone else planted is followed, and no folder is made.
    std::vector<uint8_t> file;
    std::string place;
    const Core::BelowResult written =
        format.buildFile(path.c_str(), data, size, file)
            ? Core::writeFileBelow(root, relative.c_str(), file.data(), static_cast<int>(file.size()), false, &place)
            : Core::BelowResult::Failed;
    if (written != Core::BelowResult::Done) {
        reportPresetWriteFailure(path.c_str(), root, written, place.c_str());
        return false;
    }
    return true;
}

bool CPresetManager::leavesFolder(const char* name, bool inFolder)
{
    return inFolder && !Core::staysInsideFolder((std::string(name != nullptr ? name : "") + ".fxp").c_str());
}

std::string CPresetManager::missingCategory(const char* name, bool inFolder) const
{
    if (!inFolder || name == nullptr)
        return std::string();
    const std::string text = name;
    const size_t separator = text.find_last_of("/\\");
    if (separator == std::string::npos || separator == 0)
        return std::string();
    const std::string category = text.substr(0, separator);
    return Core::isFolder((folder_ + category).c_str()) ? std::string() : category;
}

bool CPresetManager::refusesName(const char* name, bool inFolder) const
{
    if (leavesFolder(name, inFolder)) {
        reportPresetNameRefused(name);
        return true;
    }
    if (const std::string category = missingCategory(name, inFolder); !category.empty()) {
        reportPresetCategoryMissing(category.c_str());
        return true;
    }
    return false;
}

std::string CPresetManager::buildPath(const char* name, bool inFolder) const
{
    if (leavesFolder(name, inFolder))
        return std::string();
    std::string path = name != nullptr ? name : "";
    if (inFolder)
        path = folder_ + path + ".fxp";
    return withBackslashes(path);
}

bool CPresetManager::savePreset(const char* name, bool inFolder)
{
    if (name == nullptr || refusesName(name, inFolder))
        return false;
    return writePreset(buildPath(name, inFolder));
}

bool CPresetManager::saveCompPreset(const char* name, bool inFolder)
{
    saveComp_ = false;
    const bool saved = savePreset(name, inFolder);
    saveFull_ = saveComp_ = true;
    return saved;
}

bool CPresetManager::saveDpcPreset(const char* name, bool inFolder)
{
    saveFull_ = false;
    const bool saved = savePreset(name, inFolder);
    saveFull_ = saveComp_ = true;
    return saved;
}

bool CPresetManager::confirmSave(const char* name, bool inFolder)
{
    if (name == nullptr || refusesName(name, inFolder))
        return false;
    return Core::confirmOverwrite(buildPath(name, inFolder).c_str(), true, nullptr);
}

void CPresetManager::selectPreset(const char* name, bool inFolder)
{
    if (name == nullptr) {
        clearCurrent();
        return;
    }
    const std::string path = buildPath(name, inFolder);
    rescan();
    const int found = path.empty() ? -1 : findEntry(path);
    if (found >= 0)
        makeCurrent(entries_[static_cast<size_t>(found)]);
}

bool CPresetManager::saveInCurrentFolder(const char* newName)
{
    const PresetEntry* e = getCurrentEntry();
    if (e == nullptr)
        return false;
    const std::string entryPath = e->path; // the list is read again while saving
    return saveBeside(entryPath, newName);
}

bool CPresetManager::saveBeside(const std::string& entryPath, const char* newName)
{
    if (entryPath.empty() || newName == nullptr)
        return false;
    const std::string fileName = newName + Core::getPathExtensionString(entryPath.c_str());
    if (!Core::staysInsideFolder(fileName.c_str())) {
        reportPresetNameRefused(newName);
        return false;
    }
    const std::string path = withBackslashes(Core::getPathFolderString(entryPath.c_str()) + fileName);
    // A name that another preset already has would silently replace that preset: ask first, as every save does.
    if (!fileBaseName(path).empty() && !Core::confirmOverwrite(path.c_str(), true, nullptr))
        return false;
    const bool saved = writePreset(path);
    // The new file may come before the current one in the listing: the rescan finds the current file again.
    rescan();
    return saved;
}

bool CPresetManager::hasPresetName(const char* name) const
{
    if (name == nullptr)
        return false;
    for (const PresetEntry& e : entries_)
        if (e.name == name)
            return true;
    return false;
}

std::string CPresetManager::copyPresetPath(int index) const
{
    const PresetEntry* e = getEntry(index);
    return e != nullptr ? e->path : std::string();
}

void CPresetManager::addPresetFile(const char* folder, const char* fileName, bool withSlash)
{
    if (folder == nullptr || fileName == nullptr || strchr(fileName, '/') != nullptr ||
        !CMBCPlugin::isPresetFileName(fileName))
        return;
    PresetEntry e;
    e.path = std::string(folder) + (withSlash ? "/" : "") + fileName;
    e.name = fileBaseName(fileName);
    if (withSlash) {
        const char* slash = strrchr(folder, '/');
        e.category = slash != nullptr ? slash + 1 : "";
        e.hasCategory = true;
    }
    entries_.push_back(std::move(e));
}
