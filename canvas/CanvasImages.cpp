// Images: drawing through a mapping (the nine transformImage forms and the sampling of renderImage), blending and
// copying at a device point, and the stack blur.
#include "canvas/CanvasImpl.h"

// GCC 12 at -O2 and above reports a use after free inside AGG's span allocator (pod_vector::allocate deletes its
// old block and takes a new one); the pointer is not used after the delete.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

#include <algorithm>
#include <cmath>

#include <agg_image_accessors.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>

using namespace CanvasDetail;

namespace {

// Applies the image blend mode and colour to every sample (premultiplied, bytes r, g, b, a): the blend colour,
// premultiplied by the sample's alpha, composited onto the sample by the comp-op (mode 2 leaves it); then the
// blend colour's alpha below 255 scales every channel by (v * alpha) >> 8.
struct ImageBlendConverter {
    // Indexes the comp-op table, so it has to lie within the table's 0 to 27; kCompDst skips the
    // table altogether.
    int mode;
    agg::rgba8 colour;
    // The span converter calls this before a sweep; the converter carries no state from span to
    // span, so there is nothing to set up.
    void prepare() {}
    void generate(agg::rgba8* span, int, int, unsigned len) const
    {
        if (mode != kCompDst) {
            // The RGBA table is the right one here because spans are agg::rgba8 in memory order r,
            // g, b, a, whatever the byte order of the canvas.
            const CompOpFunc op = kCompOpsRgba[mode];
            for (unsigned i = 0; i < len; ++i) {
                agg::rgba8& s = span[i];
                const unsigned a = s.a;
                // Adding 255 before the shift keeps full alpha exact: 200 at alpha 255 gives
                // (51000 + 255) >> 8 = 200, and at alpha 128 it gives 100. The source alpha works
                // out as the sample's own alpha, so a transparent sample gets a transparent
                // source. The blend colour's alpha plays no part until the step below.
                op(&s.r, (agg::int8u)((colour.r * a + 255) >> 8), (agg::int8u)((colour.g * a + 255) >> 8),
                   (agg::int8u)((colour.b * a + 255) >> 8), (agg::int8u)((255 * a + 255) >> 8), agg::cover_full);
            }
        }
        const unsigned c = colour.a;
        // At 255 the step has to be skipped, since (255 * 255) >> 8 is 254 and would dim an opaque
        // image. At 128 a channel of 255 becomes 127. All four channels are scaled alike, which
        // keeps the sample premultiplied.
        if (c < 255) {
            for (unsigned i = 0; i < len; ++i) {
                agg::rgba8& s = span[i];
                s.r = (agg::int8u)((s.r * c) >> 8);
                s.g = (agg::int8u)((s.g * c) >> 8);
                s.b = (agg::int8u)((s.b * c) >> 8);
                s.a = (agg::int8u)((s.a * c) >> 8);
            }
        }
    }
};

// The height is signed and may be zero or negative, hence the different tests for width and
// height. The stride is not looked at, because rows may run either way.
bool hasPixels(const CanvasImage& image)
{
    return image.firstRow != nullptr && image.width != 0 && image.height > 0;
}

// Limits a coordinate to the same range as truncToInt, so that the difference of two such values
// still fits an int: 1073741823 + 1073741823 = 2147483646.
int clampCoordinate(int v) { return std::clamp(v, -1073741823, 1073741823); }

}  // namespace

