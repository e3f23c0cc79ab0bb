#include "editor/scopes/ScopeEnvelopeHistory.h"

#include "editor/common/GuiColours.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr CanvasColor kEnvelopeA{255, 0, 0, 200};
constexpr CanvasColor kEnvelopeB{59, 204, 51, 255};
constexpr CanvasColor kOverlapFill{161, 163, 193, 255};
constexpr CanvasColor kOverlapLine{0, 0, 0, 255};

// The sharp layer: the three polygons (A, B, their common area), each filled then stroked.
struct SharpPolygon {
    CanvasColor fill, line;
    double lineWidth;
};
// The first two, the envelopes, are the glow's source too.
constexpr int kSharpPolygonCount = 3;
constexpr int kEnvelopePolygons = 2;
constexpr SharpPolygon kSharpPolygons[kSharpPolygonCount] = {
    {kEnvelopeA, kEnvelopeA, 1.0}, {kEnvelopeB, kEnvelopeB, 1.0}, {kOverlapFill, kOverlapLine, 0.5}};

// The columns a scroll leaves wrong beside either end. The stroke's joins reach furthest: the outer ones, round,
// half the line width round the point; the inner ones, mitred, along the shorter of their segments, which span
// one column, and half the line width across it. So a point's joins touch, of its column c, the columns c - 2 to
// c + 1 (at the polygon's ends, where one segment is the vertical closing edge, only those on the other one's
// side): the new closing edge at the left end changes columns 0 and 1; the old one at the right end, moved to the
// column c, changes c - 2 to c, and the new points the columns from c + 1 on.
constexpr int kLeftEdgeColumns = 2;
constexpr int kRightEdgeColumns = 3;
// Points drawn beyond a strip x1..x2, so that every join that reaches into it is drawn as in the whole polygon and
// the sub-polygon's own end joins stay outside it: from the point x1 - 2 (its joins reach up to x1 - 1 + 1/2; the
// point x1 - 1's reach into x1) to the point x2 + 3 (its joins reach down to x2 + 1 + 1/2; the point x2 + 2's reach
// into x2).
constexpr int kPointsBefore = 2;
constexpr int kPointsAfter = 3;
// The glow's blur radius in whole pixels, as the canvas rounds it.
constexpr int kBlurRadius = static_cast<int>(ScopeEnvelopeHistory::kGlowRadius + 0.5);

// Copies the columns x1..x2-1 of every row from one image to another of the same size.
void copyColumns(const CanvasImage& from, const CanvasImage& to, int x1, int x2)
{
    if (x2 <= x1)
        return;
    const size_t bytes = 4u * static_cast<size_t>(x2 - x1);
    for (int y = 0; y < to.height; ++y)
        std::memcpy(to.row(y) + 4 * x1, from.row(y) + 4 * x1, bytes);
}

// Clears the columns x1..x2-1 of every row (transparent black).
void clearColumns(const CanvasImage& image, int x1, int x2)
{
    if (x2 <= x1)
        return;
    for (int y = 0; y < image.height; ++y)
        std::memset(image.row(y) + 4 * x1, 0, 4u * static_cast<size_t>(x2 - x1));
}

// The first and last rows in which some pixel of the columns x1..x2-1 is not transparent black (first > last when
// none is).
void occupiedRows(const CanvasImage& image, int x1, int x2, int& first, int& last)
{
    first = image.height;
    last = -1;
    const size_t bytes = 4u * static_cast<size_t>(std::max(0, x2 - x1));
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.row(y) + 4 * x1;
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t eight;
            std::memcpy(&eight, row + i, 8);
            if (eight != 0)
                break;
        }
        bool occupied = i + 8 <= bytes;
        for (; !occupied && i < bytes; ++i)
            occupied = row[i] != 0;
        if (occupied) {
            first = std::min(first, y);
            last = y;
        }
    }
}

