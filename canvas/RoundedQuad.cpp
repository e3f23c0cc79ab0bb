/*
 * Emits a quadrilateral's outline one vertex per call, as four elliptical corner arcs joined by
 * straight edges. One arc generator is reloaded for each corner in turn, and status records how
 * far the walk has come. Corners and radii are read only when their arc is loaded, so set them
 * before rewinding; a change midway reaches only later corners.
 */
#include "canvas/RoundedQuad.h"

#include <algorithm>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr unsigned kEndPolyClosedCcw = unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close) |
                                       unsigned(agg::path_flags_ccw);
}

RoundedQuad::RoundedQuad(double ax1, double ay1, double ax2, double ay2, double r)
{
    // Opposite points may come in either order: (10, 6) and (2, 0) give corners (2,0), (10,0),
    // (10,6), (2,6).
    setCorners(std::min(ax1, ax2), std::min(ay1, ay2), std::max(ax1, ax2), std::max(ay1, ay2), std::max(ax1, ax2),
               std::max(ay1, ay2), std::min(ax1, ax2), std::max(ay1, ay2));
    setRadii(r, r, r, r);
    arc.approximation_scale(1.0);
}

void RoundedQuad::setCorners(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3, double ax4,
                             double ay4)
{
    x1 = ax1;
    y1 = ay1;
    x2 = ax2;
    y2 = ay2;
    x3 = ax3;
    y3 = ay3;
    x4 = ax4;
    y4 = ay4;
}

void RoundedQuad::setRadii(double r1, double r2, double r3, double r4)
{
    rx1 = ry1 = r1;
    rx2 = ry2 = r2;
    rx3 = ry3 = r3;
    rx4 = ry4 = r4;
}

unsigned RoundedQuad::vertex(double* x, double* y)
{
    unsigned cmd = agg::path_cmd_stop;
    switch (status) {
    case 0:
        // With corner 1 at (2,0) and radii 1, the centre is (3,1) and the arc runs from (2,1) to
        // (3,0).
        arc.init(x1 + rx1, y1 + ry1, rx1, ry1, kPi, kPi + kPi * 0.5);
        arc.rewind(0);
        status++;
        [[fallthrough]];
    case 1:
        cmd = arc.vertex(x, y);
        if (!agg::is_stop(cmd)) {
            return cmd;
        }
        status++;
        [[fallthrough]];
    case 2:
        // The end angle 0 lies below the start; AGG's arc adds a full turn, so it still sweeps a
        // quarter.
        arc.init(x2 - rx2, y2 + ry2, rx2, ry2, kPi + kPi * 0.5, 0.0);
        arc.rewind(0);
        status++;
        [[fallthrough]];
    case 3:
        cmd = arc.vertex(x, y);
        if (!agg::is_stop(cmd)) {
            // The arc's opening move_to is replaced, which draws the edge from the previous corner
            // and keeps one polygon.
            return agg::path_cmd_line_to;
        }
        status++;
        [[fallthrough]];
    case 4:
        arc.init(x3 - rx3, y3 - ry3, rx3, ry3, 0.0, kPi * 0.5);
        arc.rewind(0);
        status++;
        [[fallthrough]];
    case 5:
        cmd = arc.vertex(x, y);
        if (!agg::is_stop(cmd)) {
            return agg::path_cmd_line_to;
        }
        status++;
        [[fallthrough]];
    case 6:
        arc.init(x4 + rx4, y4 - ry4, rx4, ry4, kPi * 0.5, kPi);
        arc.rewind(0);
        status++;
        [[fallthrough]];
    case 7:
        cmd = arc.vertex(x, y);
        if (!agg::is_stop(cmd)) {
            return agg::path_cmd_line_to;
        }
        // Later calls return stop until rewind.
        status = 9;
        return kEndPolyClosedCcw;
    case 8:
        status = 9;
        return kEndPolyClosedCcw;
    default:
        return agg::path_cmd_stop;
    }
}
