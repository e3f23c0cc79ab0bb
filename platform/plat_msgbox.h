// Modal message boxes. There is no window system behind this yet: a box is handed to a handler, which by default
// logs the request to standard error and gives the default answer. Tests install a handler of their own to see
// the request and script the answer.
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
// The default answer of a box: OK for a box with OK alone, No for Yes and No, otherwise Cancel, so that a box
// nobody sees never agrees to anything.
int plat_msgbox_default_answer(PlatMsgBoxButtons buttons);
