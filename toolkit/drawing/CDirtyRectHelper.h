// A fixed-capacity list of rectangles: what the frame must redraw. It neither merges nor sorts; what goes in is
// the frame's policy.
#pragma once

#include "toolkit/base/VestoGeometry.h"

#include <cstdint>

namespace Vesto {

class CDirtyRectHelper {
public:
    static constexpr int32_t kDefaultCapacity = 64;

    CDirtyRectHelper();
    virtual ~CDirtyRectHelper();
    CDirtyRectHelper(const CDirtyRectHelper&) = delete;
    CDirtyRectHelper& operator=(const CDirtyRectHelper&) = delete;

    // Appends rect; a full list drops it silently.
    void add(const CViewRect& rect);
    void clear() { count = 0; }
    int32_t getCount() const { return count; }
    int32_t getCapacity() const { return capacity; }
    // The rectangle at index, or a shared zero rectangle out of range.
    const CViewRect& getRect(int32_t index) const;
    // Grows to the other's capacity when smaller, then copies its rectangles and count.
    void copyFrom(const CDirtyRectHelper& other);
    // Grows to capacity when smaller, dropping the rectangles held; nothing otherwise.
    void reserve(int32_t newCapacity);

private:
    CViewRect* items;
    int32_t capacity;
    int32_t count = 0;
};

} // namespace Vesto
