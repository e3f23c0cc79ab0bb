// One second-order section with the nine classic audio-EQ designs, kept with its design settings so that the
// coefficients can be recomputed for another sample rate.
//
// Types: 0 low-pass, 1 high-pass, 2 band-pass (peak gain Q), 3 band-pass (0 dB peak), 4 notch, 5 all-pass,
// 6 peaking, 7 low shelf, 8 high shelf. A request the section cannot design (another type, a frequency that is
// not a number, a Q or bandwidth that is not positive) is refused and the previous design stays.
#pragma once

namespace DSP {

class CBiquad {
public:
    static constexpr int kTypeCount = 9;

    CBiquad();

    // [main thread] Stores the settings and designs for the current rate; the filter state stays. False (nothing
    // changed) when the request cannot be designed.
    bool setFilter(int type, float frequency, float qOrBandwidth, float gainDb, bool bandwidthMode);
    // [main thread] Redesigns from the stored settings (after the sample rate changed).
    void updateCoefficients();
    // [main thread] A 500 Hz low-pass, 5 octaves wide, at the rate fs; the state is cleared.
    void initLowpass(float fs);
    // [main thread] Sets the rate and redesigns; a rate that is not positive is refused.
    void setSampleRate(float fs);
    // [audio thread] Zeroes the filter state.
    void clearState() noexcept;
    // [audio thread] Filters count samples in place.
    void process(float* samples, int count) noexcept;

    // Derived coefficients (divided by a0): y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // Running state: last two inputs and outputs.
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    // Settings.
    float sampleRate = 44100.0f;
    int type = 0;
    float frequency = 0.0f;
    float qOrBandwidth = 0.0f;
    float gainDb = 0.0f;
    bool bandwidthMode = false;

private:
    bool design(int designType, float f, float s, float g, bool bwMode, float fs);
};

} // namespace DSP
