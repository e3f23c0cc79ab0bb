/*
 * Keeps one picture in an offscreen with four bytes a pixel and blends it onto other draw
 * contexts. The pixels come from a PNG, through loadFromStream, readPng and decodePng, or from
 * create followed by drawing through the bitmap's own context or copyFrom. The image member
 * describes those pixels for the draw calls, and the canvas is attached to the same image, so both
 * must be renewed whenever the offscreen is created or destroyed. Each draw narrows the target's
 * clip, blends and restores the clip.
 */
#include "toolkit/drawing/CPngBitmap.h"

#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/drawing/PNGStreams.h"

#include <png.h>

#include <cmath>
#include <csetjmp>

namespace {

// libpng's read callback: the stream delivers exactly what is asked or the decoding stops with an error.
void pngReadCallback(png_structp png, png_bytep dst, size_t n)
{
    auto* stream = static_cast<Vesto::IVestoPNGStream*>(png_get_io_ptr(png));
    // png_error does not return: it ends in pngError, which jumps back to readPng.
    if (stream == nullptr || !stream->read(dst, n))
        png_error(png, "PNG stream ended early");
}

void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The decoding behind setjmp: only plain data lives in this frame, so libpng's long jump out of it is safe.
bool readPng(CPngBitmap* bitmap, png_structp png, png_infop info)
{
    // The first pass returns 0 and goes on to decode; a jump from pngError arrives here with 1.
    // The size may already be set by then, and loadFromStream clears it.
    if (setjmp(png_jmpbuf(png)))
        return false;
    return bitmap->decodePng(png, info);
}

} // namespace

CPngBitmap::CPngBitmap() : drawContext(nullptr, nullptr, nullptr)
{
    canvas = new VectorCanvas();
    offscreen = new Vesto::CWin32Bitmap();
    // The order matters. The context starts with an offscreen and canvas of its own, and setCanvas
    // frees them through its offscreen pointer; calling setOffscreen first would make it free this
    // bitmap's offscreen instead.
    drawContext.setCanvas(canvas);
    drawContext.setOffscreen(offscreen);
}

CPngBitmap::CPngBitmap(const char* name, bool fromFile) : CPngBitmap()
{
    if (fromFile)
        loadFromFile(name);
    else
        loadFromArchive(name);
}

CPngBitmap::~CPngBitmap()
{
    clear();
    // The context is a member and is destroyed after this body, so it must let go of both pointers
    // before they are deleted.
    drawContext.setCanvas(nullptr);
    drawContext.setOffscreen(nullptr);
    Vesto::deleteOffscreen(offscreen, canvas);
}

// ---- Drawing ----

bool CPngBitmap::narrowClip(CPaintContext* context, CViewRect& saved, bool checkEmpty)
{
    context->getClipRect(saved);
    CViewRect c = saved;
    // The last column the clip reaches into, where text drawn in the same clip ends too (a clip ending at 60.5
    // keeps column 60, which a string there may ink); the last row is the one above the far edge.
    c.right = context->lastClipColumn(c.right);
    c.bottom -= 1.0;
    // On false the context's clip has not been touched, so the caller returns without restoring
    // it.
    if (checkEmpty && (c.left >= c.right || c.top >= c.bottom))
        return false;
    context->setClipRect(c);
    return true;
}

void CPngBitmap::restoreClip(CPaintContext* context, CViewRect clip)
{
    // setClipRect adds the context's offset again, so the offset must be the same as when
    // narrowClip read the clip.
    context->setClipRect(clip);
}

void CPngBitmap::draw(CPaintContext* context, const CViewRect& dest, const CViewPoint& srcOffset)
{
    CViewRect saved;
    if (context == nullptr || context->getCanvas() == nullptr || !narrowClip(context, saved, true))
        return;
    const CViewPoint& offset = context->getOffset();
    const int x1 = static_cast<int>(srcOffset.x);
    const int y1 = static_cast<int>(srcOffset.y);
    // The source end is the last column drawn, not one past it: a width of 20 from source x 40
    // takes columns 40 to 59, one frame of a strip. The absolute value lets a rectangle with
    // swapped edges keep its size.
    const int x2 = static_cast<int>(std::fabs(dest.getWidth()) - 1.0 + srcOffset.x);
    const int y2 = static_cast<int>(std::fabs(dest.getHeight()) - 1.0 + srcOffset.y);
    context->getCanvas()->blendImageRect(image, x1, y1, x2, y2, dest.left + offset.x, dest.top + offset.y, 255);
    restoreClip(context, saved);
}

