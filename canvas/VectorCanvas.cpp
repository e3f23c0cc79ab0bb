// The canvas object and its state: construction, attaching a buffer, clipping, clearing, colours, gradients,
// blend modes, master alpha, gamma, image filter settings, transform, pattern and the state stack.
#include "canvas/CanvasImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace CanvasDetail;

namespace {

// The colour is converted channel by channel with no master alpha applied; callers that want it
// pass the result through withMasterAlpha.
agg::rgba8 toAgg(CanvasColor c) { return agg::rgba8(c.r, c.g, c.b, c.a); }
CanvasColor fromAgg(const agg::rgba8& c) { return CanvasColor{c.r, c.g, c.b, c.a}; }

// Keeps a device coordinate within a range the rasteriser's fixed point can hold (NaN gives 0).
double saneCoordinate(double v)
{
    // NaN is the one value unequal to itself. It has to be caught here because std::clamp would
    // hand it straight back, both of its comparisons being false; infinities are left to the clamp
    // and end at the limits.
    if (!(v == v)) {
        return 0.0;
    }
    return std::clamp(v, -4.0e6, 4.0e6);
}

// Inverts m in place when it has an inverse; otherwise leaves the identity and answers false.
bool invertOrIdentity(agg::trans_affine& m)
{
    const double det = m.determinant();
    // The inverse is scaled by 1 / det, so a zero, vanishing or non-finite determinant would fill
    // the matrix with infinities or NaN. Callers that ignore the answer carry on with the
    // identity.
    if (!std::isfinite(det) || std::fabs(det) < 1e-300) {
        m.reset();
        return false;
    }
    m.invert();
    return true;
}

}  // namespace

// ---- CanvasImage, CanvasTransform ----------------------------------------------------------------------------

CanvasImage CanvasImage::make(unsigned char* buffer, unsigned width, int height, int stride)
{
    CanvasImage image;
    image.buffer = buffer;
    image.width = width;
    image.height = height;
    image.stride = stride;
    // With a negative stride the buffer pointer is the lowest address and holds the bottom row, so
    // the top row lies height - 1 strides further on: height 3 and stride -400 give buffer + 800.
    // The cast widens the product before it can overflow an int.
    image.firstRow = (stride < 0 && height > 0 && buffer != nullptr)
                         ? buffer - (ptrdiff_t)stride * (height - 1)
                         : buffer;
    return image;
}

// Scales the three colour bytes of each pixel by its alpha, in place. Calling it twice darkens
// translucent pixels twice, as nothing records that it has been done.
void CanvasImage::premultiply()
{
    if (firstRow == nullptr) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* p = row(y);
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) {
                continue;
            }
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Adding 255 before the shift keeps a full channel equal to its alpha: 255 at
                // alpha 128 gives 32895 >> 8 = 128. A result therefore never exceeds alpha, and
                // 200 at alpha 128 gives 100.
                p[c] = (unsigned char)((p[c] * a + 255) >> 8);
            }
        }
    }
}

// Divides the colour bytes by alpha again, in place. The round trip with premultiply loses
// precision: 200 at alpha 128 is stored as 100 and comes back as 199.
void CanvasImage::demultiply()
{
    if (firstRow == nullptr) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* p = row(y);
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) {
                continue;
            }
            // Must come before the division below, which would otherwise divide by zero. The
            // colour under a fully transparent pixel cannot be recovered, so it becomes black.
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // The limit matters for pixels whose colour exceeds their alpha, which
                // premultiplied data should not hold: 200 at alpha 100 works out as 510 and would
                // wrap when cut to a byte.
                p[c] = (unsigned char)std::min(255u, p[c] * 255u / a);
            }
        }
    }
}

// Scans until the first alpha below 255, so an opaque image costs a full pass. An image with no
// pixels answers false, not vacuously true.
bool CanvasImage::isEveryPixelOpaque() const
{
    if (firstRow == nullptr || width == 0 || height <= 0) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = row(y);
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            if (p[3] != 255) {
                return false;
            }
        }
    }
    return true;
}

CanvasTransform CanvasTransform::translation(double dx, double dy)
{
    CanvasTransform t;
    t.tx = dx;
    t.ty = dy;
    return t;
}

CanvasTransform CanvasTransform::scaling(double fx, double fy)
{
    CanvasTransform t;
    t.sx = fx;
    t.sy = fy;
    return t;
}

CanvasTransform CanvasTransform::rotation(double angle)
{
    const agg::trans_affine_rotation r(angle);
    // The order sx, shy, shx, sy, tx, ty is the one AGG's matrix constructor takes, and the other
    // conversions in this file use it too; swapping the shears would turn the rotation the other
    // way.
    return CanvasTransform{r.sx, r.shy, r.shx, r.sy, r.tx, r.ty};
}

