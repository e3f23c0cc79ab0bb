// Message boxes: every question and notice put in front of the user. Each function formats its text printf-style
// into a bounded buffer (longer texts are cut at a character boundary, never written past), shows a modal box
// and blocks the calling thread until it is answered. Texts and captions are UTF-8.
//
// Owners are opaque window handles: the GUI toolkit passes its frame's platform window (null for no owner).
#pragma once

namespace Core {

using WindowHandle = void*;

// Standard box types of showFrameMessageBox and showMessageBox.
enum MessageBoxType : int {
    kMessageBoxError = 0,    // error icon, OK; the result is always true
    kMessageBoxOkCancel = 1, // warning icon, OK and Cancel; true on OK
    kMessageBoxYesNo = 2,    // question icon, Yes and No; true on Yes
};

// Flags of showCustomMessageBox: the icon (warning wins over error).
constexpr int kCustomBoxErrorIcon = 0x10000;
constexpr int kCustomBoxWarningIcon = 0x20000;
constexpr int kCustomBoxWarningIcon2 = 0x40000;

// Capacities of the formatted texts in bytes, terminator included, and of captions in UTF-16 units.
constexpr int kErrorBoxTextCapacity = 1024;
constexpr int kYesNoTextCapacity = 256;
constexpr int kOwnedBoxTextCapacity = 256;
constexpr int kOwnedBoxCaptionUnits = 254;
constexpr int kCustomBoxTextCapacity = 16384;
constexpr int kCustomBoxShownUnits = 4095;
constexpr int kCustomBoxCaptionUnits = 255;
constexpr int kCustomBoxButtonListCapacity = 264;
constexpr int kCustomBoxButtonUnits = 63;

// [UI thread] Error notice without owner.
void showErrorBox(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
// [UI thread] Yes/No question without owner; true on Yes.
bool askYesNo(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
// [UI thread] A box of a standard type owned by the frame's window (null: no owner). False for an unknown type.
bool showFrameMessageBox(WindowHandle frameWindow, int type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// [UI thread] The same with the owner window given directly.
bool showMessageBox(WindowHandle owner, int type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// [UI thread] A box whose one to three buttons carry the captions of captions, separated by '|' (empty pieces are
// skipped). Returns 1 for the first button, 0 for the second, 2 for the third (or when a three-button box is
// closed), 0 when the box cannot be shown or captions holds none.
int showCustomMessageBox(int flags, const char* captions, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// [UI thread] Asks whether the file may be deleted (by its name; with showPath also the whole path, in its shown
// form, shownPath); true on Yes.
bool confirmDelete(const char* path, bool showPath, WindowHandle frameWindow);
// [UI thread] True at once when the file does not exist; otherwise asks whether it may be overwritten (the path
// shown as confirmDelete shows it).
bool confirmOverwrite(const char* path, bool showPath, WindowHandle frameWindow);

} // namespace Core