// Blurs the glow's strip x1..x2 (inclusive) of the canvas's image (a copy of the source, read a radius wider):
// across in the region and down in the columns down1..down2. The blur of transparent black is transparent black and
// the pass across keeps to its row, so it runs over the source's occupied rows only; the pass down keeps to its
// column and clamps at the region's ends, so it runs over the rows within a radius of them, where the clamped rows
// are transparent as the rows beyond them are.
void blurStrip(VectorCanvas& canvas, const CanvasImage& image, int x1, int x2, int down1, int down2, int radius)
{
    int first, last;
    occupiedRows(image, x1, x2 + 1, first, last);
    if (first > last)
        return; // all transparent: so is its blur
    const int h = image.height;
    // The canvas blurs regions of two rows or more.
    const int across1 = std::max(0, std::min(first, h - 2));
    canvas.stackBlur(x1, across1, x2, std::max(last, across1 + 1), radius, 0.0);
    canvas.stackBlur(down1, std::max(0, first - radius), down2, std::min(h - 1, last + radius), 0.0, radius);
}

float clampUnit(float v) noexcept
{
    // NaN stays out: a comparison that fails leaves the bound.
    return v >= 1.0f ? 1.0f : (v > -1.0f ? v : -1.0f);
}

} // namespace

ScopeEnvelopeHistory::ScopeEnvelopeHistory() : ScopeHistoryBase(kDefaultWindowMs, 2) {}

ScopeEnvelopeHistory::~ScopeEnvelopeHistory() = default;

// ---- Settings (UI) ----

void ScopeEnvelopeHistory::reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    lowA_.clear();
    highA_.clear();
    lowB_.clear();
    highB_.clear();
    collected_ = 0;
    newData_ = true;
    scrolled_ = -1;
    flatRun_ = points_;
}

void ScopeEnvelopeHistory::setGlowOff(bool off)
{
    glowOff_ = off;
    std::lock_guard<std::mutex> guard(lock_);
    newData_ = true;
    scrolled_ = -1;
}

void ScopeEnvelopeHistory::sizeFor(int width, int height)
{
    points_ = 0;
    capacity_ = 0;
    collected_ = 0;
    if (width <= 0 || height <= 0)
        return;
    if (!(lowA_.resize(width) && highA_.resize(width) && lowB_.resize(width) && highB_.resize(width) &&
          sizeAccumulators(width)))
        return;
    applyWindow();
    newData_ = true;
    scrolled_ = -1;
    flatRun_ = width; // all zero

    polygonA_.assign(static_cast<size_t>(4 * width), 0.0);
    polygonB_.assign(static_cast<size_t>(4 * width), 0.0);
    overlap_.assign(static_cast<size_t>(4 * width), 0.0);
    subPolygon_.assign(static_cast<size_t>(4 * width), 0.0);
    // The scrolled covers and images in rows of twice the width, the window at their start.
    margin_ = width;
    origin_ = 0;
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t rowsArea = static_cast<size_t>(width + margin_) * static_cast<size_t>(height);
    pixels_.assign(4u * rowsArea, 0);
    glowSourcePixels_.assign(4u * rowsArea, 0);
    glowPixels_.assign(4u * rowsArea, 0);
    coverBytes_.assign(kSharpPasses * rowsArea, 0);
    placeWindow(width, height);
    scratchPixels_.assign(4u * area, 0);
    scratch_ = CanvasImage::make(scratchPixels_.data(), static_cast<unsigned>(width), height, width * 4);
    if (!canvas_)
        canvas_ = std::make_unique<VectorCanvas>();

    // The rasteriser keeps its cell storage and grows it to the most cells a path has needed. A zigzag across
    // the whole height at every column, with a stroke wider than any drawn here, needs more cells than any
    // envelope or strip of this size: drawn once now, later redraws allocate nothing.
    for (int i = 0; i < width; ++i) {
        const size_t front = static_cast<size_t>(2 * i);
        const size_t back = static_cast<size_t>(2 * (2 * width - 1 - i));
        subPolygon_[front] = i;
        subPolygon_[front + 1] = (i & 1) != 0 ? height : 0;
        subPolygon_[back] = i;
        subPolygon_[back + 1] = (i & 1) != 0 ? 0 : height;
    }
    canvas_->attachImage(scratch_);
    canvas_->setLineWidth(4.0);
    canvas_->setFillColor(kEnvelopeA);
    canvas_->setLineColor(kEnvelopeA);
    canvas_->drawPolygon(subPolygon_.data(), static_cast<unsigned>(2 * width));
    canvas_->attachImage(image_);
}

