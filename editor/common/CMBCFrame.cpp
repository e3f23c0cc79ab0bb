/*
 * Extends the toolkit frame with a hint buffer shown through the readout property and with the
 * record of one pending rename. Focus changes and view removals go to the base frame first, and
 * only then end a rename tied to the affected field. The static helpers take a frame of unknown
 * type and check it before casting.
 */
#include "editor/common/CMBCFrame.h"

#include "framework/CProperty.h"

#include <cstring>

CMBCFrame::CMBCFrame(const CViewRect& size, void* parentWindow, Vesto::CVestopiaEditor* editor,
                     Norix::CProperty* readoutProperty)
    : CFrame(size, parentWindow, editor), readout(readoutProperty)
{
}

int CMBCFrame::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    return CFrame::onMouseMoved(where, buttons);
}

void CMBCFrame::setHintText(const char* text)
{
    // A null text yields an empty hint. Example of a cut: a three-byte character at bytes 510 to
    // 512 makes text[511] a continuation byte, so the length steps back to its lead byte at 510
    // and bytes 0 to 509 are kept.
    size_t length = text != nullptr ? strnlen(text, kHintTextSize - 1) : 0;
    // Never end inside a UTF-8 sequence: step back over continuation bytes of a cut character.
    if (text != nullptr && length == kHintTextSize - 1 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    if (length > 0)
        memcpy(hintText, text, length);
    hintText[length] = '\0';
    if (readout == nullptr)
        return;
    readout->setUserData(hintText);
    if (readout->getNotify())
        readout->notifyListeners(nullptr);
}

void CMBCFrame::setFocusView(CView* view)
{
    const CView* old = getFocusView();
    // A field that closes commits its text inside this call, so the rename hears its new name before it ends.
    CFrame::setFocusView(view);
    // The old focus is compared with the field as it stands after the base call, so a rename
    // started on another field during that call survives.
    if (renameField != nullptr && old == renameField && getFocusView() != renameField)
        setRenameOwner(nullptr);
}

void CMBCFrame::onViewRemoved(CView* view)
{
    CFrame::onViewRemoved(view);
    if (view != nullptr && view == renameField)
        setRenameOwner(nullptr);
}

void CMBCFrame::setRenameOwner(const void* owner, const CView* field)
{
    renameOwner = owner;
    // A null owner also drops the field, so a field is never remembered without an owner.
    renameField = owner != nullptr ? field : nullptr;
}

bool CMBCFrame::isInEditGesture(const Norix::CProperty* property) const
{
    return isEditing(property);
}

bool CMBCFrame::isInEditGesture(CFrame* frame, const Norix::CProperty* property)
{
    return frame != nullptr && frame->isTypeOf("CMBCFrame") &&
           static_cast<CMBCFrame*>(frame)->isInEditGesture(property);
}

void CMBCFrame::setRenameOwner(CFrame* frame, const void* owner, const CView* field)
{
    if (frame != nullptr && frame->isTypeOf("CMBCFrame"))
        static_cast<CMBCFrame*>(frame)->setRenameOwner(owner, field);
}

bool CMBCFrame::isRenameOwner(CFrame* frame, const void* owner)
{
    return frame != nullptr && frame->isTypeOf("CMBCFrame") && static_cast<CMBCFrame*>(frame)->isRenameOwner(owner);
}

bool CMBCFrame::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CMBCFrame") == 0 || CFrame::isTypeOf(name));
}
