/*
 * Combines rectangles edge by edge and shifts one towards given bounds, changing the object in
 * place.
 */
#include "toolkit/base/VestoGeometry.h"

#include <algorithm>

void CViewRect::intersect(const CViewRect& other)
{
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    // Without overlap the edges cross: 0..10 with 20..30 gives left 20 and right 10, and right is
    // raised to 20.
    right = std::max(right, left);
    bottom = std::max(bottom, top);
}

void CViewRect::unite(const CViewRect& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

CViewPoint CViewRect::moveInside(const CViewRect& bounds)
{
    double dx = 0.0;
    double dy = 0.0;
    // Each axis gets at most one shift: 12..17 in 0..10 moves by -7 to 5..10.
    if (bounds.left > left)
        dx = bounds.left - left;
    else if (right > bounds.right)
        dx = bounds.right - right;
    if (bounds.top > top)
        dy = bounds.top - top;
    else if (bottom > bounds.bottom)
        dy = bounds.bottom - bottom;
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return CViewPoint(dx, dy);
}
