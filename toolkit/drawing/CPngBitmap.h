// The toolkit's bitmap: a 32-bit premultiplied image (bytes blue, green, red, alpha; rows top-down) that views draw
// through a draw context: backgrounds, film strips of knobs and buttons, artwork. It is decoded with libpng from an
// entry of the open resource archive, a module data block or a file, or made empty at a size and drawn into
// through its own draw context (an offscreen layer). Its pixels live in an offscreen of its own with a canvas
// attached.
//
// Premultiplication is the canvas's (CanvasImage::premultiply): opaque pixels keep their colour exactly. A decoded
// image whose every pixel is opaque is marked so (checked once, at decoding): drawing it at full opacity copies its
// rows instead of blending each pixel (the same bytes). Whoever takes the draw context of a bitmap, or copies into it,
// may change that: the mark goes.
//
// [UI thread] Bitmaps are used on the UI thread; references may be dropped anywhere.
#pragma once

#include "canvas/VectorCanvas.h"
#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/VestoGeometry.h"
#include "toolkit/drawing/CPaintContext.h"

#include <cstdint>

struct ResourceRef;

namespace Vesto {
class CWin32Bitmap;
class IVestoPNGStream;
} // namespace Vesto

class CPngBitmap : public Vesto::CBaseObject {
public:
    // Images with a side above this, or above kMaxBytes of pixels, are refused before anything is allocated.
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxBytes = 256ull << 20;

    // An empty bitmap (size 0, not loaded), to be sized with create.
    CPngBitmap();
    // An empty bitmap, then loaded: from the file at name with fromFile, else from the archive entry name. A source
    // that cannot be opened or decoded leaves it empty.
    CPngBitmap(const char* name, bool fromFile);
    ~CPngBitmap() override;
    CPngBitmap(const CPngBitmap&) = delete;
    CPngBitmap& operator=(const CPngBitmap&) = delete;

    // ---- Drawing onto a context (dest in the context's caller coordinates) ----
    // The source rectangle from srcOffset, of dest's size, at dest's top-left, blended at full opacity inside the
    // context's clip pulled in by one pixel on the right and bottom (so a view's half-open rectangle is exact).
    virtual void draw(CPaintContext* context, const CViewRect& dest, const CViewPoint& srcOffset);
    virtual void drawTransparent(CPaintContext* context, const CViewRect& dest, const CViewPoint& srcOffset);
    // As draw, at opacity alpha (0..255), source and destination snapped to pixel centres.
    virtual void drawAlphaBlend(CPaintContext* context, const CViewRect& dest, const CViewPoint& srcOffset,
                                unsigned char alpha);
    // srcRect of the image scaled onto dest, bilinear.
    virtual void drawScaled(CPaintContext* context, const CViewRect& srcRect, const CViewRect& dest);

    // ---- Loading ----
    virtual bool loadFromFile(const char* path);
    // Empties the description (size 0, not loaded); the pixels stay allocated.
    virtual void clear();
    // True when the image was decoded whole; on any libpng error the bitmap is left empty and false returned.
    virtual bool decodePng(void* png, void* info);
    virtual bool loadFromResource(const ResourceRef& ref);
    virtual bool loadFromArchive(const char* name);
    virtual bool loadFromStream(Vesto::IVestoPNGStream* stream);

    // Clears and sizes the bitmap (zeroed pixels; a side of 0 becomes 1) and attaches its canvas. False for a
    // refused size (the bitmap stays empty).
    bool create(int width, int height);
    // Copies the inclusive source rectangle (truncated corners) of source's canvas image to dest of this bitmap,
    // bytes unchanged.
    void copyFrom(CPaintContext* source, const CViewRect& srcRect, const CViewPoint& dest);
    // Describes the offscreen's pixels as image (all zero for null) and attaches the canvas.
    void attachOffscreen(Vesto::CWin32Bitmap* bitmap);

    // The bitmap's own context, to draw into it: the image is no longer known opaque.
    CPaintContext* getDrawContext()
    {
        image.opaque = false;
        return &drawContext;
    }
    // Whether draw (context, dest, no source offset) sets every pixel it reaches to the bitmap's own bytes, whatever
    // lay there: the image is known opaque and reaches over dest, and the context's canvas copies such an image
    // (plain alpha blending at full master alpha, no transform).
    bool drawsOpaque(CPaintContext* context, const CViewRect& dest) const;
    // True when the image is known opaque (every pixel's alpha 255, checked at decoding).
    bool isOpaque() const { return image.opaque; }
    bool isLoaded() const { return loaded; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    const CanvasImage& getImage() const { return image; }
    VectorCanvas* getCanvas() const { return canvas; }

private:
    // The context's clip pulled in to its last column and the row above its far edge; false (nothing set) when
    // that leaves nothing.
    bool narrowClip(CPaintContext* context, CViewRect& clip, bool checkEmpty);
    static void restoreClip(CPaintContext* context, CViewRect clip);

    CPaintContext drawContext;
    bool loaded = false;
    double width = 0.0;
    double height = 0.0;
    Vesto::CWin32Bitmap* offscreen = nullptr;
    CanvasImage image;
    VectorCanvas* canvas = nullptr;
};