// Fills the coverage already in the rasteriser with image samples. For each span the interpolator
// gives image positions, the generator samples there, the converter applies the image blend, and
// base blends the result onto the canvas. The caller must have added the path first.
template <class Base>
void VectorCanvas::Impl::renderImage(const CanvasImage& image, Base& base, Interpolator& interpolator)
{
    agg::rendering_buffer rows;
    attachImageRows(rows, image);
    PixFmtPre source(rows);
    // Every filter reads transparent black outside the image, so scaled edges fade out instead of darkening.
    typedef agg::image_accessor_clip<PixFmtPre> Accessor;
    const agg::rgba8 background(0, 0, 0, 0);
    Accessor accessor(source, background);
    ImageBlendConverter converter{imageBlendMode, imageBlendColor};
    if (imageFilter == 0) {
        agg::span_image_filter_rgba_nn<Accessor, Interpolator> generator(accessor, interpolator);
        agg::span_converter<decltype(generator), ImageBlendConverter> spans(generator, converter);
        agg::render_scanlines_aa(rasterizer, scanline, base, spanAllocator, spans);
    } else if (imageFilter == 1) {
        // This generator does its own bounds handling with the background colour, so it takes the
        // pixel format directly and not the accessor.
        agg::span_image_filter_rgba_bilinear_clip<PixFmtPre, Interpolator> generator(source, background,
                                                                                    interpolator);
        agg::span_converter<decltype(generator), ImageBlendConverter> spans(generator, converter);
        agg::render_scanlines_aa(rasterizer, scanline, base, spanAllocator, spans);
    } else if (imageFilterLut.diameter() == 2) {
        // The choice goes by the size of the kernel in the table, not by the filter number: two
        // samples per axis fit the fixed 2x2 loop, and other sizes need the general one.
        agg::span_image_filter_rgba_2x2<Accessor, Interpolator> generator(accessor, interpolator, imageFilterLut);
        agg::span_converter<decltype(generator), ImageBlendConverter> spans(generator, converter);
        agg::render_scanlines_aa(rasterizer, scanline, base, spanAllocator, spans);
    } else {
        agg::span_image_filter_rgba<Accessor, Interpolator> generator(accessor, interpolator, imageFilterLut);
        agg::span_converter<decltype(generator), ImageBlendConverter> spans(generator, converter);
        agg::render_scanlines_aa(rasterizer, scanline, base, spanAllocator, spans);
    }
}

void VectorCanvas::Impl::transformImageCore(const CanvasImage& image, double ix1, double iy1, double ix2,
                                            double iy2, const double* parl)
{
    // Emptied before any test, so the early returns below also leave no old coverage behind.
    rasterizer.reset();
    if (!hasPixels(image) || parl == nullptr) {
        return;
    }
    // Image space to device space, then inverted: device positions back into the image. A mapping without an
    // inverse (a source or destination without area) draws nothing.
    const double src[6] = {ix1, iy1, ix2, iy1, ix2, iy2};
    agg::trans_affine toDestination;
    toDestination.parl_to_parl(src, parl);
    // The canvas transform comes after the image mapping, as it does for the path in
    // pathTransformer, so the picture and its outline move together.
    toDestination *= transform;
    const double det = toDestination.determinant();
    // NaN compares false with everything and would pass the size test alone, so finiteness is
    // checked as well.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        return;
    }
    agg::trans_affine matrix = toDestination;
    matrix.invert();
    // A determinant that passes can still have an inverse too large for the interpolator's integer
    // positions. Scaling x by 1e-10 and y by 1 gives a determinant of 1e-10, which is accepted,
    // but an inverse entry of 1e10, which is refused here.
    const double values[6] = {matrix.sx, matrix.shy, matrix.shx, matrix.sy, matrix.tx, matrix.ty};
    for (double v : values) {
        if (!std::isfinite(v) || std::fabs(v) > 1e9) {
            return;
        }
    }
    rasterizer.add_path(pathTransformer);
    // The interpolator keeps a pointer to the matrix, so the matrix must stay alive and unchanged
    // until rendering ends.
    Interpolator interpolator(matrix);
    if (blendMode == kBlendAlpha) {
        renderImage(image, preBaseRenderer, interpolator);
    } else {
        renderImage(image, compPreBaseRenderer, interpolator);
    }
    rasterizer.reset();
}

// Replaces the current path with the parallelogram given by three corners in order, six doubles
// that must not be null. The fourth corner is first + third - second: (0,0), (100,0), (120,50)
// give (20,50).
void VectorCanvas::Impl::setImageOutline(const double* parl)
{
    path.remove_all();
    path.move_to(parl[0], parl[1]);
    path.line_to(parl[2], parl[3]);
    path.line_to(parl[4], parl[5]);
    path.line_to((parl[0] + parl[4]) - parl[2], (parl[1] + parl[5]) - parl[3]);
    path.close_polygon();
}

