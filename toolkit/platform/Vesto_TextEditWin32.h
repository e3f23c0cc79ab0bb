// The native text edit over the window stand-in's text field (platform/plat_textfield.h): laid over its owner in
// the frame's window, 3 pixels taller than the text and centred (or as high as the owner, with a font that high,
// when the owner is lower than its font), in the owner's alignment and colours, showing the owner's text all
// selected and holding the keyboard focus. Return ends editing with commit, a focus loss without; Tab goes to the
// owner as key 2 (modifier 1 with Shift); Escape does not end editing. Texts pass whole; only typing is limited
// (255 characters).
#pragma once

#include "platform/plat_textfield.h"
#include "toolkit/text/IOSTextEdit.h"

#include <string>

namespace Vesto {

class Vesto_TextEditWin32 : public IOSTextEdit, private PlatTextFieldListener {
public:
    // Characters the user may type.
    static constexpr int kTypingLimit = 255;

    // [UI thread] Opens the field over window (the frame's) for owner. Without a window no field is made: the text is
    // then empty, setText fails and keys are not sent.
    Vesto_TextEditWin32(PlatWindow* window, ITextEditCallback* owner);
    ~Vesto_TextEditWin32() override;
    Vesto_TextEditWin32(const Vesto_TextEditWin32&) = delete;
    Vesto_TextEditWin32& operator=(const Vesto_TextEditWin32&) = delete;

    const char* getText() override;
    bool setText(const char* utf8) override;
    int32_t onKeyDown(CKeyCode& key) override;
    int32_t onKeyUp(CKeyCode& key) override;

    // What the field is given for owner: its rectangle (window pixels), alignment, font and colours, and text.
    static PlatTextFieldSetup makeSetup(ITextEditCallback* owner);
    // The platform key of a toolkit key the field takes (Clear, Return, Escape, arrows, Page Up/Down), else 0.
    static int fieldKey(uint8_t virt);

    PlatTextField* getField() const { return field; }

private:
    void onTextFieldEnd(PlatTextField& field, bool keep) override;
    bool onTextFieldTab(PlatTextField& field, bool shift) override;
    int32_t sendKey(CKeyCode& key, bool down);

    ITextEditCallback* owner;
    PlatTextField* field = nullptr;
    std::string text; // the last text getText returned
};

} // namespace Vesto
