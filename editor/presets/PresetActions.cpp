/*
 * Turns preset menu choices into calls on a CPresetManager and the effect, and holds the rename
 * and factory restore sequences. A save passes from an optional file dialog through confirmation,
 * naming and writing to the selection of the new file. A rename spans two calls: start remembers a
 * path and opens the name field, and nameChanged later writes the file when the committed name
 * arrives. In between, the frame records which rename owns the window, a slot all preset views
 * share. The restore needs no manager: it copies archive entries below the effect's preset folder.
 */
#include "editor/presets/PresetActions.h"

#include "core/CoreDirectory.h"
#include "core/CoreFiles.h"
#include "core/CoreMessageBox.h"
#include "core/CorePath.h"
#include "core/CoreSpecialFolders.h"
#include "editor/common/CMBCFrame.h"
#include "editor/common/EditorIds.h"
#include "editor/presets/CPresetManager.h"
#include "editor/presets/PresetMessages.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/ResourceStore.h"
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CView.h"
#include "toolkit/views/VestoEvents.h"

#include <cstring>

const Vesto::CFileSelector::CFileType presetFileType("Multiband Compressor Preset", "fxp", "");

bool popupPresetMenu(Vesto::COptionMenu* menu)
{
    if (menu == nullptr)
        return false;
    const bool chosen = menu->popup();
    releaseMenuFocus(menu);
    return chosen;
}

void releaseMenuFocus(Vesto::COptionMenu* menu)
{
    // A null menu or one without a frame is ignored, and focus held by another view stays where it
    // is.
    CFrame* frame = menu != nullptr ? menu->getFrame() : nullptr;
    if (frame != nullptr && frame->getFocusView() == menu)
        frame->setFocusView(nullptr);
}

void addPresetActions(Vesto::COptionMenu* menu, const char* saveAsTitle, bool hasCurrent)
{
    const int disabled = hasCurrent ? 0 : Vesto::CMenuItem::kDisabled;
    menu->removeAllEntry();
    menu->addEntry("Save Preset");
    menu->addEntry(saveAsTitle);
    menu->addEntry("-");
    menu->addEntry("Delete Preset", -1, disabled);
    menu->addEntry("Rename Preset", -1, disabled);
    menu->addEntry("-");
}

void setPresetNameOfKind(CMBCPlugin* effect, int32_t kind, int band, const char* name)
{
    if (effect == nullptr)
        return;
    // Bands count from 1 in the managers but from 0 in the effect's setters, so band 4 becomes
    // index 3. The whole preset ignores band, which is -1 there; an unknown kind sets nothing.
    if (kind == kBrowserFull)
        effect->setPresetName(name);
    else if (kind == kBrowserComp)
        effect->setBandCompPresetName(band - 1, name);
    else if (kind == kBrowserDpc)
        effect->setBandDpcPresetName(band - 1, name);
}

bool choosePresetFile(Vesto::CFileSelector& selector, const std::string& folder, const char* title, std::string& path)
{
    // The type is offered once, however often the dialog runs.
    selector.clearFileTypes();
    selector.addFileType(presetFileType);
    if (title != nullptr)
        selector.setTitle(title);
    selector.setDefaultDirectory(folder, false);
    if (!selector.run(Vesto::CFileSelector::kSaveFile))
        return false;
    const std::vector<std::string> chosen = selector.getSelectedFiles();
    if (chosen.empty())
        return false;
    // Only the first chosen file counts, and path stays untouched when the dialog is cancelled.
    // "/a/Set1" becomes "\a\Set1.fxp", while "/a/Set1.FXP" keeps its ending.
    path = withBackslashes(chosen.front());
    if (!Core::hasExtension(path.c_str(), ".fxp"))
        path += ".fxp";
    return true;
}

bool savePresetOfKind(CPresetManager& manager, CMBCPlugin* effect, int32_t kind, const std::string& name,
                      bool inFolder, bool setName)
{
    if (!manager.confirmSave(name.c_str(), inFolder))
        return false;
    // Naming waits for the confirmation, so a declined save leaves the effect's name alone, and
    // comes before the write, so the effect already has the name when its state is saved.
    if (setName)
        setPresetNameOfKind(effect, kind, manager.getBand(), Core::getPathBaseName(name.c_str()));
    bool saved = false;
    if (kind == kBrowserComp)
        saved = manager.saveCompPreset(name.c_str(), inFolder);
    else if (kind == kBrowserDpc)
        saved = manager.saveDpcPreset(name.c_str(), inFolder);
    else
        saved = manager.savePreset(name.c_str(), inFolder);
    // The save calls do not read the folder again; selectPreset does, which is how a new file gets
    // into the list before it is made current.
    if (saved)
        manager.selectPreset(name.c_str(), inFolder);
    return saved;
}

