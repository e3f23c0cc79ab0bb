/*
 * Steps through, loads, saves and renames presets from three bitmap buttons and a popup menu, with
 * the preset list itself kept by the manager. A click either steps along the browse order or
 * builds the menu from a fresh scan, and both paths end in loadAndName with an index into the
 * manager's list. Such indices hold only until the next rescan, so stepping and opening the menu
 * each scan before taking any. The busy flag separates name changes the browser makes itself from
 * those made elsewhere, which drop the manager's selection.
 */
#include "editor/presets/CPresetBrowser.h"

#include "core/CorePath.h"
#include "editor/common/EditorIds.h"
#include "editor/presets/CPresetManager.h"
#include "editor/presets/PresetActions.h"
#include "engine/effect/CMBCPlugin.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/menus/CFileSelector.h"
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/menus/Vesto_ContextMenu.h"
#include "toolkit/views/CFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Left and top edges inside, right and bottom outside.
bool insideButton(const CViewRect& r, const CViewPoint& p)
{
    // The half-open edges mean that two buttons sharing an edge never both claim a point on it,
    // and that an empty rectangle contains no point at all.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::string numbered(int number, const std::string& name)
{
    return std::to_string(number) + " - " + name;
}

// The position of raw (separators counted) in menu, separators not counted.
int withoutSeparators(const Vesto::COptionMenu* menu, int raw)
{
    // Counts the entries ahead of raw that are not separators. In a menu of A, separator, B, the
    // entry B has raw position 2 and yields 1, the form in which menuMap and the action values are
    // indexed.
    int index = 0;
    const std::vector<Vesto::CMenuItem*>& items = menu->getItems();
    for (int i = 0; i < raw && i < static_cast<int>(items.size()); ++i)
        index += items[static_cast<size_t>(i)]->isSeparator() ? 0 : 1;
    return index;
}

} // namespace

Vesto::CView* CPresetBrowser::CInfo::create()
{
    result = new (std::nothrow) CPresetBrowser(*this);
    return result;
}

CPresetBrowser::Category::Category()
{
    property.setMin(0.0f);
    property.setMax(255.0f);
    property.setId(kCategoryId);
}

CPresetBrowser::Category::~Category()
{
    // Gives up the reference held since findOrAddCategory created the sub-menu. It is null when
    // the category goes before one was made.
    if (subMenu != nullptr)
        subMenu->forget();
}

CPresetBrowser::CPresetBrowser(const CInfo& info) : CControl(info.rect, nullptr, 0, nullptr), record(info)
{
    // The record is kept for newCopy, so the copy must not carry a pointer to a view made from it
    // earlier.
    record.result = nullptr;
    // While busy is set, a change of the watched name reported during set-up cannot clear the
    // manager's selection.
    busy = true;
    ownProperty.addListener(this, false);
    ownProperty.setMin(0.0f);
    ownProperty.setMax(2550.0f);
    ownProperty.setKey("BROWSERCTC");
    ownProperty.setId(kBrowserOwnId);
    watchedName = info.watchedName;
    if (watchedName != nullptr)
        watchedName->addListener(this, true);
    rect = info.rect;
    effect = info.effect;
    manager = info.manager;
    previousBitmap = info.previousBitmap;
    nextBitmap = info.nextBitmap;
    menuBitmap = info.menuBitmap;
    buttonOffset = CViewPoint(info.buttonOffsetX, info.buttonOffsetY);
    nameField = info.nameField;
    kind = info.kind;
    menuFrame = info.menuFrame != nullptr ? info.menuFrame : info.frame;
    menu = new Vesto::COptionMenu(CViewRect(), nullptr, 0, nullptr, nullptr, 0);
    menu->setFrame(menuFrame);
    // The layout is taken from the previous bitmap alone: its full width, and half its height
    // because the pressed picture lies below the normal one. With a width of 20 the buttons start
    // at x0, x0 + 21 and x0 + 40. Unless both step bitmaps are given, none of the three rectangles
    // is set, the menu button's included.
    if (previousBitmap != nullptr && nextBitmap != nullptr) {
        const double w = previousBitmap->getWidth();
        const double h = previousBitmap->getHeight() / 2.0;
        const double x0 = rect.left + buttonOffset.x;
        const double y0 = rect.top + buttonOffset.y;
        const double n = std::trunc(w);
        previousButton = CViewRect(x0, y0, x0 + w, y0 + h);
        nextButton = CViewRect(x0 + n + 1.0, y0, x0 + n + 1.0 + w, y0 + h);
        if (menuBitmap != nullptr)
            menuButton = CViewRect(x0 + 2.0 * n, y0, x0 + 2.0 * n + w, y0 + h);
    }
    busy = false;
    setDirty(true);
}

