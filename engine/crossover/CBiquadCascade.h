// A chain of second-order sections in double precision with one channel's state: five coefficient arrays
// (a0 = 1) and the last two inputs and outputs of each section. The arrays are allocated once, by the
// constructor, for a fixed capacity; sectionCount of them are in use.
//
// Not thread-safe on its own: coefficients are written by the owner's design step, which runs on the thread that
// processes (the crossover bank hands settings to the audio thread and designs there, at a block start).
#pragma once

#include "engine/crossover/CComplex.h"

#include <cstdint>
#include <memory>

class CBiquadCascade {
public:
    // [main thread] 12 sections when capacity <= 0; every section passes the signal; state cleared.
    explicit CBiquadCascade(int32_t capacity);
    virtual ~CBiquadCascade();
    CBiquadCascade(const CBiquadCascade&) = delete;
    CBiquadCascade& operator=(const CBiquadCascade&) = delete;

    // Clears the state of every section; the coefficients stay.
    virtual void reset() noexcept;
    // Takes the source's section count (when it fits this capacity) and copies that many sections'
    // coefficients; the state is not touched.
    void copyFrom(const CBiquadCascade& source) noexcept;
    // Turns each section in use into the allpass of its own denominator, scaled to unit gain at 0 Hz.
    void makeAllpass() noexcept;
    // Every section passes the signal; state cleared.
    void setPassThrough() noexcept;

    // Response of the cascade at the digital frequencies w (mode as in cascadeResponse) and its magnitude at
    // frequencies in Hz.
    void complexResponse(const double* w, CComplex* out, int32_t count, int32_t mode) const;
    void magnitudeResponseHz(const double* freqs, double sampleRate, double* out, int32_t count, bool inDb,
                             bool accumulate) const;

    // One sample through the sections in use, with this cascade's (first channel's) state.
    double processSample(double v) noexcept { return run(v, x1, x2, y1, y2); }

    // Settings: sections in use and the fixed array size.
    int32_t sectionCount;
    int32_t capacity;

    // Coefficients (capacity entries each).
    double* a1;
    double* a2;
    double* b0;
    double* b1;
    double* b2;

    // Running state of the first channel (capacity entries each).
    double* x1;
    double* x2;
    double* y1;
    double* y2;

protected:
    // One sample through the sections in use with the given state arrays.
    double run(double v, double* sx1, double* sx2, double* sy1, double* sy2) noexcept
    {
        for (int32_t i = 0; i < sectionCount; ++i) {
            const double y = b0[i] * v + b1[i] * sx1[i] + b2[i] * sx2[i] - a1[i] * sy1[i] - a2[i] * sy2[i];
            sx2[i] = sx1[i];
            sx1[i] = v;
            sy2[i] = sy1[i];
            sy1[i] = y;
            v = y;
        }
        return v;
    }

private:
    std::unique_ptr<double[]> storage_;
};
