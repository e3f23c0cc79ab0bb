/*
 * Paints into one image through a vector canvas, offering one-call shapes, text, and pieces built
 * out of them. Each shape sets the fill or line state it needs before drawing, so calls do not
 * depend on colours left by earlier ones. What they do share is the canvas transform, with the
 * offset kept beside it. The panel pieces stack shapes from back to front, so their order is part
 * of the look. The glow runs a second painter on a temporary layer, blurs that layer and blends it
 * onto the target.
 */
#include "tools/make_artwork/Painter.h"

#include "tools/make_artwork/Palette.h"

#include <algorithm>
#include <cmath>

namespace Artwork {

namespace {
// Values for the canvas's setBlendMode. Composer::part in Preview.cpp passes the same two numbers
// as literals, so a change here has to be made there too.
constexpr int kBlendAlphaMode = 28;
constexpr int kBlendPlusMode = 12;
}  // namespace

CanvasColor mix(CanvasColor a, CanvasColor b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The difference y - x is taken in int, so a falling channel steps down instead of wrapping:
    // 200 to 100 at t 0.25 gives 175. With t clamped the result stays between x and y, and the
    // cast loses nothing.
    auto channel = [t](uint8_t x, uint8_t y) { return (uint8_t)std::lround(x + (y - x) * t); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

Painter::Painter(ArtImage& target, const Fonts& fonts) : target_(target), fonts_(fonts)
{
    // The painter keeps references to the image and the fonts, so both must outlive it.
    canvas_.attachImage(target_.canvasImage());
}

void Painter::setOffset(double dx, double dy)
{
    // The offset is stored as well as handed to the canvas because glow needs the numbers to place
    // its layer on whole pixels.
    offsetX_ = dx;
    offsetY_ = dy;
    canvas_.setTransform(CanvasTransform::translation(dx, dy));
}

void Painter::fillRect(const Rect& r, CanvasColor c)
{
    canvas_.noLine();
    canvas_.setFillColor(c);
    canvas_.drawRectangle(r.left, r.top, r.right, r.bottom);
}

void Painter::fillRoundRect(const Rect& r, double radius, CanvasColor c)
{
    canvas_.noLine();
    canvas_.setFillColor(c);
    canvas_.drawRoundedRect(r.left, r.top, r.right, r.bottom, radius);
}

void Painter::strokeRoundRect(const Rect& r, double radius, CanvasColor c, double width)
{
    canvas_.noFill();
    canvas_.setLineColor(c);
    canvas_.setLineWidth(width);
    canvas_.drawRoundedRect(r.left, r.top, r.right, r.bottom, radius);
}

void Painter::gradientRoundRect(const Rect& r, double radius, CanvasColor top, CanvasColor bottom)
{
    canvas_.noLine();
    canvas_.setFillLinearGradient(r.left, r.top, r.left, r.bottom, top, bottom, 1.0);
    canvas_.drawRoundedRect(r.left, r.top, r.right, r.bottom, radius);
}

void Painter::fillCircle(double cx, double cy, double radius, CanvasColor c)
{
    canvas_.noLine();
    canvas_.setFillColor(c);
    canvas_.drawEllipse(cx, cy, radius, radius);
}

void Painter::strokeCircle(double cx, double cy, double radius, CanvasColor c, double width)
{
    canvas_.noFill();
    canvas_.setLineColor(c);
    canvas_.setLineWidth(width);
    canvas_.drawEllipse(cx, cy, radius, radius);
}

void Painter::radialCircle(double cx, double cy, double radius, double fx, double fy, double gradientRadius,
                           CanvasColor inner, CanvasColor outer)
{
    canvas_.noLine();
    canvas_.setFillRadialGradient(fx, fy, gradientRadius, inner, outer, 1.0);
    canvas_.drawEllipse(cx, cy, radius, radius);
}

void Painter::linearCircle(double cx, double cy, double radius, double x1, double y1, double x2, double y2,
                           CanvasColor from, CanvasColor to)
{
    canvas_.noLine();
    canvas_.setFillLinearGradient(x1, y1, x2, y2, from, to, 1.0);
    canvas_.drawEllipse(cx, cy, radius, radius);
}

void Painter::ring(double cx, double cy, double outer, double inner, double start, double sweep, CanvasColor c)
{
    // A sweep of practically zero draws nothing; the magnitude is tested, so negative sweeps still
    // draw.
    if (std::fabs(sweep) < 1e-4)
        return;
    canvas_.noLine();
    canvas_.setFillColor(c);
    canvas_.drawRingSegment(cx, cy, outer, outer, inner, inner, start, sweep);
}

void Painter::line(double x1, double y1, double x2, double y2, CanvasColor c, double width)
{
    canvas_.noFill();
    canvas_.setLineColor(c);
    canvas_.setLineWidth(width);
    canvas_.drawLine(x1, y1, x2, y2);
}

void Painter::polygon(const std::vector<double>& xy, CanvasColor c)
{
    canvas_.noLine();
    canvas_.setFillColor(c);
    // The vector holds x, y pairs and the canvas takes the number of points: 8 values make 4
    // points, and an odd last value is dropped.
    canvas_.drawPolygon(xy.data(), (unsigned)(xy.size() / 2));
}

void Painter::selectFont(double size, bool bold)
{
    // textWidth and the two text methods all select the face here, so a measured width belongs to
    // the same face and size that is drawn.
    const std::vector<char>& face = bold ? fonts_.bold : fonts_.regular;
    canvas_.setFont(bold ? "LiberationSans-Bold" : "LiberationSans-Regular", face.data(), (int)face.size(), size, 3,
                    0.0);
}

double Painter::textWidth(const char* text, double size, bool bold)
{
    selectFont(size, bold);
    return canvas_.getTextWidth(text);
}

void Painter::text(double x, double y, const char* text, double size, bool bold, CanvasColor c, int align)
{
    selectFont(size, bold);
    canvas_.noLine();
    canvas_.setFillColor(c);
    // An align other than 1 or 2 counts as 0.
    canvas_.setTextAlignment(align == 2 ? 2 : align == 1 ? 1 : 0, 0);
    canvas_.drawText(x, y, text, false, 0.0, 0.0);
}

void Painter::textIn(const Rect& r, const char* text, double size, bool bold, CanvasColor c, int align)
{
    selectFont(size, bold);
    canvas_.noLine();
    canvas_.setFillColor(c);
    canvas_.setTextAlignment(align == 2 ? 2 : align == 1 ? 1 : 0, 2);
    // The anchor has to match the alignment set above: for a rectangle from 10 to 50 it is 30 when
    // centred, 50 when ending at the right, 10 otherwise.
    const double x = align == 2 ? (r.left + r.right) * 0.5 : align == 1 ? r.right : r.left;
    // Baselines on whole pixels keep small capitals crisp.
    const double y = std::floor((r.top + r.bottom) * 0.5 + 0.5);
    canvas_.drawText(x, y, text, false, 0.0, 0.0);
}

void Painter::plate(const Rect& r, double radius, CanvasColor top, CanvasColor bottom)
{
    // Shadow, outline and face cover one another in this order. The face is inset by one pixel,
    // which leaves the dark shape visible as the rim, and its radius shrinks by the same pixel but
    // not below 0.
    fillRoundRect(r.moved(0, 1), radius, Colors::kShadow);
    fillRoundRect(r, radius, rgba(8, 9, 11));
    const Rect face{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    gradientRoundRect(face, std::max(radius - 1, 0.0), top, bottom);
    // The highlight stops short of the rounded corners, and the half pixel centres its one-pixel
    // width on a single row instead of spreading it over two.
    line(face.left + radius, face.top + 0.5, face.right - radius, face.top + 0.5, Colors::kHighlight, 1.0);
}

void Painter::well(const Rect& r, double radius)
{
    // The light lower edge and the dark rim of a recess, then its floor, darkest under the upper rim.
    fillRoundRect(r.moved(0, 1), radius, rgba(255, 255, 255, 14));
    fillRoundRect(r, radius, rgba(0, 0, 0, 255));
    const Rect floor{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    gradientRoundRect(floor, std::max(radius - 1, 0.0), Colors::kWellTop, Colors::kWellBottom);
    // The shade is 6 pixels high but at most half the floor, so a floor 8 pixels high gets 4. It
    // fades to transparent and lets the floor's own gradient show below.
    const double shade = std::min(6.0, floor.height() * 0.5);
    canvas_.noLine();
    canvas_.setFillLinearGradient(0, floor.top, 0, floor.top + shade, rgba(0, 0, 0, 120), rgba(0, 0, 0, 0), 1.0);
    canvas_.drawRoundedRect(floor.left, floor.top, floor.right, floor.top + shade, std::max(radius - 1, 0.0));
    strokeRoundRect({r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5}, radius, rgba(161, 163, 193, 26),
                    1.0);
}

void Painter::field(const Rect& r, double radius)
{
    fillRoundRect(r.moved(0, 1), radius, rgba(255, 255, 255, 16));
    fillRoundRect(r, radius, Colors::kField);
    strokeRoundRect({r.left + 0.5, r.top + 0.5, r.right - 0.5, r.bottom - 0.5}, radius, Colors::kFieldEdge, 1.0);
    // One row further in than the edge stroke, which already covers the row at r.top + 0.5.
    line(r.left + radius, r.top + 1.5, r.right - radius, r.top + 1.5, rgba(0, 0, 0, 160), 1.0);
}

void Painter::glow(const Rect& bounds, double radius, unsigned strength, bool additive,
                   const std::function<void(Painter&)>& draw)
{
    // Room for the blur to spread on every side; a radius of 3 gives 7 pixels.
    const int margin = (int)std::ceil(radius * 2.0) + 1;
    // The layer starts on a whole target pixel and the fraction stays in the layer's own offset.
    // With bounds.left 10.25, offset 5 and margin 7, originX is 8, the layer offset is -3, and the
    // shape lands at 7.25 in the layer, which is 15.25 on the target.
    const int originX = (int)std::floor(bounds.left + offsetX_) - margin;
    const int originY = (int)std::floor(bounds.top + offsetY_) - margin;
    ArtImage layer((int)std::ceil(bounds.width()) + 2 * margin + 1, (int)std::ceil(bounds.height()) + 2 * margin + 1);
    {
        Painter layerPainter(layer, fonts_);
        layerPainter.setOffset(offsetX_ - originX, offsetY_ - originY);
        draw(layerPainter);
        layerPainter.canvas().stackBlur(0, 0, layer.width() - 1, layer.height() - 1, radius, radius);
    }
    // The offset is subtracted because this canvas's transform adds it again.
    blendImage(layer, originX - offsetX_, originY - offsetY_, strength, additive);
}

void Painter::blendImage(ArtImage& image, double x, double y, unsigned alpha, bool additive)
{
    canvas_.setBlendMode(additive ? kBlendPlusMode : kBlendAlphaMode);
    canvas_.blendImage(image.canvasImage(), x, y, alpha);
    // Shapes drawn later use the same canvas, so the normal mode has to be restored.
    canvas_.setBlendMode(kBlendAlphaMode);
}

}  // namespace Artwork
