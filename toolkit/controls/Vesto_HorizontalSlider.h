// A horizontal slider bound to a parameter: a handle bitmap slides over a background bitmap between two pixel
// positions, the handle's position being the parameter's normalized value. A plain left click on the handle grabs
// it; one elsewhere on the bar jumps the handle's centre to the click and drags from there; dragging past either
// end pins the handle there. The wheel turned away from the user lowers the value.
//
// Edits reach the host through the frame alone (begin on the press, perform per step, end on release); the
// control listener is not told and the focus does not move. After a change made elsewhere the handle glides to the
// new value, 40 % of the remaining way per redraw; while dragged it sits exactly under the mouse.
#pragma once

#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class Vesto_HorizontalSlider : public Vesto::CControl {
public:
    // The slider's record: the common part (its rectangle and active parameter are used), then these.
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new slider from this record, stored in result.
        Vesto::CView* create() override;

        CPngBitmap* handleBitmap = nullptr;
        CPngBitmap* background = nullptr;
        CViewPoint handleOffset;        // source offset into the handle bitmap
        int32_t handleMinX = 0;         // the handle's left edge at 0, from the view's left edge
        int32_t handleMaxX = 0;         // the handle's left edge at 1
        Norix::CProperty* boundParameter = nullptr; // the parameter the slider shows and sets
        void* unused = nullptr;
        CViewRect mouseableArea;        // replaces the view's when its right and bottom edges are above 0
    };

    explicit Vesto_HorizontalSlider(const CInfo& info);
    // The slider's fields with the handle bitmap remembered again; no parameter, no drag.
    Vesto_HorizontalSlider(const Vesto_HorizontalSlider& other);
    // Leaves the bound parameter, forgets the handle bitmap.
    ~Vesto_HorizontalSlider() override;

    // The background, then the handle (alpha 60 while inactive) at the eased position.
    void draw(CPaintContext* context) override;
    // Only the plain left button inside the view (else 2).
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // Closes the edit; answers 2.
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons) override;
    using CControl::onWheel;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_HorizontalSlider"; }
    // The frame's begin and end of the bound parameter only (no listener, no focus).
    void beginEdit() override;
    void endEdit() override;
    using CControl::beginEdit;
    using CControl::endEdit;

    CPngBitmap* getHandleBitmap() const { return handleBitmap; }
    int32_t getHandleMinX() const { return handleMinX; }
    int32_t getHandleTravel() const { return handleTravel; }
    const CViewRect& getHandleRect() const { return handleRect; }
    float getShownValue() const { return shownValue; }
    bool isTracking() const { return tracking; }

protected:
    // The bound parameter sets the value (normalized) and marks the slider; others go to the control.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    // The normalized value at pixel x of the parent (the handle's left edge there); false when the slider has no
    // travel (a handle right position not beyond the left one), which moves nothing.
    bool valueAt(double x, float& out) const;

    CPngBitmap* handleBitmap = nullptr;
    int32_t handleMinX = 0;
    int32_t handleTravel = 0;
    CViewPoint handleOffset;
    CViewRect handleRect;
    bool tracking = false;
    float grabOffset = 0.0f;
    float shownValue = 0.0f;
};
