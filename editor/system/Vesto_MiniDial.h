// A small control bound to one parameter: a 12 x 12 knob in the toolkit's vector look (a check box for an on/off
// parameter, a circle with a pointer for any other, or a power symbol), an optional label, and the value as text in
// an embedded text edit to the right of the knob.
//
// Mouse: a left press toggles an on/off parameter; on any other parameter a vertical drag sets the value (200
// pixels for the whole range, ten times finer with the right button or Shift, also when they change mid-drag, with
// no jump), with optional snapping to a centre value and optional rounding to a number of steps; the middle
// button, or Control with the left button, resets the parameter to its default. A press that does not move writes
// nothing.
//
// The system page's rows own their dials: they build, place, draw and feed them with the mouse; a dial is never a
// child of a container. It therefore has no frame of its own: the row gives it an owner view (setOwner), through
// whose frame the dial brackets its edits for the host (begin and end gesture) and which it marks for redrawing
// when its parameter changes.
//
// Threads: [UI thread], except the parameter's notifications, which follow the control base's rule for other threads
// (the owner's idle pass takes the dial's marks, see takeMarks).
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

namespace Vesto {
class Vesto_TextEdit;
}

class Vesto_MiniDial : public Vesto::CControl {
public:
    // Display flags.
    enum : int32_t {
        kShowLabel = 0x1,
        kShowValue = 0x2,
        kLabelLeft = 0x10,     // else right-aligned
        kZeroOnRelease = 0x80, // the parameter returns to 0 when the mouse is released
        kPowerSymbol = 0x100,  // a power symbol instead of the knob
    };
    static constexpr float kDragRange = 200.0f; // pixels for the whole range
    static constexpr float kFineFactor = 10.0f;

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new dial from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        double fontSize = 10.0;                 // the label's size; truncated, the value text's
        Norix::CProperty* dialParameter = nullptr; // the parameter (the common part's parameter is not read)
        int32_t displayFlags = kShowValue;
        CViewRect knobBox{0, 0, 12, 12};        // only its size is used
        CViewPoint knobOffset;                  // knob position from the view's top-left corner
        bool stepped = false;
        int32_t stepCount = 5;                  // below 1: not stepped
        bool snap = false;
        float snapCentre = 0.5f;                // normalised
        float snapHalfWidth = 0.1f;             // normalised
        const char* label = nullptr;            // null: the parameter's name (not copied: must outlive the dial)
        CRgba colour{255, 255, 255, 255};       // label and value text
        CViewPoint labelOffset;                 // label rectangle = view rectangle moved by this
        bool valueTextClickable = false;        // the value text is hit and takes presses first
        int32_t valueTextAlign = 0;             // 0 left, 1 centred, 2 right
    };

    // [UI thread] From the record: the view snapped to pixels (left and top floor + 0.5, right and bottom floor - 0.5),
    // registered with the parameter (notify-now), the knob box moved to the view's corner plus the knob offset, and
    // the value text built to the right of the knob.
    explicit Vesto_MiniDial(const CInfo& info);
    // A deep copy: the same parameter (registered with), flags and geometry, and a value text of its own.
    Vesto_MiniDial(const Vesto_MiniDial& other);
    // Leaves the parameter and releases the value text.
    ~Vesto_MiniDial() override;

    void draw(CPaintContext* context) override;
    // The plain dirty flag (no value comparison).
    bool isDirty() override;
    void setDirty(bool value) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // In the knob box (edges included), or on a clickable value text.
    bool hitTest(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_MiniDial"; }
    // Leaves the old parameter, stores p and registers with it (notify-now).
    void setParameter(Norix::CProperty* p) override;
    // The dial's own marks and its value text's.
    bool takeMarks() override;

    // The gesture, through the owner's frame, when the dial has a parameter.
    void beginEdit() override;
    void endEdit() override;
    using CControl::beginEdit;
    using CControl::endEdit;
    // The value reaches the host through the frame of the page that shows the dial, as its begin and end do.
    void performEdit(Norix::CProperty* p) override;
    using CControl::performEdit;

    // ---- Placement by the owner ----
    // The view that draws the dial (its frame brackets the dial's edits; it is marked when the parameter changes).
    void setOwner(Vesto::CView* owner) { ownerView = owner; }
    // Moves the knob box's top-left corner, keeping its size.
    void setKnobPosition(double left, double top);
    const CViewRect& getKnobBox() const { return knobBox; }
    // Moves the value text's view (and its mouse area).
    void setValueTextRect(const CViewRect& r);
    Vesto::Vesto_TextEdit* getValueText() const { return valueText; }

    bool isDragging() const { return dragging; }
    int32_t getDisplayFlags() const { return displayFlags; }
    float getLastSentValue() const { return lastSentValue; }
    float getCurrentRange() const { return currentRange; }
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool value) { highlighted = value; }

protected:
    // The dial's parameter marks it (and its owner) dirty; nothing else is served.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void buildValueText(const CInfo* info, const Vesto::Vesto_TextEdit* copyFrom);
    CFrame* gestureFrame() const;
    void writeDragValue();
    static bool fineMode(int32_t buttons);

    int32_t displayFlags = 0;
    double fontSize = 10.0;
    CViewPoint knobOffset;
    CViewRect knobBox;
    float lastSentValue = 0.0f;
    bool dragging = false;
    bool editOpen = false; // a press of this dial opened the edit of its parameter (not copied)
    CViewPoint pressPoint;
    CViewPoint lastPoint;
    float dragRange = kDragRange;
    float currentRange = kDragRange;
    bool snap = false;
    float snapCentre = 0.5f;
    float snapHalfWidth = 0.1f;
    float startValue = 0.0f;
    float valuePerPixel = 0.0f;
    int32_t pressButtons = 0;
    float fineFactor = kFineFactor;
    bool stepped = false;
    int32_t stepCount = 5;
    bool valueTextClickable = false;
    CViewPoint labelOffset;
    const char* label = nullptr;
    CRgba colour{255, 255, 255, 255};
    bool highlighted = true;
    Vesto::Vesto_TextEdit* valueText = nullptr;
    Vesto::CView* ownerView = nullptr;
};
