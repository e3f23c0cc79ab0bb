/*
 * Gathers two signals sample by sample into a pair of windows and correlates each pair as it
 * fills. The fill position and the windows survive between calls, so a window may span several
 * blocks. Each full window is gated, reduced to mean and deviation, and turned into one
 * coefficient; the call's coefficients are then averaged.
 */
#include "dspvector/CCorrelationMeter.h"

#include <cmath>

namespace DSP {

namespace {

// Copies the window with a noise gate (magnitudes below 1e-4 become 0), returns mean and standard deviation.
void gateWindow(const float* window, std::vector<float>& work, int n, float& mean, double& sd)
{
    float sum = 0.0f;
    float sumSq = 0.0f;
    for (int k = 0; k < n; ++k) {
        const float x = std::fabs(static_cast<double>(window[k])) < 0.0001 ? 0.0f : window[k];
        work[k] = x;
        sum += x;
        sumSq += x * x;
    }
    mean = sum / static_cast<float>(n);
    const double variance = static_cast<double>(sumSq / static_cast<float>(n)) -
                            static_cast<double>(mean) * static_cast<double>(mean);
    // Rounding can push the variance of a constant window slightly below 0, and NaN samples make
    // it NaN; both fail the test and give a deviation of 0.
    sd = std::sqrt(variance > 0.0 ? variance : 0.0);
}

} // namespace

double CCorrelationMeter::process()
{
    const int n = windowLength;
    if (n < 1 || windowA == nullptr || windowB == nullptr || inA == nullptr || inB == nullptr)
        return lastResult;

    double total = 0.0;
    int windows = 0;
    for (int i = 0; i < frames; ++i) {
        if (fill < n) {
            windowA[fill] = inA[i];
            windowB[fill] = inB[i];
            ++fill;
        }
        if (fill < n)
            continue;
        fill = 0;
        if (static_cast<int>(workA_.size()) != n) {
            workA_.assign(static_cast<size_t>(n), 0.0f);
            workB_.assign(static_cast<size_t>(n), 0.0f);
        }
        float meanA = 0.0f;
        float meanB = 0.0f;
        double sdA = 0.0;
        double sdB = 0.0;
        gateWindow(windowA, workA_, n, meanA, sdA);
        gateWindow(windowB, workB_, n, meanB, sdB);
        double r = 0.0;
        // A zero deviation would divide by zero below, so a silent or constant window keeps r = 0
        // and still counts in the average: windows of 1 and 0 report 0.5.
        if (sdA != 0.0 && sdB != 0.0 && n > 1) {
            float sum = 0.0f;
            for (int k = 0; k < n; ++k) {
                const float zA = static_cast<float>((workA_[k] - meanA) / sdA);
                const float zB = static_cast<float>((workB_[k] - meanB) / sdB);
                sum += zA * zB;
            }
            r = static_cast<double>(sum) / static_cast<double>(n - 1);
        }
        // The division by n - 1 can carry r past 1: two identical windows of 4 samples sum to
        // about 4 and give 4/3 before the clamp.
        r = r < -1.0 ? -1.0 : (r > 1.0 ? 1.0 : r);
        total += r;
        ++windows;
    }
    if (windows > 0)
        lastResult = static_cast<float>(total / windows);
    return lastResult;
}

} // namespace DSP
