// Compressors and limiters run as a group compute what each computes on its own, bit for bit.
#include "engine/dynamics/CBandCompressor.h"
#include "engine/dynamics/CPeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Sets the length of the pointer arrays as well as the count handed to both processGroup calls, so
// the two can't drift apart.
constexpr int kBands = 4;

// A loud, modulated signal of its own for each band and channel.
float source(int band, int channel, long t)
{
    // The eight band and channel pairs get eight different frequencies, from 0.01 radians per
    // sample (band 0, left) to 0.034 (band 3, right), so a result written to the wrong lane shows
    // up as a difference.
    const double f = 0.01 + 0.007 * band + 0.003 * channel;
    return static_cast<float>((0.4 + 0.5 * band) * std::sin(f * t) * (0.6 + 0.4 * std::sin(0.0007 * t)));
}

// Four differently set compressors and limiters. Mixed: hard and soft knee, fixed and automatic releases, one
// band switched to bypass half way, one gliding to a new threshold. Steady: hard knees and fixed releases (the
// group's vector kernels), one gliding to a new threshold half way (one-by-one steps until it lands).
struct Bands {
    DSP::CBandCompressor compressors[kBands];
    DSP::CPeakLimiter limiters[kBands];
    bool steady;

    explicit Bands(bool steadySettings) : steady(steadySettings)
    {
        for (int b = 0; b < kBands; ++b) {
            DSP::CBandCompressor& c = compressors[b];
            c.setSampleRate(44100.0f);
            c.resizeBuffers(256);
            c.setLookaheadMs(2.0f + b);
            // Thresholds run from 0.1 to 0.4 while the source's amplitude bound runs from 0.4 to
            // 1.9, which leaves room above the threshold in each band.
            c.setParameter(DSP::CBandCompressor::kThreshold, 0.1f + 0.1f * b);
            c.setParameter(DSP::CBandCompressor::kRatio, 2.0f + 2.0f * b);
            // A release of 1.0 selects the automatic one. In the mixed set bands 0 and 2 get it
            // here and bands 1 and 3 get it in their limiters, so each band pairs one automatic
            // with one fixed release.
            c.setParameter(DSP::CBandCompressor::kRelease, b % 2 == 0 && !steady ? 1.0f : 60.0f + b);
            c.setParameter(DSP::CBandCompressor::kBoost, 3.0f);
            c.setSoftKnee(b >= 2 && !steady);
            c.setAutoGain(b == 1);
            DSP::CPeakLimiter& l = limiters[b];
            l.setSampleRate(44100.0f);
            l.resizeBuffers(256);
            l.setLookahead(1.0f + b);
            l.setParameter(DSP::CPeakLimiter::kRelease, b % 2 == 1 && !steady ? 1.0f : 40.0f + b);
        }
    }

    // Must be called on both sets between the same two blocks, otherwise their glides start at
    // different samples and the outputs part.
    void changeSettings()
    {
        compressors[0].setParameter(DSP::CBandCompressor::kThreshold, 0.02f);
        if (steady)
            return;
        // The two bypasses sit in different bands, so each group has one bypassed member next to
        // three working ones.
        compressors[3].setParameter(DSP::CBandCompressor::kBypass, 1.0f);
        limiters[2].setParameter(DSP::CPeakLimiter::kBypass, 1.0f);
    }
};

} // namespace

class DynamicsGroupTest : public testing::TestWithParam<bool> {};

