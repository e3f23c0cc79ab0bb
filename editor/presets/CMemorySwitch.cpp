#include "editor/presets/CMemorySwitch.h"

#include "core/CorePath.h"
#include "editor/common/EditorIds.h"
#include "editor/presets/CPresetManager.h"
#include "editor/presets/PresetActions.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/menus/CFileSelector.h"
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cstring>
#include <new>

Vesto::CView* CMemorySwitch::CInfo::create()
{
    result = new (std::nothrow) CMemorySwitch(*this);
    return result;
}

CMemorySwitch::CMemorySwitch(const CInfo& info)
    : CControl(info.rect, nullptr, 0, nullptr),
      record(info),
      effect(info.effect),
      bitmap(info.bitmap),
      manager(info.manager),
      nameField(info.nameField),
      nameProperty(info.nameProperty)
{
    record.result = nullptr;
    setMouseableArea(info.mouseArea);
    if (bitmap != nullptr)
        bitmap->remember();
    CFrame* owner = info.menuFrame != nullptr ? info.menuFrame : info.frame;
    menu = new Vesto::COptionMenu(CViewRect(), nullptr, 0, nullptr, nullptr, 0);
    menu->setFrame(owner);
    menu->setViewSize(CViewRect(info.mouseArea.left, info.mouseArea.bottom, info.mouseArea.left,
                                info.mouseArea.bottom),
                      false);
    if (nameProperty != nullptr)
        nameProperty->addListener(this, true);
    if (owner != nullptr)
        fileSelector = new Vesto::CFileSelector(owner);
}

CMemorySwitch::~CMemorySwitch()
{
    if (bitmap != nullptr)
        bitmap->forget();
    if (menu != nullptr) {
        releaseMenuFocus(menu);
        menu->forget();
    }
    delete fileSelector;
    if (nameProperty != nullptr)
        nameProperty->removeListener(this);
}

bool CMemorySwitch::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CMemorySwitch") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CMemorySwitch::newCopy() const
{
    return new CMemorySwitch(record);
}

// ---- Drawing ----

void CMemorySwitch::draw(CPaintContext* context)
{
    if (bitmap != nullptr)
        bitmap->draw(context, size, CViewPoint(0.0, 0.0));
    const uint32_t now = getTickCountMs();
    const float step = static_cast<float>(now - lastTick) / 60.0f * 120.0f;
    lastTick = now;
    if (menuOpen)
        highlight = std::min(highlight + step, 255.0f);
    else if (highlight > 0.0f)
        highlight = std::max(highlight - step, 0.0f);
    if (highlight > 0.0f && bitmap != nullptr)
        bitmap->drawAlphaBlend(context, size, CViewPoint(0.0, bitmap->getHeight() * 0.5),
                               static_cast<unsigned char>(highlight));
    setDirty(false);
    if (highlight != 0.0f && highlight != 255.0f)
        setDirty(true);
}

// ---- The menu ----

int CMemorySwitch::onMouseDown(const CViewPoint&, const int32_t& buttons)
{
    if ((buttons & Vesto::kLButton) == 0 || menuOpen || menu == nullptr)
        return Vesto::kMouseHandledNoFollow;
    Vesto::CRef<CView> self(this); // an action may tear the view tree down around the button
    menuOpen = true;
    lastTick = getTickCountMs(); // the fade starts now, however long the button has not been drawn
    // The menu does not list the folder: a current file that another program removed meanwhile is let go here, so
    // that Delete and Rename are greyed as the browsers' menus grey them.
    if (manager != nullptr)
        manager->forgetCurrentWhenGone();
    addPresetActions(menu, "Save Preset as...", manager != nullptr && manager->getCurrentEntry() != nullptr);
    menu->addEntry("Restore Factory Presets");
    menu->addEntry("Init Preset");
    setDirty(true);
    if (popupPresetMenu(menu))
        runAction(menu->getCurrentIndex(false));
    setDirty(true);
    menuOpen = false;
    setDirty(true);
    return Vesto::kMouseHandledNoFollow;
}

void CMemorySwitch::runAction(int index)
{
    switch (index) {
    case kSavePreset:
        saveUnderTypedName();
        break;
    case kSavePresetAs:
        savePresetAs();
        break;
    case kDeletePreset:
        if (manager != nullptr)
            manager->deletePreset(manager->getCurrentIndex());
        break;
    case kRenamePreset:
        rename.start(getFrame(), nameField, manager);
        break;
    case kRestoreFactoryPresets:
        // The first preset of the list as it stood before the restore is loaded, and only after a restore that
        // ran: a declined one leaves the effect as it is.
        if (restoreFactoryPresets(effect) && manager != nullptr)
            manager->loadPreset(0);
        break;
    case kInitPreset:
        if (effect != nullptr)
            effect->loadInitPreset();
        break;
    default:
        break;
    }
}

void CMemorySwitch::saveUnderTypedName()
{
    if (manager == nullptr)
        return;
    const char* text = nameProperty != nullptr ? static_cast<const char*>(nameProperty->getUserData()) : "Error";
    const std::string name = text != nullptr ? text : "";
    // The name of the current preset: that file is overwritten in place, in whatever category folder it lies.
    if (const CPresetManager::PresetEntry* current = manager->getCurrentEntry(); current != nullptr &&
                                                                                 name == current->name) {
        const std::string path = current->path; // the list is read again while saving
        savePresetOfKind(*manager, effect, kBrowserFull, path, false, false);
        return;
    }
    savePresetOfKind(*manager, effect, kBrowserFull, name, true);
}

void CMemorySwitch::savePresetAs()
{
    if (fileSelector == nullptr || manager == nullptr)
        return;
    std::string path;
    if (choosePresetFile(*fileSelector, manager->getFolder(), nullptr, path))
        savePresetOfKind(*manager, effect, kBrowserFull, path, false);
}

// ---- The name ----

void CMemorySwitch::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != nameProperty) {
        CControl::applyParameterChange(changed);
        return;
    }
    rename.nameChanged(getFrame(), nameProperty, manager, effect, kBrowserFull);
}
