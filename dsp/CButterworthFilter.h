// Fourth-order Butterworth lowpass or highpass as two biquad sections that share their numerator and their middle
// denominator coefficient. The design frequency f is normalised (frequency / sample rate); with the constant 4 in
// the section formulas the -3 dB point lies where tan(w / 2) = tan(pi f) / 2, about half of f for low f.
#pragma once

#include <cstdint>

namespace DSP {

class CButterworthFilter {
public:
    enum Type : uint8_t { kLowpass = 0, kHighpass = 1 };

    // [main thread, or the audio thread between blocks] New coefficients for normalised frequency f; the states
    // stay. A frequency that is not a number or not above 0 is refused (false, coefficients kept); one at or
    // above 0.499 is designed at 0.499, the highest frequency whose design stays stable in single precision.
    bool design(float f, Type type) noexcept;

    // [audio thread] Section 1 from in into out, then section 2 in place on out; in and out may be the same.
    void process(const float* in, float* out, unsigned count) noexcept;
    // [audio thread] Both sections in place.
    void processInPlace(float* values, unsigned count) noexcept;
    // [audio thread] One sample through both sections.
    float processSample(float x) noexcept;

    float frequency() const noexcept { return frequency_; }
    Type type() const noexcept { return type_; }
    float b0() const noexcept { return b0_; }
    float b1() const noexcept { return b1_; }
    float a1() const noexcept { return a1_; }

private:
    struct Section {
        float x1 = 0.0f, x2 = 0.0f; // inputs x[n-1], x[n-2]
        float y1 = 0.0f, y2 = 0.0f; // outputs y[n-1], y[n-2]
    };
    float tick(Section& s, float x, float gain, float a2) const noexcept;

    // Settings: the normalised design frequency of the current coefficients (0: never designed) and the type.
    float frequency_ = 0.0f;
    Type type_ = kLowpass;
    // Coefficients (an undesigned filter is silent).
    float b0_ = 0.0f;
    float b1_ = 0.0f;
    float gain1_ = 1.0f;
    float gain2_ = 1.0f;
    float a1_ = 0.0f;
    float a2s1_ = 0.0f;
    float a2s2_ = 0.0f;
    // Running state of the two sections.
    Section s1_;
    Section s2_;
};

} // namespace DSP
