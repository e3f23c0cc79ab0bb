#include "editor/scopes/ScopeEnvelopeHistory.h"

#include "editor/window/GuiColours.h"
#include "toolkit/drawing/CPaintContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr CanvasColor kEnvelopeA{255, 0, 0, 200};
constexpr CanvasColor kEnvelopeB{59, 204, 51, 255};
constexpr CanvasColor kOverlapFill{161, 163, 193, 255};
constexpr CanvasColor kOverlapLine{0, 0, 0, 255};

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
}

void ScopeEnvelopeHistory::setGlowOff(bool off)
{
    glowOff_ = off;
    std::lock_guard<std::mutex> guard(lock_);
    newData_ = true;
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

    polygonA_.assign(static_cast<size_t>(4 * width), 0.0);
    polygonB_.assign(static_cast<size_t>(4 * width), 0.0);
    overlap_.assign(static_cast<size_t>(4 * width), 0.0);
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
    image_ = CanvasImage::make(pixels_.data(), static_cast<unsigned>(width), height, width * 4);
    if (!canvas_)
        canvas_ = std::make_unique<VectorCanvas>();
    canvas_->attachImage(image_);
}

// ---- Feeding (audio) ----

void ScopeEnvelopeHistory::push(const float* a, const float* b, int count) noexcept
{
    if (a == nullptr || b == nullptr || count <= 0)
        return;
    std::unique_lock<std::mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || points_ == 0 || capacity_ == 0)
        return;
    float* accA = accumulators_[0].data();
    float* accB = accumulators_[1].data();
    for (int i = 0; i < count; ++i) {
        accA[collected_] = a[i];
        accB[collected_] = b[i];
        if (++collected_ >= samplesPerPoint_)
            completePoint();
    }
}

void ScopeEnvelopeHistory::completePoint() noexcept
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
    for (int k = 0; k < 4; ++k) {
        memmove(arrays[k], arrays[k] + 1, kept);
        arrays[k][points_ - 1] = ScopeCommon::shape(clampUnit(values[k]));
    }
    newData_ = true;
    if (windowChanged_)
        applyWindow();
}

// ---- Drawing (UI) ----

void ScopeEnvelopeHistory::draw(CPaintContext* context, const CViewRect& rect)
{
    const double width = rect.right - rect.left;
    const double height = rect.bottom - rect.top;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);

    bool sized = false;
    bool redraw = false;
    float window;
    {
        std::lock_guard<std::mutex> guard(lock_);
        window = window_;
        if (points_ == 0 || points_ != w || image_.height != h) {
            sizeFor(w, h);
            sized = true;
        } else if (newData_) {
            newData_ = false;
            buildPolygons(height * 0.5);
            redraw = true;
        }
    }

    context->setLineWidth(0.5);
    context->setLineColor(kGuiPaleBlue120);
    ScopeCommon::selectLabelFont(context);
    ScopeCommon::drawTimeMarks(context, rect, window, 8.0);
    // A draw that sized the history shows the marks only.
    if (sized)
        return;

    if (redraw)
        renderImage();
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

void ScopeEnvelopeHistory::drawPolygon(const std::vector<double>& xy, const CanvasColor& fill,
                                       const CanvasColor& line)
{
    canvas_->setFillColor(fill);
    canvas_->setLineColor(line);
    canvas_->drawPolygon(xy.data(), static_cast<unsigned>(xy.size() / 2));
}

void ScopeEnvelopeHistory::renderImage()
{
    VectorCanvas& canvas = *canvas_;
    canvas.clearAll(0, 0, 0, 0);
    canvas.setLineWidth(1.0);
    if (!glowOff_) {
        drawPolygon(polygonA_, kEnvelopeA, kEnvelopeA);
        drawPolygon(polygonB_, kEnvelopeB, kEnvelopeB);
        canvas.stackBlur(0, 0, static_cast<int>(image_.width) - 1, image_.height - 1, kGlowRadius, kGlowRadius);
    }
    drawPolygon(polygonA_, kEnvelopeA, kEnvelopeA);
    drawPolygon(polygonB_, kEnvelopeB, kEnvelopeB);
    canvas.setLineWidth(0.5);
    drawPolygon(overlap_, kOverlapFill, kOverlapLine);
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
