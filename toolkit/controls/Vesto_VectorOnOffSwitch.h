// An on/off switch bound to a parameter, drawn in one of six styles:
//   0  a box: outline in the off colour; when on, filled 1.5 pixels inside with the on colour
//   1  a power symbol: an arc open at the top and a stroke from the centre up, in the off or the on colour
//   2  a labelled box: outline in the off colour; when on, filled 1 pixel inside with the on colour and the label
//      in black; when off, the label in the on colour
//   3  a two-state bitmap (off image above, on image below), optionally fading between them
//   4  the same with a text label whose colour fades from the off colour to the on colour
//   5  a step button: each click adds 1 to an integer parameter (past its maximum, back to its minimum) and flashes
//      the on image; the label is the parameter's value
// A left click toggles the parameter between 0 and 1 (style 5: steps it). The frame alone hears of the gesture
// (begin on the press, end on the release); the parameter is written in between.
//
// Fades run against the millisecond clock at 2 alpha units per millisecond, advancing when the switch is drawn;
// the switch keeps itself dirty until its fade has reached its end, so a fade finishes on idle passes alone. The
// bitmap styles draw at alpha 60 while inactive (the on image at a quarter of its level).
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

namespace Vestopia {

class Vesto_VectorOnOffSwitch : public Vesto::CControl {
public:
    // The switch colours the editor's records start with.
    static constexpr CRgba kDefaultOnColor{56, 56, 17, 255};

    // The switch's record: the common part (rectangle, bound and active parameters), then these.
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new switch from this record, stored in result.
        Vesto::CView* create() override;

        CPngBitmap* bitmap = nullptr;     // off image above the on image
        CViewRect mouseableArea;          // used unless empty
        void* switchUserData = nullptr;   // the control's user data
        bool fadeEnabled = true;
        int32_t style = 0;                // 0..5; other values leave style 0
        const char* label = nullptr;      // styles 2 and 4 (not owned)
        CRgba onColor = kDefaultOnColor;
        CRgba offColor = Vesto::blackColor;
    };

    explicit Vesto_VectorOnOffSwitch(const CInfo& info);
    // Every field; the bitmap remembered again; no parameter.
    Vesto_VectorOnOffSwitch(const Vesto_VectorOnOffSwitch& other);
    // Leaves the bound and the active parameters, forgets the bitmap.
    ~Vesto_VectorOnOffSwitch() override;

    void draw(CPaintContext* context) override;
    // The left button only (others: handled, nothing done).
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // Ends the edit a left press began (a press that began none ends none).
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_VectorOnOffSwitch"; }
    // The frame's begin and end of the bound parameter only.
    void beginEdit() override;
    void endEdit() override;
    using CControl::beginEdit;
    using CControl::endEdit;
    // 0..5 (other values ignored), then dirty.
    virtual void setSwitchStyle(int32_t value);

    int32_t getStyle() const { return style; }
    int32_t getState() const { return state; }
    float getFadeLevel() const { return fadeLevel; }
    bool isPressed() const { return pressed; }
    const CViewRect& getSwitchRect() const { return switchRect; }
    CPngBitmap* getBitmap() const { return bitmap; }
    const char* getLabel() const { return label; }
    CRgba getOnColor() const { return onColor; }
    CRgba getOffColor() const { return offColor; }
    bool getFadeEnabled() const { return fadeEnabled; }

protected:
    // The bound parameter sets the state (styles 0-4; 0.98 counts as on) and restarts the fade clock; others go
    // to the control.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    // Moves the fade level toward the state's end by the time since the last step (styles 3-5 with fading).
    void stepFade();
    // True while the fade has not reached the end the state asks for.
    bool fadeRunning() const;
    void drawBitmap(CPaintContext* context, unsigned char alpha, bool plainWhenNotFading);
    void drawLabel(CPaintContext* context, const char* text, unsigned char alpha);

    CViewRect switchRect;
    CPngBitmap* bitmap = nullptr;
    int32_t halfHeight = 0;
    int32_t state = 0;
    bool restoreClip = true;
    int lastTick = 0;
    float fadeLevel = 0.0f;
    bool fadeEnabled = false;
    bool pressed = false;
    int32_t style = 0;
    CRgba onColor;
    CRgba offColor;
    CRgba fadeOnColor;
    CRgba fadeOffColor;
    const char* label = nullptr;
};

} // namespace Vestopia
