/*
 * Draws a five-item bar over a background image and turns mouse presses into parameter edits,
 * crossover presets or a mute and solo reset. Parameter news comes in through handOver to
 * applyHandedOver, which caches the splitter type, the band count and the switch state. Presses go
 * through itemAt to onMouseDown, and a menu choice goes on through applyMenuChoice to the effect.
 * Both ways meet in items, whose pressed flags draw turns into brightness, one step per redraw.
 */
#include "editor/multiband/CMultibandDisplay_TopBar.h"

#include "editor/common/EditorLayout.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/CMultibandDisplay_MuteSolo.h"
#include "editor/presets/PresetActions.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "framework/ResourceStore.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/drawing/VestoDrawing.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/views/CEditBracket.h"
#include "toolkit/views/CFrame.h"

#include <algorithm>

namespace {

// One table: the band count indexes it directly, the splitter type from entry 5; entry 11 ends the splitter list.
const char* const kTexts[] = {"",           "1 Band",      "2 Bands",     "3 Bands",     "4 Bands",    "Filter 12dB",
                              "Filter 24dB", "Filter 36dB", "Filter 48dB", "Filter 96dB", "Simple 6dB", ""};
constexpr int kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);
// Splitter type 0 reads entry 5, "Filter 12dB", and type 5 reads entry 10, "Simple 6dB"; type 6
// meets the empty entry 11.
constexpr int kSplitterTextsStart = 5;

// The crossover presets of the menu (1 .. 9) and the default preset of each band count.
constexpr int kFirstMenuPreset = 1;
constexpr int kLastMenuPreset = 9;
// Indexed by band count. applyMenuChoice reads entry k + 1 for k 0 to 3, so entry 0 only fills the
// place: "3 Bands" is k = 2 and gives preset 3.
constexpr int kDefaultPresetOfCount[5] = {0, 0, 1, 3, 6};

constexpr CRgba kPresetNameColour{250, 200, 60, 225};
constexpr CRgba kTextDark{188, 188, 188, 255};
constexpr CRgba kTextLit{56, 56, 17, 255};

const char* tableText(int index)
{
    // An index outside the table reads as the empty text, so callers need no null check.
    return index >= 0 && index < kTextCount ? kTexts[index] : "";
}

// The layout's rectangles are relative to the bar's corner, while the items keep parent
// coordinates: a left of 10 in a bar at x 100 becomes 110.
CViewRect toRect(const EditorLayout::Rect& r, const CViewPoint& origin)
{
    return CViewRect(r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y);
}

} // namespace

const char* CMultibandDisplay_TopBar::bandCountText(int count)
{
    // The range check is needed although the table has its own: a count of 5 would read "Filter
    // 12dB".
    return count >= 1 && count <= 4 ? tableText(count) : "";
}

const char* CMultibandDisplay_TopBar::splitterTypeText(int type)
{
    // A negative type would otherwise run into the band texts: -1 would give entry 4, "4 Bands".
    return type >= 0 ? tableText(kSplitterTextsStart + type) : "";
}