bool CPngBitmap::drawsOpaque(CPaintContext* context, const CViewRect& dest) const
{
    const VectorCanvas* target = context != nullptr ? context->getCanvas() : nullptr;
    // Each test excludes a way for the background to show: translucent pixels, an image smaller
    // than the rectangle, another blend mode, a lowered master alpha, or a transform.
    return target != nullptr && image.opaque && width >= dest.getWidth() && height >= dest.getHeight() &&
           target->getBlendMode() == kBlendAlpha && target->getMasterAlpha() == 1.0 &&
           target->getTransform() == CanvasTransform();
}

void CPngBitmap::drawTransparent(CPaintContext* context, const CViewRect& dest, const CViewPoint& srcOffset)
{
    draw(context, dest, srcOffset);
}

void CPngBitmap::drawAlphaBlend(CPaintContext* context, const CViewRect& dest, const CViewPoint& srcOffset,
                                unsigned char alpha)
{
    CViewRect saved;
    if (context == nullptr || context->getCanvas() == nullptr || !narrowClip(context, saved, true))
        return;
    VectorCanvas* target = context->getCanvas();
    const CViewPoint& offset = context->getOffset();
    double sx = srcOffset.x, sy = srcOffset.y;
    double dx = dest.left + offset.x, dy = dest.top + offset.y;
    // Source and destination are both snapped, so they stay in step. If 40 snaps to 40.5, a width
    // of 20 ends at 59.5 and the casts give columns 40 to 59.
    target->alignPoint(&sx, &sy);
    target->alignPoint(&dx, &dy);
    // The same source columns and rows as draw: one more would show the edge of the next frame of a film strip.
    const int x1 = static_cast<int>(sx);
    const int y1 = static_cast<int>(sy);
    const int x2 = static_cast<int>(sx + dest.getWidth() - 1.0);
    const int y2 = static_cast<int>(sy + dest.getHeight() - 1.0);
    target->blendImageRect(image, x1, y1, x2, y2, dx, dy, alpha);
    restoreClip(context, saved);
}

void CPngBitmap::drawScaled(CPaintContext* context, const CViewRect& srcRect, const CViewRect& dest)
{
    CViewRect saved;
    if (context == nullptr || context->getCanvas() == nullptr)
        return;
    // Without the empty check the clip is always narrowed and the result can be ignored, so the
    // restore below is always due.
    narrowClip(context, saved, false);
    VectorCanvas* target = context->getCanvas();
    const CViewPoint& offset = context->getOffset();
    target->setImageFilter(1);
    target->setImageBlendColor(CanvasColor{255, 0, 0, 255});
    target->setImageBlendMode(2);
    // Both rectangles are passed by their corners with the far edges as given, unlike
    // blendImageRect above, which takes the last column and row.
    target->transformImage(image, static_cast<int>(srcRect.left), static_cast<int>(srcRect.top),
                           static_cast<int>(srcRect.right), static_cast<int>(srcRect.bottom), dest.left + offset.x,
                           dest.top + offset.y, dest.right + offset.x, dest.bottom + offset.y);
    restoreClip(context, saved);
}

// ---- Loading ----

void CPngBitmap::clear()
{
    // Only the description goes; the offscreen keeps its pixel memory until it is created anew or
    // destroyed.
    image = CanvasImage();
    width = height = 0.0;
    loaded = false;
}

bool CPngBitmap::loadFromFile(const char* path)
{
    clear();
    PNGFileStream stream;
    if (!stream.open(path))
        return false;
    return loadFromStream(&stream);
}

bool CPngBitmap::loadFromArchive(const char* name)
{
    clear();
    PNGNewResourceStream stream;
    if (!stream.open(name))
        return false;
    return loadFromStream(&stream);
}

bool CPngBitmap::loadFromResource(const ResourceRef& ref)
{
    PNGResourceStream stream;
    if (!stream.open(ref))
        return false;
    return loadFromStream(&stream);
}