void ScopeEnvelopeHistory::placeWindow(int width, int height)
{
    const int stride = width + margin_;
    const size_t origin = static_cast<size_t>(origin_);
    image_ = CanvasImage::make(pixels_.data() + 4u * origin, static_cast<unsigned>(width), height, 4 * stride);
    glowSource_ =
        CanvasImage::make(glowSourcePixels_.data() + 4u * origin, static_cast<unsigned>(width), height, 4 * stride);
    glow_ = CanvasImage::make(glowPixels_.data() + 4u * origin, static_cast<unsigned>(width), height, 4 * stride);
    const size_t maskBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    for (int pass = 0; pass < kSharpPasses; ++pass) {
        covers_[pass].firstRow = coverBytes_.data() + static_cast<size_t>(pass) * maskBytes + origin;
        covers_[pass].width = static_cast<uint32_t>(width);
        covers_[pass].height = height;
        covers_[pass].stride = stride;
    }
}

void ScopeEnvelopeHistory::scrollLeft(int k)
{
    const int w = static_cast<int>(image_.width);
    const int h = image_.height;
    if (origin_ + k <= margin_) {
        origin_ += k;
    } else {
        // The window's columns k..w-1 go back to the rows' start.
        const int stride = w + margin_;
        const size_t from = static_cast<size_t>(origin_ + k);
        const size_t kept = static_cast<size_t>(w - k);
        const auto moveBack = [&](unsigned char* rows, size_t pixelBytes) {
            for (int y = 0; y < h; ++y) {
                unsigned char* row = rows + static_cast<size_t>(y) * static_cast<size_t>(stride) * pixelBytes;
                std::memmove(row, row + from * pixelBytes, kept * pixelBytes);
            }
        };
        moveBack(pixels_.data(), 4);
        if (!glowOff_) {
            moveBack(glowSourcePixels_.data(), 4);
            moveBack(glowPixels_.data(), 4);
        }
        const size_t maskBytes = static_cast<size_t>(stride) * static_cast<size_t>(h);
        for (int pass = 0; pass < kSharpPasses; ++pass)
            moveBack(coverBytes_.data() + static_cast<size_t>(pass) * maskBytes, 1);
        origin_ = 0;
    }
    placeWindow(w, h);
}

// ---- Feeding (audio) ----

bool ScopeEnvelopeHistory::push(const float* a, const float* b, int count) noexcept
{
    if (a == nullptr || b == nullptr || count <= 0)
        return false;
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || points_ == 0 || capacity_ == 0)
        return false;
    float* accA = accumulators_[0].data();
    float* accB = accumulators_[1].data();
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        accA[collected_] = a[i];
        accB[collected_] = b[i];
        if (++collected_ >= samplesPerPoint_)
            changed = completePoint() || changed;
    }
    return changed;
}

bool ScopeEnvelopeHistory::completePoint() noexcept
{
    const int n = collected_;
    collected_ = 0;
    const float* accA = accumulators_[0].data();
    const float* accB = accumulators_[1].data();
    float lowA = 999.0f, highA = -999.0f, lowB = 999.0f, highB = -999.0f;
    for (int i = 0; i < n; ++i) {
        lowA = std::min(lowA, accA[i]);
        highA = std::max(highA, accA[i]);
        lowB = std::min(lowB, accB[i]);
        highB = std::max(highB, accB[i]);
    }
    const size_t kept = sizeof(float) * static_cast<size_t>(points_ - 1);
    float* arrays[4] = {lowA_.data(), highA_.data(), lowB_.data(), highB_.data()};
    const float values[4] = {lowA, highA, lowB, highB};
    bool sameAsNewest = true;
    for (int k = 0; k < 4; ++k) {
        const float shaped = ScopeCommon::shape(clampUnit(values[k]));
        sameAsNewest = sameAsNewest && shaped == arrays[k][points_ - 1];
        memmove(arrays[k], arrays[k] + 1, kept);
        arrays[k][points_ - 1] = shaped;
    }
    // A flat history that takes one more equal point stays what it was.
    const bool moved = !(sameAsNewest && flatRun_ >= points_);
    flatRun_ = sameAsNewest ? std::min(flatRun_ + 1, points_) : 1;
    const bool owed = scrolled_ < 0;
    newData_ = true;
    if (scrolled_ >= 0 && scrolled_ < points_)
        ++scrolled_;
    if (windowChanged_)
        applyWindow();
    return moved || owed;
}

