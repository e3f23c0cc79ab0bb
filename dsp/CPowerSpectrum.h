// A Blackman-windowed power spectrum of one block: the input samples, the complex scratch, the power values and
// the FFT set-up for their length.
#pragma once

#include "framework/CChannelBufferSet.h"

#include <cstdint>

struct PlatFftSpecC32;

namespace DSP {

class CPowerSpectrum {
public:
    CPowerSpectrum() = default;
    ~CPowerSpectrum();
    CPowerSpectrum(const CPowerSpectrum&) = delete;
    CPowerSpectrum& operator=(const CPowerSpectrum&) = delete;

    // [main thread, no computation running] Sizes every buffer and the FFT set-up for n samples. n must be a power
    // of two, at least 2; otherwise false and the previous size stays. When memory runs out: false, size 0.
    bool setSize(int n);

    // Transform length n: input samples, complex values and power values.
    int size = 0;
    // Channel 0: the n input samples; its lock guards the whole computation.
    Norix::CChannelBufferSet input;
    // Channel 0: 2n floats, the windowed signal as complex values, then its transform.
    Norix::CChannelBufferSet complexData;
    // Channel 0: the n power values.
    Norix::CChannelBufferSet power;
    // FFT set-up for order log2(n) and its work buffer (owned).
    PlatFftSpecC32* spec = nullptr;
    uint8_t* work = nullptr;
};

// [any thread] Power spectrum of the Blackman-windowed input into power channel 0, under the input set's
// try-lock: when the lock is busy, or the record is not set up, nothing changes.
void computePowerSpectrum(CPowerSpectrum& record) noexcept;

} // namespace DSP
