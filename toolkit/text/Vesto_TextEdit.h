// The text entry the effect's editor uses: bound to a framework parameter, it shows the parameter's value text
// (the unit after it or on a second line), opens the frame's native text field on a double click and writes the
// typed text back into the parameter when the user presses Return, and, when drag-enabled, changes the value when
// dragged up and down like a knob (200 pixels for the whole range, 2000 while the right button or Shift is held),
// with the reset gesture of the control base on a middle click.
//
// States: idle; dragging (a drag-enabled press until the release); editing (a native field is open, from takeFocus
// to looseFocus). Editing ends when the field reports Return (commit) or a focus loss (discard), when another view
// takes the frame's focus, when the text edit leaves its frame, or when it is destroyed; each closes the field
// through looseFocus. A changed text is bracketed by begin and end edit of the bound parameter whether or not it
// is committed; an unchanged one closes the field without any edit call.
//
// Threads: the bound parameter's changes reach the text through the control base's idle pass (see CControl).
#pragma once

#include "toolkit/text/CTextEdit.h"
#include "toolkit/text/IOSTextEdit.h"
#include "toolkit/views/VestoInfoRecords.h"

namespace Vesto {

class Vesto_TextEdit : public CTextEdit, public ITextEditCallback {
public:
    // The construction record: the text record with the text edit's reading of its fields.
    //   mouseEnabled    the text edit is editable (setEditable)
    //   showUnit        appendUnit: the value text carries the unit
    //   twoLines        unitOnSecondLine: the unit goes on a line of its own below the value
    //   withDecimals    the value text has decimals
    //   maxTextLength   longest text taken from a text parameter (at most 254)
    //   textEditValue   editFontSize: the font size of the native field
    //   textEditFlags   its low byte non-zero: dragEnabled
    // The record's background, style and transparent flag are not read (the text edit is always transparent and of
    // style 0); its tag is not read either (the text edit's tag is 0).
    struct CInfo : Vesto_TextObjectConstructorInfo {
        CView* create() override;
    };

    // From a record (see CInfo): bound to the record's parameter (its text filled at once), editable or not, the
    // record's font, size, alignment, colours and edit font size, following the record's visibility parameter.
    explicit Vesto_TextEdit(const CInfo& info);
    // From arguments: drag off, unit appended on the same line, with decimals; bound to parameter when not null.
    Vesto_TextEdit(const CViewRect& size, int32_t tag, const char* text, CPngBitmap* background, int32_t style,
                   Norix::CProperty* parameter);
    // The fields, the text and the parameter pointer; no field open, not registered with the parameter.
    Vesto_TextEdit(const Vesto_TextEdit& other);
    // Closes an open field as looseFocus does, then leaves the bound parameter.
    ~Vesto_TextEdit() override;

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;
    // Forwarded to the open field; -1 when none is open.
    int32_t onKeyDown(CKeyCode& key) override;
    int32_t onKeyUp(CKeyCode& key) override;
    void looseFocus() override;
    void takeFocus() override;
    // An open field is closed (as looseFocus) before the text edit leaves its frame.
    bool removed(CView* parent) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_TextEdit"; }
    // Leaves the old parameter; takes p's state and registers with it (notify-now).
    void setParameter(Norix::CProperty* p) override;

    // True: the mouse is on over the whole view; false: off, with no mouseable area.
    virtual void setEditable(bool editable);

    // ---- ITextEditCallback ----
    CRgba getEditBackColor() override { return backColor; }
    CRgba getEditFontColor() override;
    double getEditFontSize() override { return editFontSize; }
    int getEditAlignment() override { return horiAlign; }
    const char* getEditText() override { return text; }
    CViewRect getEditRect() override;
    CViewRect getEditVisibleRect() override;
    CViewPoint getEditTextInset() override { return CViewPoint(0.0, 0.0); }
    void editFinished(bool commit) override;
    bool editKeyDown(CKeyCode& key) override;
    void scaleEditRect(CViewRect& rect) override;

    bool isEditing() const { return platformEdit != nullptr; }
    IOSTextEdit* getPlatformEdit() const { return platformEdit; }
    bool isDragging() const { return mouseDownActive; }
    bool getDragEnabled() const { return dragEnabled; }
    void setDragEnabled(bool value) { dragEnabled = value; }
    bool getAppendUnit() const { return appendUnit; }
    bool getUnitOnSecondLine() const { return unitOnSecondLine; }
    void setUnitOnSecondLine(bool value) { unitOnSecondLine = value; }
    bool getWithDecimals() const { return withDecimals; }
    float getValuePerPixel() const { return valuePerPixel; }

protected:
    // The bound parameter: value, text and dirty; others go to the control.
    void applyParameterChange(Norix::CProperty* changed) override;
    // The bound text parameter's own text (when it has one) becomes the text, cut to maxLength.
    void takeTextParameter();
    // Closes the open field (see looseFocus).
    void closeEdit();
    // Sets the bound parameter from value during a drag (an integer parameter in whole steps).
    void applyDragValue();

    IOSTextEdit* platformEdit = nullptr;
    bool dragEnabled = false;
    bool appendUnit = true;
    bool unitOnSecondLine = false;
    bool withDecimals = true;
    CViewPoint dragAnchor;
    CViewPoint lastDragPoint{-1.0, -1.0};
    float dragStartValue = 0.0f;
    float dragRange = 200.0f;
    float valuePerPixel = 0.0f;
    int32_t dragButtons = 0;
    float fineFactor = 10.0f;
    bool mouseDownActive = false;
};

} // namespace Vesto
