// The canvas's private implementation object: the AGG pipeline (rendering buffer, pixel formats, renderers,
// rasteriser, converters, span machinery), the drawing state and the glyph engine with its font cache. Included by
// the canvas's .cpp files only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_font_cache_manager.h>
#include <agg_image_filters.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include "canvas/CellSort.h"
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include "canvas/GlyphEngine.h"
#include "canvas/PixelFormats.h"
#include "canvas/StackBlur.h"
#include "canvas/VectorCanvas.h"

namespace CanvasDetail {

// One compositing operation on a premultiplied pixel p (bytes in the order's layout) with a premultiplied source
// colour and a cover.
typedef void (*CompOpFunc)(agg::int8u* p, agg::int8u r, agg::int8u g, agg::int8u b, agg::int8u a,
                           agg::cover_type cover);

// The canvas's comp-op table, numbers 0..27 (CanvasCompOp), for pixels in BGRA and in RGBA byte order.
extern const CompOpFunc* const kCompOpsBgra;
extern const CompOpFunc* const kCompOpsRgba;

// Comp-op adaptors for AGG's custom-blend pixel format over our table: the plain one multiplies the source colour
// by its alpha first, the premultiplied one takes it as it is.
template <bool PremultipliedSource> struct CompOpAdaptor {
    typedef agg::rgba8 color_type;
    typedef agg::order_bgra order_type;
    typedef color_type::value_type value_type;
    typedef color_type::calc_type calc_type;
    typedef color_type::long_type long_type;
    static AGG_INLINE void blend_pix(unsigned op, value_type* p, value_type r, value_type g, value_type b,
                                     value_type a, agg::cover_type cover)
    {
        if (PremultipliedSource) {
            kCompOpsBgra[op](p, r, g, b, a, cover);
        } else {
            kCompOpsBgra[op](p, color_type::multiply(r, a), color_type::multiply(g, a), color_type::multiply(b, a),
                             a, cover);
        }
    }
};

typedef agg::pixfmt_custom_blend_rgba<CompOpAdaptor<false>, agg::rendering_buffer> PixFmtComp;
// The comp-op format over premultiplied pixels; a premultiplied BGRA row added to it ("plus": additive drawing)
// takes the blend of several pixels at a time, the same bytes as AGG's.
class PixFmtCompPre : public agg::pixfmt_custom_blend_rgba<CompOpAdaptor<true>, agg::rendering_buffer> {
public:
    typedef agg::pixfmt_custom_blend_rgba<CompOpAdaptor<true>, agg::rendering_buffer> Base;
    using Base::Base;

#if defined(__SSE2__)
    template <class Source>
    void blend_from(const Source& from, int xdst, int ydst, int xsrc, int ysrc, unsigned len, agg::int8u cover)
    {
        if constexpr (std::is_base_of_v<agg::pixfmt_bgra32_pre, Source>) {
            if (comp_op() == (unsigned)kCompPlus) {
                const auto* source = from.pix_value_ptr(xsrc, ysrc);
                if (source == nullptr || len == 0 || cover == 0) {
                    return;
                }
                unsigned char* d = pix_value_ptr(xdst, ydst, len)->c;
                const unsigned char* s = source->c;
                const size_t bytes = 4u * (size_t)len;
                if ((uintptr_t)d + bytes <= (uintptr_t)s || (uintptr_t)s + bytes <= (uintptr_t)d) {
                    Lanes::blendPlus(d, s, len, cover);
                    return;
                }
            }
        }
        Base::blend_from(from, xdst, ydst, xsrc, ysrc, len, cover);
    }
#endif
};
typedef agg::renderer_base<PixFmt> RenBase;
typedef agg::renderer_base<PixFmtPre> RenBasePre;
typedef agg::renderer_base<PixFmtComp> RenBaseComp;
typedef agg::renderer_base<PixFmtCompPre> RenBaseCompPre;
typedef agg::renderer_scanline_aa_solid<RenBase> SolidRen;
typedef agg::renderer_scanline_aa_solid<RenBaseComp> CompSolidRen;
typedef agg::conv_curve<agg::path_storage> CurveConv;
typedef agg::conv_stroke<CurveConv> StrokeConv;
typedef agg::conv_transform<CurveConv> PathTransformer;
typedef agg::conv_transform<StrokeConv> StrokeTransformer;
typedef agg::span_interpolator_linear<> Interpolator;
typedef agg::span_allocator<agg::rgba8> SpanAllocator;
typedef agg::font_cache_manager<GlyphEngine> FontCache;

// A 256-entry gradient colour table, as AGG's gradient span reads it.
struct GradientTable {
    agg::rgba8 entries[256];
    static unsigned size() { return 256; }
    const agg::rgba8& operator[](unsigned i) const { return entries[i]; }
};

// The paint of fills or of strokes.
struct Paint {
    agg::rgba8 color;
    int gradientKind = 0;  // 0 solid, 1 linear, 2 radial
    GradientTable table;
    agg::trans_affine matrix;  // device space to gradient space
    double d1 = 0.0;
    double d2 = 100.0;
};

// The LCD renderer's clip box, in subpixel columns (x) and device rows (y), inclusive.
struct LcdClip {
    int x1 = 0, y1 = 0, x2 = -3, y2 = -1;
};

// What saveState keeps.
struct SavedState {
    agg::trans_affine transform;
    Paint fill;
    Paint line;
    double lineWidth;
    int blendMode;
    int imageBlendMode;
    agg::rgba8 imageBlendColor;
    double masterAlpha;
    double antiAliasGamma;
    double clip[4];
    int imageFilter;
    int textAlignX, textAlignY;
    double textAngle;
    double fontHeight;
    int fontCacheType;
    std::string fontName;
    const void* fontData;
    int fontDataSize;
    bool fontLoaded;
    agg::trans_affine fontTransform;
    CanvasPattern pattern;
    bool patternEnabled;
};

// A per-column row range of device pixels: column x0 + i admits the rows top[i] .. bottom[i] (inclusive; none when
// top[i] > bottom[i]), the columns outside x0 .. x0 + count - 1 none. Off while top is null. The same pixels row by
// row: row y (y0 .. y0 + rows - 1) has its admitted columns in the runs bounds[offsets[y - y0] ..
// offsets[y - y0 + 1]), pairs of a first column and the column past the run, left to right.
struct ColumnMask {
    const int* top = nullptr;
    const int* bottom = nullptr;
    int x0 = 0;
    int count = 0;
    const int* offsets = nullptr;
    const int* bounds = nullptr;
    int y0 = 0;
    int rows = 0;

