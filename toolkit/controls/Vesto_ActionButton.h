// A bitmap button that flips between off and on with each left or right click inside its button area. Its bitmap
// holds the off image above the on image; the on image can fade in and out over 360 / speed milliseconds of
// redraws. Two forms: bound to a parameter (a click writes plain 1.0 or 0.0 into it and tells the host once, after
// the write, inside the frame's edit bracket) or bound to a control listener and a tag (a click only tells the
// listener).
//
// At exactly 0.5 the two ways in differ: a parameter at 0.5 shows on (its bool value), setValue(0.5) shows off.
#pragma once

#include "toolkit/controls/CControl.h"

class Vesto_ActionButton : public Vesto::CControl {
public:
    // The parameter form: no listener, tag 0, bound to parameter (its state taken at once). imageHeight 0 means
    // half the bitmap's height.
    Vesto_ActionButton(const CViewRect& size, Norix::CProperty* parameter, CPngBitmap* bitmap, int32_t imageHeight,
                       bool fadeEnabled, float fadeSpeed);
    // The listener form: no parameter.
    Vesto_ActionButton(const CViewRect& size, CControlListener* listener, int32_t tag, CPngBitmap* bitmap,
                       int32_t imageHeight, bool fadeEnabled, float fadeSpeed);
    // The button's fields (the bitmap remembered again by the view); no parameter.
    Vesto_ActionButton(const Vesto_ActionButton& other);
    // Leaves the bound parameter.
    ~Vesto_ActionButton() override;

    // The off image with the on image over it at the fade level (or, without the fade, the state's image); the
    // button stays dirty until the fade is complete. Nothing without a bitmap.
    void draw(CPaintContext* context) override;
    // Left or right inside the button area flips the state (elsewhere: handled, nothing done).
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // Ends the edit a press began (a press that began none ends none).
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    // The hint; handled.
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // The view's new size; the button area follows.
    void setViewSize(const CViewRect& rect, bool invalidate = true) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_ActionButton"; }
    // value := x; on when x > 0.5; the fade clock restarts; dirty.
    void setValue(float x) override;
    // The frame's begin and end of the bound parameter only.
    void beginEdit() override;
    void endEdit() override;
    using CControl::beginEdit;
    using CControl::endEdit;
    // Leaves the old parameter and follows p (notify-now).
    void setParameter(Norix::CProperty* p) override;
    // The off image's source offset (the on image lies one image height below); no redraw is asked for.
    virtual void setImageOffset(const CViewPoint& point) { imageOffset = point; }

    bool getState() const { return state; }
    float getFadeLevel() const { return fadeLevel; }
    int32_t getImageHeight() const { return imageHeight; }
    const CViewRect& getButtonRect() const { return buttonRect; }
    bool getFadeEnabled() const { return fadeEnabled; }
    float getFadeSpeed() const { return fadeSpeed; }

protected:
    // The bound parameter sets the state (its bool value) and marks the button; others go to the control.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    // The view's bitmap and button area: the view, or its top-left corner with the bitmap's width and one image's
    // height.
    void placeButton(CPngBitmap* bitmap);
    void computeButtonRect();

    CViewRect buttonRect;
    bool state = false;
    int32_t imageHeight = 0;
    float fadeLevel = 255.0f;
    int lastTick = 0;
    bool fadeEnabled = false;
    float fadeSpeed = 1.0f;
    CViewPoint imageOffset;
    bool editing = false; // between a press that flipped the button and its release
};