TEST_P(DynamicsGroupTest, GroupComputesWhatEachComputesAlone)
{
    // Both sets keep their state through all rounds, so a deviation in an early block can carry
    // into later ones.
    Bands alone(GetParam()), grouped(GetParam());
    std::vector<float> outAlone, outGrouped;
    const int blocks[] = {64, 1, 256, 100, 300, 256, 31}; // 300 is longer than the buffers: the group splits
    long t = 0;
    for (int round = 0; round < 4; ++round) {
        // One round is 1008 samples, so the settings change at sample 2016 of 4032.
        if (round == 2) {
            alone.changeSettings();
            grouped.changeSettings();
        }
        for (int n : blocks) {
            // Index 0 and 1 are the wet left and right, 2 and 3 the dry pair, which starts as a
            // copy of the wet one. Processing is in place, hence a separate copy for the group.
            std::vector<float> a[kBands][4], g[kBands][4];
            for (int b = 0; b < kBands; ++b)
                for (int k = 0; k < 4; ++k) {
                    a[b][k].resize(n);
                    for (int i = 0; i < n; ++i)
                        a[b][k][i] = source(b, k % 2, t + i);
                    g[b][k] = a[b][k];
                }
            t += n;
            for (int b = 0; b < kBands; ++b) {
                alone.compressors[b].process(a[b][0].data(), a[b][1].data(), a[b][2].data(), a[b][3].data(), n);
                // Band 3 passes a right dry buffer without a left one, so an incomplete pair runs
                // beside three complete ones.
                alone.limiters[b].process(a[b][0].data(), a[b][1].data(), b == 3 ? nullptr : a[b][2].data(),
                                          a[b][3].data(), n);
            }
            DSP::CBandCompressor* compressors[kBands];
            DSP::CPeakLimiter* limiters[kBands];
            float *wl[kBands], *wr[kBands], *dl[kBands], *dr[kBands], *limDl[kBands];
            for (int b = 0; b < kBands; ++b) {
                compressors[b] = &grouped.compressors[b];
                limiters[b] = &grouped.limiters[b];
                wl[b] = g[b][0].data();
                wr[b] = g[b][1].data();
                dl[b] = g[b][2].data();
                dr[b] = g[b][3].data();
                limDl[b] = b == 3 ? nullptr : dl[b];
            }
            // All compressors run before all limiters here, while the lone set goes band by band.
            // The results can match because each band works on its own buffers.
            DSP::CBandCompressor::processGroup(compressors, wl, wr, dl, dr, kBands, n);
            DSP::CPeakLimiter::processGroup(limiters, wl, wr, limDl, dr, kBands, n);
            for (int b = 0; b < kBands; ++b) {
                for (int k = 0; k < 4; ++k) {
                    outAlone.insert(outAlone.end(), a[b][k].begin(), a[b][k].end());
                    outGrouped.insert(outGrouped.end(), g[b][k].begin(), g[b][k].end());
                }
                // The display buffers were sized for 256 samples, so the 300-sample block compares
                // just the first 256 entries.
                const int shown = std::min(n, 256);
                for (const DSP::CBandCompressor* c : {&alone.compressors[b], &grouped.compressors[b]}) {
                    std::vector<float>& out = c == &alone.compressors[b] ? outAlone : outGrouped;
                    out.insert(out.end(), c->getGainDisplay(), c->getGainDisplay() + shown);
                    out.insert(out.end(), c->getLevelDisplay(), c->getLevelDisplay() + shown);
                }
            }
        }
    }
    // Has to stop the test on a mismatch, since memcmp reads outAlone's length from both vectors.
    ASSERT_EQ(outAlone.size(), outGrouped.size());
    // Comparing bytes also tells 0.0 from -0.0, which a float comparison would accept as equal.
    EXPECT_EQ(std::memcmp(outAlone.data(), outGrouped.data(), sizeof(float) * outAlone.size()), 0);
    for (int b = 0; b < kBands; ++b) {
        EXPECT_EQ(alone.compressors[b].getCurrentGain(), grouped.compressors[b].getCurrentGain());
        EXPECT_EQ(alone.compressors[b].getAutoReleaseTime(), grouped.compressors[b].getAutoReleaseTime());
        EXPECT_EQ(alone.limiters[b].getCurrentGain(), grouped.limiters[b].getCurrentGain());
        EXPECT_EQ(alone.limiters[b].getAutoReleaseTime(), grouped.limiters[b].getAutoReleaseTime());
    }
    // Band 1 keeps its settings in both runs. Without this check, two sets that both left the
    // signal alone would pass.
    EXPECT_LT(alone.compressors[1].getCurrentGain(), 1.0f); // the run compressed
}

INSTANTIATE_TEST_SUITE_P(Settings, DynamicsGroupTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Steady" : "Mixed"; });