    bool active() const { return top != nullptr; }
    bool admits(int x, int y) const
    {
        const unsigned i = (unsigned)(x - x0);
        return i < (unsigned)count && top[i] <= y && y <= bottom[i];
    }
    // Whether a pixel of the box x1 .. x2, y1 .. y2 (inclusive) is admitted.
    bool admitsAnyIn(int x1, int y1, int x2, int y2) const
    {
        bool any = false;
        for (int y = std::max(y1, y0); y <= std::min(y2, y0 + rows - 1) && !any; ++y)
            forRuns(x1, y, x2 - x1 + 1, [&](int, int) { any = true; });
        return any;
    }
    // Calls f(from, n) for each run of admitted pixels of the span x .. x + len - 1 of row y.
    template <class F> void forRuns(int x, int y, int len, F f) const
    {
        const unsigned r = (unsigned)(y - y0);
        if (r >= (unsigned)rows)
            return;
        const int end = x + len;
        for (int k = offsets[r]; k < offsets[r + 1]; k += 2) {
            const int from = std::max(bounds[k], x);
            const int to = std::min(bounds[k + 1], end);
            if (bounds[k] >= end)
                break;
            if (to > from)
                f(from, to - from);
        }
    }
};

// A renderer base that hands its base only the pieces of each span the column mask admits, with the colours and
// covers of those pixels: the blends run pixel by pixel, so every admitted pixel gets the bytes the whole span
// would give it and every other pixel keeps its own.
template <class Base> class MaskedRenderer {
public:
    typedef typename Base::color_type color_type;

    MaskedRenderer(Base& base, const ColumnMask& mask) : base_(base), mask_(mask) {}

    void blend_hline(int x1, int y, int x2, const color_type& c, agg::cover_type cover)
    {
        if (x1 > x2)
            std::swap(x1, x2);
        mask_.forRuns(x1, y, x2 - x1 + 1,
                      [&](int from, int len) { base_.blend_hline(from, y, from + len - 1, c, cover); });
    }
    void blend_solid_hspan(int x, int y, int len, const color_type& c, const agg::cover_type* covers)
    {
        mask_.forRuns(x, y, len,
                      [&](int from, int n) { base_.blend_solid_hspan(from, y, n, c, covers + (from - x)); });
    }
    void blend_color_hspan(int x, int y, int len, const color_type* colors, const agg::cover_type* covers,
                           agg::cover_type cover = agg::cover_full)
    {
        mask_.forRuns(x, y, len, [&](int from, int n) {
            base_.blend_color_hspan(from, y, n, colors + (from - x), covers != nullptr ? covers + (from - x) : nullptr,
                                    cover);
        });
    }
    bool admitsAny(int x, int y, int len) const
    {
        bool any = false;
        mask_.forRuns(x, y, len, [&](int, int) { any = true; });
        return any;
    }

private:
    Base& base_;
    const ColumnMask& mask_;
};
typedef MaskedRenderer<RenBase> MaskedRen;
typedef MaskedRenderer<RenBaseComp> MaskedRenComp;

// The table index a linear gradient gives the device point (x, y): the arithmetic of AGG's span interpolator (the
// point through the paint's matrix, rounded to its subpixels) and of its gradient span (down to the gradient's
// subpixels, scaled between d1 and d2, clamped to the table).
inline int linearGradientIndex(const Paint& paint, double x, double y)
{
    constexpr int kSubpixelShift = (int)Interpolator::subpixel_shift;
    constexpr int kDownscale = kSubpixelShift - (int)agg::gradient_subpixel_shift;
    constexpr double kGradientScale = (double)(int)agg::gradient_subpixel_scale;
    paint.matrix.transform(&x, &y);
    const int d1 = agg::iround(paint.d1 * kGradientScale);
    const int d2 = agg::iround(paint.d2 * kGradientScale);
    const int dd = d2 - d1 < 1 ? 1 : d2 - d1;
    const int position = agg::iround(x * (double)(1 << kSubpixelShift)) >> kDownscale;
    const int d = (position - d1) * (int)GradientTable::size() / dd;
    return d < 0 ? 0 : d >= (int)GradientTable::size() ? (int)GradientTable::size() - 1 : d;
}

// Whether a renderer base blends any pixel of a span: all of them, or the column mask's.
template <class Base> bool admitsSpan(const Base&, int, int, int) { return true; }
template <class Base> bool admitsSpan(const MaskedRenderer<Base>& masked, int x, int y, int len)
{
    return masked.admitsAny(x, y, len);
}

// AGG's render_scanlines_aa with a linear gradient span, except that a span the base blends nothing of (a column
// mask's) is passed over before its colours are made, and a span along which the gradient gives one table entry is
// blended as a solid span of that colour. The span's interpolated positions run monotonically from its first
// pixel's to the one past its last, so equal indices at both ends mean one colour for every pixel, and the base's
// blend_solid_hspan (blend_hline, for a run of one cover) then writes the bytes blend_color_hspan writes with that
// colour repeated (a vertical gradient, the common case, costs no per-pixel gradient arithmetic).
template <class Source, class Scanline, class Base, class Span>
void renderLinearGradient(Source& source, Scanline& sl, Base& base, SpanAllocator& spans, Span& span,
                          const Paint& paint)
{
    if (!source.rewind_scanlines()) {
        return;
    }
    sl.reset(source.min_x(), source.max_x());
    span.prepare();
    while (source.sweep_scanline(sl)) {
        const int y = sl.y();
        unsigned count = sl.num_spans();
        typename Scanline::const_iterator s = sl.begin();
        for (;;) {
            const int x = s->x;
            const int len = s->len < 0 ? -s->len : s->len;
            int first = -1;
            if (!admitsSpan(base, x, y, len)) {
                // nothing of the span is blended: its colours are not made
            } else if ((first = linearGradientIndex(paint, x + 0.5, y + 0.5)) ==
                       linearGradientIndex(paint, x + 0.5 + len, y + 0.5)) {
                if (s->len > 0) {
                    base.blend_solid_hspan(x, y, len, paint.table[(unsigned)first], s->covers);
                } else {
                    base.blend_hline(x, y, x + len - 1, paint.table[(unsigned)first], *s->covers);
                }
            } else {
                agg::rgba8* colors = spans.allocate((unsigned)len);
                span.generate(colors, x, y, (unsigned)len);
                base.blend_color_hspan(x, y, len, colors, s->len < 0 ? nullptr : s->covers, *s->covers);
            }
            if (--count == 0) {
                break;
            }
            ++s;
        }
    }
}

// Renders the coverage of a scanline source (the rasteriser, or a cached glyph's scanlines) with a paint: gradient
// spans through base, or the paint's colour through the solid renderer over base.
template <class Source, class Scanline, class Base, class Solid>
void renderWithPaint(Source& source, Scanline& sl, Base& base, Solid& solid, Paint& paint, SpanAllocator& spans)
{
    Interpolator interpolator(paint.matrix);
    if (paint.gradientKind == 1) {
        agg::gradient_x function;
        agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, GradientTable> span(
            interpolator, function, paint.table, paint.d1, paint.d2);
        renderLinearGradient(source, sl, base, spans, span, paint);
    } else if (paint.gradientKind == 2) {
        agg::gradient_circle function;
        agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_circle, GradientTable> span(
            interpolator, function, paint.table, paint.d1, paint.d2);
        agg::render_scanlines_aa(source, sl, base, spans, span);
    } else {
        solid.color(paint.color);
        agg::render_scanlines(source, sl, solid);
    }
}

// A rendering buffer over an image record's rows (row 0 at firstRow, whichever way they run).
inline void attachImageRows(agg::rendering_buffer& rb, const CanvasImage& image)
{
    unsigned char* start = image.firstRow;
    if (image.stride < 0 && image.height > 0) {
        start = image.firstRow + (ptrdiff_t)image.stride * (image.height - 1);
    }
    if (start == nullptr || image.height <= 0) {
        rb.attach(nullptr, 0, 0, 0);
        return;
    }
    rb.attach(start, image.width, (unsigned)image.height, image.stride);
}

// A double truncated toward zero into int, saturating (NaN gives 0).
inline int truncToInt(double v)
{
    if (!(v == v)) {
        return 0;
    }
    if (v >= 1073741823.0) {
        return 1073741823;
    }
    if (v <= -1073741823.0) {
        return -1073741823;
    }
    return (int)v;
}

}  // namespace CanvasDetail

