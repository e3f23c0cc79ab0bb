/*
 * Keeps a list of rectangles in a heap array that add fills and getRect reads. The array grows
 * only through reserve or copyFrom, so room has to be made before adding.
 */
#include "toolkit/drawing/CDirtyRectHelper.h"

namespace Vesto {

namespace {

const CViewRect kZeroRect;

} // namespace

CDirtyRectHelper::CDirtyRectHelper() : items(new CViewRect[kDefaultCapacity]()), capacity(kDefaultCapacity) {}

CDirtyRectHelper::~CDirtyRectHelper()
{
    delete[] items;
}

void CDirtyRectHelper::add(const CViewRect& rect)
{
    if (count < capacity)
        items[count++] = rect;
}

// The reference points into the array and no longer holds once reserve or copyFrom reallocates it.
const CViewRect& CDirtyRectHelper::getRect(int32_t index) const
{
    return index >= 0 && index < count ? items[index] : kZeroRect;
}

void CDirtyRectHelper::copyFrom(const CDirtyRectHelper& other)
{
    if (capacity < other.capacity) {
        delete[] items;
        items = new CViewRect[other.capacity]();
        capacity = other.capacity;
    }
    for (int32_t i = 0; i < other.count; ++i)
        items[i] = other.items[i];
    count = other.count;
}

void CDirtyRectHelper::reserve(int32_t newCapacity)
{
    if (capacity >= newCapacity)
        return;
    // Growing discards the stored rectangles, so reserve belongs before the first add.
    delete[] items;
    items = new CViewRect[newCapacity]();
    capacity = newCapacity;
    count = 0;
}

} // namespace Vesto
