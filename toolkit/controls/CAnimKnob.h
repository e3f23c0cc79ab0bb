// A knob drawn as one frame of a vertical film strip (its background bitmap): the value picks the frame, 0 the
// top one, the range's end the last one.
#pragma once

#include "toolkit/controls/CKnob.h"
#include "toolkit/controls/IMultiBitmapControl.h"

namespace Vesto {

class CAnimKnob : public CKnob, public IMultiBitmapControl {
public:
    // Frames as high as the view, counted from the strip's height.
    CAnimKnob(const CViewRect& size, CControlListener* listener, int32_t tag, CPngBitmap* background,
              const CViewPoint& offset = CViewPoint());
    // subPixmaps frames of heightOfOneImage pixels; counted again from the strip when there is one and the height
    // is not 0. Inset 0.
    CAnimKnob(const CViewRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              double heightOfOneImage, CPngBitmap* background, const CViewPoint& offset = CViewPoint());
    CAnimKnob(const CAnimKnob& other);

    // The frame of the value (a value past the last frame draws the last one, a value below 0 the first) over the
    // view; clean afterwards.
    void draw(CPaintContext* context) override;
    // Clean when the view's flag is clear and the handle point has not moved since the last draw; else the
    // control's answer.
    bool isDirty() override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "CAnimKnob"; }
    // Stores the height and counts the frames of the strip again (when there is a strip and the height is not 0).
    void setHeightOfOneImage(const double& height) override;

    const CViewPoint& getLastDrawnPoint() const { return lastDrawnPoint; }

protected:
    // The top row of the frame that shows value v: the start of the frame the value's position lies in, kept to
    // the strip's frames.
    double frameTopFor(float v) const;

    CViewPoint lastDrawnPoint;
};

} // namespace Vesto