// The stream is borrowed for the length of the call. Whatever the bitmap held is dropped first,
// even if the stream is null or turns out not to be a PNG.
bool CPngBitmap::loadFromStream(Vesto::IVestoPNGStream* stream)
{
    clear();
    if (stream == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png != nullptr && info != nullptr) {
        png_set_read_fn(png, stream, pngReadCallback);
        // With these limits libpng itself rejects an oversized header inside png_read_info, before
        // any pixel memory is asked for.
        png_set_user_limits(png, kMaxSide, kMaxSide);
        ok = readPng(this, png, info);
    }
    // Reached on success and failure alike, since the long jump ends in readPng and not here;
    // either structure may be null if its creation failed.
    png_destroy_read_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr, nullptr);
    if (!ok) {
        // Nothing of a failed image is kept: the bitmap is empty.
        clear();
        offscreen->destroy();
        // The canvas was attached to the old pixels, so it is given an empty image once they are
        // destroyed.
        attachOffscreen(nullptr);
        return false;
    }
    loaded = true;
    return true;
}

// Must run under readPng's setjmp, because almost any libpng call here can leave by a long jump.
bool CPngBitmap::decodePng(void* pngPointer, void* infoPointer)
{
    auto png = static_cast<png_structp>(pngPointer);
    auto info = static_cast<png_infop>(infoPointer);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // The 4ull makes the product 64 bits wide: 65536 by 65536 would come to 0 in 32 bits and pass
    // the limit.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || 4ull * w * h > kMaxBytes)
        return false;
    if (!offscreen->create(static_cast<int>(w), static_cast<int>(h)))
        return false;
    width = w;
    height = h;
    // The conversions from here on bring every colour type to one layout, blue, green, red, alpha
    // at 8 bits each, which getPixel and the canvas read.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    // Transparency given as a tRNS chunk becomes a real alpha channel; otherwise pixels without
    // alpha get 255 appended. The filler does not affect files that already carry alpha.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
    else
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (bitDepth == 16) {
        png_set_swap(png);
        png_set_strip_16(png);
    }
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    // Has to follow all the conversions, as it fixes the row size that the next check reads.
    png_read_update_info(png, info);
    // Rows are written straight into the offscreen, so any other row size would overrun or
    // misplace them: 100 pixels must be exactly 400 bytes.
    if (png_get_rowbytes(png, info) != 4 * static_cast<size_t>(w))
        return false;
    unsigned char* pixels = offscreen->getPixels();
    const size_t stride = 4 * static_cast<size_t>(w);
    // An interlaced file takes seven passes, each filling in more pixels of the same rows, so the
    // buffer must be kept between passes; other files take one.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, pixels + y * stride, nullptr);
    }
    // Reads on to the end of the file, so a stream cut off after the last row still fails the
    // load.
    png_read_end(png, nullptr);
    image = CanvasImage::make(pixels, w, static_cast<int>(h), static_cast<int>(stride));
    // PNG stores colours independent of alpha; premultiplying scales them by it, so a red of 200
    // at alpha 128 becomes about 100.
    image.premultiply();
    image.opaque = image.isEveryPixelOpaque();
    canvas->attachImage(image);
    return true;
}

bool CPngBitmap::create(int w, int h)
{
    clear();
    // The size is tested before the offscreen is asked to create anything; a refusal for either
    // reason leaves the bitmap empty.
    if (w < 0 || h < 0 || static_cast<uint32_t>(w) > kMaxSide || static_cast<uint32_t>(h) > kMaxSide ||
        !offscreen->create(w, h)) {
        offscreen->destroy();
        attachOffscreen(nullptr);
        return false;
    }
    attachOffscreen(offscreen);
    width = w;
    height = h;
    loaded = true;
    return true;
}

void CPngBitmap::attachOffscreen(Vesto::CWin32Bitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->getPixels() == nullptr)
        image = CanvasImage();
    else
        image = CanvasImage::make(bitmap->getPixels(), static_cast<unsigned>(bitmap->getWidth()),
                                  bitmap->getHeight(), bitmap->getStride());
    // Drawing through the bitmap's context and reading by the draw calls now go to the same
    // pixels.
    canvas->attachImage(image);
}

void CPngBitmap::copyFrom(CPaintContext* source, const CViewRect& srcRect, const CViewPoint& dest)
{
    if (source == nullptr || source->getCanvas() == nullptr)
        return;
    CanvasImage from;
    source->getCanvas()->getTargetImage(&from);
    // The copied pixels may be translucent, so drawsOpaque must stop vouching for this image. Both
    // positions are canvas pixels; neither context's offset is added.
    image.opaque = false;
    canvas->copyImageRect(from, static_cast<int>(srcRect.left), static_cast<int>(srcRect.top),
                          static_cast<int>(srcRect.right), static_cast<int>(srcRect.bottom), dest.x, dest.y);
}