CMultibandDisplay_TopBar::CMultibandDisplay_TopBar(const CViewRect& size, CFrame* menuFrame, CMBCPlugin* mbcEffect,
                                                   CMultibandDisplay* display)
    : CView(size), effect(mbcEffect), owner(display)
{
    // All three images are created while the archive is open, so a further image has to be loaded
    // before the close below.
    Norix::openEmbeddedResourceArchive();
    CPngBitmap* bar = new CPngBitmap(EditorLayout::kTopBarImage.name, false);
    CPngBitmap* big = new CPngBitmap(EditorLayout::kTopBigButtonImage.name, false);
    CPngBitmap* small = new CPngBitmap(EditorLayout::kTopSmallButtonImage.name, false);
    Norix::closeResourceArchive();
    setBackground(bar);
    bar->forget();
    // Three items share one image and each takes a reference of its own. Once the creation
    // references are given up below, each item holds the one that the destructor returns.
    for (int i = kSplitterItem; i <= kInputFftItem; ++i) {
        items[i].bitmap = big;
        big->remember();
    }
    items[kMuteItem].bitmap = small;
    small->remember();
    big->forget();
    small->forget();

    const CViewPoint origin(size.left, size.top);
    for (int i = 0; i < kItemCount; ++i) {
        items[i].clickRect = toRect(EditorLayout::kTopBarItems[i].click, origin);
        items[i].bitmapRect = toRect(EditorLayout::kTopBarItems[i].bitmap, origin);
    }
    // The crossover item is left out and its text stays null, because draw writes the preset name
    // itself.
    for (int i = kSplitterItem; i <= kInputFftItem; ++i) {
        items[i].fadeIn = true;
        items[i].text = "";
    }

    menu = new Vesto::COptionMenu(CViewRect(), nullptr, 0, nullptr, nullptr, 0);
    menu->setFrame(menuFrame);

    if (effect != nullptr) {
        const int ids[3] = {MBCParam::kSplitterType, MBCParam::kBandCount, MBCParam::kInputFft};
        // The order of ids has to follow the item enum: i = 0, 1, 2 fills items 1, 2, 3.
        for (int i = 0; i < 3; ++i)
            items[kSplitterItem + i].property = effect->getParameter(ids[i]);
        // Set before the listeners are added, because applyAllHandedOver passes over every
        // property while this is false.
        following = true;
        for (int i = kSplitterItem; i <= kInputFftItem; ++i)
            if (items[i].property != nullptr)
                items[i].property->addListener(this, true);
    }
    // Read directly from the parameter, so the switch is right without waiting for a notification.
    if (Norix::CProperty* fft = items[kInputFftItem].property)
        items[kInputFftItem].pressed = fft->getBoolValue();
    items[kInputFftItem].text = "Input FFT";
    refreshTexts();
}

// The hand-over and the listener base start fresh and following stays false, so the copy's
// destructor removes no listener although the items still carry the property pointers.
CMultibandDisplay_TopBar::CMultibandDisplay_TopBar(const CMultibandDisplay_TopBar& other)
    : CView(other),
      Norix::ParameterChangeListener(),
      Vesto::CUiHandOver::Client(),
      splitterType(other.splitterType),
      bandCount(other.bandCount),
      effect(other.effect),
      owner(other.owner)
{
    for (int i = 0; i < kItemCount; ++i) {
        items[i] = other.items[i];
        // A press in progress belongs to the source and its release would not reach the copy. For
        // the input switch the flag is a lasting state, so it is kept.
        items[i].pressed = i == kInputFftItem ? other.items[i].pressed : false;
        if (items[i].bitmap != nullptr)
            items[i].bitmap->remember();
    }
    // The copy's menu takes the frame the copy is attached to.
    menu = new Vesto::COptionMenu(CViewRect(), nullptr, 0, nullptr, nullptr, 0);
    refreshTexts();
}

CMultibandDisplay_TopBar::~CMultibandDisplay_TopBar()
{
    if (menu != nullptr) {
        // The menu must let go of the focus before its reference is dropped.
        releaseMenuFocus(menu);
        menu->forget();
        menu = nullptr;
    }
    // Only a bar that registered itself takes itself off the properties again.
    if (following)
        for (int i = kSplitterItem; i <= kInputFftItem; ++i)
            if (items[i].property != nullptr)
                items[i].property->removeListener(this);
    for (Item& item : items) {
        if (item.bitmap != nullptr)
            item.bitmap->forget();
        item.bitmap = nullptr;
    }
}

Vesto::CView* CMultibandDisplay_TopBar::newCopy() const
{
    return new CMultibandDisplay_TopBar(*this);
}

