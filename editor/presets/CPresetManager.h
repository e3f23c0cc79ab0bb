// One list of preset files of one kind, in one folder under the effect's preset content root, with a current entry;
// and the moves of effect state between the effect and those files: load a file into the effect, write the effect's
// state into a file, delete a file after asking, and write the state beside the current file under a new name.
//
// Every preset file is an FXP program file of this plug-in whose chunk is the effect's preset chunk. The editor
// owns nine managers: whole presets ("Presets/", band -1) and, for bands 1 to 4, band compressor presets
// ("comps/") and band DPC presets ("dpc/"); all band managers of a kind list the same folder, and the band field
// alone decides which band a file goes to.
//
// Listing: the folder's files and the files of its sub-folders one level deep (each sub-folder a category), in the
// order the directory listings return them; a name that contains ".fxp" in any letter case anywhere is a preset
// ("x.fxp.bak" is listed as "x.fxp"). Paths keep the system's habit of '\' separators before a file call (the file
// layer reads them as '/'); they are texts of any length, used literally (never as formats).
//
// Names never steer a path. The effect cleans every preset name where it comes in (a state, a preset file, the name
// field, where a typed "Category/Name" of two plain parts keeps its '/'); beyond that, a name saved into the folder,
// or beside a file in it, that would still lead out of that folder (a ".." component, a leading separator) is
// refused and reported, for every kind of preset, and so is a name saved into the folder whose category folder does
// not exist (nothing is written: the category is never made). A full path (a file dialog's choice) is the user's own
// and is taken as it is. A listed name holding '\' is skipped: the file
// layer reads '\' as a separator, so such a file or folder cannot be reached under its own name.
//
// Failures are reported: a write, removal or load that fails shows an error box and answers false, and nothing
// claims a save that did not happen. Writes go to a temporary file renamed into place, so a failed save keeps the
// old file.
//
// The current entry is a file, not a position: the file that was loaded, saved or selected, found again by its path
// whenever the list is read again, so that another program's change to the folder (a second instance of the plug-in,
// a file manager) never turns it into another file. When that file is gone, no entry is current, and the manager
// keeps the place where it stood (after the nearest file that stood before it and is still listed), from which the
// browsers step on.
//
// Links: every write and removal below the effect's preset folder (saves, renames, deletes; a dialog's choice there
// too, however it spells that folder: Core::liesBelowFolder) follows a symbolic link only when it belongs to this
// user, to root or to the owner of the folder that holds it, name by name, a link's own text included; any other
// link refuses it, and the box names that link. The preset folder itself may be reached through links. A file
// outside the preset folder is written where its path leads.
//
// Threads: [UI thread] only. The effect's chunk mode and band are arguments of its editor chunk calls, never state a
// host save on another thread could see.
#pragma once

#include "framework/CProperty.h"

#include <string>
#include <vector>

class CMBCPlugin;

class CPresetManager {
public:
    // One listed file.
    struct PresetEntry {
        std::string path;     // file in the folder: folder + name (the folder part with '\'); in a sub-folder:
                              // the sub-folder's path with '/' separators, "/", the name
        std::string name;     // display name: the file name without folder and extension
        std::string category; // the sub-folder's name; empty for a file directly in the folder
        bool hasCategory = false;
    };

    // Chunk modes of the saves (the effect's CMBCPlugin::ChunkMode).
    static constexpr int kModeWholePreset = 1;
    static constexpr int kModeBandComp = 2;
    static constexpr int kModeBandDpc = 3;

    CPresetManager();
    virtual ~CPresetManager();
    CPresetManager(const CPresetManager&) = delete;
    CPresetManager& operator=(const CPresetManager&) = delete;

    // [UI thread] The effect whose state is loaded and saved (not owned; null: loads discard, saves write empty
    // chunks).
    void setEffect(CMBCPlugin* effect) { effect_ = effect; }
    CMBCPlugin* getEffect() const { return effect_; }
    // [UI thread] -1 for whole presets (all bands), 1 to 4 for one band.
    void setBand(int band) { band_ = band; }
    int getBand() const { return band_; }
    // [UI thread] Folder := the effect's content root (literally) + subFolder, every '/' turned into '\'; then rescan.
    // Without an effect the folder is subFolder alone. Another folder than before has no current entry.
    void setFolder(const char* subFolder);
    const std::string& getFolder() const { return folder_; }

    // [UI thread] Creates the folder (with its parents) when missing and lists it again; the current file is found
    // again by its path (see getCurrentFile). Tells the list property's listeners afterwards.
    void rescan();
    int getCount() const { return static_cast<int>(entries_.size()); }
    // Null (or empty) out of range.
    const PresetEntry* getEntry(int index) const;
    const char* getPresetName(int index) const;
    // The listed entry of the current file as the list was last read; -1 when there is no current file or it is
    // gone.
    int getCurrentIndex() const { return currentIndex_; }
    const PresetEntry* getCurrentEntry() const { return getEntry(currentIndex_); }
    // The current file as it was last listed, listed still or gone; null when there is none.
    const PresetEntry* getCurrentFile() const { return currentFile_.path.empty() ? nullptr : &currentFile_; }
    // Where the current file stands in the list: its index while it is listed; when it is gone, the index of the
    // first entry after it (the count when none is), as the list was last read; -1 without a current file.
    int getCurrentPlace() const { return currentPlace_; }
    // [UI thread] Without reading the list again: when the current file no longer exists at its path (another
    // program removed it), no entry is current, and its place stays for the steps. For a menu that offers Delete
    // and Rename without listing the folder.
    void forgetCurrentWhenGone();

