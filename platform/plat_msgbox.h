// Modal message boxes. A box goes to the installed handler (tests install one of their own to see the request and
// script the answer). Without one, a box whose owner is a window on the display, or that has no owner while the
// calling thread has a window on the display (see plat_window_find_native), goes to the native handler with that
// PlatWindow as its owner; the GUI toolkit fills it in (it shows the box in a dialog window of its own). Any other
// box goes to the default handler, which logs the request to standard error and gives the default answer.
#pragma once

enum PlatMsgBoxIcon { kPlatMsgBoxNoIcon = 0, kPlatMsgBoxError, kPlatMsgBoxWarning, kPlatMsgBoxQuestion };
enum PlatMsgBoxButtons { kPlatMsgBoxOk = 0, kPlatMsgBoxOkCancel, kPlatMsgBoxYesNo, kPlatMsgBoxYesNoCancel };
// Answers; 0 when the box could not be shown. Closing a box answers Cancel where it has one, else OK.
enum PlatMsgBoxAnswer {
    kPlatMsgBoxFailed = 0,
    kPlatMsgBoxAnswerOk = 1,
    kPlatMsgBoxAnswerCancel = 2,
    kPlatMsgBoxAnswerYes = 6,
    kPlatMsgBoxAnswerNo = 7,
};

struct PlatMsgBoxRequest {
    void* owner = nullptr;        // the owner window, null for none
    const char* caption = "";     // UTF-8
    const char* text = "";        // UTF-8
    PlatMsgBoxIcon icon = kPlatMsgBoxNoIcon;
    PlatMsgBoxButtons buttons = kPlatMsgBoxOk;
    // Texts of the first (OK or Yes), second (No) and third (Cancel) button; null keeps the standard text.
    const char* buttonTexts[3] = {nullptr, nullptr, nullptr};
    bool systemModal = false;     // above every other window, brought to the front
};

// Returns an answer of PlatMsgBoxAnswer.
using PlatMsgBoxHandler = int (*)(const PlatMsgBoxRequest& request, void* context);

// [owning thread, blocks until answered] Shows the box. Null request or texts fail (0).
int plat_msgbox_show(const PlatMsgBoxRequest* request);
// [any thread] Installs a handler; null restores the default (log and default answer).
void plat_msgbox_set_handler(PlatMsgBoxHandler handler, void* context);
// [any thread] The handler of boxes shown beside a window on the display, when no handler is installed; null for
// none (such boxes then go to the default handler too).
void plat_msgbox_set_native_handler(PlatMsgBoxHandler handler, void* context);
// The default answer of a box: OK for a box with OK alone, No for Yes and No, otherwise Cancel, so that a box
// nobody sees never agrees to anything.
int plat_msgbox_default_answer(PlatMsgBoxButtons buttons);
