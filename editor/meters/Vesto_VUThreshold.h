// A level bar with a draggable threshold line: the bar follows a level parameter (the square of the level over a
// 96-unit range), a peak piece is held for a second and then falls, and the white line is the threshold
// parameter's normalised value across the width, set by dragging with the left button. After each drag step the
// threshold's display text goes to a hint property. The editor places none; it is built from its record.
//
// Threads: the control base applies the parameters' notifications on the UI thread, so everything here runs there.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <memory>

class Vesto_VUThreshold : public Vesto::CControl {
public:
    static constexpr float kRange = 96.0f;
    static constexpr int kHintBufferSize = 100; // bytes, terminator included
    static constexpr float kInitialThresholdPosition = 0.8f;
    static constexpr int kTickCount = 21;

    // The common part (its parameter is the threshold) and this meter's own fields.
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new meter from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        CPngBitmap* bitmap = nullptr;                // the bar image
        Norix::CProperty* levelParameter = nullptr;  // feeds the level
        Norix::CProperty* hintProperty = nullptr;    // receives the threshold's text after each drag step
    };

    // [UI thread] The control from the record's common part; the bitmap remembered; registers with the level and the
    // threshold parameter (notify-now), then shows the threshold at 0.8 until the threshold parameter next
    // changes; a hint buffer when there is a hint property.
    explicit Vesto_VUThreshold(const CInfo& info);
    // A meter of its own: the bitmap (a reference of its own), a hint buffer of its own with the same text, the
    // same parameters (registered with); it is not dragging.
    Vesto_VUThreshold(const Vesto_VUThreshold& other);
    // Leaves both parameters.
    ~Vesto_VUThreshold() override;

    // [UI thread] The level from a linear value: rises at once, falls 70 units per second; the peak is held 1 s.
    virtual void setLevel(double linear);

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    // The threshold's display text into the hint buffer, handed to the hint property and its listeners.
    void updateHintText() override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_VUThreshold"; }

    float getLevel() const { return level; }
    float getPeak() const { return peak; }
    float getThresholdPosition() const { return thresholdPosition; }
    bool isDragging() const { return dragging; }
    const char* getHintBuffer() const { return thresholdHint.get(); }
    const CViewRect& getBarRect() const { return barRect; }

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void registerWithParameters(bool notifyNow);

    Vesto::CRef<CPngBitmap> bitmap;
    CViewRect barRect;
    float level = 0.0f;
    int32_t nextUpdateTick = 0;
    int32_t peakTick = 0;
    float peak = -999.0f;
    Norix::CProperty* levelParameter = nullptr;
    Norix::CProperty* thresholdParameter = nullptr;
    std::unique_ptr<char[]> thresholdHint; // owned; only with a hint property
    Norix::CProperty* hintProperty = nullptr;
    bool dragging = false;
    float thresholdPosition = 0.0f;
};