    // [UI thread] Reads the file at index into the effect (for the manager's band), makes that file current and
    // rescans. True when the effect took the chunk; a missing, foreign or damaged file is reported (the effect keeps
    // its state) and gives false. Nothing happens out of range.
    bool loadPreset(int index);
    // [UI thread] Asks ("Warning!"), removes the file and rescans. Deleting the current entry makes the entry before it
    // current (the first one when it was first) and loads it (when that one is gone too, no entry is current);
    // deleting another entry keeps the current file and loads nothing. False when declined, out of range or the
    // removal failed (reported).
    bool deletePreset(int index);
    // [UI thread] Writes the effect's state as the file named by (name, inFolder): whole presets, one band's compressor
    // settings, one band's DPC pattern. A name "Category/Name" saved into the folder goes into its existing category
    // folder. No rescan. False (reported) when the name is empty, would lead out of the folder or names a category
    // folder that does not exist, or the write failed.
    bool savePreset(const char* name, bool inFolder);
    bool saveCompPreset(const char* name, bool inFolder);
    bool saveDpcPreset(const char* name, bool inFolder);
    // [UI thread] True when a save to (name, inFolder) may go ahead: no file there, or the user agreed to overwrite it.
    // False, reported, for a name that would lead out of the folder or whose category folder does not exist.
    bool confirmSave(const char* name, bool inFolder);
    // [UI thread] Null: no current entry. Otherwise rescans and makes the file of the first entry whose path equals
    // the built path current ('\' and '/' read alike); without a match the current file stays.
    void selectPreset(const char* name, bool inFolder);
    // [UI thread] Writes the effect's state beside the current file: saveBeside with the current entry's path. False
    // without a current entry.
    bool saveInCurrentFolder(const char* newName);
    // [UI thread] Writes the effect's state beside the file at entryPath (a listed entry's path), under newName with
    // that file's extension, after asking when such a file exists; the file at entryPath stays. Rescans; the current
    // file stays the file it was. False when entryPath is empty, newName is null or empty, newName would lead out of
    // that file's folder (reported), the user declined or the write failed (reported).
    bool saveBeside(const std::string& entryPath, const char* newName);

    // [UI thread] The file at path into the effect, as loadPreset; the current file becomes the listed file of that
    // path (none for a null path or a path not listed).
    bool loadPresetFile(const char* path);
    // True when some entry's display name equals name exactly.
    bool hasPresetName(const char* name) const;
    // The entry's path; empty out of range.
    std::string copyPresetPath(int index) const;
    void clearList() { entries_.clear(); }
    // Appends fileName when it holds no '/' and contains ".fxp" in any letter case: path folder + ("/" with
    // withSlash) + fileName, category the text after the last '/' of folder with withSlash.
    void addPresetFile(const char* folder, const char* fileName, bool withSlash);

    // The path (name, inFolder) names: folder + name + ".fxp" in the folder, else name; every '/' turned into '\'.
    // Empty for a name that would lead out of the folder (leavesFolder).
    std::string buildPath(const char* name, bool inFolder) const;
    // True when name, saved into the folder (inFolder), would lead out of it: the file name it makes, name + ".fxp",
    // begins with a separator or holds a ".." component ('/' and '\' alike). Never for a full path.
    static bool leavesFolder(const char* name, bool inFolder);
    // The list property: tells its listeners after every rescan.
    Norix::CProperty* getListProperty() { return &listProperty_; }

private:
    // The folder part of name ("Live" of "Live/Set1") when name, saved into the folder (inFolder), names a category
    // folder that does not exist there; empty otherwise.
    std::string missingCategory(const char* name, bool inFolder) const;
    // True, reported, when a save under (name, inFolder) is refused: the name would lead out of the folder, or its
    // category folder does not exist.
    bool refusesName(const char* name, bool inFolder) const;
    // The chunk mode the save flags give: 1 both set, 2 full without compressor, 3 without full.
    int saveMode() const;
    // Writes the effect's state as the file at path; removes the file at path. Below the effect's preset folder
    // both follow a symbolic link only when it belongs to this user, to root or to the owner of the folder that holds
    // it (Core::writeFileBelow, Core::deleteFileBelow), and a save makes no folder; a failure is reported with its
    // reason. False on failure.
    bool writePreset(const std::string& path);
    bool removeFile(const std::string& path);
    bool readIntoEffect(const std::string& path);
    int findEntry(const std::string& path) const;
    // The file of entry becomes current, found in the list as it now stands (or placed at its end).
    void makeCurrent(const PresetEntry& entry);
    // No current file.
    void clearCurrent();
    // After the list was read again into entries_ (before: the list as it was): the current file's entry, found by its
    // path, or, when it is gone, its place: after the nearest file that stood before it and is still listed, else
    // before the nearest such file after it.
    void findCurrentAgain(const std::vector<PresetEntry>& before);

    Norix::CProperty listProperty_;
    std::string folder_;
    std::vector<PresetEntry> entries_;
    int band_ = -1;
    // The current file (empty path: none), its entry in entries_ (-1 when gone or none) and its place there.
    PresetEntry currentFile_;
    int currentIndex_ = -1;
    int currentPlace_ = -1;
    bool saveFull_ = true;
    bool saveComp_ = true;
    CMBCPlugin* effect_ = nullptr;
};

// The comparison of selectPreset: a and b name the same file when they are equal with '\' read as '/' and runs of
// separators read as one.
bool samePresetPath(const std::string& a, const std::string& b);
// text with every '/' turned into '\' (withSlashes: every '\' into '/'), as Core::toBackslashes and
// Core::toForwardSlashes turn them.
std::string withBackslashes(std::string text);
std::string withSlashes(std::string text);
