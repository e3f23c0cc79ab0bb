/*
 * Draws the preset folder row and turns a left press on one of its two boxes into opening or
 * changing the folder. setRect works out the boxes once, and the press, the hint and the drawing
 * all read them, so what is shown is what reacts. A press sets a flash counter, each draw counts
 * it down, and draw marks the page again until it reaches zero. The folder itself is not stored
 * here but asked from the effect each time.
 */
#include "editor/system/CSysPageFolderItem.h"

#include "core/CoreDirectory.h"
#include "core/CoreMessageBox.h"
#include "core/CorePath.h"
#include "editor/common/GuiColours.h"
#include "editor/presets/CPresetManager.h"
#include "editor/system/CSysPageDisplay.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/menus/CFileSelector.h"

#include <cstring>

namespace {

constexpr double kFontSize = 11.0;

// Points on all four edges count as inside.
bool insideInclusive(const CViewRect& r, const CViewPoint& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

} // namespace

CSysPageFolderItem::CSysPageFolderItem(CSysPageDisplay* ownerPage, CFrame* dialogOwnerFrame, CMBCPlugin* mbcEffect)
    : CSysPageItem(ownerPage), dialogOwner(dialogOwnerFrame), effect(mbcEffect)
{
}

void CSysPageFolderItem::setRect(const CViewRect& r)
{
    CSysPageItem::setRect(r);
    // For r.right = 600 the boxes run from 440.5 to 514.5 and from 520.5 to 594.5. The gap of 6
    // pixels means no point can be in both, even with inclusive edges.
    openBox = snapped(CViewRect(r.right - 160.0, r.top + 2.0, r.right - 85.0, r.top + 16.0));
    changeBox = snapped(CViewRect(r.right - 80.0, r.top + 2.0, r.right - 5.0, r.top + 16.0));
}

CViewRect CSysPageFolderItem::getPathBox() const
{
    return CViewRect(rect.left + 4.0, rect.top + 18.0, rect.right - 5.0, rect.top + 32.0);
}

bool CSysPageFolderItem::hitTest(const CViewPoint& where)
{
    return insideInclusive(rect, where);
}

int CSysPageFolderItem::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // Tests the one bit, so a left press with other bits set is accepted too.
    if ((buttons & Vesto::kLButton) == 0)
        return Vesto::kMouseNotHandled;
    if (insideInclusive(openBox, where)) {
        // The flash starts before the folder call, so a redraw that happens during that call
        // already shows it.
        openFlash = kFlashStart;
        markOwnerDirty();
        openFolder();
        return Vesto::kMouseHandledNoFollow;
    }
    if (insideInclusive(changeBox, where)) {
        changeFlash = kFlashStart;
        markOwnerDirty();
        changeFolder();
        return Vesto::kMouseHandledNoFollow;
    }
    return Vesto::kMouseNotHandled;
}

// The folder goes to the desktop's file manager as one argument of its own: no command line is built, so
// quotes, spaces or separators in it cannot change what runs.
void CSysPageFolderItem::openFolder()
{
    if (effect != nullptr)
        Core::openDocument(withSlashes(effect->getPresetFolder()).c_str());
}

void CSysPageFolderItem::changeFolder()
{
    if (effect == nullptr)
        return;
    Vesto::CFileSelector selector(dialogOwner);
    selector.setDefaultDirectory(effect->getPresetFolder(), true);
    // A cancelled dialog leaves the effect's folder untouched.
    if (!selector.run(Vesto::CFileSelector::kSelectFolder))
        return;
    const std::vector<std::string> chosen = selector.getSelectedFiles();
    // front() on an empty vector is undefined, so a successful run without a selection ends here
    // as well.
    if (chosen.empty())
        return;
    effect->setPresetFolder(chosen.front().c_str());
    Core::showErrorBox("Information", "%s", "You need to close and reopen the editor");
}

void CSysPageFolderItem::updateHint(const CViewPoint& where, char* buffer, int size, Norix::CProperty* readout)
{
    if (buffer == nullptr || readout == nullptr || size < 0)
        return;
    const char* text = insideInclusive(openBox, where)     ? "Click to open Folder"
                       : insideInclusive(changeBox, where) ? "Click to select new Folder"
                                                           : "";
    // size leaves out the terminator: with 99, at most 99 bytes are copied and the zero lands at
    // index 99 of the page's 100 byte buffer. Away from both boxes the length is 0, which clears
    // the hint.
    const size_t length = strnlen(text, static_cast<size_t>(size));
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    readout->setUserData(buffer);
    if (readout->getNotify())
        readout->notifyListeners(nullptr);
}

void CSysPageFolderItem::draw(CPaintContext* context)
{
    CSysPageItem::draw(context);
    if (context == nullptr)
        return;
    const CViewRect pathBox = getPathBox();
    context->setFillColor(kGuiPaleBlue60);
    context->drawRect(pathBox, 1);

    // Has to come before shortenPath, whose measure callback uses the context's current font;
    // another font would make the text too long or cut it too early.
    context->setFont(Vesto::defaultFont, kFontSize, 0);
    context->setFontColor(kGuiPaleBlue200);
    if (effect != nullptr) {
        char shown[kShownPathSize];
        shortenPath(Core::shownPath(effect->getPresetFolder()).c_str(), pathBox.getWidth(),
                    [context](const char* text) { return context->getStringWidth(text); }, shown, sizeof(shown));
        context->drawString(shown, pathBox, true, 1);
    }
    drawButton(context, openBox, openFlash, "Open");
    drawButton(context, changeBox, changeFlash, "Change");
    // A running flash keeps the page drawing until it has faded.
    if (isFlashing())
        markOwnerDirty();
}

// Takes the counter by reference and steps it, so the fade is paced by redraws, not by time. The
// alpha is 6 * flash: 180 on the first draw, 168 on the next, 12 on the last. A start value above
// 42 would no longer fit the uint8_t.
void CSysPageFolderItem::drawButton(CPaintContext* context, const CViewRect& box, int& flash, const char* text)
{
    context->setLineWidth(1.0);
    context->setLineColor(kGuiPaleBlue200);
    if (flash > 0) {
        context->setFillColor(CRgba(161, 163, 193, static_cast<uint8_t>(6 * flash)));
        context->drawRect(box, 2);
        // A step that does not divide the start value would pass zero, so the result is held at 0.
        flash -= kFlashStep;
        if (flash < 0)
            flash = 0;
    } else {
        context->drawRect(box, 0);
    }
    // Relies on the font and font colour that draw has set.
    context->drawString(text, box, true, 1);
}
