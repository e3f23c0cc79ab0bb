// Native text fields: a one-line text entry laid over a window (platform/plat_window.h), in which the user types a
// new text for whoever opened it. The field takes the keyboard focus when it opens and reports to its listener when
// editing ends (Return: keep the text; the focus moving elsewhere: do not) and when Tab is pressed (the listener may
// use it, say to move to the next entry).
//
// The field knows nothing of what it edits. Texts are UTF-8 of any length: setText and getText pass them whole;
// only what the user types is limited (setup.maxTyped characters, counted as code points).
//
// Back ends. One field class serves every back end, as one window class does: the rules of input (the typing
// limit, what Return, Tab, Escape, Backspace, Delete and the arrows do, the end of editing on a focus loss) live in
// the operations below that take what the user does (type, pressKey, loseFocus). The headless back end has no
// picture: tests are the user and call those operations as their script. A field over a window on the display gets
// a view (PlatTextFieldView) from the native view factory, which the GUI toolkit fills in: a child window that shows
// the setup's rectangle, font, colours, text, selection and caret, takes the keyboard focus, and turns the user's
// keys, clicks and focus changes into the same calls.
//
// Recording: every field keeps what was asked of it (its setup, setText calls, keys the owner sent on), and the
// fields open in the calling thread's UI (platform/plat_ui.h) can be listed, so a test finds the field a widget
// opened without reaching into the widget.
//
// Threads: a field belongs to the UI that created it (its window's: the thread inside the UI scope, or the thread
// that made it outside any scope). Its listener may destroy the field from inside a listener call; the field
// touches nothing of itself after calling its listener.
#pragma once

#include "platform/plat_window.h"

#include <cstdint>
#include <string>
#include <vector>

enum PlatTextAlign : int { kPlatAlignLeft = 0, kPlatAlignCentre = 1, kPlatAlignRight = 2 };

struct PlatColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const PlatColor&, const PlatColor&) = default;
};

// What the field shows, as its owner asks for it.
struct PlatTextFieldSetup {
    PlatRect rect;                  // window pixels, half-open
    PlatTextAlign align = kPlatAlignLeft;
    int fontHeight = 0;             // character height in pixels
    int fontWeight = 400;
    std::string fontFace = "Arial"; // the face's name ("Arial" is the sans-serif face the system ships)
    PlatColor textColor;
    PlatColor backColor;
    std::string text;               // the initial text, shown all selected
    int maxTyped = 255;             // characters the user may type in all; setText is not limited
};

class PlatTextField;

// What shows a field on the display (made by the native view factory, destroyed with the field).
class PlatTextFieldView {
public:
    virtual ~PlatTextFieldView() = default;
    // [field's thread] The text, the selection or the focus changed.
    virtual void onFieldChanged() = 0;
};

// Makes the view of a field over a window on the display; null leaves the field without one.
using PlatTextFieldViewFactory = PlatTextFieldView* (*)(PlatTextField& field);
// [any thread] Installs the factory of views on the display; null for none (fields then have no picture).
void plat_textfield_set_native_view(PlatTextFieldViewFactory factory);

class PlatTextFieldListener {
public:
    // [owning thread] Editing ends: Return (keep = true), or the keyboard focus left the field (keep = false).
    // The listener may destroy the field here.
    virtual void onTextFieldEnd(PlatTextField& field, bool keep) = 0;
    // [owning thread] Tab was pressed (shift: with Shift held). True when the listener used it; otherwise the
    // field ignores it. The listener may destroy the field here.
    virtual bool onTextFieldTab(PlatTextField& field, bool shift) = 0;

protected:
    ~PlatTextFieldListener() = default;
};

// A key the owner sent on to the field (sendKey), as recorded.
struct PlatSentKey {
    int key = kPlatKeyNone;
    bool down = true;
    unsigned modifiers = 0;
};

class PlatTextField {
public:
    // [owning thread] Opens a field over window with setup, reporting to listener: shown, with the setup's text
    // all selected, holding the keyboard focus (taken from the window). Null when window or listener is null or
    // memory runs out. The field must be destroyed before its window.
    static PlatTextField* create(PlatWindow* window, const PlatTextFieldSetup& setup, PlatTextFieldListener* listener);
    // Closes the field; a field that still holds the keyboard focus hands it back to its window.
    ~PlatTextField();
    PlatTextField(const PlatTextField&) = delete;
    PlatTextField& operator=(const PlatTextField&) = delete;

    // ---- For the owner ----
    // The text (whole).
    const std::string& getText() const { return text_; }
    // Replaces the text (whole, not limited by maxTyped); the caret goes to its end. Recorded. True.
    bool setText(const char* utf8);
    // A key the owner passes on (a key that reached the owner while the field was open): recorded, then handled as
    // if the user pressed it (down) or released it (up). True when the field knows the key.
    bool sendKey(int key, bool down, unsigned modifiers = 0);

    // ---- For the back end: what the user does (a test script in the headless back end) ----
    // Types text (UTF-8) over the selection at the caret. Ignored without the focus; characters beyond the typing
    // limit are dropped (the field keeps the text it has). Returns the number of characters taken.
    int type(const std::string& utf8);
    // A key pressed while the field holds the focus: Return ends editing with keep; Tab goes to the listener
    // (swallowed when it uses it); Escape does nothing (editing goes on); Backspace and Delete remove the selection
    // or one character; Left, Right, Home and End move the caret (Shift extends the selection). False when the field
    // ignored the key (no focus, or a key it has no use for). The field may be gone when this returns.
    bool pressKey(int key, unsigned modifiers = 0);
    // The keyboard focus moved elsewhere (a click outside, another window): editing ends without keep. Nothing when
    // the field no longer holds the focus. The field may be gone when this returns.
    void loseFocus();

    // ---- State ----
    const PlatTextFieldSetup& getSetup() const { return setup_; }
    // The field's view on the display, null for none.
    PlatTextFieldView* getView() const { return view_; }
    PlatWindow* getWindow() const { return window_; }
    bool hasFocus() const { return focused_; }
    // The selection in bytes of the text: [start, end); start == end is the caret.
    int getSelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    int getSelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    int getCaret() const { return caret_; }
    std::string getSelectedText() const;

    // ---- Recording ----
    const std::vector<std::string>& getSetTexts() const { return setTexts_; }
    const std::vector<PlatSentKey>& getSentKeys() const { return sentKeys_; }

    // [any thread] The fields open in the calling thread's UI, oldest first.
    static std::vector<PlatTextField*> openFields();
    // [any thread] The open field of the calling thread's UI that holds the focus (the newest when several do), or
    // null.
    static PlatTextField* focusedField();

private:
    PlatTextField(PlatWindow* window, const PlatTextFieldSetup& setup, PlatTextFieldListener* listener);
    bool handleKey(int key, unsigned modifiers);
    void replaceSelection(const std::string& utf8);
    void moveCaret(int to, bool extend);
    void deleteAround(bool forward);
    void changed();

    PlatWindow* window_;
    PlatTextFieldListener* listener_;
    PlatTextFieldSetup setup_;
    std::string text_;
    int anchor_ = 0; // the selection's fixed end (bytes)
    int caret_ = 0;  // its moving end (bytes)
    bool focused_ = false;
    PlatTextFieldView* view_ = nullptr;
    std::vector<std::string> setTexts_;
    std::vector<PlatSentKey> sentKeys_;
};
