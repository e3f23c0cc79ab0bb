// The toolkit's 32-bit offscreen: one heap block holding a bitmap header followed by the pixels, bytes blue, green,
// red, alpha, rows of 4 x width bytes with no padding, stored bottom-up (the first row in memory is the image's
// bottom row; the canvas attaches with a negative stride to draw top-down). The frame, every PNG bitmap and every
// draw context without a frame keep one; the frame's window copies it onto its surface, directly when the sizes
// match and stretched otherwise.
#pragma once

#include "toolkit/drawing/IOSBitmap.h"

#include <cstdint>

class VectorCanvas;

namespace Vesto {

// The header written in front of the pixels (the device-independent bitmap header's fields, in their order).
struct CBitmapHeader {
    uint32_t headerSize;     // 40
    int32_t width;
    int32_t height;          // positive: rows bottom-up
    uint16_t planes;         // 1
    uint16_t bitCount;       // 32
    uint32_t compression;    // 0: plain
    uint32_t imageSize;      // stride x height
    int32_t xPixelsPerMeter; // 0
    int32_t yPixelsPerMeter; // 0
    uint32_t coloursUsed;    // 0
    uint32_t coloursImportant;
};
static_assert(sizeof(CBitmapHeader) == 40, "the bitmap header is 40 bytes");

class CWin32Bitmap : public IOSBitmap {
public:
    // Sides above this are refused.
    static constexpr int kMaxSide = 32768;

    CWin32Bitmap() = default;
    ~CWin32Bitmap() override;
    CWin32Bitmap(const CWin32Bitmap&) = delete;
    CWin32Bitmap& operator=(const CWin32Bitmap&) = delete;

    unsigned char* getPixels() override { return pixels; }
    // Frees any previous block and makes a zeroed (transparent black) one; a side of 0 becomes 1. False, leaving
    // the bitmap empty, for a negative side, a side above kMaxSide, a byte count that does not fit in 31 bits, or
    // when memory runs out.
    bool create(int width, int height) override;
    // Frees the block; the size fields keep their values.
    void destroy() override;
    void release() { destroy(); }
    // Copies the source rectangle (image pixels, top-down; whole bitmap when null) to the destination rectangle of
    // the surface (the source's size at its place when null), inside the surface's clip: straight when the sizes
    // match, else stretched (each destination pixel the average of the source pixels under it). Nothing without
    // pixels or surface.
    void blit(PlatSurface* deviceContext, const CViewRect* destination, const CViewRect* source) override;

    const CBitmapHeader* getHeader() const { return reinterpret_cast<const CBitmapHeader*>(block); }
    // Attaches canvas to the pixels so that it draws top-down (a negative stride over the bottom-up rows).
    void attachCanvas(VectorCanvas& canvas);
    // Start of image row y (top-down), no range check.
    unsigned char* imageRow(int y) const { return pixels + static_cast<intptr_t>(height - 1 - y) * stride; }

private:
    unsigned char* block = nullptr;  // header + pixels
    unsigned char* pixels = nullptr; // block + 40
};

// Frees an offscreen's pixels and deletes it and the canvas drawing on it; both pointers become null.
void deleteOffscreen(CWin32Bitmap*& offscreen, VectorCanvas*& canvas);

} // namespace Vesto