struct VectorCanvas::Impl {
    Impl();

    // ---- Target and renderers ----
    agg::rendering_buffer renderingBuffer;
    CanvasDetail::PixFmt pixelFormat{renderingBuffer};
    CanvasDetail::PixFmtComp pixelFormatComp{renderingBuffer, kCompSrcOver};
    CanvasDetail::PixFmtPre pixelFormatPre{renderingBuffer};
    CanvasDetail::PixFmtCompPre pixelFormatCompPre{renderingBuffer, kCompSrcOver};
    CanvasDetail::RenBase baseRenderer{pixelFormat};
    CanvasDetail::RenBaseComp compBaseRenderer{pixelFormatComp};
    CanvasDetail::RenBasePre preBaseRenderer{pixelFormatPre};
    CanvasDetail::RenBaseCompPre compPreBaseRenderer{pixelFormatCompPre};
    CanvasDetail::LcdClip lcdClip;
    CanvasDetail::SolidRen solidRenderer{baseRenderer};
    CanvasDetail::CompSolidRen compSolidRenderer{compBaseRenderer};
    // The column mask and the renderers that apply it (setColumnMask).
    CanvasDetail::ColumnMask columnMask;
    std::vector<int> columnMaskOffsets;  // the mask's rows of runs
    std::vector<int> columnMaskBounds;
    CanvasDetail::MaskedRen maskedRenderer{baseRenderer, columnMask};
    CanvasDetail::MaskedRenComp maskedCompRenderer{compBaseRenderer, columnMask};
    agg::renderer_scanline_aa_solid<CanvasDetail::MaskedRen> maskedSolidRenderer{maskedRenderer};
    agg::renderer_scanline_aa_solid<CanvasDetail::MaskedRenComp> maskedCompSolidRenderer{maskedCompRenderer};
    CanvasDetail::SpanAllocator spanAllocator;
    // The stack blur with its buffers, kept: they grow to the largest blur once, not at every blur.
    CanvasDetail::StackBlur stackBlur;
    double clipBox[4] = {0, 0, 0, 0};
    int blendMode = kBlendAlpha;
    int imageBlendMode = kCompDst;
    agg::rgba8 imageBlendColor{0, 0, 0, 0};
    agg::scanline_u8 scanline;
    agg::rasterizer_scanline_aa<> rasterizer;
    int gammaTable[256];

