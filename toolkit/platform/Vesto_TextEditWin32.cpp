/*
 * Joins a toolkit text edit to a platform text field. On construction the owner's rectangle, font,
 * colours and text are turned into a field setup; afterwards toolkit keys are translated and sent
 * to the field, and the field's end and Tab events go back to the owner. The field pointer may be
 * null for the object's whole life, so the methods that use it test it first.
 */
#include "toolkit/platform/Vesto_TextEditWin32.h"

#include <algorithm>

namespace Vesto {

namespace {

PlatColor platColor(const CRgba& c)
{
    return PlatColor{c.red, c.green, c.blue};
}

} // namespace

PlatTextFieldSetup Vesto_TextEditWin32::makeSetup(ITextEditCallback* owner)
{
    PlatTextFieldSetup setup;
    CViewRect r = owner->getEditRect();
    const int align = owner->getEditAlignment();
    const CViewPoint inset = owner->getEditTextInset();
    r.left += inset.x;
    r.top += inset.y;
    r.right -= inset.x;
    r.bottom -= inset.y;
    // The field is 3 pixels taller than the text and centred in the owner; an owner lower than its font gets a
    // field (and a font) as high as itself.
    const double height = std::min(owner->getEditFontSize(), r.getHeight());
    if (r.getHeight() > height) {
        // For an owner from 0 to 30 and a font of 12 the margin is (30 - 3 - 12) * 0.5 = 7.5, so
        // the field runs from 7.5 to 22.5, 15 high. An owner 13 high gives a margin of -1 and the
        // field extends one pixel beyond it at both ends.
        const double margin = (r.bottom - 3.0 - height - r.top) * 0.5;
        r.top += margin;
        r.bottom -= margin;
    }
    // Scaling comes after the centring, so the margin is worked out in the same units as the font
    // size.
    owner->scaleEditRect(r);
    const int x = static_cast<int>(r.left);
    const int y = static_cast<int>(r.top);
    // Origin and size are truncated separately: top 7.5 and height 15 give 7 to 22.
    setup.rect = PlatRect{x, y, x + static_cast<int>(r.getWidth()), y + static_cast<int>(r.getHeight())};
    setup.align = align == 0 ? kPlatAlignLeft : align == 2 ? kPlatAlignRight : kPlatAlignCentre;
    setup.fontHeight = static_cast<int>(height);
    setup.fontWeight = 400;
    setup.fontFace = "Arial";
    setup.textColor = platColor(owner->getEditFontColor());
    setup.backColor = platColor(owner->getEditBackColor());
    const char* text = owner->getEditText();
    setup.text = text != nullptr ? text : "";
    setup.maxTyped = kTypingLimit;
    return setup;
}

// Tab is not in the table, so sendKey reports it as not handled. The result 0 is reserved for such
// keys.
int Vesto_TextEditWin32::fieldKey(uint8_t virt)
{
    switch (virt) {
    case kVKeyClear: return kPlatKeyClear;
    case kVKeyReturn: return kPlatKeyReturn;
    case kVKeyEscape: return kPlatKeyEscape;
    case kVKeyLeft: return kPlatKeyLeft;
    case kVKeyUp: return kPlatKeyUp;
    case kVKeyRight: return kPlatKeyRight;
    case kVKeyDown: return kPlatKeyDown;
    case kVKeyPageUp: return kPlatKeyPageUp;
    case kVKeyPageDown: return kPlatKeyPageDown;
    default: return 0;
    }
}

Vesto_TextEditWin32::Vesto_TextEditWin32(PlatWindow* window, ITextEditCallback* editOwner) : owner(editOwner)
{
    // makeSetup calls straight into the owner, so both pointers are needed before a field can be
    // made.
    if (window != nullptr && owner != nullptr)
        field = PlatTextField::create(window, makeSetup(owner), this);
}

Vesto_TextEditWin32::~Vesto_TextEditWin32()
{
    delete field;
}

const char* Vesto_TextEditWin32::getText()
{
    // The copy in the member keeps the returned pointer valid until the next getText call or the
    // object's end.
    text = field != nullptr ? field->getText() : std::string();
    return text.c_str();
}

bool Vesto_TextEditWin32::setText(const char* utf8)
{
    return field != nullptr && field->setText(utf8);
}

int32_t Vesto_TextEditWin32::sendKey(CKeyCode& key, bool down)
{
    const int platformKey = fieldKey(key.virt);
    if (platformKey == 0)
        return -1;
    unsigned modifiers = 0;
    if ((key.modifier & kModifierShift) != 0)
        modifiers |= kPlatModShift;
    if ((key.modifier & kModifierControl) != 0)
        modifiers |= kPlatModControl;
    if ((key.modifier & kModifierAlt) != 0)
        modifiers |= kPlatModAlt;
    // Return ends editing, and the owner then destroys this object: nothing of it is touched after the send.
    if (field != nullptr)
        field->sendKey(platformKey, down, modifiers);
    // A key in the table counts as handled even when there is no field to receive it.
    return 1;
}

int32_t Vesto_TextEditWin32::onKeyDown(CKeyCode& key)
{
    return sendKey(key, true);
}

int32_t Vesto_TextEditWin32::onKeyUp(CKeyCode& key)
{
    return sendKey(key, false);
}

void Vesto_TextEditWin32::onTextFieldEnd(PlatTextField&, bool keep)
{
    // The owner may destroy this object during the call, so nothing may follow it. The owner is
    // not null here, since a field exists only with one.
    owner->editFinished(keep);
}

bool Vesto_TextEditWin32::onTextFieldTab(PlatTextField&, bool shift)
{
    CKeyCode key;
    key.character = 0;
    key.virt = kVKeyTab;
    key.modifier = shift ? kModifierShift : 0;
    return owner->editKeyDown(key);
}

} // namespace Vesto
