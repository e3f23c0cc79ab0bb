// What a control drawn from a film strip tells about its strip: the height of one frame and the number of frames.
// The strip is a vertical stack of equally tall frames in one bitmap.
#pragma once

#include <cstdint>

namespace Vesto {

class IMultiBitmapControl {
public:
    virtual ~IMultiBitmapControl() = default;
    // Stores the frame height (a control that knows its strip also counts its frames again).
    virtual void setHeightOfOneImage(const double& height) { heightOfOneImage = height; }
    virtual double getHeightOfOneImage() const { return heightOfOneImage; }
    // A hook for controls that prepare their frames; nothing here.
    virtual void framesChanged() {}

    int32_t getNumSubPixmaps() const { return subPixmaps; }
    // The frames of a strip bitmapHeight high with frames frameHeight high: the quotient truncated to an integer,
    // then to 16 bits (signed). 0 for a frame height that is not above 0.
    static int32_t countFrames(double bitmapHeight, double frameHeight);

protected:
    double heightOfOneImage = 0.0;
    int32_t subPixmaps = 0;
};

} // namespace Vesto