bool CMultibandDisplay_TopBar::attached(Vesto::CView* parent)
{
    const bool result = CView::attached(parent);
    // A menu that was given a frame at construction keeps it.
    if (result && menu != nullptr && menu->getFrame() == nullptr)
        menu->setFrame(getFrame());
    // Changes marked earlier are applied now, but only on the UI thread, because applying them can
    // reset the strip.
    if (result && handOver.onUiThread())
        handOver.applyPending();
    return result;
}

void CMultibandDisplay_TopBar::applyMarkedChanges()
{
    handOver.applyPending();
}

void CMultibandDisplay_TopBar::parameterChanged(Norix::CProperty* property) noexcept
{
    handOver.parameterChanged(property);
}

// ---- Parameters ----

void CMultibandDisplay_TopBar::refreshTexts()
{
    items[kSplitterItem].text = splitterTypeText(splitterType);
    items[kBandCountItem].text = bandCountText(bandCount);
}

// Reads all followed parameters again instead of a single one. A copy ignores the call.
void CMultibandDisplay_TopBar::applyAllHandedOver()
{
    for (int i = kSplitterItem; i <= kInputFftItem; ++i)
        if (following && items[i].property != nullptr)
            applyHandedOver(items[i].property);
}

void CMultibandDisplay_TopBar::applyHandedOver(Norix::CProperty* p)
{
    // Kept to tell a real change from a repeat: with 3 bands shown, a notification of 3 only
    // redraws, while 4 also resets mute and solo.
    const int before = bandCount;
    switch (p->getId()) {
    case MBCParam::kSplitterType:
        splitterType = p->getIntValue();
        refreshTexts();
        break;
    case MBCParam::kBandCount:
        bandCount = p->getIntValue();
        refreshTexts();
        break;
    case MBCParam::kInputFft:
        // The switch shows the parameter, also after a state or preset load.
        items[kInputFftItem].pressed = p->getBoolValue();
        break;
    default:
        // Other parameters leave the bar as it is, without a redraw.
        return;
    }
    if (bandCount != before) {
        // Cleared here as well, because the reset below does nothing while there is no owner or
        // strip.
        items[kMuteItem].pressed = false;
        resetOwnersMuteSolo();
    }
    setDirty(true);
}

void CMultibandDisplay_TopBar::resetOwnersMuteSolo()
{
    if (owner != nullptr && owner->getStrip() != nullptr)
        owner->getStrip()->resetAll();
}

// Sets fadeIn so that the light comes up gradually, unlike a mouse press on the item, which clears
// it.
void CMultibandDisplay_TopBar::setMuteIndicator(bool lit)
{
    items[kMuteItem].pressed = lit;
    items[kMuteItem].fadeIn = true;
    setDirty(true);
}

// ---- Drawing ----

