// The native text edit: the platform's one-line entry field that the toolkit's text edit control opens over itself
// when the user is to type a value, and the interface through which the field asks its owner (the control) what to
// show and tells it when editing ends. The platform frame makes the field (IFrame::createTextEdit).
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/base/VestoGeometry.h"
#include "toolkit/views/VestoEvents.h"

namespace Vesto {

// What the field asks of its owner, all on the UI thread.
class ITextEditCallback {
public:
    virtual CRgba getEditBackColor() = 0;
    // Opaque: the field shows no transparency.
    virtual CRgba getEditFontColor() = 0;
    virtual double getEditFontSize() = 0;
    // 0 left, 2 right, anything else centred.
    virtual int getEditAlignment() = 0;
    // UTF-8, shown all selected when the field opens.
    virtual const char* getEditText() = 0;
    // Frame coordinates.
    virtual CViewRect getEditRect() = 0;
    virtual CViewRect getEditVisibleRect() = 0;
    virtual CViewPoint getEditTextInset() = 0;
    // Editing ends: with commit after Return, without when the field lost the keyboard focus. The owner closes the
    // field (it may be destroyed inside this call).
    virtual void editFinished(bool commit) = 0;
    // Tab (virtual key 2, modifier 1 with Shift) offered to the owner; true when it used the key.
    virtual bool editKeyDown(CKeyCode& key) = 0;
    // Frame coordinates into window pixels (the editor's zoom), in place.
    virtual void scaleEditRect(CViewRect& rect) = 0;

protected:
    ~ITextEditCallback() = default;
};

class IOSTextEdit {
public:
    // Closes the field.
    virtual ~IOSTextEdit() = default;
    // The field's text (UTF-8, whole); empty when the field could not be made. Valid until the next call.
    virtual const char* getText() = 0;
    // Replaces the field's text (whole); false when the field could not be made.
    virtual bool setText(const char* utf8) = 0;
    // A key that reached the owner while the field is open, sent on to the field: Clear, Return, Escape, the arrows
    // and Page Up/Down answer 1 (a field that could not be made does not get them); any other key -1. Return ends
    // editing (with commit), so the field may be gone when this returns.
    virtual int32_t onKeyDown(CKeyCode& key) = 0;
    virtual int32_t onKeyUp(CKeyCode& key) = 0;
};

} // namespace Vesto
