/*
 * Splits a stereo signal into up to four bands and computes the magnitude of each band for display
 * or analysis. Setters take the running state back from the packed copy, redesign both channels'
 * sections and then refresh the two compensating allpasses. process tries the vector form first
 * and falls back to one scalar pass per channel. Whichever form runs, the filter state has a
 * single current holder, the packed copy or the cascades, and syncCascades moves it between them.
 */
#include "engine/crossover/CCrossoverBank.h"

#include "engine/crossover/IIRResponse.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps recursive states away from denormals.
constexpr double kAntiDenormal = 1e-19;

} // namespace

// Four sections are enough for the allpass of an order-8 crossover: (8 + 1) / 2 = 4.
CCrossoverBank::CCrossoverBank() : lowPartAllpass(4), highPartAllpass(4), linkedInput(false), doublePrecision(true)
{
}

CCrossoverBank::~CCrossoverBank() = default;

CCrossover* CCrossoverBank::crossoverAt(int32_t level, int32_t branch) noexcept
{
    if (level == 0)
        return &root;
    if (level == 1)
        return branch == 0 ? &lowBranch : (branch == 1 ? &highBranch : nullptr);
    return nullptr;
}

void CCrossoverBank::setSampleRate(double rate) noexcept
{
    // Must come before the redesign: it saves the running state and drops a copy that would
    // otherwise go on filtering with the old coefficients.
    syncCascades();
    for (CCrossover* c : {&root, &lowBranch, &highBranch}) {
        c->sections[0].setSampleRate(rate);
        c->sections[1].setSampleRate(rate);
    }
    refreshCompensators();
}

void CCrossoverBank::setCrossoverEnabled(bool on, int32_t level, int32_t branch) noexcept
{
    // No sync is needed here. process looks at the branch flags for each block and takes the state
    // back itself when the four-band form no longer applies.
    if (CCrossover* c = crossoverAt(level, branch))
        c->enabled = on;
}

void CCrossoverBank::setFrequency(double hz, int32_t level, int32_t branch) noexcept
{
    syncCascades();
    if (CCrossover* c = crossoverAt(level, branch)) {
        c->sections[0].setFrequency(hz);
        c->sections[1].setFrequency(hz);
    }
    refreshCompensators();
}

void CCrossoverBank::setSlope(int32_t dBPerOct, int32_t level, int32_t branch) noexcept
{
    syncCascades();
    if (CCrossover* c = crossoverAt(level, branch)) {
        c->sections[0].setSlope(dBPerOct);
        c->sections[1].setSlope(dBPerOct);
    }
    refreshCompensators();
}

void CCrossoverBank::setLinkedChannels(bool on) noexcept
{
    linkedInput = on;
    root.linkedChannels = on;
    lowBranch.linkedChannels = on;
    highBranch.linkedChannels = on;
}

void CCrossoverBank::refreshCompensators() noexcept
{
    // The left section serves both channels, because the two sections of a crossover carry the
    // same design.
    lowPartAllpass.copyFrom(highBranch.sections[0].allpass);
    highPartAllpass.copyFrom(lowBranch.sections[0].allpass);
    // The copied sections are allpasses already. makeAllpass derives the numerator from a1 and a2
    // alone, so running it again yields the same coefficients.
    highPartAllpass.makeAllpass();
}

void CCrossoverBank::reset() noexcept
{
    // Dropped without unpacking, since the state it holds is about to be cleared anyway. Left
    // live, it would bring the old state back at the next block.
    packedSections_ = 0;
    for (CCrossover* c : {&root, &lowBranch, &highBranch}) {
        c->sections[0].reset();
        c->sections[1].reset();
    }
    lowPartAllpass.reset();
    highPartAllpass.reset();
}

void CCrossoverBank::setKernel(CrossoverKernels::Kind kind) noexcept
{
    if (!CrossoverKernels::isSupported(kind))
        kind = CrossoverKernels::isSupported(CrossoverKernels::Kind::Sse2) ? CrossoverKernels::Kind::Sse2
                                                                            : CrossoverKernels::Kind::Scalar;
    // A live packed copy may stay in the old layout here; processVector sees that packedKind_
    // differs and packs again.
    kernel_ = kind;
}

void CCrossoverBank::syncCascades() noexcept
{
    // Unpacks with the kind that packed the data, not with kernel_, which setKernel may have
    // changed since.
    if (packedSections_ > 0)
        CrossoverKernels::unpackFourBands(packedKind_, *this, packed_, packedSections_);
    packedSections_ = 0;
}

bool CCrossoverBank::processVector(float** bandPairs, int32_t count) noexcept
{
    // False sends the block to the scalar form in process, which syncs before it touches the
    // cascades.
    if (linkedInput || !lowBranch.enabled || !highBranch.enabled || kernel_ == CrossoverKernels::Kind::Scalar)
        return false;
    if (packedSections_ == 0 || packedKind_ != kernel_) {
        // When the kind changes, the old copy still holds the newest state, so it has to return to
        // the cascades before they are packed again.
        syncCascades();
        packedSections_ = CrossoverKernels::packFourBands(kernel_, *this, packed_);
        packedKind_ = kernel_;
        if (packedSections_ == 0)
            return false; // a network the kernels do not take
    }
    CrossoverKernels::splitFourBands(packedKind_, packed_, packedSections_, bandPairs, count);
    return true;
}

void CCrossoverBank::process(float** bandPairs, int32_t count) noexcept
{
    if (count > 0 && processVector(bandPairs, count))
        return;
    syncCascades();
    processChannel(0, bandPairs, count);
    if (linkedInput) {
        // The right channel's filters do not run while linked, so their state stands still until
        // the channels are unlinked.
        for (int b = 0; b < 4; ++b)
            std::memcpy(bandPairs[2 * b + 1], bandPairs[2 * b], sizeof(float) * static_cast<size_t>(count));
    } else {
        processChannel(1, bandPairs, count);
    }
}