void CMultibandDisplay_TopBar::draw(CPaintContext* context)
{
    if (background != nullptr)
        background->draw(context, size, CViewPoint(0, 0));

    context->setFont(Vesto::defaultFont, 12.0, 1);
    context->setFontColor(kPresetNameColour);
    // The preset is asked for at each redraw and not cached; when there is no row for it, no name
    // is drawn.
    if (effect != nullptr)
        if (const DSP::CrossoverPreset* row = DSP::getCrossoverPreset(effect->getSplitterLeft().getPresetIndex())) {
            CViewRect r = items[kCrossoverItem].clickRect;
            r.top -= 2;
            context->drawString(row->name, r, true, 1);
        }

    for (int i = kSplitterItem; i < kItemCount; ++i)
        if (items[i].bitmap != nullptr)
            items[i].bitmap->draw(context, items[i].bitmapRect, CViewPoint(0, 0));

    bool animating = false;
    for (int i = kSplitterItem; i < kItemCount; ++i) {
        Item& item = items[i];
        int b = item.brightness;
        // Dark, unpressed items need no blending and no further redraw.
        if (b == 0 && !item.pressed)
            continue;
        // A press from 0 takes 17 redraws to reach 255, as 17 * 15 = 255, and a release takes as
        // many back. A mute item without fadeIn goes to 255 in one.
        if (item.pressed)
            b = i == kMuteItem && !item.fadeIn ? 255 : b + kFadeStep;
        else
            b -= kFadeStep;
        b = std::clamp(b, 0, 255);
        item.brightness = b;
        // Starting at half the image's height picks the lower, lit frame, laid over the dark one
        // by its brightness.
        if (item.bitmap != nullptr)
            item.bitmap->drawAlphaBlend(context, item.bitmapRect, CViewPoint(0, item.bitmap->getHeight() / 2),
                                        static_cast<unsigned char>(b));
        animating = animating || (b > 0 && b < 255);
    }

    context->setFont(Vesto::grayFont, 12.0, 1);
    for (int i = kSplitterItem; i < kItemCount; ++i) {
        const Item& item = items[i];
        if (item.text == nullptr)
            continue;
        CRgba colour;
        // Uses the brightness just stepped above, so text and button fade together.
        interpolateColor(colour, kTextDark, kTextLit, static_cast<float>(item.brightness) / 255.0f);
        context->setFontColor(colour);
        CViewRect r = item.clickRect;
        r.top -= 2;
        context->drawString(item.text, r, true, 1);
    }
    // Also clears the dirty mark once no item is between 0 and 255, which ends the redraws.
    setDirty(animating);
}

// ---- Mouse ----

int CMultibandDisplay_TopBar::itemAt(const CViewPoint& where) const
{
    for (int i = 0; i < kItemCount; ++i)
        if (items[i].clickRect.pointInside(where))
            return i;
    return -1;
}

bool CMultibandDisplay_TopBar::hitTest(const CViewPoint& where, const int32_t& buttons)
{
    // The gaps between the items do not count as part of the bar.
    return itemAt(where) >= 0 && CView::hitTest(where, buttons);
}

int CMultibandDisplay_TopBar::onMouseDown(const CViewPoint& where, const int32_t&)
{
    // Remembered for onMouseUp; -1 when no item was hit.
    pressedItem = itemAt(where);
    switch (pressedItem) {
    case kInputFftItem: {
        Item& item = items[kInputFftItem];
        // The switch toggles on the press, and does so on its own when there is no parameter.
        item.pressed = !item.pressed;
        if (item.property != nullptr) {
            // The bracket closes at the end of this block, so both the new value and performEdit
            // fall inside the edit.
            const Vesto::CEditBracket edit(getFrame(), item.property);
            item.property->setValue(item.pressed ? 1.0f : 0.0f);
            if (CFrame* target = getFrame())
                target->performEdit(item.property);
        }
        setDirty(true);
        return Vesto::kMouseHandledNoFollow;
    }
    case kCrossoverItem:
    case kSplitterItem:
    case kBandCountItem:
        openItemMenu(pressedItem);
        return Vesto::kMouseHandledNoFollow;
    case kMuteItem:
        // The press only lights the item; the reset waits for onMouseUp.
        items[kMuteItem].pressed = true;
        items[kMuteItem].fadeIn = false;
        setDirty(true);
        return Vesto::kMouseHandled;
    default:
        setDirty(true);
        return Vesto::kMouseHandled;
    }
}