// Gives the transform that applies this one first and next second. The order matters: a
// translation by 10 followed by a scaling by 2 takes x = 0 to 20, while the reverse takes it to
// 10.
CanvasTransform CanvasTransform::then(const CanvasTransform& next) const
{
    agg::trans_affine m(sx, shy, shx, sy, tx, ty);
    m *= agg::trans_affine(next.sx, next.shy, next.shx, next.sy, next.tx, next.ty);
    return CanvasTransform{m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
}

void CanvasTransform::apply(double* x, double* y) const
{
    // The old x is kept because the y result needs it after *x has been overwritten.
    const double x0 = *x;
    *x = sx * x0 + shx * *y + tx;
    *y = shy * x0 + sy * *y + ty;
}

// ---- Construction ----------------------------------------------------------------------------------------------

VectorCanvas::Impl::Impl()
{
    for (int i = 0; i < 256; ++i) {
        gammaTable[i] = i;
    }
    // Passing the member table itself makes setGamma skip its comparison with the table in force.
    // A separate identity table would compare equal and return before the rasteriser had been
    // given any gamma.
    setGamma(gammaTable);
    rasterizer.filling_rule(agg::fill_non_zero);
    rasterizer.auto_close(true);
    fill.color = agg::rgba8(255, 255, 255, 255);
    line.color = agg::rgba8(0, 0, 0, 255);
    strokeConverter.width(1.0);
    strokeConverter.line_cap(agg::round_cap);
    strokeConverter.line_join(agg::round_join);
    // Bilinear is kind 1 in setImageFilter, the kind that attach selects as well.
    imageFilterLut.calculate(agg::image_filter_bilinear(), true);
    // No buffer yet: every renderer's clip box is empty.
    baseRenderer.clip_box(0, 0, -1, -1);
    compBaseRenderer.clip_box(0, 0, -1, -1);
    preBaseRenderer.clip_box(0, 0, -1, -1);
    compPreBaseRenderer.clip_box(0, 0, -1, -1);
}

// Scales alpha alone and truncates: 255 at master alpha 0.5 gives 127. The paint setters store the
// result, so a later change of master alpha leaves colours and gradient tables already set as they
// were.
agg::rgba8 VectorCanvas::Impl::withMasterAlpha(agg::rgba8 c) const
{
    c.a = (agg::int8u)(int)(c.a * masterAlpha);
    return c;
}

// Makes the rasteriser map its covers through a table of 256 entries, each 0 to 255. The table is
// copied into the canvas first, so the caller's array may be a local one.
void VectorCanvas::Impl::setGamma(const int* table)
{
    struct Lookup {
        const int* t;
        double operator()(double x) const
        {
            // The rasteriser asks with x as a cover divided by 255. Rounding recovers the whole
            // index despite floating-point error, and the clamp keeps it inside the table.
            const int i = std::clamp(agg::uround(x * 255.0), 0, 255);
            return t[i] / 255.0;
        }
    };
    if (table != gammaTable) {
        if (std::memcmp(gammaTable, table, sizeof gammaTable) == 0) {
            return;  // the rasteriser's covers come from this table already (every attach asks for identity)
        }
        std::memcpy(gammaTable, table, sizeof gammaTable);
    }
    rasterizer.gamma(Lookup{gammaTable});
}

VectorCanvas::VectorCanvas() : impl(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, because destroying the owned object needs its full
// definition.
VectorCanvas::~VectorCanvas() = default;

// ---- Target, clip, clearing ------------------------------------------------------------------------------------

void VectorCanvas::attach(unsigned char* buffer, unsigned width, unsigned height, int stride)
{
    Impl& s = *impl;
    // A null buffer counts as a 0 x 0 one, so the clip boxes come out empty and the drawing calls
    // that test them or the buffer's size return early.
    if (buffer == nullptr) {
        width = height = 0;
    }
    s.renderingBuffer.attach(buffer, width, height, stride);
    // The renderers keep the limits of the previous buffer until told otherwise, so each is reset
    // after the new buffer is in place and before setClipBox intersects with it.
    s.baseRenderer.reset_clipping(true);
    s.compBaseRenderer.reset_clipping(true);
    s.preBaseRenderer.reset_clipping(true);
    s.compPreBaseRenderer.reset_clipping(true);
    s.transform.reset();
    s.lineWidth = 1.0;
    s.strokeConverter.width(1.0);
    const agg::int8u a = (agg::int8u)(int)(255 * s.masterAlpha);
    s.line.color = agg::rgba8(0, 0, 0, a);
    s.fill.color = agg::rgba8(255, 255, 255, a);
    s.line.gradientKind = 0;
    s.fill.gradientKind = 0;
    s.textAlignX = 0;
    s.textAlignY = 1;
    // The right and bottom edges are given as width and height, one past the last pixel. The
    // renderers cut them to width - 1 and height - 1, while getClipBox goes on reporting the
    // values passed here.
    setClipBox(0, 0, width, height);
    s.lineCap = agg::round_cap;
    s.lineJoin = agg::round_join;
    s.strokeConverter.line_cap(agg::round_cap);
    s.strokeConverter.line_join(agg::round_join);
    s.glyphEngine.setFlipY(true);
    setImageFilter(1);
    s.imageResample = 0;
    s.masterAlpha = 1.0;
    s.antiAliasGamma = 1.0;
    int identity[256];
    for (int i = 0; i < 256; ++i) {
        identity[i] = i;
    }
    s.setGamma(identity);
    s.blendMode = kBlendAlpha;
    // Kept for getTargetImage. The image blend mode and colour, the pattern and the saved states
    // are not reset by attaching.
    s.targetImage = CanvasImage::make(buffer, width, (int)height, stride);
}

void VectorCanvas::attachImage(const CanvasImage& image)
{
    // A negative height must become 0 here, since converting it to unsigned would give a huge row
    // count.
    attach(image.buffer, image.width, image.height > 0 ? (unsigned)image.height : 0u, image.stride);
}

void VectorCanvas::getTargetImage(CanvasImage* out) const
{
    if (out != nullptr) {
        *out = impl->targetImage;
    }
}

void VectorCanvas::setClipBox(double x1, double y1, double x2, double y2)
{
    // The corners are stored as given, for getClipBox and saveState. The renderers get them as
    // whole pixels and cut them to the buffer, so the two views of the clip can differ.
    Impl& s = *impl;
    s.clipBox[0] = x1;
    s.clipBox[1] = y1;
    s.clipBox[2] = x2;
    s.clipBox[3] = y2;
    const int ix1 = truncToInt(x1), iy1 = truncToInt(y1), ix2 = truncToInt(x2), iy2 = truncToInt(y2);
    s.baseRenderer.clip_box(ix1, iy1, ix2, iy2);
    s.compBaseRenderer.clip_box(ix1, iy1, ix2, iy2);
    s.preBaseRenderer.clip_box(ix1, iy1, ix2, iy2);
    s.compPreBaseRenderer.clip_box(ix1, iy1, ix2, iy2);
    // The LCD clip counts three subpixel columns per pixel; its right edge includes all three columns of the
    // last pixel.
    const agg::rect_i& cb = s.baseRenderer.clip_box();
    // Either axis being reversed means that nothing of the requested box lies on the buffer.
    if (cb.x1 > cb.x2 || cb.y1 > cb.y2) {
        s.lcdClip = LcdClip{1, 1, 0, 0};
    } else {
        // Pixels 2 to 5, for instance, become subpixel columns 6 to 17. Rows are not multiplied.
        s.lcdClip = LcdClip{cb.x1 * 3, cb.y1, cb.x2 * 3 + 2, cb.y2};
    }
    // Anything already gathered in the rasteriser was clipped to the old box, so it is dropped
    // before the new one is set.
    s.rasterizer.reset();
    // Unlike the renderers, the rasteriser takes the corners untruncated, so a fractional clip
    // edge keeps its fraction here.
    s.rasterizer.clip_box(saneCoordinate(x1), saneCoordinate(y1), saneCoordinate(x2), saneCoordinate(y2));
}

void VectorCanvas::getClipBox(double* x1, double* y1, double* x2, double* y2) const
{
    *x1 = impl->clipBox[0];
    *y1 = impl->clipBox[1];
    *x2 = impl->clipBox[2];
    *y2 = impl->clipBox[3];
}

// Reports the whole-pixel box, inclusive at both ends and already cut to the buffer. An empty clip
// shows as x1 > x2 or y1 > y2.
void VectorCanvas::getRendererClipBox(int* x1, int* y1, int* x2, int* y2) const
{
    const agg::rect_i& cb = impl->baseRenderer.clip_box();
    *x1 = cb.x1;
    *y1 = cb.y1;
    *x2 = cb.x2;
    *y2 = cb.y2;
}

namespace {

// Overwrites a rectangle, both ends inclusive, without blending or clipping. The caller must keep
// it inside the buffer, as rows and columns are used unchecked.
void fillRect(const agg::rendering_buffer& rb, int x1, int y1, int x2, int y2, agg::rgba8 c)
{
    const uint32_t word = (uint32_t)c.a << 24 | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);  // little-endian: B, G, R, A
    for (int y = y1; y <= y2; ++y) {
        unsigned char* p = const_cast<unsigned char*>(rb.row_ptr(y)) + 4 * x1;
        for (int x = x1; x <= x2; ++x, p += 4) {
            std::memcpy(p, bytes, 4);
        }
    }
}

}  // namespace

// Clears the whole buffer whatever the clip box is. Each argument keeps only its low byte, so 256
// counts as 0, and the alpha written is scaled by the master alpha.
void VectorCanvas::clearAll(int r, int g, int b, int a)
{
    Impl& s = *impl;
    if (s.renderingBuffer.width() == 0 || s.renderingBuffer.height() == 0) {
        return;
    }
    fillRect(s.renderingBuffer, 0, 0, (int)s.renderingBuffer.width() - 1, (int)s.renderingBuffer.height() - 1,
             s.withMasterAlpha(agg::rgba8(r & 255, g & 255, b & 255, a & 255)));
}

void VectorCanvas::clearAll(CanvasColor colour) { clearAll(colour.r, colour.g, colour.b, colour.a); }

void VectorCanvas::clearClipBox(CanvasColor colour) { clearClipBox(colour.r, colour.g, colour.b, colour.a); }

void VectorCanvas::clearClipBox(int r, int g, int b, int a)
{
    Impl& s = *impl;
    // The renderer's box is used, not the stored corners, because it is already cut to the buffer
    // and fillRect does no checks of its own.
    const agg::rect_i& cb = s.baseRenderer.clip_box();
    if (cb.x1 > cb.x2 || cb.y1 > cb.y2 || s.renderingBuffer.width() == 0) {
        return;
    }
    fillRect(s.renderingBuffer, cb.x1, cb.y1, cb.x2, cb.y2,
             s.withMasterAlpha(agg::rgba8(r & 255, g & 255, b & 255, a & 255)));
}

// Moves a point to the centre of the device pixel it falls in, then maps it back to user
// coordinates. Under a scaling by 2, x = 3.3 goes to 6.6, snaps to 6.5 and returns as 3.25.
void VectorCanvas::alignPoint(double* x, double* y) const
{
    const agg::trans_affine& t = impl->transform;
    double dx = *x, dy = *y;
    t.transform(&dx, &dy);
    dx = std::floor(dx) + 0.5;
    dy = std::floor(dy) + 0.5;
    agg::trans_affine inverse = t;
    // Without an inverse there is no way back from device space. The caller's point is still
    // untouched here, as the results are written only at the end.
    if (!invertOrIdentity(inverse)) {
        return;
    }
    inverse.transform(&dx, &dy);
    *x = dx;
    *y = dy;
}

// Takes device coordinates: the current transform is not applied. Fractions are cut off, and a
// point outside the clip box is ignored.
void VectorCanvas::blendPixel(double x, double y, CanvasColor colour)
{
    Impl& s = *impl;
    const int px = truncToInt(x), py = truncToInt(y);
    if (!s.baseRenderer.inbox(px, py)) {
        return;
    }
    const unsigned alpha = colour.a;
    const unsigned coverage = (unsigned)(int)(colour.a * s.masterAlpha) & 255;
    if (alpha == 0) {
        return;
    }
    unsigned char* p = const_cast<unsigned char*>(s.renderingBuffer.row_ptr(py)) + 4 * px;
    // An opaque colour at full master alpha is stored directly. The blend further down divides by
    // 256, so even at e = 255 white over black would come out as 254.
    if (coverage == 255 && alpha == 255) {
        p[0] = colour.b;
        p[1] = colour.g;
        p[2] = colour.r;
        p[3] = 255;
        return;
    }
    const unsigned e = coverage == 255 ? alpha : (alpha * (coverage + 1)) >> 8;
    if (e == 255) {
        p[0] = colour.b;
        p[1] = colour.g;
        p[2] = colour.r;
        p[3] = 255;
        return;
    }
    const int src[3] = {colour.b, colour.g, colour.r};
    for (int c = 0; c < 3; ++c) {
        const int d = p[c];
        // The sum equals src * e + d * (256 - e), so it is never negative when shifted, although
        // src - d may be. Black over 200 with e = 128 gives (-25600 + 51200) >> 8 = 100.
        p[c] = (unsigned char)(((src[c] - d) * (int)e + (d << 8)) >> 8);
    }
    const unsigned da = p[3];
    // Combines the two coverages as e + da minus their product. The 255 added before the shift
    // keeps an opaque pixel opaque: e = 64 on 255 subtracts 16575 >> 8 = 64 and leaves 255.
    p[3] = (unsigned char)(e + da - ((e * da + 255) >> 8));
}

// ---- State -----------------------------------------------------------------------------------------------------

void VectorCanvas::setBlendMode(int mode)
{
    // An unknown mode is ignored and the current one stays. kBlendAlpha itself is accepted here,
    // whereas setImageBlendMode accepts only values below kCompOpCount.
    if (mode < 0 || mode > kBlendAlpha) {
        return;
    }
    impl->blendMode = mode;
    // The two compositing pixel formats each hold their own operator, so both have to be told.
    impl->pixelFormatComp.comp_op((unsigned)mode);
    impl->pixelFormatCompPre.comp_op((unsigned)mode);
}

int VectorCanvas::getBlendMode() const { return impl->blendMode; }

void VectorCanvas::setImageBlendMode(int mode)
{
    if (mode < 0 || mode >= kCompOpCount) {
        return;
    }
    impl->imageBlendMode = mode;
}

int VectorCanvas::getImageBlendMode() const { return impl->imageBlendMode; }

void VectorCanvas::setImageBlendColor(CanvasColor colour) { impl->imageBlendColor = toAgg(colour); }

CanvasColor VectorCanvas::getImageBlendColor() const { return fromAgg(impl->imageBlendColor); }

void VectorCanvas::setMasterAlpha(double alpha)
{
    // NaN would pass through the clamp and into every later alpha calculation, so it is ignored
    // and the old value stays.
    if (!(alpha == alpha)) {
        return;
    }
    impl->masterAlpha = std::clamp(alpha, 0.0, 1.0);
}

double VectorCanvas::getMasterAlpha() const { return impl->masterAlpha; }

void VectorCanvas::setAntiAliasGamma(double gamma)
{
    impl->antiAliasGamma = gamma;
    applyAntiAliasGamma();
}

double VectorCanvas::getAntiAliasGamma() const { return impl->antiAliasGamma; }

void VectorCanvas::applyAntiAliasGamma()
{
    int table[256];
    const double g = impl->antiAliasGamma;
    for (int i = 0; i < 256; ++i) {
        // The exponent shapes the cover curve: with a gamma of 2, entry 128 becomes 0.252 * 255 +
        // 0.5, cut to 64. A gamma of 0 gives 255 throughout, entry 0 included, because pow(0, 0)
        // is 1.
        double v = std::pow(i / 255.0, g);
        // A NaN gamma gives NaN here, and converting that to int would be undefined.
        if (!(v == v)) {
            v = 1.0;
        }
        // A negative gamma yields values above 1, infinite for entry 0. The limit is applied
        // before the conversion so that the integer stays within 255.
        table[i] = (int)(std::min(v, 1.0) * 255.0 + 0.5);
    }
    impl->setGamma(table);
}

int VectorCanvas::getGammaEntry(int i) const
{
    // Asks the rasteriser, not the stored table, so the answer is the gamma actually applied to
    // covers.
    return (i < 0 || i > 255) ? 0 : (int)impl->rasterizer.apply_gamma((unsigned)i);
}

namespace {

// Setting a flat colour also switches any gradient off. The gradient's table and matrix stay in
// the paint but are no longer selected.
void setPaintColor(Paint& paint, agg::rgba8 colour)
{
    paint.color = colour;
    paint.gradientKind = 0;
}

// Values outside 0 to 255 wrap instead of being limited: 256 becomes 0 and -1 becomes 255.
CanvasColor lowBytes(int r, int g, int b, int a) { return CanvasColor{(uint8_t)r, (uint8_t)g, (uint8_t)b, (uint8_t)a}; }

}  // namespace

void VectorCanvas::setFillColor(CanvasColor colour) { setPaintColor(impl->fill, impl->withMasterAlpha(toAgg(colour))); }

void VectorCanvas::setFillColorRGBA(int r, int g, int b, int a) { setFillColor(lowBytes(r, g, b, a)); }

// No fill is expressed as fully transparent black, not as a separate flag, so getFillColor then
// returns four zeros.
void VectorCanvas::noFill() { setPaintColor(impl->fill, agg::rgba8(0, 0, 0, 0)); }

// The alpha returned already includes the master alpha in force when the colour was set: 255 set
// at 0.5 reads back as 127. Passing it to setFillColor again would scale it again.
CanvasColor VectorCanvas::getFillColor() const { return fromAgg(impl->fill.color); }

void VectorCanvas::setLineColor(CanvasColor colour) { setPaintColor(impl->line, impl->withMasterAlpha(toAgg(colour))); }

void VectorCanvas::setLineColorRGBA(int r, int g, int b, int a) { setLineColor(lowBytes(r, g, b, a)); }

void VectorCanvas::noLine() { setPaintColor(impl->line, agg::rgba8(0, 0, 0, 0)); }

CanvasColor VectorCanvas::getLineColor() const { return fromAgg(impl->line.color); }

void VectorCanvas::setImageFilter(int kind)
{
    Impl& s = *impl;
    s.imageFilter = kind;
    // The table depends on the filter alone: kept while it is the one asked for (every attach asks again).
    if (kind == s.imageFilterLutKind) {
        return;
    }
    // An unknown kind is still reported by getImageFilter, but the table and its recorded kind
    // stay as they were, so asking for the previous filter afterwards needs no recalculation.
    if (kind >= 1 && kind <= 9) {
        s.imageFilterLutKind = kind;
    }
    switch (kind) {
    // In each case the true asks AGG to normalise the weights, so that filtering does not change
    // the overall brightness.
    case 1: s.imageFilterLut.calculate(agg::image_filter_bilinear(), true); break;
    case 2: s.imageFilterLut.calculate(agg::image_filter_hanning(), true); break;
    case 3: s.imageFilterLut.calculate(agg::image_filter_hermite(), true); break;
    case 4: s.imageFilterLut.calculate(agg::image_filter_quadric(), true); break;
    case 5: s.imageFilterLut.calculate(agg::image_filter_bicubic(), true); break;
    case 6: s.imageFilterLut.calculate(agg::image_filter_catrom(), true); break;
    case 7: s.imageFilterLut.calculate(agg::image_filter_spline16(), true); break;
    case 8: s.imageFilterLut.calculate(agg::image_filter_spline36(), true); break;
    case 9: s.imageFilterLut.calculate(agg::image_filter_blackman144(), true); break;
    default: break;
    }
}

int VectorCanvas::getImageFilter() const { return impl->imageFilter; }

int VectorCanvas::getImageResample() const { return impl->imageResample; }

// ---- Gradients -------------------------------------------------------------------------------------------------

namespace {

// Mixes two colours with k from 0 to 256, where 0 gives exactly c1 and 256 exactly c2.
agg::rgba8 rampColor(const agg::rgba8& c1, const agg::rgba8& c2, int k)
{
    auto channel = [k](int a, int b) {
        // Plain integer division would round a falling ramp towards zero. From 10 to 5 at k = 128
        // the difference is -640, giving -(895 / 256) = -3 and so 7.
        const int diff = (b - a) * k;
        // floor((b - a) * k / 256), rounding toward minus infinity
        const int q = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
        return (agg::int8u)(a + q);
    };
    return agg::rgba8(channel(c1.r, c2.r), channel(c1.g, c2.g), channel(c1.b, c2.b), channel(c1.a, c2.a));
}

}  // namespace

// Fills the 256 entries with c1, a ramp centred on entry 128, then c2. The profile sets the ramp's
// width: 0.5 with scale 127 gives p = 63 and a ramp over entries 65 to 190.
void VectorCanvas::Impl::buildGradientTable(Paint& paint, agg::rgba8 c1, agg::rgba8 c2, double profile, int scale)
{
    c1 = withMasterAlpha(c1);
    c2 = withMasterAlpha(c2);
    // A profile outside 0..1 would ramp past the table: it is clamped.
    if (!(profile == profile)) {
        profile = 0.0;
    }
    profile = std::clamp(profile, 0.0, 1.0);
    const int p = (int)(profile * scale);
    const int start = 128 - p;
    int end = 128 + p;
    // Profile 0 gives start = end = 128. Widening it by one entry avoids dividing by zero below
    // and leaves a hard edge: entry 128 is still c1 and entry 129 is c2.
    if (end <= start) {
        end = start + 1;
    }
    for (int i = 0; i < 256; ++i) {
        if (i < start) {
            paint.table.entries[i] = c1;
        } else if (i < end) {
            const int k = (int)((i - start) * 256.0 / (end - start) + 0.5);
            paint.table.entries[i] = rampColor(c1, c2, k);
        } else {
            paint.table.entries[i] = c2;
        }
    }
}

void VectorCanvas::Impl::buildGradientTable3(Paint& paint, agg::rgba8 c1, agg::rgba8 c2, agg::rgba8 c3)
{
    c1 = withMasterAlpha(c1);
    c2 = withMasterAlpha(c2);
    c3 = withMasterAlpha(c3);
    // The middle colour is reached exactly at entry 127, where k is 256, and the second half
    // starts from it again at entry 128 with k = 0.
    for (int i = 0; i < 128; ++i) {
        paint.table.entries[i] = rampColor(c1, c2, (int)(i / 127.0 * 256.0 + 0.5));
    }
    for (int i = 128; i < 256; ++i) {
        paint.table.entries[i] = rampColor(c2, c3, (int)((i - 128) / 127.0 * 256.0 + 0.5));
    }
}

void VectorCanvas::Impl::setLinearGradient(Paint& paint, double x1, double y1, double x2, double y2)
{
    // The product takes the x axis onto the line from (x1, y1) to (x2, y2) and then to the device.
    // Inverted, it takes a device pixel back to a distance along that line. From (10, 0) to (110,
    // 0) with no transform, x = 60 maps to 50 of d2 = 100, the middle of the table.
    agg::trans_affine m;
    m *= agg::trans_affine_rotation(std::atan2(y2 - y1, x2 - x1));
    m *= agg::trans_affine_translation(x1, y1);
    m *= transform;
    invertOrIdentity(m);
    // The transform in force now is baked into the matrix, so a later setTransform does not move a
    // gradient that has already been set.
    paint.matrix = m;
    paint.d1 = 0.0;
    // The length is left in user units, since the inverse matrix already undoes the transform's
    // scaling.
    paint.d2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!std::isfinite(paint.d2)) {
        paint.d2 = 0.0;
    }
    paint.gradientKind = 1;
    // The visible colours come from the table, which already carries the master alpha. The flat
    // colour is what the colour getters return while a gradient is set.
    paint.color = agg::rgba8(0, 0, 0, 255);
}