CPresetBrowser::~CPresetBrowser()
{
    if (watchedName != nullptr)
        watchedName->removeListener(this);
    if (menu != nullptr) {
        releaseMenuFocus(menu);
        // The main menu's entries refer to the category sub-menus, so they are removed before
        // clearCategories lets those sub-menus go. openMenu keeps the same order.
        menu->removeAllEntry();
        menu->forget();
    }
    clearCategories();
    ownProperty.removeListener(this);
}

bool CPresetBrowser::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CPresetBrowser") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CPresetBrowser::newCopy() const
{
    return new CPresetBrowser(record);
}

// ---- Drawing and the mouse ----

void CPresetBrowser::draw(CPaintContext* context)
{
    const struct {
        CPngBitmap* bitmap;
        const CViewRect& button;
        bool pressed;
    } buttons[] = {
        {previousBitmap, previousButton, previousPressed},
        {nextBitmap, nextButton, nextPressed},
        {menuBitmap, menuButton, menuPressed},
    };
    // A pressed button shifts the source point down by one button height, which selects the lower
    // half of its bitmap.
    for (const auto& b : buttons)
        if (b.bitmap != nullptr)
            b.bitmap->draw(context, b.button,
                           CViewPoint(0.0, b.pressed ? b.button.bottom - b.button.top : 0.0));
    setDirty(false);
}

int CPresetBrowser::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // Keeps the browser alive until this method returns, since members are still written after the
    // load or the menu.
    Vesto::CRef<CView> self(this); // a load may change the view tree around the browser
    if ((buttons & Vesto::kLButton) != 0) {
        // The buttons are tested in turn and the first hit wins. A step button stays pressed until
        // onMouseUp clears it, whereas the menu button is released below as soon as openMenu
        // returns.
        previousPressed = insideButton(previousButton, where);
        if (previousPressed) {
            step(false);
            return Vesto::kMouseHandled;
        }
        nextPressed = insideButton(nextButton, where);
        if (nextPressed) {
            step(true);
            return Vesto::kMouseHandled;
        }
        // With the left button alone, the menu opens only from its own button. If the right button
        // is down too, or alone, it opens wherever the press landed, and menuPressed is left as it
        // was.
        if ((buttons & Vesto::kRButton) == 0) {
            menuPressed = insideButton(menuButton, where);
            if (!menuPressed)
                return Vesto::kMouseNotHandled;
        }
    } else if ((buttons & Vesto::kRButton) == 0) {
        return Vesto::kMouseNotHandled;
    }
    openMenu();
    menuPressed = false;
    setDirty(true);
    return Vesto::kMouseHandledNoFollow;
}

int CPresetBrowser::onMouseUp(const CViewPoint&, const int32_t&)
{
    previousPressed = nextPressed = menuPressed = false;
    setDirty(true);
    return Vesto::kMouseHandled;
}

int CPresetBrowser::onMouseMoved(const CViewPoint&, const int32_t&)
{
    return Vesto::kMouseNotHandled;
}

// ---- Loading ----

