// The save, open and folder dialogs on behalf of the toolkit (platform/plat_filedialog.h), owned by the frame's
// parent window. The caller describes the accepted file types, a title and a start folder, runs the selector in one
// of three modes and reads back the chosen paths (UTF-8, as the dialog returns them). Not reference counted: the
// caller creates it, runs it (once or again) and deletes it.
//
// Folders: setDefaultDirectory stores its path with '\\' separators, as the editor's preset code has always kept
// folders; the dialogs get it with '/' like every file call. lastDirectory starts the save and open dialogs and
// becomes the folder of the first path chosen in them; the folder browser starts in the default directory and
// leaves lastDirectory alone.
//
// Texts of any length pass whole: descriptions, extensions, titles, folders and file names.
#pragma once

#include "platform/plat_filedialog.h"

#include <string>
#include <vector>

class CFrame;

namespace Vesto {

class CFileSelector {
public:
    enum Mode : int {
        kSaveFile = 0,
        kOpenFile = 1, // also every mode other than 0 and 2
        kSelectFolder = 2,
    };

    struct CFileType {
        // One extension (without "*."); typeCode starts the list of type codes, which nothing reads.
        CFileType(std::string description, std::string extension, std::string typeCode = std::string());
        // Several extensions.
        CFileType(std::string description, std::vector<std::string> extensions);

        std::string description;
        std::vector<std::string> extensions;
        std::vector<std::string> typeCodes;
    };

    // owner: the frame whose parent window owns the dialogs (null: no owner).
    explicit CFileSelector(CFrame* owner);
    virtual ~CFileSelector() = default;
    CFileSelector(const CFileSelector&) = delete;
    CFileSelector& operator=(const CFileSelector&) = delete;

    void addFileType(const CFileType& type) { fileTypes.push_back(type); }
    void clearFileTypes() { fileTypes.clear(); }
    void setTitle(std::string text) { title = std::move(text); }
    // Stores path with every '/' turned into '\\'; always: every run starts the save and open dialogs there.
    void setDefaultDirectory(std::string path, bool always);
    const char* getDefaultDirectory() const { return defaultDirectory.c_str(); }
    void setDefaultFileName(std::string name) { defaultFileName = std::move(name); }
    void setMultiSelect(bool value) { multiSelect = value; }

    // [UI thread, modal] 0 save dialog, 2 folder browser, any other open dialog. True when the user chose something;
    // the results of an earlier run are gone either way. False without showing anything when a file type has no
    // extension.
    bool run(int mode);
    std::vector<std::string> getSelectedFiles() const { return selectedFiles; }
    const std::string& getLastDirectory() const { return lastDirectory; }

    // The filters the dialogs show for types, in order: "description (patterns)" and the patterns, each
    // extension as "*.ext" joined by ';'; every type but the last keeps a ';' after its patterns. False (and no
    // filters) when a type has no extension.
    static bool buildFilter(const std::vector<CFileType>& types, std::vector<PlatFileFilter>& out);

private:
    CFrame* owner;
    std::vector<CFileType> fileTypes;
    std::vector<std::string> selectedFiles;
    std::string lastDirectory;
    std::string defaultFileName;
    std::string defaultDirectory;
    std::string title;
    bool alwaysUseDefaultDirectory = true;
    bool multiSelect = false;
};

} // namespace Vesto