// Channel by channel: each channel reads and writes only its own four buffers, and every output of a sample is
// written after its input was read, so the work is in place.
void CCrossoverBank::processChannel(int k, float* const* bands, int32_t count) noexcept
{
    float* out1 = bands[k];
    float* out2 = bands[2 + k];
    float* out3 = bands[4 + k];
    float* out4 = bands[6 + k];
    CFilterSection& rootSection = root.sections[k];
    CFilterSection& lowSection = lowBranch.sections[k];
    CFilterSection& highSection = highBranch.sections[k];
    const bool lowOn = lowBranch.enabled;
    const bool highOn = highBranch.enabled;

    for (int32_t j = 0; j < count; ++j) {
        const double v = static_cast<double>(out1[j]) + kAntiDenormal;
        const double low = rootSection.processLowpass(v);
        // The high part is what the lowpass leaves of the allpass output, so low + high equals the
        // allpassed input. Both calls must see the same v on every sample, as each advances its
        // own state.
        const double high = rootSection.processAllpass(v) - low;
        double b1, b2, b3, b4;
        if (lowOn && highOn) {
            // The places where the offset is added are part of the result. Every kernel is to give
            // the same bits, so regrouping these sums here alone would break that match.
            const double pl = lowPartAllpass.processSample(k, low + kAntiDenormal) + kAntiDenormal;
            b1 = lowSection.processLowpass(pl);
            b2 = lowSection.processAllpass(pl) - b1;
            const double qh = highPartAllpass.processSample(k, high + kAntiDenormal) + kAntiDenormal;
            b3 = highSection.processLowpass(qh);
            b4 = highSection.processAllpass(qh) - b3;
        } else if (lowOn) {
            const double u = low + kAntiDenormal;
            b1 = lowSection.processLowpass(u);
            b2 = lowSection.processAllpass(u) - b1;
            // With no high branch the high part is band 3 as it stands. It still needs the low
            // branch's allpass to stay in phase with bands 1 and 2.
            b3 = highPartAllpass.processSample(k, high + kAntiDenormal);
            b4 = 0.0;
        } else if (highOn) {
            // Bands are numbered without gaps: the unsplit low part is band 1, and the two halves
            // of the high part move down to bands 2 and 3.
            b1 = lowPartAllpass.processSample(k, low + kAntiDenormal);
            const double u = high + kAntiDenormal;
            b2 = highSection.processLowpass(u);
            b3 = highSection.processAllpass(u) - b2;
            b4 = 0.0;
        } else {
            b1 = low;
            b2 = high;
            b3 = 0.0;
            b4 = 0.0;
        }
        out1[j] = static_cast<float>(b1);
        out2[j] = static_cast<float>(b2);
        out3[j] = static_cast<float>(b3);
        out4[j] = static_cast<float>(b4);
    }
}

void CCrossoverBank::computeBandResponse(const double* freqs, double* outDb, int32_t count, int32_t band,
                                         bool inDb) const
{
    // This value remains for a band the network lacks; for the others the first magnitude call
    // overwrites it.
    for (int32_t k = 0; k < count; ++k)
        outDb[k] = -100.0;
    const CFilterSection& r = root.sections[0];
    const CFilterSection& lo = lowBranch.sections[0];
    const CFilterSection& hi = highBranch.sections[0];
    const bool lowOn = lowBranch.enabled;
    const bool highOn = highBranch.enabled;

    // Which factors make band `band`: the root's low or high part, then the branch factor that splits that part.
    enum Factor { None, RootLow, RootHigh };
    Factor rootFactor = None;
    const CFilterSection* branch = nullptr;
    bool branchUpper = false;
    if (lowOn && highOn) {
        // With all crossovers on, band 2 takes the root's high part and the high branch's lowpass,
        // while band 3 takes the same part and that branch's complement.
        rootFactor = band < 2 ? RootLow : RootHigh;
        branch = band < 2 ? &lo : &hi;
        branchUpper = (band % 2) == 1;
    } else if (lowOn) {
        rootFactor = band < 2 ? RootLow : (band == 2 ? RootHigh : None);
        branch = band < 2 ? &lo : nullptr;
        branchUpper = band == 1;
    } else if (highOn) {
        rootFactor = band == 0 ? RootLow : (band < 3 ? RootHigh : None);
        branch = (band == 1 || band == 2) ? &hi : nullptr;
        branchUpper = band == 2;
    } else {
        rootFactor = band == 0 ? RootLow : (band == 1 ? RootHigh : None);
    }
    // The range test is needed besides None, because a band of -1 passes the band < 2 tests above
    // and would be taken for a low band.
    if (band < 0 || band > 3 || rootFactor == None)
        return;

    if (rootFactor == RootLow)
        r.lowpassMagnitude(freqs, outDb, count, inDb, false);
    else
        r.complementMagnitude(freqs, outDb, count, inDb, false);
    // The branch factor is accumulated onto the root's, added in dB or multiplied otherwise. The
    // compensating allpasses are left out because their magnitude is 1.
    if (branch != nullptr) {
        if (branchUpper)
            branch->complementMagnitude(freqs, outDb, count, inDb, true);
        else
            branch->lowpassMagnitude(freqs, outDb, count, inDb, true);
    }
    maskAboveNyquist(freqs, outDb, count, r.sampleRate, -100.0);
    // Also turns the minus infinity of a zero magnitude in dB into -150; the -100 mask value lies
    // inside the limits and survives.
    for (int32_t k = 0; k < count; ++k)
        outDb[k] = std::clamp(outDb[k], -150.0, 10.0);
}
