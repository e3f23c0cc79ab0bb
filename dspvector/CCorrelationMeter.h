// Windowed Pearson correlation of two signals. Nothing in the effect uses it yet; whoever sets it up owns the two
// collection windows.
#pragma once

#include <vector>

namespace DSP {

class CCorrelationMeter {
public:
    // Inputs of the current call.
    const float* inA = nullptr;
    const float* inB = nullptr;
    int frames = 0;

    // Collection windows, windowLength floats each, owned by whoever set the meter up.
    int fill = 0;
    float* windowA = nullptr;
    float* windowB = nullptr;
    int windowLength = 0;

    // The last correlation computed; returned again by a call that completes no window.
    float lastResult = 0.0f;

    // Collects inA/inB into the windows; returns the correlation averaged over the windows completed in this call
    // (each clamped to -1..1), or the previous result. The work arrays grow only when the window length changes.
    double process();

private:
    std::vector<float> workA_;
    std::vector<float> workB_;
};

} // namespace DSP