void CPresetBrowser::loadAndName(int index)
{
    if (manager == nullptr || manager->getEntry(index) == nullptr)
        return;
    // The name of the file loaded: the list is read again while loading, and the entry at index may then be another.
    const std::string name = manager->getEntry(index)->name;
    const bool loaded = manager->loadPreset(index);
    // The name is written only after a successful load, so a failed one leaves the displayed name
    // alone. Writing it can call applyParameterChange, and without busy that would deselect the
    // preset just loaded.
    if (loaded) {
        busy = true;
        setPresetNameOfKind(effect, kind, manager->getBand(), name.c_str());
        busy = false;
    }
    setDirty(true);
}

std::vector<int> CPresetBrowser::buildBrowseOrder() const
{
    std::vector<int> order;
    if (manager == nullptr)
        return order;
    // The first pass takes the entries with a category, the second those without, each in list
    // order. If entries 0 and 2 have a category and 1 and 3 have none, the result is 0, 2, 1, 3.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < manager->getCount(); ++i)
            if (manager->getEntry(i)->hasCategory == (pass == 0))
                order.push_back(i);
    return order;
}

void CPresetBrowser::step(bool forward)
{
    if (manager == nullptr)
        return;
    manager->rescan();
    const std::vector<int> order = buildBrowseOrder();
    if (order.empty())
        return;
    const int count = static_cast<int>(order.size());
    // Starting values for when there is no current file: forward begins at the first entry, and
    // backward's -1 is wrapped to the last one below.
    int next = forward ? 0 : -1;
    const auto found = std::find(order.begin(), order.end(), manager->getCurrentIndex());
    if (found != order.end()) {
        const int pos = static_cast<int>(found - order.begin());
        next = forward ? pos + 1 : pos - 1;
    } else if (const CPresetManager::PresetEntry* gone = manager->getCurrentFile()) {
        // The current file is gone: step from where it stood. The entries before it in browse order are those of
        // an earlier group (categories come first) and those of its own group listed before its place.
        const int place = manager->getCurrentPlace();
        // Take the order 0, 2, 1, 3 from buildBrowseOrder and a vanished file without category
        // whose place was 3. Both category entries and entry 1 count, so before is 3: forward
        // loads entry 3 and backward loads entry 1.
        const int before = static_cast<int>(std::count_if(order.begin(), order.end(), [&](int i) {
            const bool inCategory = manager->getEntry(i)->hasCategory;
            return inCategory == gone->hasCategory ? i < place : inCategory;
        }));
        next = forward ? before : before - 1;
    }
    // Stepping is circular. This also catches a vanished file that stood first or last, where
    // before - 1 is -1 or before equals count.
    if (next < 0)
        next = count - 1;
    if (next >= count)
        next = 0;
    loadAndName(order[static_cast<size_t>(next)]);
}

// ---- The menu ----

void CPresetBrowser::clearCategories()
{
    // The listener is taken off before the category, which owns the property, is destroyed.
    for (const std::unique_ptr<Category>& c : categories)
        c->property.removeListener(this);
    categories.clear();
}

CPresetBrowser::Category* CPresetBrowser::findOrAddCategory(const std::string& name)
{
    // Categories keep the order in which their first preset appears in the list, and openMenu
    // relies on that order when it works out their menu positions.
    for (const std::unique_ptr<Category>& c : categories)
        if (c->name == name)
            return c.get();
    // Each category is allocated on its own because its sub-menu and the listener registration
    // refer to the property inside it. That address stays fixed when the vector grows.
    auto category = std::make_unique<Category>();
    category->name = name;
    category->property.setName(name.c_str());
    Vesto::Vesto_ContextMenu::CDescription description;
    description.parameter = &category->property;
    category->subMenu = new Vesto::Vesto_ContextMenu(description);
    category->subMenu->placeInParent(rect);
    category->subMenu->setFrame(menuFrame);
    category->property.addListener(this, false);
    categories.push_back(std::move(category));
    return categories.back().get();
}

