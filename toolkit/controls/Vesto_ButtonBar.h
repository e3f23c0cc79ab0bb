// A row of equal-width buttons drawn from one bitmap that selects one of N values of a parameter: a click on the
// k-th button sets the parameter to the plain value k. The bitmap holds one full-width image per selection,
// stacked vertically; a click can cross-fade from the old image to the new one (additively: both images are
// added onto what lies below, at alphas that sum to 255).
//
// The control value is the selection as a fraction, k / N; the image shown for a value v is (int)((N + 1) v),
// kept to the bitmap's images (a parameter at N, one past the last button, shows the last image).
//
// Clicks set the parameter without an edit bracket (no begin, perform or end reaches the host); the bar shows no
// hint. Changes made elsewhere update the image without a fade.
#pragma once

#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class Vesto_ButtonBar : public Vesto::CControl {
public:
    // The bar's record: the common part (rectangle, tag, user data, visibility and active parameters stored
    // without following them, the bound parameter), then these.
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new bar from this record, stored in result.
        Vesto::CView* create() override;

        double imageHeight = 0.0;      // one image of the bitmap, truncated to whole pixels
        CPngBitmap* bitmap = nullptr;  // the images, stacked
        int32_t buttonCount = 1;       // N (1 when fewer)
        bool fadeEnabled = false;
    };

    explicit Vesto_ButtonBar(const CInfo& info);
    // The bar's fields (the bitmap remembered again by the view); no parameter.
    Vesto_ButtonBar(const Vesto_ButtonBar& other);
    // Leaves the bound parameter.
    ~Vesto_ButtonBar() override;

    // The image of the value over (left, top, right, top + image height); with the fade, the previous and the
    // new image added at 255 - level and level, the level rising by at least 1 and by 100 per 60 ms each draw.
    void draw(CPaintContext* context) override;
    // Any button: the button under the mouse (by the mouseable area) becomes the selection when it is another one,
    // and the fade starts over in every case.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_ButtonBar"; }
    // selectedIndex := (int)((N + 1) v), value := v, dirty.
    void setValue(float x) override;
    // The bar shows no hint.
    void updateHintText() override {}

    int32_t getButtonCount() const { return buttonCount; }
    int32_t getImageHeight() const { return imageHeight; }
    bool getFadeEnabled() const { return fadeEnabled; }
    int32_t getSelectedIndex() const { return selectedIndex; }
    float getFadeLevel() const { return fadeLevel; }
    float getPreviousValue() const { return previousValue; }
    // The image shown for value v (kept to the bitmap's images; 0 without images).
    int32_t imageIndexFor(float v) const;

protected:
    // The bound parameter sets the value; others are ignored (the bar follows no visibility or activity).
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    int32_t buttonCount = 1;
    int32_t imageHeight = 0;
    int32_t selectedIndex = 0;
    bool fadeEnabled = false;
    int lastTick = 0;
    float previousValue = 0.0f;
    float fadeLevel = 255.0f;
};