// Only the centre goes through the transform; the matrix is a pure translation. Scaling reaches
// the radius alone, so the gradient stays circular even under an uneven transform.
void VectorCanvas::Impl::setRadialGradient(Paint& paint, double x, double y, double r)
{
    double cx = x, cy = y;
    transform.transform(&cx, &cy);
    agg::trans_affine m = agg::trans_affine_translation(cx, cy);
    invertOrIdentity(m);
    paint.matrix = m;
    paint.d1 = 0.0;
    double vx = r, vy = r;
    transform.transform_2x2(&vx, &vy);
    // The vector (r, r) is r * sqrt(2) long, so the factor 1 / sqrt(2) brings it back to a radius.
    // A scaling by 2 with r = 10 gives (20, 20), length 28.28, and d2 = 20. Uneven scalings give a
    // mean of the two.
    double d2 = std::sqrt(vx * vx + vy * vy) * 0.7071068;
    // The square root loses the sign of the radius, so it is put back.
    if (r < 0) {
        d2 = -d2;
    }
    paint.d2 = std::isfinite(d2) ? d2 : 0.0;
    paint.gradientKind = 2;
    paint.color = agg::rgba8(0, 0, 0, 255);
}

void VectorCanvas::setFillLinearGradient(double x1, double y1, double x2, double y2, CanvasColor c1,
                                         CanvasColor c2, double profile)
{
    impl->buildGradientTable(impl->fill, toAgg(c1), toAgg(c2), profile, 127);
    impl->setLinearGradient(impl->fill, x1, y1, x2, y2);
}