void CPresetBrowser::openMenu()
{
    menu->removeAllEntry();
    if (manager == nullptr)
        return;
    manager->rescan();
    clearCategories();
    menuMap.clear();

    // The menu's rectangle is the browser's own, converted to the coordinates of the frame the
    // menu opens in.
    CViewRect at = size;
    Vesto::offsetRectToAncestor(menuFrame, this, at);
    menu->setViewSize(at, false);
    menu->setNbItemsPerColumn(kItemsPerColumn);

    const int current = manager->getCurrentIndex();
    addPresetActions(menu, "Save Preset as..", manager->getCurrentEntry() != nullptr);
    // Counts the four preset actions without their separators. From here on menuEntryCount is the
    // separator-free length of the main menu and must grow with every entry added.
    menuEntryCount = 4;

    for (int i = 0; i < manager->getCount(); ++i) {
        const CPresetManager::PresetEntry* entry = manager->getEntry(i);
        if (!entry->hasCategory)
            continue;
        Category* category = findOrAddCategory(entry->category);
        // Presets beyond the limit are left out of the sub-menu but remain reachable with the step
        // buttons. Skipping before the push keeps entryIndices in line with the sub-menu's
        // positions.
        if (category->itemCount >= kMaxCategoryItems)
            continue;
        category->entryIndices.push_back(i);
        Vesto::CMenuItem* item = category->subMenu->addEntry(numbered(category->itemCount + 1, entry->name).c_str());
        if (item != nullptr)
            item->setTag(kPresetItemTag);
        if (i == current) {
            category->subMenu->setStyle(category->subMenu->getStyle() | Vesto::COptionMenu::kMultipleCheckStyle);
            category->subMenu->checkEntryAlone(category->itemCount);
            category->subMenu->setCurrent(category->itemCount);
            category->holdsCurrent = true;
        }
        ++category->itemCount;
    }

    menu->setStyle(menu->getStyle() | Vesto::COptionMenu::kMultipleCheckStyle);
    for (size_t k = 0; k < categories.size(); ++k) {
        Category& category = *categories[k];
        Vesto::CMenuItem* item = menu->addEntry(category.subMenu, category.name.c_str());
        if (item != nullptr)
            item->setTag(kPresetItemTag);
        if (category.holdsCurrent) {
            // Raw positions include the separators: four actions and two separators come first, so
            // category 0 sits at 6.
            const int raw = 6 + static_cast<int>(k);
            menu->setCurrent(raw);
            menu->checkEntry(raw, true);
        }
    }
    menuEntryCount += static_cast<int>(categories.size());
    // Actions and categories map to -1, meaning no preset to load. The presets without category
    // are appended after them, so a separator-free menu position indexes menuMap directly.
    menuMap.assign(static_cast<size_t>(menuEntryCount), -1);
    topLevelCount = 0;

    for (int i = 0; i < manager->getCount(); ++i) {
        const CPresetManager::PresetEntry* entry = manager->getEntry(i);
        if (entry->hasCategory)
            continue;
        const bool isCurrent = i == current;
        Vesto::CMenuItem* item = menu->addEntry(numbered(topLevelCount + 1, entry->name).c_str(), -1,
                                                isCurrent ? Vesto::CMenuItem::kChecked : 0);
        if (item != nullptr)
            item->setTag(kPresetItemTag);
        if (isCurrent) {
            // The two separators put the raw position two ahead of the count. With two categories
            // menuEntryCount starts at 6, and the first preset here is at raw position 8.
            const int raw = menuEntryCount + 2;
            menu->checkEntryAlone(raw);
            menu->setCurrent(raw);
        }
        menuMap.push_back(i);
        ++menuEntryCount;
        ++topLevelCount;
    }

    if (popupPresetMenu(menu))
        onMenuResult();
}

