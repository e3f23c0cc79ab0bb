// A rotary control: the value maps to an angle on an arc (by default from 225 degrees, lower left, clockwise over
// 270 degrees to -45 degrees, lower right, with the dead gap at the bottom). It draws a background bitmap and a
// handle (a small bitmap, or a two-pixel line from the centre), follows the mouse around its centre or, with Alt
// held, in a linear drag, and steps its value by the wheel and, while it has the focus, the arrow keys.
//
// Angles are radians, counter-clockwise from the positive x axis with y pointing up; a negative range angle makes
// the value grow clockwise on screen.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/controls/CControl.h"

namespace Vesto {

class CKnob : public CControl {
public:
    // The drag range of the mouse: pixels for the whole range of values.
    static constexpr float kDragPixels = 200.0f;

    // Handle colours white and grey, no handle bitmap unless given (inset 3, or half its width + 2.5), the arc from
    // 5 pi / 4 over -3 pi / 2, fine drags 10 times slower; the knob takes the focus.
    CKnob(const CViewRect& size, CControlListener* listener, int32_t tag, CPngBitmap* background,
          CPngBitmap* handleBitmap = nullptr, const CViewPoint& offset = CViewPoint());
    // Every field but the drag state; the handle bitmap is remembered again (the copy holds its own reference).
    CKnob(const CKnob& other);
    // Forgets the handle bitmap.
    ~CKnob() override;

    // The background over the view from offset, then the handle; clean afterwards.
    void draw(CPaintContext* context) override;
    // The edit bracket opens; the reset gesture closes it again (3). Else a drag starts: around the centre, or
    // linear with Alt and the left button (Shift: fine). The first move is handled at once.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // value += distance x the wheel increment (x 0.1 with Shift), kept in range; the listener is told inside an
    // edit bracket.
    bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons) override;
    using CControl::onWheel;
    // While the knob has the focus: up and right add the wheel increment, left and down take it away (x 0.1 with
    // Shift); a change is written to the bound parameter and reported inside an edit bracket. Other keys: -1.
    int32_t onKeyDown(CKeyCode& key) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "CKnob"; }

    virtual void setStartAngle(float angle);
    virtual float getStartAngle() const { return startAngle; }
    virtual void setRangeAngle(float angle);
    virtual float getRangeAngle() const { return rangeAngle; }
    // The handle's point for the value (view-local, not rounded).
    virtual void valueToPoint(CViewPoint& point) const;
    // The value at a view-local point, held at the ends across the dead gap.
    virtual float valueFromPoint(CViewPoint& point) const;
    virtual int32_t getInsetValue() const { return inset; }
    virtual void setInsetValue(int32_t value) { inset = value; }
    virtual CRgba getColorShadowHandle() const { return colorShadowHandle; }
    virtual void setColorShadowHandle(const CRgba& color);
    virtual CRgba getColorHandle() const { return colorHandle; }
    virtual void setColorHandle(const CRgba& color);
    virtual CPngBitmap* getHandleBitmap() const { return handleBitmap; }
    // Remembers the new bitmap and forgets the old one; the inset follows its width.
    virtual void setHandleBitmap(CPngBitmap* bitmap);
    virtual void setZoomFactor(float factor) { zoomFactor = factor; }
    virtual float getZoomFactor() const { return zoomFactor; }
    virtual void drawHandle(CPaintContext* context);

    const CViewPoint& getOffset() const { return offset; }

protected:
    // [UI thread] A value the user stepped (keys, wheel): the edit bracket opens, the bound parameter takes the value
    // (normalized) and the host is told, the listener hears of it, and the bracket closes.
    void commitSteppedValue();

    CViewPoint offset;
    CRgba colorHandle = Vesto::whiteColor;
    CRgba colorShadowHandle = Vesto::greyColor;
    CPngBitmap* handleBitmap = nullptr;
    int32_t inset = 3;
    float startAngle = 0.0f;
    float rangeAngle = 0.0f;
    float halfAngle = 0.0f;
    float aCoef = 0.0f;
    float bCoef = 0.0f;
    float radius = 0.0f;
    float zoomFactor = 10.0f;

    // Drag state (not copied).
    CViewPoint firstPoint;
    CViewPoint lastPoint;
    float startValue = 0.0f;
    float entryValue = 0.0f;
    float range = 0.0f;
    float coef = 0.0f;
    int32_t oldButtons = 0;
    bool linearMode = false;

private:
    void computeAngleMap();
};

} // namespace Vesto
