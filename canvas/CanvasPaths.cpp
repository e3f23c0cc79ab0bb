// Path rendering (drawPath and the render step: plain, comp-op, gradient and pattern), path building and shapes.
#include "canvas/CanvasImpl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <agg_bezier_arc.h>
#include <agg_image_accessors.h>
#include <agg_rounded_rect.h>
#include <agg_span_pattern_rgba.h>

#include "canvas/RoundedQuad.h"

using namespace CanvasDetail;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

// ---- Render step -----------------------------------------------------------------------------------------------

template <class WrapX, class WrapY, class State> static void renderPatternWith(State& s, PixFmtPre& source)
{
    typedef agg::image_accessor_wrap<PixFmtPre, WrapX, WrapY> Accessor;
    Accessor accessor(source);
    agg::span_pattern_rgba<Accessor> span(accessor, (unsigned)s.pattern.offsetX, (unsigned)s.pattern.offsetY);
    agg::render_scanlines_aa(s.rasterizer, s.scanline, s.preBaseRenderer, s.spanAllocator, span);
}

void VectorCanvas::Impl::renderPattern()
{
    const CanvasImage& image = pattern.image;
    if (image.firstRow == nullptr || image.width == 0 || image.height <= 0) {
        return;  // a pattern without pixels draws nothing
    }
    agg::rendering_buffer rows;
    attachImageRows(rows, image);
    PixFmtPre source(rows);
    switch (pattern.wrapY * 4 + pattern.wrapX) {
    case 0: renderPatternWith<agg::wrap_mode_repeat, agg::wrap_mode_repeat>(*this, source); break;
    case 1: renderPatternWith<agg::wrap_mode_reflect, agg::wrap_mode_repeat>(*this, source); break;
    case 4: renderPatternWith<agg::wrap_mode_repeat, agg::wrap_mode_reflect>(*this, source); break;
    default: break;
    }
}

void VectorCanvas::Impl::render(bool useFill)
{
    if (patternEnabled) {
        renderPattern();
    } else if (columnMask.active() && blendMode == kBlendAlpha) {
        renderWithPaint(rasterizer, scanline, maskedRenderer, maskedSolidRenderer, useFill ? fill : line,
                              spanAllocator);
    } else if (columnMask.active()) {
        renderWithPaint(rasterizer, scanline, maskedCompRenderer, maskedCompSolidRenderer,
                              useFill ? fill : line, spanAllocator);
    } else if (blendMode == kBlendAlpha) {
        renderWithPaint(rasterizer, scanline, baseRenderer, solidRenderer, useFill ? fill : line, spanAllocator);
    } else {
        renderWithPaint(rasterizer, scanline, compBaseRenderer, compSolidRenderer, useFill ? fill : line,
                        spanAllocator);
    }
    rasterizer.reset();  // the coverage is consumed, also when nothing could be drawn with it
}

void VectorCanvas::Impl::drawPath(int mode)
{
    rasterizer.reset();
    const bool lineVisible = line.color.a != 0;
    if ((mode == 0 || mode == 2) && fill.color.a != 0) {
        rasterizer.add_path(pathTransformer);
        render(true);
    }
    if ((mode == 1 || mode == 2) && lineVisible && lineWidth > 0.0) {
        rasterizer.add_path(strokeTransformer);
        render(false);
    }
    if (mode == 3 && lineVisible) {
        rasterizer.add_path(pathTransformer);
        render(false);
    }
}

void VectorCanvas::drawPath(int mode) { impl->drawPath(mode); }

// ---- Coverage kept for later blending --------------------------------------------------------------------------

