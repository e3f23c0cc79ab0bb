#include "toolkit/controls/IMultiBitmapControl.h"

#include <cmath>
#include <limits>

namespace Vesto {

int32_t IMultiBitmapControl::countFrames(double bitmapHeight, double frameHeight)
{
    if (!(frameHeight > 0.0) || !(bitmapHeight > 0.0))
        return 0;
    const double q = std::trunc(bitmapHeight / frameHeight);
    // A quotient beyond the integers (a frame of almost no height) counts as the largest one.
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    const int32_t frames = static_cast<int32_t>(q < limit ? q : limit);
    return static_cast<int16_t>(frames);
}

} // namespace Vesto