// ---- Drawing (UI) ----

void ScopeEnvelopeHistory::draw(CPaintContext* context, const CViewRect& rect, CPngBitmap* background)
{
    const double width = rect.right - rect.left;
    const double height = rect.bottom - rect.top;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);

    bool sized = false;
    bool redraw = false;
    int scrolled = -1;
    float window;
    float rate;
    {
        std::lock_guard<std::mutex> guard(lock_);
        window = window_;
        rate = sampleRate_;
        if (points_ == 0 || points_ != w || image_.height != h) {
            sizeFor(w, h);
            sized = true;
        } else if (newData_) {
            newData_ = false;
            buildPolygons(height * 0.5);
            redraw = true;
            scrolled = scrolled_;
            scrolled_ = 0;
        }
    }

    // Under the envelopes: the background and the time marks. Over an opaque background that covers the view they
    // depend on nothing else, so they are kept and copied until the window, the rate, the view or the background
    // changes.
    const bool keepable = background != nullptr && background->isOpaque() && background->getWidth() >= width &&
                          background->getHeight() >= height;
    StaticLayer::Key key;
    key.add(static_cast<double>(window)).add(static_cast<double>(rate)).add(background);
    if (keepable && marksLayer_.copyTo(context, rect, key)) {
        // The context's state as the marks leave it.
        context->setLineWidth(0.5);
        context->setLineColor(kGuiPaleBlue120);
        ScopeCommon::selectLabelFont(context);
    } else {
        // The bitmap keeps to rect's pixels by itself (it pulls the clip in).
        if (background != nullptr)
            background->draw(context, rect, CViewPoint());
        {
            StaticLayer::Clip clip(context, rect);
            context->setLineWidth(0.5);
            context->setLineColor(kGuiPaleBlue120);
            ScopeCommon::selectLabelFont(context);
            ScopeCommon::drawTimeMarks(context, rect, window, 8.0);
        }
        if (keepable)
            marksLayer_.keep(context, rect, key);
        else
            marksLayer_.drop();
    }
    // A draw that sized the history shows the marks only.
    if (sized)
        return;

    if (redraw)
        renderImage(scrolled);
    const CViewPoint& offset = context->getOffset();
    if (VectorCanvas* target = context->getCanvas())
        target->blendImage(image_, rect.left + offset.x, rect.top + offset.y, 255);
}

void ScopeEnvelopeHistory::buildPolygons(double halfHeight)
{
    const int p = points_;
    const double c = halfHeight;
    const double scale = halfHeight * kEnvelopeScale;
    for (int i = 0; i < p; ++i) {
        const double x = i;
        const double lowAY = c + lowA_[i] * scale;
        const double highAY = c + highA_[i] * scale;
        const double lowBY = c + lowB_[i] * scale;
        const double highBY = c + highB_[i] * scale;
        const size_t front = static_cast<size_t>(2 * i);
        const size_t back = static_cast<size_t>(2 * (2 * p - 1 - i));
        polygonA_[front] = x;
        polygonA_[front + 1] = lowAY;
        polygonA_[back] = x;
        polygonA_[back + 1] = highAY;
        polygonB_[front] = x;
        polygonB_[front + 1] = lowBY;
        polygonB_[back] = x;
        polygonB_[back + 1] = highBY;
        overlap_[front] = x;
        overlap_[front + 1] = std::max(lowAY, lowBY);
        overlap_[back] = x;
        overlap_[back + 1] = std::min(highAY, highBY);
    }
}