namespace {

// A rectangle cut to a mask; empty when x2 < x1 or y2 < y1.
agg::rect_i cutToMask(const CanvasCoverMask& mask, int x1, int y1, int x2, int y2)
{
    if (mask.firstRow == nullptr) {
        return agg::rect_i(0, 0, -1, -1);
    }
    return agg::rect_i(std::max(x1, 0), std::max(y1, 0), std::min(x2, (int)mask.width - 1),
                       std::min(y2, (int)mask.height - 1));
}

bool isEmpty(const agg::rect_i& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

agg::rect_i intersection(const agg::rect_i& a, const agg::rect_i& b)
{
    return agg::rect_i(std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2));
}

// A scanline renderer that stores the spans' covers into a cover mask, within a box (inclusive, inside the mask),
// where the solid renderer would blend them.
class CoverCapture {
public:
    CoverCapture(const CanvasCoverMask& mask, const agg::rect_i& box) : mask_(mask), box_(box) {}
    void prepare() {}
    template <class Scanline> void render(const Scanline& sl)
    {
        const int y = sl.y();
        if (y < box_.y1 || y > box_.y2) {
            return;
        }
        unsigned char* row = mask_.row(y);
        typename Scanline::const_iterator span = sl.begin();
        for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
            const int x = span->x;
            const bool solid = span->len < 0;  // one cover for the whole span
            const int end = x + (solid ? -span->len : span->len);
            const int from = std::max(x, box_.x1);
            const int to = std::min(end, box_.x2 + 1);
            if (from >= to) {
                continue;
            }
            if (solid) {
                std::memset(row + from, *span->covers, (size_t)(to - from));
            } else {
                std::memcpy(row + from, span->covers + (from - x), (size_t)(to - from));
            }
        }
    }

private:
    const CanvasCoverMask& mask_;
    agg::rect_i box_;
};

// The first column from x to x2 whose cover is not zero (x2 + 1 if none), eight covers at a time where they are all
// zero.
int firstCovered(const unsigned char* row, int x, int x2)
{
    for (; x + 8 <= x2 + 1; x += 8) {
        uint64_t eight;
        std::memcpy(&eight, row + x, 8);
        if (eight != 0) {
            break;
        }
    }
    while (x <= x2 && row[x] == 0) {
        ++x;
    }
    return x;
}

// Each row's runs of nonzero covers in the box, blended with the colour through the renderer base. A base whose
// blend leaves a pixel of cover zero as it is (the plain source-over one) takes each row's covered stretch whole,
// zero covers inside it included; other compositing operations take the nonzero runs only.
template <class Base>
void blendCoverRuns(Base& base, const CanvasCoverMask& mask, const agg::rect_i& box, const agg::rgba8& colour,
                    bool zeroCoverKeepsPixel)
{
    for (int y = box.y1; y <= box.y2; ++y) {
        const unsigned char* row = mask.row(y);
        int x = firstCovered(row, box.x1, box.x2);
        if (zeroCoverKeepsPixel) {
            int last = box.x2;
            while (last >= x && row[last] == 0) {
                --last;
            }
            if (last >= x) {
                base.blend_solid_hspan(x, y, last - x + 1, colour, row + x);
            }
            continue;
        }
        while (x <= box.x2) {
            const int start = x;
            while (x <= box.x2 && row[x] != 0) {
                ++x;
            }
            if (x > start) {
                base.blend_solid_hspan(start, y, x - start, colour, row + start);
            }
            x = firstCovered(row, x, box.x2);
        }
    }
}

}  // namespace

void VectorCanvas::captureCoverage(int mode, const CanvasCoverMask& mask, int x1, int y1, int x2, int y2)
{
    Impl& s = *impl;
    if (mode != 0 && mode != 1) {
        return;
    }
    const agg::rect_i rect = cutToMask(mask, x1, y1, x2, y2);
    if (isEmpty(rect)) {
        return;
    }
    for (int y = rect.y1; y <= rect.y2; ++y) {
        std::memset(mask.row(y) + rect.x1, 0, (size_t)(rect.x2 - rect.x1 + 1));
    }
    const agg::rect_i box = intersection(rect, s.baseRenderer.clip_box());
    if (isEmpty(box) || (mode == 1 && !(s.lineWidth > 0.0))) {
        return;
    }
    s.rasterizer.reset();
    if (mode == 0) {
        s.rasterizer.add_path(s.pathTransformer);
    } else {
        s.rasterizer.add_path(s.strokeTransformer);
    }
    CoverCapture capture(mask, box);
    agg::render_scanlines(s.rasterizer, s.scanline, capture);
    s.rasterizer.reset();
}

bool VectorCanvas::blendCoverage(const CanvasCoverMask& mask, bool useFill, int x1, int y1, int x2, int y2)
{
    Impl& s = *impl;
    const Paint& paint = useFill ? s.fill : s.line;
    if (s.patternEnabled || paint.gradientKind != 0) {
        return false;
    }
    const agg::rect_i box = intersection(cutToMask(mask, x1, y1, x2, y2), s.baseRenderer.clip_box());
    if (paint.color.a == 0 || isEmpty(box)) {
        return true;
    }
    if (s.blendMode == kBlendAlpha) {
        blendCoverRuns(s.baseRenderer, mask, box, paint.color, true);
    } else {
        blendCoverRuns(s.compBaseRenderer, mask, box, paint.color, false);
    }
    return true;
}

