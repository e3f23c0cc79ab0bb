// One crossover filter for one channel: a Butterworth lowpass run twice in series (lowpassA then lowpassB, a
// Linkwitz-Riley lowpass of twice the order) and the allpass with the Butterworth denominator. The upper band of
// the crossover is allpass minus lowpass pair, so both add up to the allpass.
//
// A design runs in fixed storage (nothing is allocated) and keeps the filter state, so a running signal carries
// on through new coefficients. The section is not thread-safe: its owner calls the setters on the thread that
// processes, or while nothing processes.
#pragma once

#include "engine/crossover/CBiquadCascade.h"
#include "engine/crossover/CComplex.h"

#include <cstdint>

class CFilterSection {
public:
    // Largest Butterworth order a section holds (four second-order sections per cascade).
    static constexpr int32_t kMaxOrder = 8;
    // Frequencies above this are not taken (the previous one stays).
    static constexpr double kMaxFrequency = 20000.0;

    // maxOrder is limited to 1..kMaxOrder; the section starts as an order-2 lowpass at 1000 Hz for 44100 Hz.
    explicit CFilterSection(int32_t maxOrder);
    ~CFilterSection();

    // A rate that is not a positive number, or the present rate, is ignored; otherwise redesigns.
    void setSampleRate(double rate) noexcept;
    // Takes hz when 0 < hz <= 20000 (zero, negative and NaN are refused and leave the design alone); redesigns.
    void setFrequency(double hz) noexcept;
    // Butterworth order dBPerOct / 12 when it lies in 1..maxOrder; redesigns in any case.
    void setSlope(int32_t dBPerOct) noexcept;
    // Section count of lowpassA for an order, when it fits the capacity.
    void applyOrder(int32_t order) noexcept;
    // Clears the state of the three cascades; coefficients stay.
    void reset() noexcept;

    // One sample through the lowpass pair, and through the allpass.
    double processLowpass(double v) noexcept { return lowpassB.processSample(lowpassA.processSample(v) + 1e-19); }
    double processAllpass(double v) noexcept { return allpass.processSample(v); }

    // Response evaluators at frequencies in Hz (for displays and analysis).
    // |lowpassA| |lowpassB|, written (starting at 0 dB or 1) or accumulated.
    void lowpassMagnitude(const double* freqs, double* out, int32_t count, bool decibels, bool accumulate) const;
    // Ha Hb, written or multiplied in.
    void lowpassResponse(const double* freqs, CComplex* out, int32_t count, bool accumulate) const;
    // |Hap - Ha Hb| (the upper band), written or accumulated.
    void complementMagnitude(const double* freqs, double* out, int32_t count, bool decibels,
                             bool accumulate) const;
    // Hap - Ha Hb, written or multiplied in.
    void complementResponse(const double* freqs, CComplex* out, int32_t count, bool multiply) const;

    // Cascades (coefficients and state).
    CBiquadCascade lowpassA;
    CBiquadCascade lowpassB;
    CBiquadCascade allpass;

    // Settings.
    double sampleRate;
    double frequency;
    int32_t order;
    int32_t maxOrder;

private:
    void redesign() noexcept;
    double toAngle(double hz) const;
};
