// The preset button of the editor's top bar. A left click pops up the whole-preset actions: "Save Preset" (under
// the name typed in the name field), "Save Preset as..." (a file dialog), "Delete Preset", "Rename Preset",
// "Restore Factory Presets" and "Init Preset". It works on the editor's whole-preset manager and the effect's
// "PRESETNAME" property; the name itself is shown and typed in a separate text field, which the button only reads
// and opens for a rename. While the menu is open the button lights up, fading in and out over about 128 ms.
//
// Rename: the button opens the name field's editing and remembers that a rename is pending; the name the user
// commits there (inside the field's edit gesture) is written as a new file beside the preset that was current when
// Rename was chosen. A rename started meanwhile elsewhere in the window (a browser's) takes its place. The rename
// ends when the field closes, with or without a new name (Return on the name as it was, a click elsewhere); any
// other change of the name (another preset loaded, a host's state load) ends it too, without writing anything.
//
// Threads: [UI thread]; the name property's notifications from other threads reach the button at the idle pass (the
// control base's rule).
#pragma once

#include "editor/presets/PresetActions.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class CMBCPlugin;
class CPresetManager;

namespace Vesto {
class CFileSelector;
class COptionMenu;
} // namespace Vesto

class CMemorySwitch : public Vesto::CControl {
public:
    // Menu entries, counted without separators.
    enum Action : int {
        kSavePreset = 0,
        kSavePresetAs = 1,
        kDeletePreset = 2,
        kRenamePreset = 3,
        kRestoreFactoryPresets = 4,
        kInitPreset = 5,
    };

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new button from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        CMBCPlugin* effect = nullptr;
        CPngBitmap* bitmap = nullptr;      // the button above, its lit form below
        CViewRect mouseArea;               // the clickable area (parent coordinates)
        CFrame* menuFrame = nullptr;       // the frame of the menu and the dialog (null: the common frame)
        CPresetManager* manager = nullptr; // the whole-preset manager
        Vesto::CView* nameField = nullptr; // the text field showing the preset name
        Norix::CProperty* nameProperty = nullptr;
    };

    // [UI thread] See the record. The menu pops up below the mouse area's left corner; the file selector exists when
    // there is a frame; the button listens to the name property.
    explicit CMemorySwitch(const CInfo& info);
    // Forgets the bitmap, deletes the menu and the file selector, leaves the name property.
    ~CMemorySwitch() override;
    CMemorySwitch(const CMemorySwitch&) = delete;
    CMemorySwitch& operator=(const CMemorySwitch&) = delete;

    // The button, the lit form over it at the highlight's opacity; the highlight steps 2 units per millisecond
    // toward 255 while the menu is open and toward 0 after, and keeps the button dirty until it arrives.
    void draw(CPaintContext* context) override;
    // A left press while the menu is closed pops the menu up and runs the chosen action. Always 3.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    // A new button from the same record (its own menu and file selector).
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CMemorySwitch"; }

    // [UI thread] "Save Preset as...": the dialog, then the save.
    void savePresetAs();
    // [UI thread] The action at index (Action), as the menu runs it.
    void runAction(int index);

    bool isMenuOpen() const { return menuOpen; }
    bool isRenamePending() const { return rename.isPending(getFrame()); }
    float getHighlight() const { return highlight; }
    Vesto::COptionMenu* getMenu() const { return menu; }
    Vesto::CFileSelector* getFileSelector() const { return fileSelector; }
    // The record the button was built from.
    const CInfo& getRecord() const { return record; }

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void saveUnderTypedName();

    CInfo record;
    bool menuOpen = false;
    Vesto::COptionMenu* menu = nullptr;
    CMBCPlugin* effect = nullptr;
    CPngBitmap* bitmap = nullptr;
    CPresetManager* manager = nullptr;
    float highlight = 0.0f;
    uint32_t lastTick = 0;
    Vesto::CView* nameField = nullptr;
    Vesto::CFileSelector* fileSelector = nullptr;
    CPresetRename rename;
    Norix::CProperty* nameProperty = nullptr;
};