void VectorCanvas::render(bool fill) { impl->render(fill); }

void VectorCanvas::setColumnMask(int x0, int count, const int* top, const int* bottom)
{
    if (top == nullptr || bottom == nullptr || count <= 0) {
        impl->columnMask = CanvasDetail::ColumnMask{};
        return;
    }
    // The rows of runs: a run of row y starts at column c where c admits y and c - 1 does not, and ends where c - 1
    // admits it and c does not. Column by column those rows are the symmetric difference of the two ranges (two
    // stretches at most), so the rows fill in the time of the mask's outline, not its area, each row's bounds left
    // to right.
    int y0 = INT_MAX, y1 = INT_MIN;
    for (int i = 0; i < count; ++i)
        if (top[i] <= bottom[i]) {
            y0 = std::min(y0, top[i]);
            y1 = std::max(y1, bottom[i]);
        }
    const int rows = y0 <= y1 ? y1 - y0 + 1 : 0;
    std::vector<int>& offsets = impl->columnMaskOffsets;
    std::vector<int>& bounds = impl->columnMaskBounds;
    offsets.assign((size_t)rows + 1, 0);
    const auto eachChange = [&](auto f) {
        for (int c = 0; c <= count; ++c) {
            const bool p = c > 0 && top[c - 1] <= bottom[c - 1];
            const bool q = c < count && top[c] <= bottom[c];
            const int pa = p ? top[c - 1] : 0, pb = p ? bottom[c - 1] : -1;
            const int qa = q ? top[c] : 0, qb = q ? bottom[c] : -1;
            const auto rowsOf = [&](int a, int b) {
                for (int y = a; y <= b; ++y)
                    f(y - y0, x0 + c);
            };
            if (!p && !q) {
                continue;
            } else if (!p || !q || pb < qa || qb < pa) {
                if (p)
                    rowsOf(pa, pb);
                if (q)
                    rowsOf(qa, qb);
            } else {
                rowsOf(std::min(pa, qa), std::max(pa, qa) - 1);
                rowsOf(std::min(pb, qb) + 1, std::max(pb, qb));
            }
        }
    };
    eachChange([&](int row, int) { ++offsets[(size_t)row + 1]; });
    for (int r = 0; r < rows; ++r)
        offsets[(size_t)r + 1] += offsets[(size_t)r];
    if (bounds.size() < (size_t)offsets[(size_t)rows])
        bounds.resize((size_t)offsets[(size_t)rows]);
    // Filled through a cursor per row (the next row's offset, moved back after).
    eachChange([&](int row, int column) { bounds[(size_t)offsets[(size_t)row]++] = column; });
    for (int r = rows; r > 0; --r)
        offsets[(size_t)r] = offsets[(size_t)r - 1];
    offsets[0] = 0;
    impl->columnMask = CanvasDetail::ColumnMask{top, bottom, x0, count, offsets.data(), bounds.data(), y0, rows};
}

void VectorCanvas::copyImageInMask(const CanvasImage& image, int dstX, int dstY)
{
    const CanvasDetail::ColumnMask& mask = impl->columnMask;
    const agg::rect_i& clip = impl->baseRenderer.clip_box();
    if (!mask.active() || image.firstRow == nullptr || impl->renderingBuffer.buf() == nullptr)
        return;
    const int x1 = std::max(dstX, clip.x1), x2 = std::min(dstX + (int)image.width - 1, clip.x2);
    for (int y = std::max(dstY, clip.y1); y <= std::min(dstY + image.height - 1, clip.y2); ++y) {
        if (x1 > x2)
            break;
        unsigned char* to = impl->renderingBuffer.row_ptr(y);
        const unsigned char* from = image.row(y - dstY);
        mask.forRuns(x1, y, x2 - x1 + 1, [&](int x, int n) {
            std::memcpy(to + 4 * (size_t)x, from + 4 * (size_t)(x - dstX), 4 * (size_t)n);
        });
    }
}

bool VectorCanvas::hasColumnMask() const { return impl->columnMask.active(); }

// ---- Path building ---------------------------------------------------------------------------------------------

void VectorCanvas::resetPath() { impl->path.remove_all(); }

void VectorCanvas::moveTo(double x, double y) { impl->path.move_to(x, y); }