void ScopeEnvelopeHistory::setSubPolygonPath(const std::vector<double>& xy, int first, int last)
{
    // The front (lower edge) of the points first..last-1, then their back (upper edge) from last-1 down, closed.
    const int p = points_;
    VectorCanvas& canvas = *canvas_;
    canvas.resetPath();
    canvas.moveTo(xy[static_cast<size_t>(2 * first)], xy[static_cast<size_t>(2 * first + 1)]);
    for (int i = first + 1; i < last; ++i)
        canvas.lineTo(xy[static_cast<size_t>(2 * i)], xy[static_cast<size_t>(2 * i + 1)]);
    for (int i = 2 * p - last; i < 2 * p - first; ++i)
        canvas.lineTo(xy[static_cast<size_t>(2 * i)], xy[static_cast<size_t>(2 * i + 1)]);
    canvas.closePolygon();
}

void ScopeEnvelopeHistory::setSubPolygonOutline(const std::vector<double>& xy, int first, int last)
{
    // The sub-polygon's edges less its closing edges where the whole polygon has none (not at its ends), as open
    // lines: their strokes there, and the caps that end the lines instead, stay beside the strip.
    const int p = points_;
    const bool leftEnd = first == 0, rightEnd = last == p;
    if (leftEnd && rightEnd) {
        setSubPolygonPath(xy, first, last);
        return;
    }
    VectorCanvas& canvas = *canvas_;
    const auto point = [&](int i, bool move) {
        if (move)
            canvas.moveTo(xy[static_cast<size_t>(2 * i)], xy[static_cast<size_t>(2 * i + 1)]);
        else
            canvas.lineTo(xy[static_cast<size_t>(2 * i)], xy[static_cast<size_t>(2 * i + 1)]);
    };
    canvas.resetPath();
    if (leftEnd) {
        // The back from last-1 down, the closing edge at the left end, the front.
        for (int i = 2 * p - last; i < 2 * p - first; ++i)
            point(i, i == 2 * p - last);
        for (int i = first; i < last; ++i)
            point(i, false);
    } else {
        // The front, then (at the right end) the closing edge and the back from last-1 down, else the back alone.
        for (int i = first; i < last; ++i)
            point(i, i == first);
        for (int i = 2 * p - last; i < 2 * p - first; ++i)
            point(i, !rightEnd && i == 2 * p - last);
    }
}

void ScopeEnvelopeHistory::captureSharp(int first, int last, int x1, int x2)
{
    const std::vector<double>* polygons[3] = {&polygonA_, &polygonB_, &overlap_};
    const int y2 = image_.height - 1;
    for (int i = 0; i < kSharpPolygonCount; ++i) {
        setSubPolygonPath(*polygons[i], first, last);
        canvas_->setLineWidth(kSharpPolygons[i].lineWidth);
        canvas_->captureCoverage(0, covers_[2 * i], x1, 0, x2, y2);
        setSubPolygonOutline(*polygons[i], first, last);
        canvas_->captureCoverage(1, covers_[2 * i + 1], x1, 0, x2, y2);
    }
}

void ScopeEnvelopeHistory::blendSharp(int polygons, int x1, int x2)
{
    const int y2 = image_.height - 1;
    for (int i = 0; i < polygons; ++i) {
        canvas_->setFillColor(kSharpPolygons[i].fill);
        canvas_->setLineColor(kSharpPolygons[i].line);
        canvas_->blendCoverage(covers_[2 * i], true, x1, 0, x2, y2);
        canvas_->blendCoverage(covers_[2 * i + 1], false, x1, 0, x2, y2);
    }
}

void ScopeEnvelopeHistory::renderImage(int scrolled)
{
    if (scrolled == 0)
        return; // nothing completed since the last redraw: the images stand
    const int w = static_cast<int>(image_.width);
    // The strips of a scroll by k: the k new columns and the closing edges' columns beside them, and with the glow
    // the blur radius more on both sides, of which the blurred regions (a radius beyond) must stay apart.
    const int reach = kLeftEdgeColumns + kRightEdgeColumns + (glowOff_ ? 0 : 4 * kBlurRadius) + kPointsBefore +
                      kPointsAfter;
    if (scrolled < 0 || scrolled + reach > w)
        renderWhole();
    else
        renderScrolled(scrolled);
    canvas_->attachImage(image_);
}

