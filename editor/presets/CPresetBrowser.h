// The row of three small buttons beside a preset name field: previous, next and a menu button. Previous and next
// step through the presets of one manager (presets in categories first, then the others, wrapping at both ends)
// and load the chosen file at once; the menu button, or a right click anywhere on the browser, pops up "Save
// Preset", "Save Preset as..", "Delete Preset" and "Rename Preset" followed by every preset: those in categories
// in one sub-menu per category (at most 255 each), the others directly in the menu (any number), each numbered
// "%i - %s", the current one checked.
//
// Kinds: kBrowserFull (whole presets; the effect's "PRESETNAME"), kBrowserComp and kBrowserDpc (one band's
// compressor or DPC presets and names). The kind decides which name of the effect a load or save sets and which
// chunk mode a save uses.
//
// The watched name: a change of it that the browser did not make itself (a name typed in the field, a preset
// loaded elsewhere, a host's state load) means the effect no longer matches a listed file, so the manager's
// current preset is cleared. A pending rename is completed only by the name committed in the name field's own edit
// gesture, with a file beside the preset that was current when Rename was chosen, and only while no other rename
// has been started in the window since; it ends when the field closes, with or without a new name, and any other
// change ends it without writing anything.
//
// Threads: [UI thread]; notifications from other threads reach the browser at the idle pass (the control base's rule),
// so no rescan or file work ever runs on a host's thread.
#pragma once

#include "editor/presets/PresetActions.h"
#include "framework/CProperty.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <memory>
#include <string>
#include <vector>

class CMBCPlugin;
class CPresetManager;

namespace Vesto {
class COptionMenu;
class Vesto_ContextMenu;
} // namespace Vesto

class CPresetBrowser : public Vesto::CControl {
public:
    // Presets one category's sub-menu shows.
    static constexpr int kMaxCategoryItems = 255;
    static constexpr int kItemsPerColumn = 32;
    // Main menu entries before the presets, counted without separators.
    enum Action : int { kSavePreset = 0, kSavePresetAs = 1, kDeletePreset = 2, kRenamePreset = 3 };

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new browser from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        CMBCPlugin* effect = nullptr;
        CFrame* menuFrame = nullptr;        // the frame of the menus and the dialog (null: the common frame)
        CPresetManager* manager = nullptr;
        Norix::CProperty* watchedName = nullptr;
        CPngBitmap* previousBitmap = nullptr; // each released above, pressed below
        CPngBitmap* nextBitmap = nullptr;
        CPngBitmap* menuBitmap = nullptr;
        double buttonOffsetX = 0.0; // the first button, from the browser's top left corner
        double buttonOffsetY = 0.0;
        Vesto::CView* nameField = nullptr;
        int32_t kind = 0;
    };

    // One category sub-menu of the menu being shown.
    struct Category {
        Category();
        ~Category();
        Category(const Category&) = delete;
        Category& operator=(const Category&) = delete;

        Vesto::Vesto_ContextMenu* subMenu = nullptr; // owned
        std::string name;
        int itemCount = 0;
        Norix::CProperty property; // id 'SCTX', 0 to 255; the sub-menu writes its choice here
        bool holdsCurrent = false;
        std::vector<int> entryIndices; // for sub-menu entry i, the manager's entry index
    };

    // [UI thread] See the record; the buttons are placed only when both the previous and the next bitmap exist.
    explicit CPresetBrowser(const CInfo& info);
    // Leaves the watched name and its own and category properties; deletes the menu and the categories.
    ~CPresetBrowser() override;
    CPresetBrowser(const CPresetBrowser&) = delete;
    CPresetBrowser& operator=(const CPresetBrowser&) = delete;

    // Each button's bitmap, released or pressed.
    void draw(CPaintContext* context) override;
    // Left on previous or next: steps (1). Left on the menu button, or right anywhere: the menu (3). Else 2.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // Releases the three buttons (1).
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    // A new browser from the same record (its own menu, property and categories).
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CPresetBrowser"; }

    // [UI thread] Saves under name (the current file in place when the name is the current preset's), asking before an
    // overwrite; the saved file becomes current.
    void savePreset(const char* name, bool inFolder);
    // [UI thread] The save dialog ("Save Preset as..."), then savePreset.
    void savePresetAs();
    // [UI thread] Reads the list again, steps to the previous or next preset in browse order and loads it: from the
    // current file, or from where it stood when it is gone (next: the file after that place, previous: the one
    // before it); without a current file, next goes to the first and previous to the last.
    void step(bool forward);
    // [UI thread] Fills and pops up the menu and runs the choice.
    void openMenu();
    // The browse order: indices of the entries with a category in list order, then the others.
    std::vector<int> buildBrowseOrder() const;

    const CViewRect& getPreviousButton() const { return previousButton; }
    const CViewRect& getNextButton() const { return nextButton; }
    const CViewRect& getMenuButton() const { return menuButton; }
    bool isRenamePending() const { return rename.isPending(getFrame()); }
    bool isPreviousPressed() const { return previousPressed; }
    bool isNextPressed() const { return nextPressed; }
    Vesto::COptionMenu* getMenu() const { return menu; }
    const std::vector<std::unique_ptr<Category>>& getCategories() const { return categories; }
    Norix::CProperty* getOwnProperty() { return &ownProperty; }
    int32_t getKind() const { return kind; }
    // The record the browser was built from.
    const CInfo& getRecord() const { return record; }

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    // Loads the entry and, when the effect took it, gives the effect its name (busy, so the name's notification
    // keeps the current preset).
    void loadAndName(int index);
    void clearCategories();
    Category* findOrAddCategory(const std::string& name);
    void onMenuResult();

    CInfo record;
    std::vector<std::unique_ptr<Category>> categories;
    CFrame* menuFrame = nullptr;
    int menuEntryCount = 0;
    int topLevelCount = 0;
    std::vector<int> menuMap; // menu entry index (separators not counted) -> manager entry index, -1 for none
    CViewRect rect;
    CMBCPlugin* effect = nullptr;
    Vesto::COptionMenu* menu = nullptr;
    Norix::CProperty ownProperty;
    Norix::CProperty* watchedName = nullptr;
    CPresetRename rename;
    CPresetManager* manager = nullptr;
    CPngBitmap* previousBitmap = nullptr;
    CPngBitmap* nextBitmap = nullptr;
    CPngBitmap* menuBitmap = nullptr;
    CViewRect previousButton;
    CViewRect nextButton;
    CViewRect menuButton;
    bool previousPressed = false;
    bool nextPressed = false;
    bool menuPressed = false;
    CViewPoint buttonOffset;
    Vesto::CView* nameField = nullptr;
    bool busy = true;
    int32_t kind = 0;
};