void VectorCanvas::lineTo(double x, double y) { impl->path.line_to(x, y); }

// Why the vertices left out change no pixel (the transform keeping y apart from x, so the stretch's vertices stay
// at one device y, in the rasteriser's subpixels too):
//   - the fill: the rasteriser's cells come from the change in y along each segment; a segment within one y adds
//     none (it only moves the current cell along the row, and cells are summed by their place). The stretch's
//     segments add none, however many;
//   - the stroke: at a vertex between two segments at one y the stroker's join is an outer join of collinear
//     segments (their cross product is 0): it adds the one point beside the vertex, (x, y - w) on one side and
//     (x, y + w) on the other for the half width w, whatever the segments' lengths, since a segment of length n
//     along x offsets by w * n / n = w, exact when n is a power of two. So the outline runs along y - w and
//     y + w through points that add no cells, fewer of them here. The joins at the stretch's ends see the
//     segments their neighbours gave them (length 1, the second and last but one vertices being kept): the same
//     points, the inner join's limit (which depends on the segments' lengths) included.
void VectorCanvas::lineToColumns(double x0, const double* y, int count)
{
    agg::path_storage& path = impl->path;
    const bool keepAll = impl->transform.shy != 0.0;
    for (int i = 0; i < count;) {
        int last = i;
        while (last + 1 < count && y[last + 1] == y[i])
            ++last;
        if (keepAll || last - i < 4) {
            for (; i <= last; ++i)
                path.line_to(x0 + i, y[i]);
            continue;
        }
        path.line_to(x0 + i, y[i]);
        path.line_to(x0 + i + 1, y[i]);
        for (int k = i + 1; k < last - 1;) {
            int step = 1;
            while (2 * step <= last - 1 - k)
                step *= 2;
            k += step;
            path.line_to(x0 + k, y[k]);
        }
        path.line_to(x0 + last, y[last]);
        i = last + 1;
    }
}

void VectorCanvas::closePolygon() { impl->path.close_polygon(); }

void VectorCanvas::smoothCubicCurveTo(double xCtrl2, double yCtrl2, double xTo, double yTo)
{
    impl->path.curve4(xCtrl2, yCtrl2, xTo, yTo);
}

void VectorCanvas::arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y)
{
    impl->path.arc_to(rx, ry, angle, largeArc, sweep, x, y);
}

void VectorCanvas::arcRel(double rx, double ry, double angle, bool largeArc, bool sweep, double dx, double dy)
{
    impl->path.arc_rel(rx, ry, angle, largeArc, sweep, dx, dy);
}

void VectorCanvas::addEllipse(double cx, double cy, double rx, double ry, int direction)
{
    agg::bezier_arc arc(cx, cy, rx, ry, 0.0, direction == 1 ? kTwoPi : -kTwoPi);
    impl->path.concat_path(arc);
    impl->path.close_polygon();
}

unsigned VectorCanvas::getPathVertexCount() const { return impl->path.total_vertices(); }

unsigned VectorCanvas::getPathVertex(unsigned index, double* x, double* y) const
{
    double vx = 0.0, vy = 0.0;
    unsigned cmd = agg::path_cmd_stop;
    if (index < impl->path.total_vertices()) {
        cmd = impl->path.vertex(index, &vx, &vy);
    }
    if (x != nullptr) {
        *x = vx;
    }
    if (y != nullptr) {
        *y = vy;
    }
    return cmd;
}

// ---- Shapes ----------------------------------------------------------------------------------------------------

double VectorCanvas::Impl::arcScale() const
{
    const double a = transform.sx + transform.shx;
    const double b = transform.shy + transform.sy;
    return std::sqrt(a * a + b * b) * 1.4142136;
}

void VectorCanvas::drawRectangle(double x1, double y1, double x2, double y2)
{
    agg::path_storage& path = impl->path;
    path.remove_all();
    path.move_to(x1, y1);
    path.line_to(x2, y1);
    path.line_to(x2, y2);
    path.line_to(x1, y2);
    path.close_polygon();
    impl->drawPath(2);
}

void VectorCanvas::drawTriangle(double x1, double y1, double x2, double y2, double x3, double y3)
{
    agg::path_storage& path = impl->path;
    path.remove_all();
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    path.line_to(x3, y3);
    path.close_polygon();
    impl->drawPath(2);
}

