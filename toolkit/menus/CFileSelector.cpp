/*
 * Turns a list of file types into dialog filters and runs a modal save, open or folder dialog,
 * keeping the chosen paths until the next run. Callers set types, title and folders first, then
 * call run and read the selection. Each run builds its request anew from that state; a successful
 * save or open also records the folder of its first path, where a later run may start.
 */
#include "toolkit/menus/CFileSelector.h"

#include "core/CorePath.h"
#include "toolkit/views/CFrame.h"

#include <new>

namespace Vesto {

namespace {

// The folder browser's own title.
constexpr const char* kFolderTitle = "Select a folder";

} // namespace

// Both lists get one element even for an empty string, so a type made with an empty extension
// still passes buildFilter.
CFileSelector::CFileType::CFileType(std::string text, std::string extension, std::string typeCode)
    : description(std::move(text)), extensions{std::move(extension)}, typeCodes{std::move(typeCode)}
{
}

CFileSelector::CFileType::CFileType(std::string text, std::vector<std::string> list)
    : description(std::move(text)), extensions(std::move(list))
{
}

// The bare pointer is read again in each run, so the frame must outlive the selector's last run.
CFileSelector::CFileSelector(CFrame* frame) : owner(frame) {}

void CFileSelector::setDefaultDirectory(std::string path, bool always)
{
    Core::toBackslashes(path);
    defaultDirectory = std::move(path);
    alwaysUseDefaultDirectory = always;
}

bool CFileSelector::buildFilter(const std::vector<CFileType>& types, std::vector<PlatFileFilter>& out)
{
    // out is emptied first and filled only at the end, so a refused type leaves no partial list. A
    // type with wav and aif followed by one with fxp gives the patterns "*.wav;*.aif;" and
    // "*.fxp".
    out.clear();
    std::vector<PlatFileFilter> filters;
    for (size_t i = 0; i < types.size(); ++i) {
        const CFileType& type = types[i];
        if (type.extensions.empty())
            return false;
        std::string patterns;
        for (size_t j = 0; j < type.extensions.size(); ++j) {
            if (j > 0)
                patterns += ';';
            patterns += "*." + type.extensions[j];
        }
        PlatFileFilter filter;
        filter.description = type.description + " (" + patterns + ")";
        filter.patterns = patterns;
        // Every type but the last keeps a ';' after its patterns.
        if (i + 1 < types.size())
            filter.patterns += ';';
        filters.push_back(std::move(filter));
    }
    out = std::move(filters);
    return true;
}

bool CFileSelector::run(int mode)
{
    selectedFiles.clear();
    try {
        PlatFileDialogRequest request;
        if (!buildFilter(fileTypes, request.filters))
            return false;
        request.owner = owner != nullptr ? owner->getParentWindow() : nullptr;
        request.filterIndex = 0;
        request.defaultName = defaultFileName;
        // With alwaysUseDefaultDirectory off, the default serves until a choice has set
        // lastDirectory.
        if (alwaysUseDefaultDirectory || lastDirectory.empty())
            lastDirectory = defaultDirectory;
        if (!defaultDirectory.empty())
            request.startFolder = lastDirectory;
        request.title = title;
        request.multiSelect = multiSelect;

        if (mode == kSelectFolder) {
            // The folder browser: its own title, no filters, starting in the default directory.
            request.kind = kPlatFileDialogFolder;
            request.title = kFolderTitle;
            request.filters.clear();
            request.defaultName.clear();
            request.multiSelect = false;
            request.startFolder = defaultDirectory;
            const PlatFileDialogAnswer answer = plat_file_dialog_show(request);
            if (!answer.chosen)
                return false;
            // A chosen answer must hold at least one path, here and in the save and open branch.
            selectedFiles.push_back(answer.paths.front());
            return true;
        }

        request.kind = mode == kSaveFile ? kPlatFileDialogSave : kPlatFileDialogOpen;
        if (request.kind == kPlatFileDialogSave)
            request.multiSelect = false;
        const PlatFileDialogAnswer answer = plat_file_dialog_show(request);
        if (!answer.chosen)
            return false;
        if (request.multiSelect)
            selectedFiles = answer.paths;
        else
            selectedFiles.push_back(answer.paths.front());
        lastDirectory = Core::getPathFolderString(selectedFiles.front().c_str());
        return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory counts as no choice; the list may already be filled by then, and a
        // false result has to go with an empty one.
        selectedFiles.clear();
        return false;
    }
}

} // namespace Vesto
