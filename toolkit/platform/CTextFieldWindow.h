// Text fields on the display: the view of a text field (platform/plat_textfield.h) over a window on the display. It
// is a child window of that window over the field's rectangle, drawn by the vector canvas: the field's back colour,
// its text in its colours and font height (the toolkit's face, bold from weight 700), aligned as set up and
// scrolled to keep the caret in sight, the selection highlighted and the caret while the field holds the focus.
//
// The window takes the keyboard focus when it opens. Keys typed through the keyboard map type their characters
// (without Control or Alt); every other key goes to the field as a key press (Return ends editing with keep, Tab
// goes to the field's listener, Escape does nothing), and no key goes on to the host while the field is open. A
// click puts the caret at the nearest character boundary. The focus moving elsewhere ends editing without keep.
//
// [UI thread] Belongs to the field's thread; destroyed with the field.
#pragma once

#include "platform/plat_textfield.h"

namespace Vesto {

class CTextFieldWindow {
public:
    // Makes the field views of text fields over windows on the display (idempotent).
    static void install();
};

} // namespace Vesto