void VectorCanvas::setFillLinearGradient(double x1, double y1, double x2, double y2, CanvasColor c1,
                                         CanvasColor c2, CanvasColor c3)
{
    impl->buildGradientTable3(impl->fill, toAgg(c1), toAgg(c2), toAgg(c3));
    impl->setLinearGradient(impl->fill, x1, y1, x2, y2);
}

void VectorCanvas::setLineLinearGradient(double x1, double y1, double x2, double y2, CanvasColor c1,
                                         CanvasColor c2, double profile)
{
    // Lines use scale 128 and fills 127. At profile 1 the line's ramp therefore covers entries 0
    // to 255, while the fill's covers 1 to 254 with a pure colour at each end.
    impl->buildGradientTable(impl->line, toAgg(c1), toAgg(c2), profile, 128);
    impl->setLinearGradient(impl->line, x1, y1, x2, y2);
}

void VectorCanvas::setFillRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2,
                                         double profile)
{
    impl->buildGradientTable(impl->fill, toAgg(c1), toAgg(c2), profile, 127);
    impl->setRadialGradient(impl->fill, x, y, r);
}

void VectorCanvas::setLineRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2,
                                         double profile)
{
    impl->buildGradientTable(impl->line, toAgg(c1), toAgg(c2), profile, 128);
    impl->setRadialGradient(impl->line, x, y, r);
}

