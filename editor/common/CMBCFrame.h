// The compressor editor's frame: the toolkit frame plus the hint readout. The value hint of the control under the
// mouse goes into the editor's "READOUT" text property, which the readout line at the bottom of the window shows.
//
// It also tells which parameters are inside an edit gesture (begin to end) of one of its controls (the toolkit
// frame keeps them), so that a view can tell a value the user commits in a control from a change made elsewhere,
// and which preset rename is pending
// in the window (at most one: starting a rename ends any other). A rename ends with its name field's editing: when
// the field stops being the focus view (Return, a click elsewhere, the field's own focus loss, Tab, another view
// taking the focus: every way the field closes goes through the focus, after the field has committed its text) or
// leaves the window.
//
// [UI thread] like every frame.
#pragma once

#include "toolkit/views/CFrame.h"

namespace Norix {
class CProperty;
}

class CMBCFrame : public CFrame {
public:
    // Bytes of the hint buffer, terminator included.
    static constexpr int kHintTextSize = 512;

    // The frame of editor on size inside parentWindow; readout (may be null) receives the hints.
    CMBCFrame(const CViewRect& size, void* parentWindow, Vesto::CVestopiaEditor* editor, Norix::CProperty* readout);

    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // Copies text (at most 511 bytes, cut at a character boundary) into the hint buffer, points the readout's text
    // at it and tells the readout's listeners, last added first (while its notification is on).
    void setHintText(const char* text) override;
    // The focus moves as in every frame; a pending rename whose name field loses the focus ends.
    void setFocusView(CView* view) override;
    // A pending rename whose name field leaves the window ends.
    void onViewRemoved(CView* view) override;
    bool isTypeOf(const char* name) const override;
    const char* getClassName() const override { return "CMBCFrame"; }

    // True while property is inside an edit gesture that went through this frame.
    bool isInEditGesture(const Norix::CProperty* property) const;
    // The same for any frame: false unless frame is a CMBCFrame.
    static bool isInEditGesture(CFrame* frame, const Norix::CProperty* property);
    const char* getHintText() const { return hintText; }

    // The rename pending in this window: a token of the object that started it (compared, never followed), null when
    // none is, and the name field it edits in (compared only). Starting a rename takes the token, so that a name
    // committed afterwards is the last rename's alone; the rename ends as its field's editing ends.
    void setRenameOwner(const void* owner, const CView* field = nullptr);
    bool isRenameOwner(const void* owner) const { return owner != nullptr && renameOwner == owner; }
    // The same for any frame: nothing, and false, unless frame is a CMBCFrame.
    static void setRenameOwner(CFrame* frame, const void* owner, const CView* field = nullptr);
    static bool isRenameOwner(CFrame* frame, const void* owner);

private:
    Norix::CProperty* readout;
    char hintText[kHintTextSize] = {};
    const void* renameOwner = nullptr;
    const CView* renameField = nullptr;
};