void VectorCanvas::drawPolygon(const double* xy, unsigned count)
{
    impl->path.remove_all();
    impl->path.concat_poly(xy, xy == nullptr ? 0u : count, true);
    impl->drawPath(2);
}

void VectorCanvas::drawPolyline(const double* xy, unsigned count)
{
    impl->path.remove_all();
    impl->path.concat_poly(xy, xy == nullptr ? 0u : count, false);
    impl->drawPath(1);
}

void VectorCanvas::drawStar(double cx, double cy, double r1, double r2, double startAngle, int numRays)
{
    agg::path_storage& path = impl->path;
    path.remove_all();
    if (numRays > 0) {
        const double da = kPi / double(numRays);
        double a = startAngle;
        for (int i = 0; i < numRays; ++i) {
            const double x = cx + r2 * std::cos(a), y = cy + r2 * std::sin(a);
            if (i == 0) {
                path.move_to(x, y);
            } else {
                path.line_to(x, y);
            }
            a += da;
            path.line_to(cx + r1 * std::cos(a), cy + r1 * std::sin(a));
            a += da;
        }
    }
    path.close_polygon();
    impl->drawPath(2);
}

void VectorCanvas::drawEllipse(double cx, double cy, double rx, double ry)
{
    impl->path.remove_all();
    agg::bezier_arc arc(cx, cy, rx, ry, 0.0, kTwoPi);
    impl->path.concat_path(arc);
    impl->path.close_polygon();
    impl->drawPath(2);
}

void VectorCanvas::drawArc(double cx, double cy, double rx, double ry, double start, double sweep)
{
    impl->path.remove_all();
    agg::bezier_arc arc(cx, cy, rx, ry, start, sweep);
    impl->path.concat_path(arc);
    impl->drawPath(2);
}

void VectorCanvas::drawRingSegment(double cx, double cy, double rx1, double ry1, double rx2, double ry2,
                                   double start, double sweep)
{
    impl->path.remove_all();
    agg::bezier_arc outer(cx, cy, rx1, ry1, start, sweep);
    impl->path.concat_path(outer);
    agg::bezier_arc inner(cx, cy, rx2, ry2, start + sweep, -sweep);
    impl->path.join_path(inner);
    impl->path.close_polygon();
    impl->drawPath(2);
}

void VectorCanvas::drawQuadraticCurve(double x1, double y1, double x2, double y2, double x3, double y3)
{
    impl->path.remove_all();
    impl->path.move_to(x1, y1);
    impl->path.curve3(x2, y2, x3, y3);
    impl->drawPath(1);
}

void VectorCanvas::drawCubicCurve(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                  double y4)
{
    impl->path.remove_all();
    impl->path.move_to(x1, y1);
    impl->path.curve4(x2, y2, x3, y3, x4, y4);
    impl->drawPath(1);
}

void VectorCanvas::drawRoundedRect(double x1, double y1, double x2, double y2, double r)
{
    impl->path.remove_all();
    agg::rounded_rect shape(x1, y1, x2, y2, r);
    shape.normalize_radius();
    shape.approximation_scale(impl->arcScale());
    impl->path.concat_path(shape);
    impl->drawPath(2);
}

void VectorCanvas::drawRoundedRectXY(double x1, double y1, double x2, double y2, double rx, double ry)
{
    impl->path.remove_all();
    agg::rounded_rect shape(x1, y1, x2, y2, 0.0);
    shape.radius(rx, ry);
    shape.normalize_radius();
    impl->path.concat_path(shape);
    impl->drawPath(2);
}

void VectorCanvas::drawRoundedRectCorners(double x1, double y1, double x2, double y2, double r1, double r2,
                                          double r3, double r4)
{
    impl->path.remove_all();
    agg::rounded_rect shape(x1, y1, x2, y2, 0.0);
    shape.radius(r1, r1, r2, r2, r3, r3, r4, r4);
    shape.normalize_radius();
    shape.approximation_scale(impl->arcScale());
    impl->path.concat_path(shape);
    impl->drawPath(2);
}

void VectorCanvas::drawRoundedQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4, double r1, double r2, double r3, double r4)
{
    impl->path.remove_all();
    RoundedQuad quad;
    quad.setCorners(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), x3, y3, x4, y4);
    quad.setRadii(r1, r2, r3, r4);
    quad.approximationScale(impl->arcScale());
    quad.status = 0;
    impl->path.concat_path(quad);
    impl->drawPath(2);
}
