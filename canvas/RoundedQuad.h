// A rounded quadrilateral as a vertex source: corners 1 to 4 (left-top, right-top, right-bottom, left-bottom in
// a downward y), each with its own x and y radius, walked like AGG's rounded rectangle. Radii are not normalised.
// Private to the canvas.
#pragma once

#include <agg_arc.h>
#include <agg_basics.h>

class RoundedQuad {
public:
    RoundedQuad() = default;
    // Corners 1 and 2 from the values ordered per axis, corner 3 at (max x, max y) and corner 4 at (min x, max y)
    // of the same rectangle; every radius r; arc approximation scale 1.
    RoundedQuad(double x1, double y1, double x2, double y2, double r);

    void setCorners(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void setRadii(double r1, double r2, double r3, double r4);
    void approximationScale(double scale) { arc.approximation_scale(scale); }
    void rewind(unsigned) { status = 0; }
    unsigned vertex(double* x, double* y);

    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    double rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0, rx3 = 0, ry3 = 0, rx4 = 0, ry4 = 0;
    unsigned status = 0;

private:
    agg::arc arc;
};