// Replaces the current path with the destination rectangle, which stays in the path after the
// call. The points are untransformed, as transformImageCore applies the canvas transform later.
void VectorCanvas::transformImage(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                                  double dstX1, double dstY1, double dstX2, double dstY2)
{
    impl->path.remove_all();
    impl->path.move_to(dstX1, dstY1);
    impl->path.line_to(dstX2, dstY1);
    impl->path.line_to(dstX2, dstY2);
    impl->path.line_to(dstX1, dstY2);
    impl->path.close_polygon();
    transformImagePath(image, imageX1, imageY1, imageX2, imageY2, dstX1, dstY1, dstX2, dstY2);
}

void VectorCanvas::transformImage(const CanvasImage& image, double dstX1, double dstY1, double dstX2, double dstY2)
{
    // Source bounds are edges here, so the whole image ends at width and height, not at the last
    // pixel as in blendImage.
    transformImage(image, 0, 0, (int)image.width, image.height, dstX1, dstY1, dstX2, dstY2);
}

void VectorCanvas::transformImage(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                                  const double* parallelogram)
{
    // Without corners there is no outline to build, so the old path is dropped too and cannot be
    // drawn in its place.
    if (parallelogram == nullptr) {
        impl->path.remove_all();
        impl->rasterizer.reset();
        return;
    }
    impl->setImageOutline(parallelogram);
    transformImagePath(image, imageX1, imageY1, imageX2, imageY2, parallelogram);
}

void VectorCanvas::transformImage(const CanvasImage& image, const double* parallelogram)
{
    transformImage(image, 0, 0, (int)image.width, image.height, parallelogram);
}

// Fills the path as it stands. The source rectangle only sets the mapping and does not clip: where
// the path reaches past the destination, image pixels beyond that rectangle show, and transparent
// black beyond the image.
void VectorCanvas::transformImagePath(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                                      double dstX1, double dstY1, double dstX2, double dstY2)
{
    const double parl[6] = {dstX1, dstY1, dstX2, dstY1, dstX2, dstY2};
    transformImagePath(image, imageX1, imageY1, imageX2, imageY2, parl);
}

void VectorCanvas::transformImagePath(const CanvasImage& image, double dstX1, double dstY1, double dstX2,
                                      double dstY2)
{
    transformImagePath(image, 0, 0, (int)image.width, image.height, dstX1, dstY1, dstX2, dstY2);
}

void VectorCanvas::transformImagePath(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                                      const double* parallelogram)
{
    // A null parallelogram is handled in the core, which draws nothing and, unlike transformImage,
    // leaves the path alone.
    impl->transformImageCore(image, imageX1, imageY1, imageX2, imageY2, parallelogram);
}

void VectorCanvas::transformImagePath(const CanvasImage& image, const double* parallelogram)
{
    transformImagePath(image, 0, 0, (int)image.width, image.height, parallelogram);
}

// ---- Blending, copying, blur -----------------------------------------------------------------------------------

void VectorCanvas::Impl::blendImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX,
                                        double dstY, unsigned alpha)
{
    if (!hasPixels(image)) {
        return;
    }
    double x = dstX, y = dstY;
    // Only the anchor point is transformed; the pixels are neither scaled nor rotated. It is cut
    // to whole pixels toward zero, so 10.7 becomes 10 and -0.5 becomes 0.
    transform.transform(&x, &y);
    const int dx = truncToInt(x), dy = truncToInt(y);
    // An alpha above 255 is full opacity, never a wrap to transparency.
    const unsigned cover = (unsigned)(int)(std::min(alpha, 255u) * masterAlpha) & 255;
    // The product is truncated: alpha 128 at master alpha 0.5 gives 64, while alpha 1 gives 0 and
    // draws nothing.
    if (cover == 0) {
        return;
    }
    agg::rendering_buffer rows;
    attachImageRows(rows, image);
    PixFmtPre source(rows);
    // Clamped before the offsets are formed. The renderer adds dx - ix1 to source columns, so with
    // ix1 = 10 and dx = 50 the offset is 40 and column 10 lands on 50.
    ix1 = clampCoordinate(ix1);
    iy1 = clampCoordinate(iy1);
    agg::rect_i r(ix1, iy1, clampCoordinate(ix2), clampCoordinate(iy2));
    if (blendMode == kBlendAlpha && cover == 255 && image.opaque) {
        // Source-over of an opaque premultiplied pixel at full cover writes the pixel unchanged: copy the rows.
        baseRenderer.copy_from(rows, &r, dx - ix1, dy - iy1);
    } else if (blendMode == kBlendAlpha) {
        preBaseRenderer.blend_from(source, &r, dx - ix1, dy - iy1, (agg::cover_type)cover);
    } else {
        compPreBaseRenderer.blend_from(source, &r, dx - ix1, dy - iy1, (agg::cover_type)cover);
    }
}

