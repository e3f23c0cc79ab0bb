// A band compressor's static transfer curve: a thick line that rises 1:1 from the bottom-left corner to the
// threshold and continues with the slope 1 / ratio to the right end (x = right - 2), rounded over the last 20
// pixels before the knee while the soft knee is on. Both axes span `range` dB: the input from -range (left edge) to
// 0 dB (right end), the output from 0 dB (top) down. Ratios of 10 and above draw as 100:1. It has no mouse
// interaction; it follows three parameters.
//
// Threads: the control base's rule: notifications from other threads reach it at the next idle pass.
#pragma once

#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class Vesto_RatioGraph : public Vesto::CControl {
public:
    // The range before any threshold notification: the threshold parameter's magnitude (48 dB) plus 10.
    static constexpr float kDefaultRange = 58.0f;

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new graph from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        Norix::CProperty* ratioProperty = nullptr;
        Norix::CProperty* thresholdProperty = nullptr;
        Norix::CProperty* softKneeProperty = nullptr;
        CPngBitmap* background = nullptr;
    };

    // The curve's corners in parent coordinates: it starts at (left, bottom), runs to the knee and ends at end.
    struct Geometry {
        CViewPoint start;
        CViewPoint knee;
        CViewPoint end;
        CViewPoint kneeLeave; // where a soft knee leaves the straight line (the knee itself without soft knee)
    };

    // [UI thread] On the record's rect with its background, no listener, tag 0; registers with the ratio, threshold and
    // soft knee properties in that order (each notify-now, each when present).
    explicit Vesto_RatioGraph(const CInfo& info);
    // A copy with the same properties, values, colour and soft knee flag; it does not register.
    Vesto_RatioGraph(const Vesto_RatioGraph& other);
    // Leaves the three properties.
    ~Vesto_RatioGraph() override;

    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_RatioGraph"; }

    // The curve the next draw strokes.
    Geometry getGeometry() const;
    float getInverseRatio() const { return inverseRatio; }
    float getThresholdDepth() const { return thresholdDepth; }
    float getRange() const { return range; }
    bool getSoftKnee() const { return softKnee; }
    const CRgba& getCurveColor() const { return curveColor; }

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    Norix::CProperty* ratioProperty = nullptr;
    Norix::CProperty* thresholdProperty = nullptr;
    Norix::CProperty* softKneeProperty = nullptr;
    float inverseRatio = 0.1f;
    float thresholdDepth = 49.0f;
    float range = kDefaultRange;
    CRgba curveColor{255, 255, 255, 255};
    bool softKnee = true;
};
