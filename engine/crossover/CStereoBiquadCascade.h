// A section cascade with a second channel's state; both channels share the coefficients.
#pragma once

#include "engine/crossover/CBiquadCascade.h"

#include <memory>

class CStereoBiquadCascade : public CBiquadCascade {
public:
    // [main thread] As CBiquadCascade, plus the second channel's state.
    explicit CStereoBiquadCascade(int32_t capacity);
    ~CStereoBiquadCascade() override;

    // Clears both channels' state.
    void reset() noexcept override;

    // One sample of channel 0 (left) or 1 (right).
    double processSample(int channel, double v) noexcept
    {
        return channel == 0 ? run(v, x1, x2, y1, y2) : run(v, rx1, rx2, ry1, ry2);
    }

    // Running state of the second channel (capacity entries each).
    double* rx1;
    double* rx2;
    double* ry1;
    double* ry2;

private:
    std::unique_ptr<double[]> rightStorage_;
};