    // ---- Paint and stroke ----
    double masterAlpha = 1.0;
    double antiAliasGamma = 1.0;
    CanvasDetail::Paint fill;
    CanvasDetail::Paint line;
    int lineCap = agg::round_cap;
    int lineJoin = agg::round_join;
    double lineWidth = 1.0;

    // ---- Text ----
    double textAngle = 0.0;
    int textAlignX = 0;
    int textAlignY = 1;
    int textHints = 1;
    double fontHeight = 0.0;
    int fontCacheType = 2;
    std::string fontName;  // the font last given to setFont, for the state stack
    const void* fontData = nullptr;
    int fontDataSize = 0;
    bool fontLoaded = false;
    agg::trans_affine fontTransform;

    // ---- Images ----
    int imageFilter = 0;
    int imageResample = 0;
    agg::image_filter_lut imageFilterLut;
    int imageFilterLutKind = 1;  // the filter imageFilterLut holds (made for bilinear at construction)

    // ---- Path ----
    agg::path_storage path;
    agg::trans_affine transform;
    CanvasDetail::CurveConv curveConverter{path};
    CanvasDetail::StrokeConv strokeConverter{curveConverter};
    CanvasDetail::PathTransformer pathTransformer{curveConverter, transform};
    CanvasDetail::StrokeTransformer strokeTransformer{strokeConverter, transform};

