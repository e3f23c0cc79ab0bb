/*
 * Takes the finished pixels of a view's unchanging drawing out of the canvas and puts them back in
 * later draws. Both directions locate the rectangle through devicePlace, so a layer kept at one
 * device position is not reused at another. kept_ decides whether the stored pixels, place and key
 * count at all.
 */
#include "editor/common/StaticLayer.h"

#include "toolkit/drawing/CPaintContext.h"

#include <cmath>
#include <cstring>

bool StaticLayer::Key::operator==(const Key& other) const
{
    if (count != other.count)
        return false;
    // A NaN equals nothing, itself included, so a key holding one never matches and its layers are
    // drawn again each time.
    for (int i = 0; i < count; ++i)
        if (!(values[i] == other.values[i]))
            return false;
    return true;
}

StaticLayer::Clip::Clip(CPaintContext* context, const CViewRect& rect) : context_(context)
{
    context_->getClipRect(saved_);
    // The canvas's clip box is inclusive: the far edge one pixel in leaves exactly rect's pixels.
    CViewRect clip(rect.left, rect.top, rect.right - 1.0, rect.bottom - 1.0);
    // Cutting to the saved clip lets the static drawing narrow the clip but never widen it.
    clip.intersect(saved_);
    context_->setClipRect(clip);
}

StaticLayer::Clip::~Clip()
{
    context_->setClipRect(saved_);
}

bool StaticLayer::devicePlace(CPaintContext* context, const CViewRect& rect, int& x, int& y, int& w, int& h)
{
    VectorCanvas* canvas = context != nullptr ? context->getCanvas() : nullptr;
    if (canvas == nullptr || !(canvas->getTransform() == CanvasTransform()))
        return false;
    const double left = rect.left + context->getOffset().x;
    const double top = rect.top + context->getOffset().y;
    const double width = rect.right - rect.left;
    const double height = rect.bottom - rect.top;
    // NaN fails the floor test and infinity the size limit, so the casts below only see whole
    // numbers that fit an int. A left of 10 with an offset of 0.5 gives 10.5 and is refused.
    for (double v : {left, top, width, height})
        if (!(std::floor(v) == v) || std::fabs(v) > 1.0e6)
            return false;
    if (width < 1.0 || height < 1.0)
        return false;
    x = static_cast<int>(left);
    y = static_cast<int>(top);
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

bool StaticLayer::matches(CPaintContext* context, const CViewRect& rect, const Key& key) const
{
    int x = 0, y = 0, w = 0, h = 0;
    return kept_ && key == key_ && devicePlace(context, rect, x, y, w, h) && x == x_ && y == y_ &&
           w == static_cast<int>(image_.width) && h == image_.height;
}

bool StaticLayer::copyTo(CPaintContext* context, const CViewRect& rect, const Key& key) const
{
    if (!matches(context, rect, key))
        return false;
    context->getCanvas()->copyImage(image_, x_, y_);
    return true;
}

void StaticLayer::keep(CPaintContext* context, const CViewRect& rect, const Key& key)
{
    // Cleared first, so that each early return below leaves nothing kept rather than the previous
    // layer.
    kept_ = false;
    int x = 0, y = 0, w = 0, h = 0;
    if (!devicePlace(context, rect, x, y, w, h))
        return;
    VectorCanvas* canvas = context->getCanvas();
    int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    // The box includes its far edge: with x 10 and w 20 the last column is 29, so clipX2 must be
    // at least 29.
    canvas->getRendererClipBox(&clipX1, &clipY1, &clipX2, &clipY2);
    // The clip in force may be the static drawing's (rect less its far column and row) or any wider one.
    if (clipX1 > x || clipY1 > y || clipX2 < x + w - 1 || clipY2 < y + h - 1)
        return;
    CanvasImage target;
    canvas->getTargetImage(&target);
    if (target.firstRow == nullptr || x < 0 || y < 0 || x + w > static_cast<int>(target.width) ||
        y + h > target.height)
        return;
    const size_t rowBytes = 4 * static_cast<size_t>(w);
    pixels_.resize(rowBytes * static_cast<size_t>(h));
    // Made after the resize, which may move the storage the image points into.
    image_ = CanvasImage::make(pixels_.data(), static_cast<unsigned>(w), h, static_cast<int>(rowBytes));
    for (int row = 0; row < h; ++row)
        memcpy(image_.row(row), target.row(y + row) + 4 * static_cast<size_t>(x), rowBytes);
    x_ = x;
    y_ = y;
    key_ = key;
    kept_ = true;
}