void CPresetBrowser::onMenuResult()
{
    int raw = -1;
    // The choice may come from the main menu or from a category's sub-menu. Each has its own
    // numbering, so the menu returned decides which index table applies.
    Vesto::COptionMenu* chosen = menu->getLastItemMenu(raw);
    if (chosen == nullptr || raw < 0)
        return;
    const int index = withoutSeparators(chosen, raw);
    for (const std::unique_ptr<Category>& category : categories) {
        if (chosen != category->subMenu)
            continue;
        if (index < static_cast<int>(category->entryIndices.size()))
            loadAndName(category->entryIndices[static_cast<size_t>(index)]);
        if (menuFrame != nullptr)
            menuFrame->setDirty(true);
        return;
    }
    if (chosen != menu)
        return;
    const Vesto::CMenuItem* item = menu->getEntry(raw);
    // The tag tells presets and categories apart from the actions, which go on to the switch. A
    // category entry carries the tag as well, but its -1 in menuMap means nothing is loaded.
    if (item != nullptr && item->getTag() == kPresetItemTag) {
        if (index < static_cast<int>(menuMap.size()) && menuMap[static_cast<size_t>(index)] >= 0)
            loadAndName(menuMap[static_cast<size_t>(index)]);
        if (menuFrame != nullptr)
            menuFrame->setDirty(true);
        return;
    }
    switch (index) {
    case kSavePreset: {
        // This text stands in as the preset name when there is no watched property to read one
        // from.
        char text[Norix::CProperty::kValueTextCapacity] = "Error";
        if (watchedName != nullptr)
            watchedName->copyText(text, sizeof(text));
        savePreset(text, true);
        break;
    }
    case kSavePresetAs:
        savePresetAs();
        break;
    case kDeletePreset:
        manager->deletePreset(manager->getCurrentIndex());
        break;
    case kRenamePreset:
        rename.start(getFrame(), nameField, manager);
        break;
    default:
        break;
    }
}

// ---- Saving ----

void CPresetBrowser::savePreset(const char* name, bool inFolder)
{
    if (manager == nullptr || name == nullptr)
        return;
    const std::string base = Core::getPathBaseName(name);
    std::string path = name;
    // A name equal to the current preset's is redirected to that preset's own file, wherever it
    // lies. Saving as "Warm" while a "Warm" in a category folder is current overwrites that file
    // instead of adding one to the main folder. The path is copied, so it does not depend on the
    // entry during the save.
    if (const CPresetManager::PresetEntry* current = manager->getCurrentEntry();
        current != nullptr && current->name == base) {
        path = current->path;
        inFolder = false;
    }
    savePresetOfKind(*manager, effect, kind, path, inFolder);
}

void CPresetBrowser::savePresetAs()
{
    if (manager == nullptr)
        return;
    Vesto::CFileSelector selector(menuFrame);
    std::string path;
    // The dialog delivers a complete path, hence false for inFolder.
    if (choosePresetFile(selector, manager->getFolder(), "Save Preset as...", path))
        savePreset(path.c_str(), false);
}

// ---- Name changes ----

void CPresetBrowser::applyParameterChange(Norix::CProperty* changed)
{
    setDirty(true);
    if (changed == nullptr)
        return;
    if (changed != watchedName) {
        // The browser's own property and those of the categories need no more than the redraw
        // requested above. Anything unknown is passed to the base class.
        bool own = changed == &ownProperty;
        for (const std::unique_ptr<Category>& category : categories)
            own = own || changed == &category->property;
        if (!own)
            CControl::applyParameterChange(changed);
        return;
    }
    // A pending rename sees every change of the name, even one made while busy. After that, a
    // change from outside leaves no preset current, since the name shown may no longer match the
    // selected file.
    rename.nameChanged(getFrame(), watchedName, manager, effect, kind);
    if (!busy && manager != nullptr)
        manager->selectPreset(nullptr, false);
}