void VectorCanvas::blendImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX,
                                  double dstY, unsigned alpha)
{
    impl->blendImageRect(image, ix1, iy1, ix2, iy2, dstX, dstY, alpha);
}

void VectorCanvas::blendImage(const CanvasImage& image, double dstX, double dstY, unsigned alpha)
{
    // The rectangle is inclusive, hence the last column and row.
    impl->blendImageRect(image, 0, 0, (int)image.width - 1, image.height - 1, dstX, dstY, alpha);
}

// Overwrites the destination pixels, alpha included; blend mode, master alpha and image blend
// colour have no effect. Position and offsets are worked out as in blendImageRect.
void VectorCanvas::Impl::copyImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX,
                                       double dstY)
{
    if (!hasPixels(image)) {
        return;
    }
    double x = dstX, y = dstY;
    transform.transform(&x, &y);
    const int dx = truncToInt(x), dy = truncToInt(y);
    agg::rendering_buffer rows;
    attachImageRows(rows, image);
    ix1 = clampCoordinate(ix1);
    iy1 = clampCoordinate(iy1);
    agg::rect_i r(ix1, iy1, clampCoordinate(ix2), clampCoordinate(iy2));
    baseRenderer.copy_from(rows, &r, dx - ix1, dy - iy1);
}

void VectorCanvas::copyImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX,
                                 double dstY)
{
    impl->copyImageRect(image, ix1, iy1, ix2, iy2, dstX, dstY);
}

void VectorCanvas::copyImage(const CanvasImage& image, double dstX, double dstY)
{
    impl->copyImageRect(image, 0, 0, (int)image.width - 1, image.height - 1, dstX, dstY);
}

// Blurs the canvas's own pixels in place. The rectangle is inclusive and in device pixels; neither
// the transform nor the clip box is applied.
void VectorCanvas::stackBlur(int x1, int y1, int x2, int y2, double radiusX, double radiusY)
{
    agg::rendering_buffer& target = impl->renderingBuffer;
    const int width = (int)target.width(), height = (int)target.height();
    if (width == 0 || height == 0 || target.buf() == nullptr) {
        return;
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width - 1);
    y2 = std::min(y2, height - 1);
    // After clamping, at least two columns and two rows must remain, so a rectangle with x1 = x2,
    // a reversed one or one outside the canvas is left as it is.
    if (!(x1 < x2 && y1 < y2)) {
        return;
    }
    auto radius = [](double r) -> unsigned {
        const double v = r + 0.5;
        // Written as a negated test so that NaN also gives 0. Radii round to the nearest whole
        // number: 0.4 gives 0, 0.5 gives 1, 2.4 gives 2. Testing the limits before the cast keeps
        // it in range, so 300 gives 254.
        if (!(v >= 1.0)) {
            return 0;
        }
        return v >= 254.0 ? 254u : (unsigned)v;
    };
    const unsigned rx = radius(radiusX), ry = radius(radiusY);
    // Skipped only when both radii round to 0; a blur along a single axis still goes ahead.
    if (rx == 0 && ry == 0) {
        return;
    }
    // The rectangle as an image of its own: nothing outside it is read or written.
    impl->stackBlur.blur(target.row_ptr(y1) + 4 * x1, (unsigned)(x2 - x1 + 1), (unsigned)(y2 - y1 + 1),
                         target.stride(), rx, ry);
}
