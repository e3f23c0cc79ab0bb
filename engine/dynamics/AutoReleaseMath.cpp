/*
 * Builds once, during static initialization, the table of rounded reciprocals and their logarithms
 * that reduce indexes by the top seven mantissa bits and both logarithms read through it.
 */
#include "engine/dynamics/AutoReleaseMath.h"

namespace DSP::AutoReleaseMath {

namespace {
std::array<LogInterval, 128> makeIntervals()
{
    std::array<LogInterval, 128> intervals{};
    intervals[0] = {1.0, 0.0};
    for (size_t i = 1; i < intervals.size(); ++i) {
        const double centre = 1.0 + (static_cast<double>(i) + 0.5) / 128.0;
        const double inverse = std::nearbyint(512.0 / centre) / 512.0;
        intervals[i] = {inverse, -std::log(inverse)};
    }
    return intervals;
}
} // namespace

const std::array<LogInterval, 128> kLogIntervals = makeIntervals();

} // namespace DSP::AutoReleaseMath
