// The platform-neutral interface of a 32-bit offscreen: the block of pixels the canvas renders into and that is
// copied to the window afterwards.
#pragma once

#include "toolkit/base/VestoGeometry.h"

#include <cstdint>

struct PlatSurface;

namespace Vesto {

class IOSBitmap {
public:
    virtual ~IOSBitmap() = default;
    virtual unsigned char* getPixels() = 0;
    virtual bool create(int width, int height) = 0;
    virtual void destroy() {}
    // Copies pixels to a window surface (the "device context"); null rectangles mean the whole bitmap at (0, 0).
    virtual void blit(PlatSurface* deviceContext, const CViewRect* destination, const CViewRect* source) = 0;
    virtual int getBitsPerPixel() { return 32; }

    int32_t getSize() const { return size; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getStride() const { return stride; }

protected:
    int32_t size = 0;   // bytes of pixel data: stride x height
    int32_t width = 0;  // pixels per row
    int32_t height = 0; // rows
    int32_t stride = 0; // bytes per row: 4 x width
};

} // namespace Vesto
