// The stereo crossover network: a tree of Linkwitz-Riley crossovers. The root splits the input at the middle
// frequency into a low and a high part, the low branch splits the low part (bands 1 and 2), the high branch the
// high part (bands 3 and 4). Each part first passes through the allpass of the other branch, so all bands carry
// the same phase shift and add up to one allpass-filtered copy of the input (flat magnitude).
//
// Crossovers are addressed by level and branch: level 0 is the root, level 1 branch 0 the low branch, level 1
// branch 1 the high branch. The branches' enabled flags select the network (root alone: 2 bands; root and low
// branch: 3; all: 4).
//
// The four-band network runs in a vector form (CrossoverKernels) on a packed copy of the cascades: coefficients and
// state in one contiguous block, kept from block to block. While that copy is live it holds the running state; the
// cascades always hold the coefficients. The bank keeps the two in step: the setters hand the state back to the
// cascades before they redesign (the next block packs anew), reset drops the copy, and a block that runs the
// scalar form (other networks, linked channels) or another kind takes the state back first. Code that reads or
// writes the cascades directly calls syncCascades() first.
//
// The bank is not thread-safe by itself: process, the setters and reset belong to one thread at a time. Its
// owner (the smooth band splitter) hands settings made on parameter threads to the audio thread, which applies
// them at a block start; designs are allocation-free, so that is safe to do there.
#pragma once

#include "engine/crossover/CCrossover.h"
#include "engine/crossover/CStereoBiquadCascade.h"
#include "engine/crossover/CrossoverKernels.h"

#include <cstdint>

class CCrossoverBank {
public:
    // [main thread] Every crossover enabled, order 2 at 1000 Hz for 44100 Hz; pass-through compensators.
    CCrossoverBank();
    ~CCrossoverBank();
    CCrossoverBank(const CCrossoverBank&) = delete;
    CCrossoverBank& operator=(const CCrossoverBank&) = delete;

    // [audio thread, or no process running] Settings; each redesigns what it changes and refreshes the
    // compensators. A level other than 0 or 1 changes no crossover.
    void setSampleRate(double rate) noexcept;
    void setCrossoverEnabled(bool on, int32_t level, int32_t branch) noexcept;
    void setFrequency(double hz, int32_t level, int32_t branch) noexcept;
    void setSlope(int32_t dBPerOct, int32_t level, int32_t branch) noexcept;
    // Right channel computed as a copy of the left one.
    void setLinkedChannels(bool on) noexcept;
    // [audio thread, or no process running] The form the four-band network runs in: the fastest one this
    // processor has (CrossoverKernels::bestKind) from construction; a kind it lacks falls back to SSE2. Every
    // kind gives the same output, bit for bit; the other networks and linked channels always run the scalar form.
    void setKernel(CrossoverKernels::Kind kind) noexcept;
    CrossoverKernels::Kind getKernel() const noexcept { return kernel_; }

    // [audio thread] Splits band 1's pair of bandPairs (band 1 L, band 1 R, band 2 L, ... band 4 R), in place,
    // into the four band pairs; bands the network does not have are zero.
    void process(float** bandPairs, int32_t count) noexcept;
    // [audio thread, or no process running] Clears every cascade's state; settings and coefficients stay.
    void reset() noexcept;
    // [audio thread, or no process running] Hands the running state of the packed copy back to the cascades and
    // drops the copy (the next four-band block packs anew from the cascades). Call it before reading or writing
    // the cascades directly.
    void syncCascades() noexcept;

    // [main thread] Magnitude of band 0..3 of the present network at frequencies in Hz (left sections), -100
    // for bands the network does not have and above half the sample rate, limited to -150..+10.
    void computeBandResponse(const double* freqs, double* outDb, int32_t count, int32_t band, bool inDb) const;

    // The crossover at (level, branch), or null.
    CCrossover* crossoverAt(int32_t level, int32_t branch) noexcept;

    // Crossovers and compensators (coefficients and state).
    CCrossover root;
    CCrossover lowBranch;
    CCrossover highBranch;
    CStereoBiquadCascade lowPartAllpass;  // highBranch's allpass, applied to the low part
    CStereoBiquadCascade highPartAllpass; // lowBranch's allpass, applied to the high part

    // Settings.
    bool linkedInput;
    bool doublePrecision; // only the double-precision form exists

private:
    void refreshCompensators() noexcept;
    bool processVector(float** bandPairs, int32_t count) noexcept;
    void processChannel(int channel, float* const* bands, int32_t count) noexcept;

    CrossoverKernels::Kind kernel_ = CrossoverKernels::bestKind();
    // The packed copy: live when packedSections_ > 0, laid out for packedKind_.
    CrossoverKernels::PackedNetwork packed_;
    CrossoverKernels::Kind packedKind_ = CrossoverKernels::Kind::Scalar;
    int packedSections_ = 0;
};
