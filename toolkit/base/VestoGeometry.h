// The two geometric value types that pass between views, the frame and the draw context: a rectangle of four
// doubles and a point of two. Coordinates are pixels of the frame at zoom factor 1, fractional in general, with y
// growing downwards. No operation reorders a rectangle's edges: one whose left is not less than its right, or
// whose bottom is not below its top, is simply empty.
#pragma once

struct CViewPoint {
    double x = 0.0;
    double y = 0.0;

    CViewPoint() = default;
    CViewPoint(double x_, double y_) : x(x_), y(y_) {}
    CViewPoint& offset(const CViewPoint& d)
    {
        x += d.x;
        y += d.y;
        return *this;
    }
    friend bool operator==(const CViewPoint&, const CViewPoint&) = default;
};

struct CViewRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    CViewRect() = default;
    CViewRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

    double getWidth() const { return right - left; }
    double getHeight() const { return bottom - top; }
    CViewPoint getTopLeft() const { return CViewPoint(left, top); }
    CViewPoint getTopRight() const { return CViewPoint(right, top); }
    // Moves the top-left corner only: right and bottom stay, so the size changes.
    void setTopLeft(const CViewPoint& p)
    {
        left = p.x;
        top = p.y;
    }
    // right = left + s.x, bottom = top + s.y.
    void setSize(const CViewPoint& s)
    {
        right = left + s.x;
        bottom = top + s.y;
    }
    CViewRect& offset(const CViewPoint& d)
    {
        left += d.x;
        right += d.x;
        top += d.y;
        bottom += d.y;
        return *this;
    }
    CViewRect& offset(double dx, double dy) { return offset(CViewPoint(dx, dy)); }
    // Half-open: the right and bottom edges are outside.
    bool pointInside(const CViewPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    bool isEmpty() const { return left >= right || bottom <= top; }
    CViewPoint getCenter() const { return CViewPoint(left + (right - left) * 0.5, top + (bottom - top) * 0.5); }
    // In place. Rectangles that do not overlap give an empty rectangle of width or height 0 at the larger left and
    // the larger top, never a negative one.
    void intersect(const CViewRect& other);
    // In place: the smallest rectangle holding both. An empty rectangle adds nothing; into an empty one the other is
    // taken as it is.
    void unite(const CViewRect& other);
    // Shifts this rectangle (keeping its size) into bounds and returns the shift. One wider (taller) than bounds is
    // aligned with their left (top) edge and sticks out on the other side.
    CViewPoint moveInside(const CViewRect& bounds);

    friend bool operator==(const CViewRect&, const CViewRect&) = default;
};
