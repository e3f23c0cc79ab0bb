// The knob the editor builds: a film-strip knob bound to a parameter. Vertical drags move it (upward raises the
// value; Shift or the right button drags 10 times finer, also when pressed or let go mid-drag, without a jump);
// the wheel and, while it has the focus, the arrow keys step it; a middle click or a Control-click resets it to
// its parameter's default. It can snap to a centre detent or to integer steps, spring back to the default when let
// go, ease its drawn value toward the real one, and take clicks only inside a circle.
//
// It renders into a canvas and pixel buffer of its own, the size of the view: the two strip frames around its
// position cross-fade there (the fraction of the way from one to the next is the second frame's alpha), and the
// result is blended into the frame's canvas in one call, at alpha 60 while the knob is inactive.
//
// Edits: mouse-down opens the edit bracket, each drag step writes the parameter and then tells the host
// (perform), mouse-up closes it; a wheel or key step is a bracket of its own. The host sees begin, perform ...,
// end. Changes of the parameter made elsewhere (automation, a preset) reach the knob through the control base,
// on another thread only as a mark for the next idle pass.
#pragma once

#include "canvas/VectorCanvas.h"
#include "toolkit/controls/CAnimKnob.h"
#include "toolkit/views/VestoInfoRecords.h"

namespace Vesto {

class Vesto_AnimKnob : public CAnimKnob {
public:
    // The knob's record: the common part, then the strip and the knob's options. Defaults are the direct
    // constructor's.
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new knob from this record, stored in result.
        CView* create() override;

        int32_t subPixmaps = 0;           // frames in the strip (counted again from the strip's height)
        double heightOfOneImage = 0.0;    // pixels of one frame
        CPngBitmap* stripBitmap = nullptr; // the strip, also the control's background
        CViewPoint offset;                // source offset into the strip
        bool detentEnabled = false;
        float detentWidth = 0.03f;
        float detentValue = 0.5f;
        float zoomFactor = 10.0f;         // the fine drag's divisor
        float hitRadius = 0.0f;           // 0: half the view width; else truncated
        bool circularHitArea = true;
        bool springToDefault = false;
        bool stepped = false;
        int32_t stepCount = 0;            // values of a stepped knob (2 or more; fewer means not stepped)
        bool smoothing = false;           // ease the drawn value
        Norix::CProperty* watchedParameter = nullptr; // a second parameter whose changes repaint the knob
    };

    // Pixels of vertical drag for the whole range when the drag range is 0.
    static constexpr float kDefaultDragRange = 200.0f;

    // From the record: the strip and options, bound to the record's parameter (its id becomes the tag) and
    // following the watched and the active parameters. The record's user data and visibility parameter are not
    // used.
    explicit Vesto_AnimKnob(const CInfo& info);
    // The direct form: detent at 0.5 (width 0.03) off, a circular hit area of half the view width, no spring, no
    // steps, no smoothing, bound to parameter when given (its id becomes the tag).
    Vesto_AnimKnob(const CViewRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                   double heightOfOneImage, CPngBitmap* background, const CViewPoint& offset,
                   Norix::CProperty* parameter);
    // The knob's options with a canvas and pixel buffer of its own; the overlay bitmap is remembered again; no
    // parameter (bound or watched) and no drag.
    Vesto_AnimKnob(const Vesto_AnimKnob& other);
    // Frees the canvas and the pixels, forgets the overlay, leaves the bound, watched and active parameters.
    ~Vesto_AnimKnob() override;

    void draw(CPaintContext* context) override;
    void setVisible(bool value) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // Inside the mouseable area and, with the circular hit area, within the hit radius of the centre.
    bool hitTest(const CViewPoint& where, const int32_t& buttons) override;
    // Not while the mouse is off, outside the knob or inactive. value += distance x the wheel increment (x 0.1
    // with Shift), in range, drawn at once; written to the parameter inside an edit bracket. No detent, no steps.
    bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons) override;
    using CAnimKnob::onWheel;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_AnimKnob"; }
    // value := x, dirty; the drawn value follows at the next draw (eased or at once).
    void setValue(float x) override;
    // Leaves the old parameter and follows p (notify-now).
    void setParameter(Norix::CProperty* p) override;

    virtual void setDetentValue(float x) { detentValue = x; }
    virtual void setDetentWidth(float x) { detentWidth = x; }
    virtual void setDetentEnabled(bool on) { detentEnabled = on; }
    virtual void setDragRange(float pixels) { dragRange = pixels; }
    // Remembers a new overlay bitmap (null is ignored) and forgets the one it replaces. It is never drawn.
    virtual void setOverlayBitmap(CPngBitmap* bitmap);
    // The view's new size with a pixel buffer to match.
    virtual void resizeView(const CViewRect& rect);
    virtual void setStepped(bool on);
    virtual void setStepCount(int32_t count) { stepCount = count; }
    // Upward motion raises the value: from.y - to.y.
    virtual double getDragDistance(const CViewPoint& from, const CViewPoint& to) const;

    void setSmoothing(bool on) { smoothing = on; }
    void setSpringToDefault(bool on) { springToDefault = on; }
    void setCircularHitArea(bool on) { circularHitArea = on; }
    void setHitRadius(int32_t pixels) { hitRadius = pixels; }
    float getShownValue() const { return shownValue; }
    bool isTracking() const { return tracking; }
    bool isStepped() const { return stepped && stepCount >= 2; }
    int32_t getHitRadius() const { return hitRadius; }
    bool getDetentEnabled() const { return detentEnabled; }
    float getDetentValue() const { return detentValue; }
    float getDetentWidth() const { return detentWidth; }
    bool getCircularHitArea() const { return circularHitArea; }
    bool getSmoothing() const { return smoothing; }
    int32_t getStepCount() const { return stepCount; }
    Norix::CProperty* getWatchedParameter() const { return watchedParameter; }
    CPngBitmap* getOverlayBitmap() const { return overlayBitmap; }
    const CanvasImage& getImage() const { return image; }

protected:
    // The bound parameter sets the value (a stepped knob's from the parameter's plain steps), the watched one
    // only repaints, others go to the control; dirty in every case.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void initialise();
    // A pixel buffer of the view's whole-pixel size, described by image and attached to the canvas; the old one
    // is freed.
    void makeImage();
    // Pixels of drag for the whole range (0 or less: 200), times the zoom factor for a fine drag.
    float dragPixels(bool fine) const;

    float detentValue = 0.5f;
    float detentWidth = 0.03f;
    bool detentEnabled = false;
    float dragRange = kDefaultDragRange;
    int32_t hitRadius = 0;
    bool circularHitArea = true;
    bool springToDefault = false;
    bool tracking = false;
    CPngBitmap* overlayBitmap = nullptr;
    Norix::CProperty* watchedParameter = nullptr;
    CanvasImage image;
    VectorCanvas* canvas = nullptr;
    unsigned char* pixels = nullptr;
    float shownValue = 0.0f;
    bool stepped = false;
    int32_t stepCount = 0;
    bool smoothing = false;
};

} // namespace Vesto