void VectorCanvas::setFillRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2,
                                         CanvasColor c3)
{
    impl->buildGradientTable3(impl->fill, toAgg(c1), toAgg(c2), toAgg(c3));
    impl->setRadialGradient(impl->fill, x, y, r);
}

void VectorCanvas::setLineRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2,
                                         CanvasColor c3)
{
    impl->buildGradientTable3(impl->line, toAgg(c1), toAgg(c2), toAgg(c3));
    impl->setRadialGradient(impl->line, x, y, r);
}

// 0 stands for a flat colour, 1 for a linear gradient and 2 for a radial one.
int VectorCanvas::getFillGradientKind() const { return impl->fill.gradientKind; }

int VectorCanvas::getLineGradientKind() const { return impl->line.gradientKind; }

CanvasColor VectorCanvas::getFillGradientEntry(int i) const
{
    // An index outside the table gives the nearest end entry. The colours returned include the
    // master alpha in force when the table was built.
    return fromAgg(impl->fill.table.entries[std::clamp(i, 0, 255)]);
}

CanvasColor VectorCanvas::getLineGradientEntry(int i) const
{
    return fromAgg(impl->line.table.entries[std::clamp(i, 0, 255)]);
}

// ---- Stroke, transform, pattern --------------------------------------------------------------------------------