void CMultibandDisplay_TopBar::openItemMenu(int item)
{
    items[item].pressed = true;
    setDirty(true);
    if (menu != nullptr) {
        CViewRect r = items[item].clickRect;
        // The item's rectangle is converted to the frame's coordinates, as the menu belongs to the
        // frame and not to the bar.
        offsetRectToAncestor(getFrame(), this, r);
        menu->setViewSize(r, true);
        // One menu serves three items, so the entries of the last use have to go first.
        menu->removeAllEntry();
        if (item == kCrossoverItem) {
            // applyMenuChoice takes entry k as preset k + 1, so every preset from 1 to 9 needs a
            // row; a gap would shift the entries after it.
            for (int i = kFirstMenuPreset; i <= kLastMenuPreset; ++i)
                if (const DSP::CrossoverPreset* row = DSP::getCrossoverPreset(i))
                    menu->addEntry(row->name, -1, 0);
        } else if (item == kSplitterItem) {
            // Stops at the empty text, after six entries. A new type has to stand before that
            // entry in the table.
            for (int t = 0; *splitterTypeText(t) != '\0'; ++t)
                menu->addEntry(splitterTypeText(t), -1, 0);
        } else {
            for (int n = 1; n <= 4; ++n)
                menu->addEntry(bandCountText(n), -1, 0);
        }
        // Modal: the choice is applied before the press returns.
        if (popupPresetMenu(menu))
            applyMenuChoice(item, menu->getCurrentIndex(false));
        if (owner != nullptr && owner->getMainDisplay() != nullptr)
            owner->getMainDisplay()->clearHover();
    }
    items[item].pressed = false;
    // The texts come from the cached values and not from the choice, so a choice shows once its
    // notification has been applied.
    refreshTexts();
    setDirty(true);
}

void CMultibandDisplay_TopBar::applyMenuChoice(int item, int k)
{
    // A negative index means that no entry was chosen.
    if (effect == nullptr || k < 0)
        return;
    if (item == kCrossoverItem) {
        // The count of -1 leaves the number of bands alone, and only the main splitter takes the
        // preset.
        applyCrossoverPreset(k + kFirstMenuPreset, -1, false);
    } else if (item == kSplitterItem) {
        if (Norix::CProperty* p = effect->getParameter(MBCParam::kSplitterType)) {
            const Vesto::CEditBracket edit(getFrame(), p);
            p->setValue(static_cast<float>(k));
            if (CFrame* target = getFrame())
                target->performEdit(p);
        }
    } else if (k < 4) {
        // "4 Bands" is k = 3: count 4 with preset 6 on all splitters. The bound k < 4 keeps the
        // table index within 4.
        applyCrossoverPreset(kDefaultPresetOfCount[k + 1], k + 1, true);
    }
}

// Needs an effect; applyMenuChoice, the only caller, has ruled out null.
void CMultibandDisplay_TopBar::applyCrossoverPreset(int preset, int count, bool allSplitters)
{
    // A row sets the band count and the splits: each is one edit the host sees.
    CFrame* target = getFrame();
    Norix::CProperty* const row[] = {effect->getParameter(MBCParam::kBandCount),
                                     effect->getParameter(MBCParam::kLowSplit),
                                     effect->getParameter(MBCParam::kMidSplit),
                                     effect->getParameter(MBCParam::kHighSplit)};
    // The brackets open before the effect changes any value and close, in reverse order, when the
    // method returns, after performEdit has run for each parameter.
    const Vesto::CEditBracket countEdit(target, row[0]);
    const Vesto::CEditBracket lowEdit(target, row[1]);
    const Vesto::CEditBracket midEdit(target, row[2]);
    const Vesto::CEditBracket highEdit(target, row[3]);
    effect->applyCrossoverPreset(preset, count, allSplitters);
    if (target != nullptr)
        for (Norix::CProperty* p : row)
            target->performEdit(p);
}

int CMultibandDisplay_TopBar::onMouseUp(const CViewPoint&, const int32_t&)
{
    if (pressedItem >= 0) {
        // The input switch already took its new state on the press; the other items go dark.
        items[pressedItem].pressed = pressedItem == kInputFftItem ? items[pressedItem].pressed : false;
        // The flag is cleared first, so a call of setMuteIndicator during the reset has the last
        // word.
        if (pressedItem == kMuteItem)
            resetOwnersMuteSolo();
        setDirty(true);
    }
    // Forgotten, so a second release without a press does nothing.
    pressedItem = -1;
    return Vesto::kMouseHandled;
}
