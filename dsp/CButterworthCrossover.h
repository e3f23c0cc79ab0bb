// Four-band splitter from eighth-order Butterworth pairs (two cascaded fourth-order filters per side) at three
// crossover frequencies, and the recombination of four band buffers through fixed outer filters at 22000 Hz
// (lowpass) and 22 Hz (highpass) of a 44100 Hz rate.
//
// Frequency and rate changes take effect with the next updateCoefficients; the filter states are never reset.
// All operations run on the thread that processes (or with processing stopped).
#pragma once

#include "dsp/CButterworthFilter.h"

namespace DSP {

class CButterworthCrossover {
public:
    // 44100 Hz, crossovers at 200, 2000 and 8000 Hz, every filter designed.
    CButterworthCrossover() noexcept;

    // Stores the three crossover frequencies in Hz; any that is not a number above 0 refuses the whole call
    // (false, nothing stored).
    bool setFrequencies(float f1, float f2, float f3) noexcept;
    // Stores the sample rate; one that is not a number above 0 is refused (false).
    bool setSampleRate(float fs) noexcept;
    float frequency(int index) const noexcept { return index == 0 ? f1_ : index == 1 ? f2_ : f3_; }
    float sampleRate() const noexcept { return fs_; }

    // Limits each crossover frequency to at most half the rate (stored back) and re-designs the filters whose
    // normalised frequency moved by more than 1e-4. Always true.
    bool updateCoefficients() noexcept;

    // [audio thread] Splits count samples of in[0] into the four band buffers, lowest band first.
    void split(float* bands[4], float* const* in, unsigned count) noexcept;
    // [audio thread] out = (bands 0 + 1 through the fixed lowpass pair) + (bands 2 + 3 through the fixed highpass
    // pair).
    void recombine(float* out, float* const bands[4], int count) noexcept;

    const CButterworthFilter& filter(int index) const noexcept { return filters_[index]; }

    // Filter order in filters_.
    enum FilterIndex {
        kLP1a, kLP1b, kLP2a, kLP2b, kLP3a, kLP3b, kLPHa, kLPHb,
        kHPLa, kHPLb, kHP1a, kHP1b, kHP2a, kHP2b, kHP3a, kHP3b, kFilterCount
    };

private:
    void redesign(int first, float d, CButterworthFilter::Type type) noexcept;

    // Settings: crossover frequencies in Hz and the sample rate.
    float f1_ = 200.0f;
    float f2_ = 2000.0f;
    float f3_ = 8000.0f;
    float fs_ = 44100.0f;
    // The filters, each with its coefficients and running state.
    CButterworthFilter filters_[kFilterCount];
};

} // namespace DSP