void CPresetRename::start(CFrame* frame, Vesto::CView* nameField, const CPresetManager* manager)
{
    if (nameField == nullptr)
        return;
    const CPresetManager::PresetEntry* current = manager != nullptr ? manager->getCurrentEntry() : nullptr;
    // The path is copied because a rescan replaces the entries the pointer refers to. Without a
    // listed current file it is empty, and saveBeside later refuses an empty path.
    besidePath = current != nullptr ? current->path : std::string();
    CMBCFrame::setRenameOwner(frame, this, nameField);
    const CViewRect& r = nameField->getViewSize();
    nameField->onMouseDown(CViewPoint(r.left + 2.0, r.top + 2.0), Vesto::kLButton | Vesto::kDoubleClick);
    // Set after the click: while pending is still false, a name change arriving during the click
    // is not taken for this rename's commit.
    pending = true;
    // The rename lives as long as its field's editing: a field that did not open leaves no rename behind.
    const bool editing = !nameField->isTypeOf("Vesto_TextEdit") ||
                         static_cast<Vesto::Vesto_TextEdit*>(nameField)->isEditing();
    // A field that is not a Vesto_TextEdit is judged by focus alone. The owner slot is cleared
    // only while it still names this rename, so one that took over in the meantime keeps it.
    if (frame == nullptr || frame->getFocusView() != nameField || !editing) {
        pending = false;
        if (CMBCFrame::isRenameOwner(frame, this))
            CMBCFrame::setRenameOwner(frame, nullptr);
    }
}

bool CPresetRename::isPending(CFrame* frame) const
{
    // Both tests are needed: a rename started elsewhere takes the owner slot without clearing this
    // object's flag, so pending alone can be out of date.
    return pending && CMBCFrame::isRenameOwner(frame, this);
}

bool CPresetRename::nameChanged(CFrame* frame, Norix::CProperty* name, CPresetManager* manager, CMBCPlugin* effect,
                                int32_t kind)
{
    // Both answers are taken before the state is cleared, since isPending reads the flag and the
    // owner slot. Clearing precedes the save, so a further name change, such as one caused by the
    // corrected name below, finds no rename pending and writes no second file.
    const bool mine = isPending(frame);
    const bool commit = mine && name != nullptr && CMBCFrame::isInEditGesture(frame, name);
    pending = false;
    if (mine)
        CMBCFrame::setRenameOwner(frame, nullptr);
    if (!commit || manager == nullptr)
        return false;
    char text[Norix::CProperty::kValueTextCapacity];
    name->copyText(text, sizeof(text));
    // Keeps the name as typed, because the cleaning rewrites text in place and the two are
    // compared after the save.
    const std::string typed = text;
    // The file goes beside the remembered one: a typed "Category/Name" names no category here and is cleaned as
    // every other name ("Category-Name").
    Core::cleanOutsideName(text);
    const bool saved = manager->saveBeside(besidePath, text);
    // The preset is named as the file written, so that the name field and a saved state show that name.
    if (saved && typed != text)
        setPresetNameOfKind(effect, kind, manager->getBand(), text);
    return saved;
}

namespace {

constexpr const char* kFactoryPrefix = "presets/";
constexpr const char* kRestoreQuestion =
    "Restoring Factory Presets will overwrite all Presets with the same name. (Also DPC and Compressor "
    "Presets).\nContinue?";

} // namespace

std::vector<FactoryWriteFailure> writeFactoryPresets(const std::string& rootFolder)
{
    std::vector<FactoryWriteFailure> failed;
    std::string root = withSlashes(rootFolder);
    if (root.empty() || root.back() != '/')
        root += '/';
    // A content root removed while the editor was open is made again, as every folder on the way is.
    Core::createFolderTree(root.c_str());
    const size_t prefix = strlen(kFactoryPrefix);
    const int count = Norix::getResourceCount();
    for (int i = 0; i < count; ++i) {
        const char* entry = Norix::getResourceEntry(i);
        if (entry == nullptr || strncmp(entry, kFactoryPrefix, prefix) != 0)
            continue;
        // The prefix is cut off, so an entry "presets/dpc/A.fxp" goes to "dpc/A.fxp" below root.
        const std::string relative = entry + prefix;
        if (!Core::staysInsideFolder(relative.c_str())) {
            // A refused entry is recorded under its archive name, as no path below root is formed
            // for it, and the loop goes on with the next one.
            failed.push_back({entry, Core::BelowResult::Failed, std::string()});
            continue;
        }
        unsigned size = 0;
        void* data = Norix::getResource(entry, &size);
        std::string place;
        // An entry whose data cannot be read counts as Failed with an empty place, so it is
        // reported like a failed write.
        const Core::BelowResult written =
            data != nullptr
                ? Core::writeFileBelow(root.c_str(), relative.c_str(), data, static_cast<int>(size), true, &place)
                : Core::BelowResult::Failed;
        if (written != Core::BelowResult::Done)
            failed.push_back({root + relative, written, place});
        Norix::releaseResource(data);
    }
    return failed;
}

bool restoreFactoryPresets(CMBCPlugin* effect)
{
    if (effect == nullptr || !Core::askYesNo("Warning!", "%s", kRestoreQuestion))
        return false;
    const std::string root = effect->getPresetFolder();
    // The archive must stay open for the whole writing step, which lists and reads entries from
    // it; it is closed before any error box appears. One box covers all failures, giving their
    // count and the first one's details, and the result is true even then.
    Norix::openEmbeddedResourceArchive();
    const std::vector<FactoryWriteFailure> failed = writeFactoryPresets(root);
    Norix::closeResourceArchive();
    if (!failed.empty())
        reportFactoryRestoreFailure(static_cast<int>(failed.size()), failed.front().path.c_str(), root.c_str(),
                                    failed.front().reason, failed.front().place.c_str());
    return true;
}
