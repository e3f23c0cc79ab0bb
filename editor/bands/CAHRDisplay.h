// The DPC pattern editor of a band panel: the band pattern's four steps side by side, each a segment from its start
// level to its end level bent by its curve, with a thin marker where the pattern plays. The user drags a step's
// start or end point up and down to set its levels and the round handle in the middle of a segment to bend it.
//
// The view edits the band's pattern through the effect's named call (CMBCPlugin::setDpcStep; a view without an
// effect edits a DSP::CDpcPattern of its own in place), each value an atomic the audio thread reads, with no
// parameter, automation or edit gesture: the pattern reaches presets and projects through the effect's own
// pattern record. Levels run from -1 to +1 (0 on the centre line; drawn upside down while the
// band's "Flip DPC Envelope" is on), curves from -30 to +30 (0 straight).
//
// Handles: 3k is step k's start level, 3k + 1 its curve, 3k + 2 its end level. Drawn positions follow the pattern
// smoothly (each draw moves them 64 % of the way). An end handle and the next step's start handle that touch are
// "joined": their boxes are split left (end, drawn red) and right (start, drawn green) with a line between them.
//
// Threads: everything runs on the UI thread; setPlayPosition is called there by the editor's idle pass with the
// meter readings its display frame kept, and only stores an atomic (the caller marks the view dirty), so it may
// come from any thread.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <atomic>

class CMBCPlugin;

namespace DSP {
class CDpcPattern;
}

class CAHRDisplay : public Vesto::CControl {
public:
    static constexpr int kSteps = 4;
    static constexpr int kHandles = 3 * kSteps;
    static constexpr float kCurveRange = 30.0f;        // curves run -30 .. +30
    static constexpr float kCurveStepPerPixel = 0.0025f; // 400 pixels span the curve range
    static constexpr double kSmoothing = 0.4;          // share of the distance per handle update
    static constexpr double kArrived = 1e-6;           // a drawn value this close to the pattern's takes it

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new pattern editor from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        Norix::CProperty* flipProperty = nullptr; // the band's "Flip DPC Envelope"
        CMBCPlugin* effect = nullptr;             // the effect whose band's pattern it edits (not owned) ...
        int band = 0;                             // ... and the band, 0..3
        DSP::CDpcPattern* pattern = nullptr;      // else a pattern of its own (not owned), edited in place
        CPngBitmap* handleBitmap = nullptr;       // two frames; the lower one is drawn on the curve handles
    };

    // One draggable point.
    struct Handle {
        CViewRect box;           // hit and draw box, parent coordinates
        CViewPoint centre;       // the point on the envelope the handle marks
        int step = 0;            // the pattern step it edits
        int component = 0;       // 0 start level, 1 curve, 2 end level
        float displayValue = 0.0f;
        bool curveHandle = false;
        bool joined = false;
        float direction = 1.0f;  // curve handles: +1 when the segment falls on screen, else -1
    };

    // [UI thread] From the record's rect, active parameter, flip property, pattern and handle bitmap (remembered);
    // registers with the flip property and the active parameter (notify-now).
    explicit CAHRDisplay(const CInfo& info);
    // A view of its own: the same pattern, flip property and active parameter (registered with), its own
    // reference on the bitmap, the handles, inner rectangle and play position; not dragging.
    CAHRDisplay(const CAHRDisplay& other);
    // Leaves the flip property (the control base leaves the active parameter).
    ~CAHRDisplay() override;

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CAHRDisplay"; }

    // [any thread] Where the pattern plays, 0..1 across the four steps.
    void setPlayPosition(float position) noexcept { playPosition.store(position, std::memory_order_relaxed); }
    float getPlayPosition() const { return playPosition.load(std::memory_order_relaxed); }

    // ---- What tests read [UI thread] ----
    const Handle& getHandle(int index) const { return handles[index]; }
    const CViewRect& getInnerRect() const { return inner; }
    bool isFlipped() const { return flipped; }
    int getGrabbedHandle() const { return grabbed; }
    // The first handle (in index order) whose box holds the point (left and top edges inside), or -1.
    int handleAt(const CViewPoint& where) const;

private:
    void registerWithProperties();
    // [UI thread] Smooths the drawn values toward the pattern and places the handles and their boxes.
    void updateHandles();
    void drawGrid(CPaintContext* context);
    void drawEnvelope(CPaintContext* context);
    float patternValue(const Handle& handle) const;
    void storePatternValue(const Handle& handle, float value);

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    Handle handles[kHandles];
    CViewRect inner;                     // the plotting area, fixed at construction
    Norix::CProperty* flipProperty = nullptr;
    bool flipped = false;
    const DSP::CDpcPattern* pattern = nullptr; // what it shows: the effect's band pattern or its own
    DSP::CDpcPattern* ownPattern = nullptr;    // without an effect
    CMBCPlugin* effect = nullptr;
    int band = 0;
    int grabbed = -1;
    double curveDragOrigin = 0.0;        // mouse y at the press on a curve handle
    CViewPoint lastCurvePoint;
    double grabOffset = 0.0;             // centre y of the grabbed handle minus the mouse y, at the press
    float curveDirection = 1.0f;
    float curveStart = 0.0f;             // (curve + 30) / 60 at the press
    float curveStep = kCurveStepPerPixel;
    Vesto::CRef<CPngBitmap> handleBitmap;
    std::atomic<float> playPosition{0.0f};
};