void VectorCanvas::setLineWidth(double width)
{
    if (!(width == width)) {
        width = 0.0;
    }
    impl->lineWidth = width;
    impl->strokeConverter.width(width);
}

double VectorCanvas::getLineWidth() const { return impl->lineWidth; }

void VectorCanvas::drawLine(double x1, double y1, double x2, double y2)
{
    // Uses the canvas's own path, so any path being built when this is called is lost.
    impl->path.remove_all();
    impl->path.move_to(x1, y1);
    impl->path.line_to(x2, y2);
    impl->drawPath(1);
}

void VectorCanvas::setTransform(const CanvasTransform& t)
{
    impl->transform = agg::trans_affine(t.sx, t.shy, t.shx, t.sy, t.tx, t.ty);
}

CanvasTransform VectorCanvas::getTransform() const
{
    const agg::trans_affine& m = impl->transform;
    return CanvasTransform{m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
}

void VectorCanvas::setPattern(const CanvasPattern& pattern) { impl->pattern = pattern; }

// Only the switch changes; the pattern itself is kept and can be enabled again without being set
// anew.
void VectorCanvas::setPatternEnabled(bool enabled) { impl->patternEnabled = enabled; }

bool VectorCanvas::isPatternEnabled() const { return impl->patternEnabled; }

// ---- State stack -----------------------------------------------------------------------------------------------

void VectorCanvas::saveState()
{
    const Impl& s = *impl;
    // The values are matched to SavedState's fields by position, so a field added or moved there
    // must be added or moved here too. Line cap, line join and image resampling are not saved, and
    // restoreState leaves them alone.
    SavedState saved{s.transform, s.fill, s.line, s.lineWidth, s.blendMode, s.imageBlendMode, s.imageBlendColor,
                     s.masterAlpha, s.antiAliasGamma, {s.clipBox[0], s.clipBox[1], s.clipBox[2], s.clipBox[3]},
                     s.imageFilter, s.textAlignX, s.textAlignY, s.textAngle, s.fontHeight, s.fontCacheType,
                     s.fontName, s.fontData, s.fontDataSize, s.fontLoaded, s.fontTransform, s.pattern,
                     s.patternEnabled};
    impl->stateStack.push_back(std::move(saved));
}

bool VectorCanvas::restoreState()
{
    Impl& s = *impl;
    if (s.stateStack.empty()) {
        return false;
    }
    // The state is moved out before pop_back destroys the stack's element.
    SavedState saved = std::move(s.stateStack.back());
    s.stateStack.pop_back();
    // The paints are copied whole, not passed through the colour setters: their alphas already
    // include the master alpha, which a setter would apply a second time.
    s.fill = saved.fill;
    s.line = saved.line;
    setLineWidth(saved.lineWidth);
    // Goes through the setter so that the pixel formats' operators follow the restored mode.
    setBlendMode(saved.blendMode);
    s.imageBlendMode = saved.imageBlendMode;
    s.imageBlendColor = saved.imageBlendColor;
    s.masterAlpha = saved.masterAlpha;
    // Rebuilding the gamma table costs 256 calls of pow, so it is skipped when the gamma is
    // unchanged.
    if (saved.antiAliasGamma != s.antiAliasGamma) {
        setAntiAliasGamma(saved.antiAliasGamma);
    }
    // The saved corners are intersected again with the buffer attached now, which may differ from
    // the one at the time of saving. This also empties the rasteriser.
    setClipBox(saved.clip[0], saved.clip[1], saved.clip[2], saved.clip[3]);
    if (saved.imageFilter != s.imageFilter) {
        setImageFilter(saved.imageFilter);
    }
    s.textAlignX = saved.textAlignX;
    s.textAlignY = saved.textAlignY;
    // The text angle is not compared, so a state differing only in angle does not load the font
    // again.
    const bool fontChanged = saved.fontName != s.fontName || saved.fontData != s.fontData ||
                             saved.fontDataSize != s.fontDataSize || saved.fontHeight != s.fontHeight ||
                             saved.fontCacheType != s.fontCacheType || saved.fontLoaded != s.fontLoaded ||
                             !saved.fontTransform.is_equal(s.fontTransform, 0.0);
    if (fontChanged && saved.fontLoaded) {
        // The face size follows the transform in force when the font was set.
        s.transform = saved.fontTransform;
        setFont(saved.fontName.c_str(), saved.fontData, saved.fontDataSize, saved.fontHeight, saved.fontCacheType,
                saved.textAngle);
    } else if (fontChanged) {
        // A state saved without a usable font (none set yet, or one that failed) gets none back: no face is
        // current, so text measures 0 and draws nothing, as it did when the state was saved.
        s.glyphEngine.clearCurrentFace();
        s.fontName = saved.fontName;
        s.fontData = saved.fontData;
        s.fontDataSize = saved.fontDataSize;
        s.fontTransform = saved.fontTransform;
        s.fontLoaded = false;
    }
    // These three are written on every path, because setFont runs only when the font differs and
    // the angle may have changed without it.
    s.textAngle = saved.textAngle;
    s.fontHeight = saved.fontHeight;
    s.fontCacheType = saved.fontCacheType;
    // Must come after the font has been restored, since that step may have put the font's own
    // transform here for setFont to use.
    s.transform = saved.transform;
    s.pattern = saved.pattern;
    s.patternEnabled = saved.patternEnabled;
    return true;
}