void ScopeEnvelopeHistory::renderWhole()
{
    lastRenderWhole_ = true;
    VectorCanvas& canvas = *canvas_;
    const int w = static_cast<int>(image_.width);
    canvas.attachImage(image_);
    captureSharp(0, points_, 0, w - 1);
    if (!glowOff_) {
        // The glow's source is the envelopes' passes of the sharp layer on transparent.
        canvas.attachImage(glowSource_);
        canvas.clearAll(0, 0, 0, 0);
        blendSharp(kEnvelopePolygons, 0, w - 1);
        copyColumns(glowSource_, glow_, 0, w);
        canvas.attachImage(glow_);
        canvas.stackBlur(0, 0, static_cast<int>(glow_.width) - 1, glow_.height - 1, kGlowRadius, kGlowRadius);
        copyColumns(glow_, image_, 0, w);
        canvas.attachImage(image_);
    } else {
        canvas.attachImage(image_);
        canvas.clearAll(0, 0, 0, 0);
    }
    blendSharp(kSharpPolygonCount, 0, w - 1);
}

void ScopeEnvelopeHistory::renderScrolled(int k)
{
    lastRenderWhole_ = false;
    VectorCanvas& canvas = *canvas_;
    const int w = static_cast<int>(image_.width);
    const int p = points_;

    // The sharp layer's covers move with the picture; only the columns beside the closing edges and the new ones
    // are captured again, from polygons of the points around them (which close outside those columns).
    scrollLeft(k);
    int leftEnd = kLeftEdgeColumns;
    int rightStart = w - k - kRightEdgeColumns;
    canvas.attachImage(image_);
    captureSharp(0, std::min(p, leftEnd - 1 + kPointsAfter + 1), 0, leftEnd - 1);
    captureSharp(std::max(0, rightStart - kPointsBefore), p, rightStart, w - 1);

    // Columns left of leftEnd and from rightStart on are drawn again; between them each image is the old one moved.
    if (!glowOff_) {
        // The glow's source: its edge strips, the envelopes' covers blended on transparent.
        clearColumns(glowSource_, 0, leftEnd);
        clearColumns(glowSource_, rightStart, w);
        canvas.attachImage(glowSource_);
        blendSharp(kEnvelopePolygons, 0, leftEnd - 1);
        blendSharp(kEnvelopePolygons, rightStart, w - 1);

        // The glow: a column depends on the source's columns within the radius, clamped at the image's edges, so
        // the strips widen by the radius; each is blurred across from a region a radius wider still, which clamps
        // only where the image does. The pass down keeps to its column, so it runs over the strips alone.
        const int r = kBlurRadius;
        copyColumns(glowSource_, scratch_, 0, leftEnd + 2 * r);
        copyColumns(glowSource_, scratch_, rightStart - 2 * r, w);
        canvas.attachImage(scratch_);
        blurStrip(canvas, scratch_, 0, leftEnd + 2 * r - 1, 0, leftEnd + r - 1, r);
        blurStrip(canvas, scratch_, rightStart - 2 * r, w - 1, rightStart - r, w - 1, r);
        leftEnd += r;
        rightStart -= r;
        copyColumns(scratch_, glow_, 0, leftEnd);
        copyColumns(scratch_, glow_, rightStart, w);
    }

    // The picture's strips: the glow's (or clear) with the sharp layer blended over them.
    if (!glowOff_) {
        copyColumns(glow_, image_, 0, leftEnd);
        copyColumns(glow_, image_, rightStart, w);
    } else {
        clearColumns(image_, 0, leftEnd);
        clearColumns(image_, rightStart, w);
    }
    canvas.attachImage(image_);
    blendSharp(kSharpPolygonCount, 0, leftEnd - 1);
    blendSharp(kSharpPolygonCount, rightStart, w - 1);
}

// ---- Reading ----

bool ScopeEnvelopeHistory::hasNewData() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return newData_;
}

ScopeEnvelopeHistory::Point ScopeEnvelopeHistory::getPoint(int index) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (index < 0 || index >= points_)
        return {};
    return {lowA_[index], highA_[index], lowB_[index], highB_[index]};
}
