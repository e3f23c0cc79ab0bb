// What the preset menu button and the preset browsers share: the file type of preset files, the "save as" dialog,
// the save that names the effect's preset and makes the saved file current, the name of a preset kind, and the
// factory restore.
#pragma once

#include "core/CoreFiles.h"
#include "toolkit/menus/CFileSelector.h"

#include <cstdint>
#include <string>
#include <vector>

class CFrame;
class CMBCPlugin;
class CPresetManager;

namespace Norix {
class CProperty;
}

namespace Vesto {
class COptionMenu;
class CView;
} // namespace Vesto

// The preset file type of the save dialogs: "Multiband Compressor Preset", extension "fxp".
extern const Vesto::CFileSelector::CFileType presetFileType;

// [UI thread, modal] Pops up a menu that lives outside the view tree (the preset views' own menus) and answers whether
// a choice was made. The menu does not keep the frame's focus afterwards: the frame never holds a view it does not
// own.
bool popupPresetMenu(Vesto::COptionMenu* menu);
// [UI thread] Gives up the frame's focus when menu holds it (before the menu goes).
void releaseMenuFocus(Vesto::COptionMenu* menu);
// [UI thread] Empties menu and adds the four preset actions both preset views start with: "Save Preset", saveAsTitle, a
// separator, "Delete Preset" and "Rename Preset" (greyed while no listed preset is current: hasCurrent), and a separator.
void addPresetActions(Vesto::COptionMenu* menu, const char* saveAsTitle, bool hasCurrent);

// [UI thread] Sets the effect's preset name of kind (kBrowserFull: the whole preset's; kBrowserComp and kBrowserDpc:
// band band (1 to 4)'s compressor or DPC preset name). Nothing without an effect.
void setPresetNameOfKind(CMBCPlugin* effect, int32_t kind, int band, const char* name);

// [UI thread] Runs selector as the save dialog for preset files, starting in folder (title null: the dialog's own).
// True with path set (every '/' turned into '\', ".fxp" appended unless the name ends in it in any letter case) when
// the user chose a file.
bool choosePresetFile(Vesto::CFileSelector& selector, const std::string& folder, const char* title, std::string& path);

// [UI thread] The save every preset view ends in: after confirmSave agreed, the effect's preset name of kind becomes
// the file's base name (with setName), the manager saves in kind's chunk mode, and only a file really written becomes
// current. False when declined or the save failed (reported by the manager).
bool savePresetOfKind(CPresetManager& manager, CMBCPlugin* effect, int32_t kind, const std::string& name,
                      bool inFolder, bool setName = true);

// The rename the preset views run: "Rename Preset" opens the name field over the current name, and the name the
// user commits there is written as a new file beside the preset that was current when the rename started,
// whatever is current by then. A window has at most one pending rename: starting one ends any other (of the same
// view or another, whole or band presets), so one committed name writes one file. The rename ends when its field
// closes, with or without a new name (Return on the name as it was, a click elsewhere, the field's focus lost):
// a name typed into the field later is a name, not a rename. Any other change of the name (a preset loaded, a
// host's state) ends the rename without writing anything.
class CPresetRename {
public:
    // [UI thread] Remembers manager's current file (the new file goes beside it), makes this the one rename pending
    // in frame's window for as long as the name field edits, then sends the name field a left double click just
    // inside its top-left corner, which opens its text entry. Nothing without a name field; no rename when the
    // field did not open.
    void start(CFrame* frame, Vesto::CView* nameField, const CPresetManager* manager);
    // [UI thread] The name property changed: this rename ends. When it was the one pending in frame's window and the
    // change is the name committed in the name field's own edit gesture (which went through frame), the effect's
    // state is written under it beside the remembered file, and the preset is named as the file written: a typed
    // "Category/Name" is written as "Category-Name" and becomes effect's preset name of kind (for manager's band).
    // True when a file was written.
    bool nameChanged(CFrame* frame, Norix::CProperty* name, CPresetManager* manager, CMBCPlugin* effect,
                     int32_t kind);
    // [UI thread] True while this is the rename pending in frame's window.
    bool isPending(CFrame* frame) const;

private:
    bool pending = false;
    std::string besidePath; // the path of the file that was current when the rename started
};

// [UI thread] The factory restore: asks ("Warning!"); on Yes writes every "presets/" entry of the embedded archive
// under the effect's content root (folders made as needed, existing files of the same names replaced) and reports the
// files that could not be written. True when it ran, false when declined (or without an effect).
bool restoreFactoryPresets(CMBCPlugin* effect);
// One file the factory restore could not write: its path, and why (Core::BelowResult::Failed for a refused name),
// with the place the writer named (the link it refused, the folder missing).
struct FactoryWriteFailure {
    std::string path;
    Core::BelowResult reason = Core::BelowResult::Failed;
    std::string place;
};

// [UI thread] The writing step of the restore on the archive open on this thread: root is made when missing, and
// every entry whose name starts with "presets/" goes to root + the rest of its name (folders made as needed).
// Entries whose names would leave root ("..", an absolute path) are refused, and so are files a symbolic link below
// root that someone else planted would lead elsewhere (root itself may be a link): a link there, or in a followed
// link's text, is followed only when it belongs to this user, to root or to the owner of the folder that holds it (a
// linked category folder is written into where it leads; a link at a file's own place is replaced by the file, as a
// save replaces it, unless it leads to a folder). Returns the files that could not be written, in archive order.
std::vector<FactoryWriteFailure> writeFactoryPresets(const std::string& root);