    GlyphEngine glyphEngine{32};
    CanvasDetail::FontCache fontCache{glyphEngine, 32};
    std::vector<unsigned char> lcdRow;  // one scanline's coverage on its way through the LCD filter

    CanvasImage targetImage;
    bool patternEnabled = false;
    CanvasPattern pattern;

    std::vector<CanvasDetail::SavedState> stateStack;

    // ---- Shared steps ----
    agg::rgba8 withMasterAlpha(agg::rgba8 c) const;
    void setGamma(const int* table);
    // The render step: whatever the rasteriser holds, with the fill (true) or line (false) paint.
    void render(bool fill);
    void renderPattern();
    void drawPath(int mode);
    void buildGradientTable(CanvasDetail::Paint& paint, agg::rgba8 c1, agg::rgba8 c2, double profile, int scale);
    void buildGradientTable3(CanvasDetail::Paint& paint, agg::rgba8 c1, agg::rgba8 c2, agg::rgba8 c3);
    void setLinearGradient(CanvasDetail::Paint& paint, double x1, double y1, double x2, double y2);
    void setRadialGradient(CanvasDetail::Paint& paint, double x, double y, double r);
    double arcScale() const;
    // Image drawing core: the current path filled with the image mapped from the source rectangle onto the
    // parallelogram.
    void transformImageCore(const CanvasImage& image, double ix1, double iy1, double ix2, double iy2,
                            const double* parl);
    void setImageOutline(const double* parl);
    template <class Base> void renderImage(const CanvasImage& image, Base& base, CanvasDetail::Interpolator& inter);
    void blendImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX, double dstY,
                        unsigned alpha);
    void copyImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX, double dstY);
    // Text.
    const agg::glyph_cache* glyph(unsigned code);
    double deviceLength(double v) const;
    double worldLength(double v) const;
    double textWidth(const char* utf8);
    void renderGlyphWithFillPaint(const agg::glyph_cache* g, double x, double y);
    void renderLcdGlyph(const agg::glyph_cache* g, double x, double y);
};
