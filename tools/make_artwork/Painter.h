// Drawing helpers of the artwork over the vector canvas: shapes in one call, the two Liberation Sans faces, and
// the recurring pieces of the look (raised plates, wells, dark text fields, soft glows).
#pragma once

#include "editor/common/EditorLayout.h"
#include "tools/make_artwork/ArtImage.h"

#include <functional>
#include <vector>

namespace Artwork {

using EditorLayout::Point;
using EditorLayout::Rect;

// The two faces the editor's texts use (the archive packs the same files).
struct Fonts {
    std::vector<char> regular;
    std::vector<char> bold;
};

class Painter {
public:
    Painter(ArtImage& target, const Fonts& fonts);

    VectorCanvas& canvas() { return canvas_; }
    ArtImage& target() { return target_; }
    // Everything drawn afterwards moves by (dx, dy) pixels (replaces the previous offset).
    void setOffset(double dx, double dy);

    // ---- Shapes (pixels; fills are anti-aliased) ----
    void fillRect(const Rect& r, CanvasColor c);
    void fillRoundRect(const Rect& r, double radius, CanvasColor c);
    void strokeRoundRect(const Rect& r, double radius, CanvasColor c, double width);
    // Vertical gradient from the top edge to the bottom edge.
    void gradientRoundRect(const Rect& r, double radius, CanvasColor top, CanvasColor bottom);
    void fillCircle(double cx, double cy, double radius, CanvasColor c);
    void strokeCircle(double cx, double cy, double radius, CanvasColor c, double width);
    // Radial gradient from the colour at (fx, fy) to the outer colour at the given radius, over the circle.
    void radialCircle(double cx, double cy, double radius, double fx, double fy, double gradientRadius,
                      CanvasColor inner, CanvasColor outer);
    // Linear gradient over the circle from (x1, y1) to (x2, y2).
    void linearCircle(double cx, double cy, double radius, double x1, double y1, double x2, double y2,
                      CanvasColor from, CanvasColor to);
    // Filled annulus between two radii from start over sweep (canvas angles: radians, clockwise on screen).
    void ring(double cx, double cy, double outer, double inner, double start, double sweep, CanvasColor c);
    void line(double x1, double y1, double x2, double y2, CanvasColor c, double width);
    void polygon(const std::vector<double>& xy, CanvasColor c);

    // ---- Text: size in pixels; align 0 starts at x, 1 ends at x, 2 centred on x; y is the baseline ----
    double textWidth(const char* text, double size, bool bold);
    void text(double x, double y, const char* text, double size, bool bold, CanvasColor c, int align = 0);
    // One line centred in the rectangle (capital letters centred vertically).
    void textIn(const Rect& r, const char* text, double size, bool bold, CanvasColor c, int align = 2);

    // ---- Pieces of the look ----
    // A raised panel: gradient face, light top edge, dark outline.
    void plate(const Rect& r, double radius, CanvasColor top, CanvasColor bottom);
    // A recessed area where a view draws its own contents.
    void well(const Rect& r, double radius);
    // A dark field under a text drawn without a background.
    void field(const Rect& r, double radius);
    // A soft glow: what draw paints (in this painter's coordinates, within bounds) is blurred by radius pixels
    // and laid over the target with the given strength (0..255), either normally or added ("plus").
    void glow(const Rect& bounds, double radius, unsigned strength, bool additive,
              const std::function<void(Painter&)>& draw);

    // Lays a whole image over the target at (x, y) pixels (after the offset), blended normally or added.
    void blendImage(ArtImage& image, double x, double y, unsigned alpha, bool additive);

private:
    void selectFont(double size, bool bold);

    ArtImage& target_;
    const Fonts& fonts_;
    VectorCanvas canvas_;
    double offsetX_ = 0.0;
    double offsetY_ = 0.0;
};

// A straight-alpha colour mixed between a and b (t 0..1).
CanvasColor mix(CanvasColor a, CanvasColor b, double t);

}  // namespace Artwork
