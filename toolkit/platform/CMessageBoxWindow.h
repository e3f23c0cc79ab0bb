// Message boxes on the display: the native handler of the message-box stand-in (platform/plat_msgbox.h) for boxes
// shown beside a window on the display. A box is a small dialog window of the window stand-in, transient for that
// window and titled with the caption, drawn by the vector canvas: the icon, the text (lines split at '\n' and
// wrapped at spaces), and the buttons in a row at the bottom right.
//
// The user: a button clicked (pressed and released over it) answers; Tab, Left and Right move the focus among the
// buttons (the first has it at first), Return or Space answer with the focused one; Escape, or closing the window
// from the window manager, gives the box's default answer (plat_msgbox_default_answer), so a box closed unanswered
// never agrees to anything. The box holds the keyboard focus while open, and the owner's windows take no input.
//
// [UI thread] Runs a modal loop on the UI thread; plat_msgbox_show returns when the box has been answered.
#pragma once

#include "platform/plat_msgbox.h"
#include "platform/plat_window.h"

#include <string>
#include <vector>

namespace Vesto {

// Where everything of a box lies in its window (window pixels, half-open), and the window's size.
struct CMessageBoxLayout {
    int width = 0;
    int height = 0;
    PlatRect icon;                    // empty without an icon
    std::vector<std::string> lines;   // the text as wrapped
    PlatRect text;                    // the first line's box is text.top .. text.top + kLineHeight
    int buttonCount = 0;
    PlatRect buttons[3];              // left to right
    std::string labels[3];
    int answers[3] = {};              // PlatMsgBoxAnswer of each button
};

class CMessageBoxWindow {
public:
    static constexpr int kMargin = 12;
    static constexpr int kIconSide = 32;
    static constexpr int kLineHeight = 16;
    static constexpr int kMaxTextWidth = 380;
    static constexpr int kMaxLines = 40;        // a longer text is cut
    static constexpr int kButtonHeight = 24;
    static constexpr int kMinButtonWidth = 76;
    static constexpr int kButtonGap = 8;

    // Shows request (its owner a PlatWindow on the display) and answers with a PlatMsgBoxAnswer; kPlatMsgBoxFailed
    // when the window could not be made.
    static int show(const PlatMsgBoxRequest& request);
    static CMessageBoxLayout layout(const PlatMsgBoxRequest& request);
    // Makes show the native handler of message boxes (idempotent).
    static void install();
};

} // namespace Vesto
